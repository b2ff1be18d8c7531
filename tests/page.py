#!/usr/bin/python3
"""The page in headless Chromium, driven as a person would: loaded over a
local server or from disk, typed into, clicked, copied from, and audited; on
emulated phones, tapped; installed, used offline and rebuilt.

usage: page.py http|file PAGE_DIR DESIGN_JSON CASES_JSON AXE_JS SCREENSHOT_DIR SERVICE_WORKER_CMAKE
"""

import json
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

origin_kind, page_dir, design_json, cases_json, axe_js, screenshot_dir, service_worker_cmake = sys.argv[1:]
page_dir = Path(page_dir).resolve()
screenshot_dir = Path(screenshot_dir)
screenshot_dir.mkdir(parents=True, exist_ok=True)


design = json.loads(Path(design_json).read_text(encoding='utf-8'))


def design_text(name):
    """A text of the design, as the page shows it."""
    return design[name]


# The rows of the design's control table, in pixels at 96 dpi.
controls = [
    {'name': row['name'], 'kind': row['kind'], 'caption': row.get('caption', ''),
     'rect': [n / design['twipsPerPixel'] for n in row['rect']],
     'px': row.get('points', 0) * 96 / 72, 'accessible_name': row.get('accessibleName', '')}
    for row in design['controls']]
client_width = design['clientWidth'] / design['twipsPerPixel']
# The Tab order, from the first focus round to it; a label takes no focus.
tab_cycle = [row['name'] for row in sorted(design['controls'], key=lambda row: row.get('tabIndex', -1))
             if 'tabIndex' in row and row['kind'] != 'Label']
tab_cycle = tab_cycle[tab_cycle.index(design['firstFocus']) + 1:] + tab_cycle[:tab_cycle.index(design['firstFocus']) + 1]


def as_in_a_text_box(text):
    # Every browser's text box turns CR LF and a lone CR into LF.
    return text.replace('\r\n', '\n').replace('\r', '\n')


cases = json.loads(Path(cases_json).read_text(encoding='utf-8'))
failures = []


def check(what, condition, detail=''):
    print(('ok    ' if condition else 'FAIL  ') + what + ('' if condition else f': {str(detail)[:300]}'), flush=True)
    if not condition:
        failures.append(what)


def start_server(folder, port=0):
    server = subprocess.Popen(
        ['/usr/bin/python3', '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', str(folder), str(port)],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = re.search(r'port (\d+)', server.stdout.readline()).group(1)
    return server, f'http://127.0.0.1:{port}/'


def stop_server(server):
    # Its end closes the connections the browser holds open.
    server.terminate()
    server.wait()


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1024,768']:
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.set_script_timeout(60)
    return driver


def load(driver, url):
    driver.get(url)
    # The page builds its controls in one go once the core has loaded.
    for _ in range(600):
        if driver.execute_script("return document.getElementById('client').childElementCount > 0"):
            return
        driver.execute_async_script('setTimeout(arguments[0], 50)')
    raise RuntimeError('the page did not finish building')


def emulate(driver, width, height, touch):
    """A screen of width × height CSS pixels: a phone's, pointed at by a
    finger, or a desktop's, by a mouse."""
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': touch})
    driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': touch, 'maxTouchPoints': 5})


def tap(driver, name):
    """A finger's touch on the middle of a control, and its lifting."""
    x, y = driver.execute_script('const r = document.getElementById(arguments[0]).getBoundingClientRect();'
                                 'return [r.left + r.width / 2, r.top + r.height / 2]', name)
    for kind, points in [('touchStart', [{'x': x, 'y': y}]), ('touchEnd', [])]:
        driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})


def value(driver, name):
    return driver.execute_script('return document.getElementById(arguments[0]).value', name)


def set_input(driver, text):
    driver.execute_script("document.getElementById('txtIn').value = arguments[0]", text)


def clipboard_permission(driver, setting):
    for name in ['clipboard-read', 'clipboard-write']:
        driver.execute_cdp_cmd('Browser.setPermission', {'permission': {'name': name}, 'setting': setting})


def settled(read, wanted):
    """What read() gives once it gives wanted, or at the end of a generous
    wait: a copy finishes after the click that starts it."""
    deadline = time.monotonic() + 20
    while (got := read()) != wanted and time.monotonic() < deadline:
        time.sleep(0.05)
    return got


def read_clipboard(driver):
    return driver.execute_async_script(
        'navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]("refused: " + e))')


def put_on_clipboard(driver, text):
    driver.execute_async_script(
        'navigator.clipboard.writeText(arguments[0]).then(() => arguments[1](), arguments[1])', text)


def checks_at_start(driver, base):
    check('title', driver.title == design_text('title'), driver.title)
    for row in controls:
        if row['kind'] == 'TextBox':
            wanted = design['startupText'] if row['name'] == design['startupBox'] else ''
            check(f'{row["name"]} at start', value(driver, row['name']) == wanted, value(driver, row['name']))
    check(f'focus starts on {design["firstFocus"]}',
          driver.switch_to.active_element.get_attribute('id') == design['firstFocus'])
    visited = []
    for _ in tab_cycle[:-1]:
        ActionChains(driver).send_keys(Keys.TAB).perform()
        visited.append(driver.switch_to.active_element.get_attribute('id'))
    check('Tab order', visited == tab_cycle[:-1], visited)
    for row in design['controls']:
        if 'labelFor' in row:
            check(f'{row["name"]} names {row["labelFor"]}', driver.execute_script(
                'return document.getElementById(arguments[0]).control === document.getElementById(arguments[1])',
                row['name'], row['labelFor']))
    check('lang', driver.execute_script('return document.documentElement.lang') == 'zh-CN')
    # A click on the picture, where no control covers it, changes nothing.
    texts = value(driver, 'txtIn'), value(driver, 'txtOut')
    picture = driver.find_element(By.ID, 'Picture1')
    ActionChains(driver).move_to_element_with_offset(picture, -picture.rect['width'] // 2 + 15,
                                                     picture.rect['height'] // 2 - 10).click().perform()
    check('a click on the picture changes no text', (value(driver, 'txtIn'), value(driver, 'txtOut')) == texts)
    driver.find_element(By.ID, 'cmdCopy').send_keys('')  # the focus back where it starts

    # What a screen reader is told each control is called.
    document = driver.execute_cdp_cmd('DOM.getDocument', {})['root']['nodeId']
    for name, spoken in [(row['name'], row['accessible_name']) for row in controls if row['accessible_name']]:
        node = driver.execute_cdp_cmd('DOM.querySelector', {'nodeId': document, 'selector': '#' + name})['nodeId']
        ax = driver.execute_cdp_cmd('Accessibility.getPartialAXTree', {'nodeId': node, 'fetchRelatives': False})
        heard = ax['nodes'][0].get('name', {}).get('value')
        if ax['nodes'][0]['role']['value'] == 'LabelText':
            # A label is read by its text.
            heard = driver.find_element(By.ID, name).text
        check(f'{name} is called {spoken}', heard == spoken, heard)
    # The tooltip tells what a control does, and its key as the design's hint says.
    for row in design['controls']:
        if 'description' in row:
            wanted = row['description'] + design['accessKeyHint'].replace('{key}', row.get('accessKey', '')) \
                if 'accessKey' in row else row['description']
            shown = driver.find_element(By.ID, row['name']).get_attribute('title')
            check(f'{row["name"]}: tooltip {wanted}', shown == wanted, shown)


# The buttons that translate, with the column of the shared cases that each
# one's table gives.
translating = [(row['name'], {'tblMT': 'mt', 'tblTM': 'tm'}[row['table']])
               for row in design['controls'] if row.get('action') == 'translate']


def checks_translation(driver):
    for case in cases:
        set_input(driver, case['text'])
        for button, column in translating:
            expected = case[column]
            driver.find_element(By.ID, button).click()
            got = value(driver, 'txtOut')
            check(f"{button}: {case['name']}", got == as_in_a_text_box(expected), ascii(got))
            check(f"{button}: told to a screen reader: {case['name']}",
                  driver.find_element(By.ID, 'announcement').get_attribute('textContent') == design_text('outputChanged'))
        check(f"txtIn unchanged: {case['name']}", value(driver, 'txtIn') == as_in_a_text_box(case['text']))

    # The rows joined, again and again, to 100,000 characters: a character's
    # translation does not depend on its neighbours.
    text = mt = ''
    while len(text) < 100_000:
        for case in cases:
            text += case['text']
            mt += case['mt']
    set_input(driver, text)
    driver.find_element(By.ID, 'cmdMT').click()
    got = value(driver, 'txtOut')
    check(f'{len(text)} characters', got == as_in_a_text_box(mt), f'{len(got)} characters back')

    # The keys a person presses.
    for keys, expected in [('m', 'mt'), ('t', 'tm')]:
        set_input(driver, cases[3]['text'])
        ActionChains(driver).key_down(Keys.ALT).send_keys(keys).key_up(Keys.ALT).perform()
        check(f'Alt+{keys.upper()}', value(driver, 'txtOut') == cases[3][expected], value(driver, 'txtOut'))

    # A multi-line text pasted into txtIn keeps its lines.
    multi_line = next(case for case in cases if case['name'] == 'multi-line text')
    clipboard_permission(driver, 'granted')
    put_on_clipboard(driver, multi_line['text'])
    box = driver.find_element(By.ID, 'txtIn')
    box.click()
    ActionChains(driver).key_down(Keys.CONTROL).send_keys('a').send_keys('v').key_up(Keys.CONTROL).perform()
    check('pasted lines kept in txtIn', value(driver, 'txtIn') == multi_line['text'], ascii(value(driver, 'txtIn')))


def checks_copy(driver):
    clipboard_permission(driver, 'granted')
    driver.execute_script("document.getElementById('txtOut').value = ''")
    put_on_clipboard(driver, 'something else')
    driver.find_element(By.ID, 'cmdCopy').click()
    got = settled(lambda: read_clipboard(driver), '')
    check('copy of an empty txtOut', got == '', ascii(got))

    set_input(driver, cases[4]['text'])
    driver.find_element(By.ID, 'cmdMT').click()
    ActionChains(driver).key_down(Keys.ALT).send_keys('c').key_up(Keys.ALT).perform()
    got = settled(lambda: read_clipboard(driver), cases[4]['mt'])
    check('Alt+C copies the translation', got == cases[4]['mt'], got)

    edited = value(driver, 'txtOut') + ' 天族'
    box = driver.find_element(By.ID, 'txtOut')
    box.click()
    box.send_keys(Keys.END, ' 天族')
    driver.find_element(By.ID, 'cmdCopy').click()
    got = settled(lambda: read_clipboard(driver), edited)
    check('copy of a hand-edited txtOut', got == edited, got)

    # Refused: the message, the output selected, both texts kept.
    before = value(driver, 'txtIn'), value(driver, 'txtOut')
    clipboard_permission(driver, 'denied')
    driver.find_element(By.ID, 'cmdCopy').click()
    message = driver.find_element(By.ID, 'message')
    shown = settled(lambda: message.get_attribute('textContent'), design_text('copyRefused'))
    check('refusal shows its message', message.is_displayed() and shown == design_text('copyRefused'), shown)
    check('refusal selects txtOut', driver.execute_script(
        "const box = document.getElementById('txtOut');"
        'return document.activeElement === box && box.selectionStart === 0 && box.selectionEnd === box.value.length'))
    check('refusal loses nothing', (value(driver, 'txtIn'), value(driver, 'txtOut')) == before)
    clipboard_permission(driver, 'granted')
    check('the clipboard kept what it held', read_clipboard(driver) == edited, read_clipboard(driver))
    driver.find_element(By.ID, 'cmdCopy').click()
    shown = settled(lambda: message.get_attribute('textContent'), '')
    check('the message goes at the next copy', shown == '' and not message.is_displayed(), shown)


def checks_replica(driver, base):
    # A desktop, and the design's own width: the window as the design draws it.
    for width, height in [(1024, 768), (520, 600)]:
        emulate(driver, width, height, touch=False)
        load(driver, base + 'index.html')
        layout = driver.execute_script(
            'const page = document.documentElement;'
            'const ids = ["Label1", "txtIn", "cmdTM", "cmdCopy", "cmdMT", "txtOut", "caption"];'
            'return {scrollWidth: page.scrollWidth, width: page.clientWidth, height: innerHeight,'
            '  rects: ids.map((id) => [id, document.getElementById(id).getBoundingClientRect().toJSON()])}')
        check(f'{width}×{height}: no sideways scroll', layout['scrollWidth'] <= layout['width'], layout['scrollWidth'])
        outside = [name for name, rect in layout['rects']
                    if rect['left'] < 0 or rect['right'] > layout['width'] + 0.5 or rect['bottom'] > layout['height']]
        check(f'{width}×{height}: every control in view', not outside, outside)
        # Each control where the design puts it, in its font and with its
        # caption, at the design's size.
        placed = driver.execute_script(
            "const client = document.getElementById('client').getBoundingClientRect();"
            'return arguments[0].map((name) => { const element = document.getElementById(name);'
            '  const rect = element.getBoundingClientRect(), style = getComputedStyle(element);'
            '  return [rect.left - client.left, rect.top - client.top, rect.width, rect.height,'
            '          parseFloat(style.fontSize), style.fontFamily, element.textContent]; })',
            [row['name'] for row in controls if row['kind'] != 'Image'])
        for row, (left, top, w, h, px, family, text) in zip([row for row in controls if row['kind'] != 'Image'], placed):
            check(f"{width}×{height}: {row['name']} at {[round(n) for n in row['rect']]}",
                  all(abs(a - b) < 1 for a, b in zip([left, top, w, h], row['rect'])), [left, top, w, h])
            check(f"{width}×{height}: {row['name']} in {row['px']:.1f} px {family.split(',')[0]}",
                  abs(px - row['px']) < 0.1 and family.split(',')[0].strip('"') == design_text('fontFace'), [px, family])
            if row['kind'] in ('Button', 'Label'):
                check(f"{width}×{height}: {row['name']} says {row['caption']}", text == row['caption'], text)
        driver.find_element(By.ID, 'cmdTM').click()
        check(f'{width}×{height}: cmdTM translates', value(driver, 'txtOut') == cases[4]['tm'])
        driver.save_screenshot(str(screenshot_dir / f'{origin_kind}-{width}x{height}.png'))


# The touch layout's rows, as the design places the controls: top to bottom,
# and left to right in a row.
in_rows = [row for row in controls if row['kind'] not in ('PicturePanel', 'Image')]
touch_rows = [sorted((row for row in in_rows if row['rect'][1] == top), key=lambda row: row['rect'][0])
              for top in sorted({row['rect'][1] for row in in_rows})]


def checks_touch(driver, base):
    # Phones upright and on their side, and a desktop window narrower than the
    # design's, pointed at with a mouse.
    for width, height, touch in [(360, 740, True), (320, 568, True), (740, 360, True), (480, 640, False)]:
        size = f'{width}×{height}' + ('' if touch else ' with a mouse')
        emulate(driver, width, height, touch)
        load(driver, base + 'index.html')
        layout = driver.execute_script(
            'const page = document.documentElement;'
            'const box = (element) => element.getBoundingClientRect().toJSON();'
            'return {width: visualViewport.width, height: visualViewport.height,'
            '  scrollWidth: page.scrollWidth, scrollHeight: page.scrollHeight,'
            "  client: box(document.getElementById('client')), picture: box(document.getElementById('Picture1')),"
            '  controls: arguments[0].map((name) => {'
            '    const element = document.getElementById(name), rect = box(element);'
            '    const middle = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);'
            '    return {name, ...rect, px: parseFloat(getComputedStyle(element).fontSize), text: element.textContent,'
            '            whole: element.scrollWidth <= element.clientWidth, onTop: middle === element}; })}',
            [row['name'] for row in in_rows])
        placed = {control['name']: control for control in layout['controls']}
        check(f'{size}: no sideways scroll', layout['scrollWidth'] <= layout['width'], layout['scrollWidth'])
        check(f'{size}: no scroll down either', layout['scrollHeight'] <= layout['height'], layout['scrollHeight'])
        outside = [name for name, rect in placed.items() if rect['left'] < 0 or rect['top'] < 0
                   or rect['right'] > layout['width'] or rect['bottom'] > layout['height']]
        check(f'{size}: every control in view', not outside, outside)
        overlaps = [(a['name'], b['name']) for i, a in enumerate(layout['controls']) for b in layout['controls'][i + 1:]
                    if min(a['right'], b['right']) > max(a['left'], b['left'])
                    and min(a['bottom'], b['bottom']) > max(a['top'], b['top'])]
        check(f'{size}: no control covers another', not overlaps, overlaps)
        covered = [name for name, rect in placed.items() if not rect['onTop']]
        check(f'{size}: each control is what its middle shows', not covered, covered)
        for row in in_rows:
            rect = placed[row['name']]
            check(f"{size}: {row['name']} text at least 16 px", rect['px'] >= 16, rect['px'])
            if row['kind'] in ('Button', 'TextBox'):
                check(f"{size}: {row['name']} at least 44 × 44", rect['width'] >= 44 and rect['height'] >= 44,
                      [rect['width'], rect['height']])
            if row['kind'] in ('Button', 'Label'):
                check(f"{size}: {row['name']} says {row['caption']}, all of it", rect['text'] == row['caption'] and rect['whole'],
                      [rect['text'], rect['whole']])
        # The controls in the order a user works with them, as the design has
        # them: the prompt, the input box, the buttons, the output box.
        lines = [[placed[row['name']] for row in line] for line in touch_rows]
        check(f'{size}: rows top to bottom', all(max(a['bottom'] for a in upper) <= min(b['top'] for b in lower)
                                                 for upper, lower in zip(lines, lines[1:])),
              [[(c['name'], round(c['top'])) for c in line] for line in lines])
        check(f'{size}: in a row, left to right', all(a['right'] <= b['left'] and a['top'] == b['top']
                                                      for line in lines for a, b in zip(line, line[1:])))
        # As wide as the screen allows, the lowest row as high, the picture behind.
        margin = lines[0][0]['left']
        check(f'{size}: each row as wide as the screen', all(
            abs(line[0]['left'] - margin) < 0.5 and abs(line[-1]['right'] - (layout['width'] - margin)) < 0.5
            for line in lines[1:]), margin)
        check(f'{size}: the lowest row takes the height that is left',
              abs(layout['height'] - lines[-1][0]['bottom'] - margin) < 0.5, lines[-1][0]['bottom'])
        check(f'{size}: the picture behind them all', all(
            abs(layout['picture'][side] - layout['client'][side]) < 0.5 for side in ['left', 'top', 'right', 'bottom']))
        driver.save_screenshot(str(screenshot_dir / f'{origin_kind}-{width}x{height}.png'))

        # A finger's taps, or the mouse's clicks.
        press = (lambda name: tap(driver, name)) if touch else (lambda name: driver.find_element(By.ID, name).click())
        clipboard_permission(driver, 'granted')
        set_input(driver, cases[4]['text'])
        for button, expected in translating:
            press(button)
            got = settled(lambda: value(driver, 'txtOut'), cases[4][expected])
            check(f'{size}: {button} translates', got == cases[4][expected], got)
        press('cmdCopy')
        got = settled(lambda: read_clipboard(driver), cases[4]['tm'])
        check(f'{size}: cmdCopy copies', got == cases[4]['tm'], got)
        audit(driver, f'{size}, after a translation')
    emulate(driver, 1024, 768, touch=False)
    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def audit(driver, state):
    if not driver.execute_script("return typeof axe === 'object'"):
        driver.execute_script(Path(axe_js).read_text(encoding='utf-8'))
    violations = driver.execute_async_script(
        # The audit's own fetch of the style sheet is refused from file://
        # and is no part of the page.
        'axe.run(document, {preload: false}).then((r) => arguments[0](r.violations.map((v) => v.id + ": " + v.help + " "'
        ' + v.nodes.map((n) => n.target.join(" ")).join(", "))))')
    check(f'accessibility audit {state}', not violations, violations)


def checks_audit(driver, base):
    load(driver, base + 'index.html')
    audit(driver, 'at start')
    driver.find_element(By.ID, 'cmdMT').click()
    clipboard_permission(driver, 'denied')
    driver.find_element(By.ID, 'cmdCopy').click()
    audit(driver, 'after a translation and a refused copy')
    clipboard_permission(driver, 'granted')


def png_size(path):
    width, height = struct.unpack('>II', path.read_bytes()[16:24])
    return f'{width}x{height}'


def checks_installable(driver, base):
    load(driver, base + 'index.html')
    errors = driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})['installabilityErrors']
    check('installable', not errors, errors)
    manifest = driver.execute_cdp_cmd('Page.getAppManifest', {})
    check('the manifest read without error', manifest['url'] == base + 'manifest.webmanifest' and not manifest['errors'],
          [manifest['url'], manifest['errors']])
    icons = json.loads(manifest['data'])['icons']
    check('each icon the size it says', all(png_size(page_dir / icon['src']) == icon['sizes'] for icon in icons),
          [(icon['src'], png_size(page_dir / icon['src'])) for icon in icons])
    check('icons at 192 and 512 pixels, one maskable', {icon['sizes'] for icon in icons} == {'192x192', '512x512'}
          and any(icon.get('purpose') == 'maskable' for icon in icons), icons)


def offline(driver, off):
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.emulateNetworkConditions',
                           {'offline': off, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})


def stores(driver):
    return driver.execute_async_script('caches.keys().then(arguments[0])')


def build_mark(driver):
    return driver.execute_script("return getComputedStyle(document.documentElement).getPropertyValue('--build')")


def store_of_build(base, folder):
    """The name of the store that the worker built into folder fills."""
    worker = (folder / 'service-worker.js').read_text(encoding='utf-8')
    return base + ' ' + re.search(r'registration\.scope\} (\w+)`', worker).group(1)


def checks_offline(driver, base, state, mark):
    """A reload with no network, the server stopped: the page from the worker's
    store, whole, of the build that mark names."""
    offline(driver, True)
    load(driver, base + 'index.html')
    check(f'offline {state}: served by the worker', driver.execute_script('return navigator.serviceWorker.controller !== null'))
    set_input(driver, cases[4]['text'])
    driver.find_element(By.ID, 'cmdMT').click()
    check(f'offline {state}: translates', value(driver, 'txtOut') == cases[4]['mt'], value(driver, 'txtOut'))
    check(f'offline {state}: the picture shown', driver.execute_script(
        "const picture = document.querySelector('#Picture1 > img'); return picture.complete && picture.naturalWidth > 0"))
    check(f'offline {state}: that build\'s files', build_mark(driver) == mark, build_mark(driver))
    offline(driver, False)


def checks_offline_and_rebuild(driver):
    """A first visit, then offline; a rebuild, served at the next visit, and
    then offline too. On a copy of the page, over a server of its own."""
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch) / 'page'
        shutil.copytree(page_dir, folder)
        server, base = start_server(folder)
        # The browser's own cache, which heeds the server's dates, stays out
        # of the way: only the worker's store is in question.
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        try:
            load(driver, base + 'index.html')
            driver.execute_async_script('navigator.serviceWorker.ready.then(() => arguments[0]())')
            check('first visit: one store, for this build', stores(driver) == [store_of_build(base, folder)], stores(driver))
            stop_server(server)
            checks_offline(driver, base, 'after a first visit', '')

            # The build again, with a changed style sheet.
            with open(folder / 'page.css', 'a', encoding='utf-8') as css:
                css.write('html { --build: rebuilt; }\n')
            subprocess.run(['cmake', f'-Dsite={folder}', '-P', service_worker_cmake], check=True)
            server, _ = start_server(folder, base.rsplit(':', 1)[1].strip('/'))
            load(driver, base + 'index.html')
            check('after a rebuild: its files served at once', build_mark(driver) == 'rebuilt', build_mark(driver))
            new_store = [store_of_build(base, folder)]
            check('after a rebuild: its store replaces the old one',
                  settled(lambda: stores(driver), new_store) == new_store, stores(driver))
            stop_server(server)
            checks_offline(driver, base, 'after a rebuild', 'rebuilt')
            driver.execute_async_script(
                'navigator.serviceWorker.getRegistration().then((r) => r.unregister()).then(() => arguments[0]())')
        finally:
            driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': False})
            if server.poll() is None:
                stop_server(server)


def checks_failed_loads(driver, base):
    """What the user reads where the page cannot run."""
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': True})
    for name, blocked, before_load, shown, says in [
            ('without WebAssembly', [], 'delete globalThis.WebAssembly', 'message', 'WebAssembly'),
            # As under a security policy that forbids compiling it.
            ('WebAssembly refused', [], "WebAssembly.instantiate = () => Promise.reject(new WebAssembly.CompileError('refused'))",
             'message', 'WebAssembly'),
            ('lanyue.js blocked', ['*/lanyue.js'], '', 'message', 'lanyue.js'),
            # As in a browser too old for the script.
            ('page.js blocked', ['*/page.js'], '', 'loading', '浏览器')]:
        driver.execute_cdp_cmd('Network.setBlockedURLs', {'urls': blocked})
        script = before_load and driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': before_load})
        driver.get(base + 'index.html')
        element = driver.find_element(By.ID, shown)
        settled(lambda: says in element.text, True)
        text = element.text
        check(f'{name}: says so in Chinese', says in text and '请' in text, text)
        check(f'{name}: one message shown', driver.execute_script(
            "return ['loading', 'message'].filter((id) => document.getElementById(id)?.offsetParent).length === 1"))
        check(f'{name}: the title', driver.title == design_text('title'), driver.title)
        if script:
            driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', script)
    driver.execute_cdp_cmd('Network.setBlockedURLs', {'urls': []})

    # No script at all: the static text says what to do.
    driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': True})
    driver.get(base + 'index.html')
    document = driver.execute_cdp_cmd('DOM.getDocument', {'depth': -1})['root']['nodeId']

    def shown(selector):
        node = driver.execute_cdp_cmd('DOM.querySelector', {'nodeId': document, 'selector': selector})['nodeId']
        try:
            driver.execute_cdp_cmd('DOM.getBoxModel', {'nodeId': node})
            return True
        except Exception:  # no box: not shown
            return False
    check('without scripts: the <noscript> text shown, alone', shown('noscript > p') and not shown('#loading'))
    driver.save_screenshot(str(screenshot_dir / f'{origin_kind}-no-script.png'))
    driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': False})
    driver.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': False})


def checks_own_files_only(driver, base):
    errors = [entry for entry in driver.get_log('browser') if entry['level'] == 'SEVERE']
    check('no console error', not errors, errors)
    urls = set()
    for entry in driver.get_log('performance'):
        event = json.loads(entry['message'])['message']
        if event['method'] == 'Network.requestWillBeSent':
            urls.add(event['params']['request']['url'])
    # The script carries the core as a data: URL, which goes nowhere.
    strangers = [url for url in urls if not url.startswith((base, 'data:'))]
    check('no request outside its own files', not strangers, [url[:100] for url in strangers])
    check('the page, its script and its picture were loaded',
          {base + name for name in ['index.html', 'lanyue.js', 'design.js', 'page.js', 'background.webp']} <= urls, sorted(urls))


server = None
driver = None
try:
    if origin_kind == 'http':
        server, base = start_server(page_dir)
    else:
        base = page_dir.as_uri() + '/'
    driver = start_browser()
    load(driver, base + 'index.html')
    checks_at_start(driver, base)
    checks_translation(driver)
    checks_copy(driver)
    checks_replica(driver, base)
    checks_touch(driver, base)
    checks_audit(driver, base)
    if origin_kind == 'http':
        checks_installable(driver, base)
    checks_own_files_only(driver, base)
    if origin_kind == 'http':
        checks_offline_and_rebuild(driver)
    checks_failed_loads(driver, base)
finally:
    if driver:
        driver.quit()
    if server:
        stop_server(server)

print(f'{len(failures)} failed' if failures else 'all passed')
sys.exit(1 if failures else 0)
