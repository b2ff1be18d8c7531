#!/usr/bin/python3
"""The page in headless Chromium, driven as a person would: loaded over a
local server or from disk, typed into, clicked, copied from, and audited; on
emulated phones, tapped, shared to and shared from; installed, used offline
and rebuilt.

usage: page.py http|file PAGE_DIR DESIGN_JSON CASES_JSON AXE_JS SCREENSHOT_DIR SERVICE_WORKER_CMAKE
"""

import contextlib
import json
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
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
# The touch layout's own buttons, shown where the browser offers what they do.
touch_controls = [
    {'name': row['name'], 'kind': row['kind'], 'caption': row['caption'],
     'rect': [n / design['twipsPerPixel'] for n in row['rect']], 'accessible_name': row['accessibleName'],
     'description': row['description'], 'action': row['action'], 'from': row['from']}
    for row in design['touchControls']]
share_button = next(row for row in touch_controls if row['action'] == 'share')
client_width = design['clientWidth'] / design['twipsPerPixel']
# The Tab order, from the first focus round to it; a label takes no focus.
tab_cycle = [row['name'] for row in sorted(design['controls'], key=lambda row: row.get('tabIndex', -1))
             if 'tabIndex' in row and row['kind'] != 'Label']
tab_cycle = tab_cycle[tab_cycle.index(design['firstFocus']) + 1:] + tab_cycle[:tab_cycle.index(design['firstFocus']) + 1]


def as_in_a_text_box(text):
    # Every browser's text box turns CR LF and a lone CR into LF.
    return text.replace('\r\n', '\n').replace('\r', '\n')


# The core: lanyue.wasm, compiled as it downloads; from disk, where the
# browser fetches no file, the same bytes in a script.
core_file, other_core_file = ('lanyue.wasm', 'lanyue.wasm.js') if origin_kind == 'http' else ('lanyue.wasm.js', 'lanyue.wasm')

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


def load(driver, url=None):
    """The page at url, or the same again (a reload)."""
    if url:
        driver.get(url)
    else:
        driver.refresh()
    # The page builds its controls in one go once the core has loaded.
    for _ in range(600):
        if driver.execute_script("return document.getElementById('client')?.childElementCount > 0"):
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


# navigator.share as a phone's browser has it, save that it records what it is
# handed in window.shared, and answers as window.shareOutcome says: shared,
# cancelled (by the user: AbortError) or failed (any other error). Or none,
# as Chromium on Linux has it.
share_stub = """
window.shared = [];
window.shareOutcome = 'shared';
Navigator.prototype.share = function (data) {
    shared.push({...data});
    return shareOutcome === 'shared' ? Promise.resolve()
        : Promise.reject(new DOMException('stub', shareOutcome === 'cancelled' ? 'AbortError' : 'NotAllowedError'));
};"""
no_share = 'delete Navigator.prototype.share; delete Navigator.prototype.canShare;'


@contextlib.contextmanager
def share_api(driver, present):
    """navigator.share (the stub) or none, in each page loaded meanwhile,
    before the page's own scripts."""
    script = driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                    {'source': share_stub if present else no_share})
    try:
        yield
    finally:
        driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', script)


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


def heard_as(driver, name):
    """What a screen reader is told control name is called."""
    document = driver.execute_cdp_cmd('DOM.getDocument', {})['root']['nodeId']
    node = driver.execute_cdp_cmd('DOM.querySelector', {'nodeId': document, 'selector': '#' + name})['nodeId']
    ax = driver.execute_cdp_cmd('Accessibility.getPartialAXTree', {'nodeId': node, 'fetchRelatives': False})
    if ax['nodes'][0]['role']['value'] == 'LabelText':
        # A label is read by its text.
        return driver.find_element(By.ID, name).text
    return ax['nodes'][0].get('name', {}).get('value')


def checks_at_start(driver, base):
    check('title', driver.title == design_text('title'), driver.title)
    described = driver.execute_script("return document.querySelector('meta[name=description]')?.content")
    check('the description search engines show', described == design_text('pageDescription'), described)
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
    for name, spoken in [(row['name'], row['accessible_name']) for row in controls if row['accessible_name']]:
        heard = heard_as(driver, name)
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
        screenshot = screenshot_dir / f'{origin_kind}-{width}x{height}.png'
        driver.save_screenshot(str(screenshot))

        # Where the browser can share (Chromium on Windows, Safari on a Mac),
        # the replica is the same, pixel for pixel: the touch layout's
        # buttons are not in it.
        with share_api(driver, True):
            load(driver, base + 'index.html')
            driver.find_element(By.ID, 'cmdTM').click()
            for row in touch_controls:
                check(f"{width}×{height}: {row['name']} not in the replica", driver.execute_script(
                    'const element = document.getElementById(arguments[0]);'
                    "return element !== null && getComputedStyle(element).display === 'none'", row['name']))
            check(f'{width}×{height}: the replica the same where the browser can share',
                  driver.get_screenshot_as_png() == screenshot.read_bytes())


# The touch layout's controls: the design's, and its own buttons where the
# browser offers what they do.
in_rows = [row for row in controls if row['kind'] not in ('PicturePanel', 'Image')]
phones = [(360, 740), (320, 568), (740, 360)]


def touch_rows(rows):
    """The touch layout's rows, as the design places the controls: top to
    bottom, and left to right in a row."""
    return [sorted((row for row in rows if row['rect'][1] == top), key=lambda row: row['rect'][0])
            for top in sorted({row['rect'][1] for row in rows})]


def checks_touch_layout(driver, size, rows):
    """The touch layout of the controls rows, as the page shows it now."""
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
        [row['name'] for row in rows])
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
    for row in rows:
        rect = placed[row['name']]
        check(f"{size}: {row['name']} text at least 16 px", rect['px'] >= 16, rect['px'])
        if row['kind'] in ('Button', 'TextBox'):
            check(f"{size}: {row['name']} at least 44 × 44", rect['width'] >= 44 and rect['height'] >= 44,
                  [rect['width'], rect['height']])
        if row['kind'] in ('Button', 'Label'):
            check(f"{size}: {row['name']} says {row['caption']}, all of it", rect['text'] == row['caption'] and rect['whole'],
                  [rect['text'], rect['whole']])
    # The controls in the order a user works with them, as the design has
    # them: the prompt, the input box, the buttons, the output box, and 分享
    # where the browser can share.
    design_lines = touch_rows(rows)
    lines = [[placed[row['name']] for row in line] for line in design_lines]
    check(f'{size}: rows top to bottom', all(max(a['bottom'] for a in upper) <= min(b['top'] for b in lower)
                                             for upper, lower in zip(lines, lines[1:])),
          [[(c['name'], round(c['top'])) for c in line] for line in lines])
    check(f'{size}: in a row, left to right', all(a['right'] <= b['left'] and a['top'] == b['top']
                                                  for line in lines for a, b in zip(line, line[1:])))
    # As wide as the screen allows, reaching its bottom, the row of the
    # design's tallest control (the output box) the highest, the picture behind.
    margin = lines[0][0]['left']
    check(f'{size}: each row as wide as the screen', all(
        abs(line[0]['left'] - margin) < 0.5 and abs(line[-1]['right'] - (layout['width'] - margin)) < 0.5
        for line in lines[1:]), margin)
    check(f'{size}: the lowest row at the bottom',
          abs(layout['height'] - lines[-1][0]['bottom'] - margin) < 0.5, lines[-1][0]['bottom'])
    tallest = max(rows, key=lambda row: row['rect'][3])['name']
    heights = [max(c['height'] for c in line) for line in lines]
    grows = next(i for i, line in enumerate(design_lines) if any(row['name'] == tallest for row in line))
    check(f'{size}: the row of {tallest} takes the height that is left',
          heights[grows] == max(heights) and all(h < heights[grows] for i, h in enumerate(heights) if i != grows),
          heights)
    check(f'{size}: the picture behind them all', all(
        abs(layout['picture'][side] - layout['client'][side]) < 0.5 for side in ['left', 'top', 'right', 'bottom']))


def checks_touch(driver, base):
    # Phones upright and on their side, and a desktop window narrower than the
    # design's, pointed at with a mouse; each where the browser can share.
    for width, height, touch in [*((w, h, True) for w, h in phones), (480, 640, False)]:
        size = f'{width}×{height}' + ('' if touch else ' with a mouse')
        emulate(driver, width, height, touch)
        with share_api(driver, True):
            load(driver, base + 'index.html')
            checks_touch_layout(driver, size, in_rows + touch_controls)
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

        # Where the browser cannot share: no 分享, and the layout whole without it.
        with share_api(driver, False):
            load(driver, base + 'index.html')
            for row in touch_controls:
                check(f"{size}, no navigator.share: no {row['name']}",
                      driver.execute_script('return document.getElementById(arguments[0]) === null', row['name']))
            checks_touch_layout(driver, f'{size}, no navigator.share', in_rows)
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


# A text shared to the page (the manifest's share_target, by GET), or given in
# a link: name, the address's parameters, what the input box holds then (None:
# the start-up text), what stays of the address's query.
long_text = '天族的话，魔族的话。' * 300 + '\n' + ' '.join(['XiNan DianXin RanShao'] * 100)
shares = [
    ('Chinese text alone', {'text': '天族：你好，魔族！'}, '天族：你好，魔族！', ''),
    ('a link alone', {'url': 'https://example.com/路径?a=1&b=2#c'}, 'https://example.com/路径?a=1&b=2#c', ''),
    ('a title alone', {'title': '天族来信'}, '天族来信', ''),
    ('title and text', {'title': '一条消息', 'text': 'Hello, World'}, '一条消息\nHello, World', ''),
    ('title and link', {'title': '一篇文章', 'url': 'https://example.com/a'}, '一篇文章\nhttps://example.com/a', ''),
    ('text and link', {'text': '天族的话', 'url': 'https://example.com/b'}, '天族的话\nhttps://example.com/b', ''),
    ('all three', {'title': '标题', 'text': '正文', 'url': 'https://example.com/'},
     '标题\n正文\nhttps://example.com/', ''),
    ('the link in the text too', {'text': '看看这个 https://example.com/a', 'url': 'https://example.com/a'},
     '看看这个 https://example.com/a', ''),
    ('the title at the head of the text', {'title': '天族', 'text': '天族的话'}, '天族的话', ''),
    ('title and link the same', {'title': 'https://example.com/', 'url': 'https://example.com/'},
     'https://example.com/', ''),
    ('line breaks kept', {'text': '第一行\n第二行\r\n\n第四行\r第五行'}, '第一行\n第二行\n\n第四行\n第五行', ''),
    ('spaces and line breaks around each part left out', {'title': '  标题\n', 'text': '\n  正文 \t\n'}, '标题\n正文', ''),
    ('characters an address escapes', {'text': 'a+b & c=d #e %20 ?f'}, 'a+b & c=d #e %20 ?f', ''),
    (f'long: {len(long_text)} characters', {'text': long_text}, long_text, ''),
    ('nothing in it', {'title': ' ', 'text': ''}, None, ''),
    ('another parameter stays', {'text': '天族', 'from': 'chat'}, '天族', 'from=chat'),
]


def share_address(base, parameters, page='index.html'):
    """The page's address with parameters, form-encoded, as Chromium makes it
    from a share."""
    return base + page + '?' + urllib.parse.urlencode(parameters)


def checks_shared_to(driver, base, state):
    """Each share, and a link, at each phone size."""
    for width, height in phones:
        size = f'{state}, {width}×{height}'
        emulate(driver, width, height, True)
        for name, parameters, wanted, query in shares:
            load(driver, share_address(base, parameters))
            wanted = design['startupText'] if wanted is None else as_in_a_text_box(wanted)
            got = value(driver, 'txtIn')
            check(f'{size}: {name}: in the input box', got == wanted, ascii(got))
            clean = base + 'index.html' + (f'?{query}' if query else '')
            check(f'{size}: {name}: the address clean', driver.current_url == clean, driver.current_url[:200])
        load(driver, share_address(base, shares[0][1]))
        load(driver)
        check(f'{size}: a reload brings no shared text back',
              value(driver, 'txtIn') == design['startupText'] and driver.current_url == base + 'index.html',
              [value(driver, 'txtIn'), driver.current_url])
        if base.startswith('http'):
            load(driver, share_address(base, shares[0][1], page=''))
            check(f'{size}: a share to the folder\'s address', value(driver, 'txtIn') == shares[0][2]
                  and driver.current_url == base, [value(driver, 'txtIn'), driver.current_url])

        # A message in the Heaven language, shared or linked to (its spaces
        # as %20 this time), ready to translate: a tap on 天族-->魔族. The
        # Chinese title passes through the translation unchanged.
        case = next(case for case in cases if case['name'] == 'multi-line text')
        with share_api(driver, True):
            load(driver, base + 'index.html?title=' + urllib.parse.quote('天族来信') + '&text=' + urllib.parse.quote(case['text']))
            check(f'{size}: a message in the Heaven language, with its title', value(driver, 'txtIn') == '天族来信\n' + case['text'])
            tap(driver, 'cmdTM')
            got = settled(lambda: value(driver, 'txtOut'), '天族来信\n' + case['tm'])
            check(f'{size}: a message in the Heaven language, translated at a tap', got == '天族来信\n' + case['tm'], ascii(got))
            driver.save_screenshot(str(screenshot_dir / f'{origin_kind}-shared-{width}x{height}.png'))
    emulate(driver, 1024, 768, touch=False)
    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def checks_share_button(driver, base):
    """分享 hands the output box's text, as it is, to the share sheet; a
    cancelled share changes nothing and says nothing; a failed one says so."""
    name, source = share_button['name'], share_button['from']
    message = lambda: driver.find_element(By.ID, 'message')  # noqa: E731
    said = lambda: driver.execute_script(  # noqa: E731
        "return [document.getElementById('message').textContent, document.getElementById('announcement').textContent]")
    for width, height in phones:
        size = f'{width}×{height}'
        emulate(driver, width, height, True)
        with share_api(driver, True):
            load(driver, base + 'index.html')
            check(f'{size}: {name} shown where the browser can share', driver.find_element(By.ID, name).is_displayed())
            heard = heard_as(driver, name)
            check(f"{size}: {name} is called {share_button['accessible_name']}",
                  heard == share_button['accessible_name'], heard)
            tooltip = driver.find_element(By.ID, name).get_attribute('title')
            check(f"{size}: {name}: tooltip {share_button['description']}", tooltip == share_button['description'], tooltip)
            check(f'{size}: {name} next after {source} in the Tab order', driver.execute_script(
                'return document.getElementById(arguments[0]).nextElementSibling.id === arguments[1]', source, name))

            # The translation, edited by hand, handed as it is.
            case = next(case for case in cases if case['name'] == 'multi-line text')
            set_input(driver, case['text'])
            tap(driver, 'cmdMT')
            driver.find_element(By.ID, source).send_keys(Keys.CONTROL, Keys.END, Keys.NULL, Keys.ENTER, '改过 天族')
            edited = case['mt'] + '\n改过 天族'
            check(f'{size}: {source} edited by hand', value(driver, source) == edited, ascii(value(driver, source)))
            texts = value(driver, 'txtIn'), value(driver, source)
            before = said()
            tap(driver, name)
            got = settled(lambda: driver.execute_script('return shared'), [{'text': edited}])
            check(f"{size}: {name} hands exactly {source}'s text", got == [{'text': edited}], got)
            check(f'{size}: shared, nothing said', said() == before and not message().is_displayed(), said())

            # Cancelled by the user: nothing changes, nothing is said.
            driver.execute_script("shareOutcome = 'cancelled'")
            tap(driver, name)
            settled(lambda: len(driver.execute_script('return shared')), 2)
            driver.execute_async_script('setTimeout(arguments[0], 200)')
            check(f'{size}: cancelled, nothing said', said() == before and not message().is_displayed(), said())
            check(f'{size}: cancelled, nothing changed', (value(driver, 'txtIn'), value(driver, source)) == texts)

            # Failed: the message, in Chinese, and the texts stay.
            driver.execute_script("shareOutcome = 'failed'")
            tap(driver, name)
            shown = settled(lambda: message().get_attribute('textContent'), design['shareFailed'])
            check(f'{size}: failed, says so', message().is_displayed() and shown == design['shareFailed'], shown)
            check(f'{size}: failed, the texts stay', (value(driver, 'txtIn'), value(driver, source)) == texts)
            outside = driver.execute_script(
                'return ["message", arguments[0]].filter((id) => {'
                '  const rect = document.getElementById(id).getBoundingClientRect();'
                '  return rect.top < 0 || rect.bottom > innerHeight; })', name)
            check(f'{size}: failed, the message and {name} in view', not outside, outside)
            driver.save_screenshot(str(screenshot_dir / f'{origin_kind}-share-failed-{width}x{height}.png'))
            audit(driver, f'{size}, after a failed share')

            # The next share that goes through takes the message away.
            driver.execute_script("shareOutcome = 'shared'")
            tap(driver, name)
            shown = settled(lambda: message().get_attribute('textContent'), '')
            check(f'{size}: shared again, the message gone', shown == '' and not message().is_displayed(), shown)
            check(f"{size}: each share handed {source}'s text",
                  driver.execute_script('return shared') == [{'text': edited}] * 4, driver.execute_script('return shared'))
    emulate(driver, 1024, 768, touch=False)
    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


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
    declared = json.loads(manifest['data'])
    icons = declared['icons']
    check('each icon the size it says', all(png_size(page_dir / icon['src']) == icon['sizes'] for icon in icons),
          [(icon['src'], png_size(page_dir / icon['src'])) for icon in icons])
    check('icons at 192 and 512 pixels, one maskable', {icon['sizes'] for icon in icons} == {'192x192', '512x512'}
          and any(icon.get('purpose') == 'maskable' for icon in icons), icons)
    # A share target: the page, by GET, with the three parameters under their
    # own names. (Chromium 156's DevTools garble the parsed target's enctype
    # and parameters, so those are read from the file.)
    target = manifest['manifest'].get('shareTarget', {})
    check('a share target: the page, by GET', target.get('action') == base + 'index.html' and target.get('method') == 'kGet',
          target)
    check('the share target as declared', declared.get('share_target') == {
        'action': 'index.html', 'method': 'GET', 'enctype': 'application/x-www-form-urlencoded',
        'params': {name: name for name in ['title', 'text', 'url']}}, declared.get('share_target'))
    launch = manifest['manifest'].get('launchHandler', {})
    check('a repeated launch takes the open window', launch.get('clientMode') == 'kNavigateExisting', launch)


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
            # A share longer than the server takes in an address: the worker
            # asks it for the page without the query.
            longest = {'text': '天族的话' * 2500}
            try:
                refused = urllib.request.urlopen(share_address(base, longest)).status
            except urllib.error.HTTPError as error:
                refused = error.code
            check(f'the server alone refuses an address of {len(share_address(base, longest))} bytes', refused == 414, refused)
            load(driver, share_address(base, longest))
            check('through the worker, a share that long', value(driver, 'txtIn') == longest['text']
                  and driver.current_url == base + 'index.html', driver.current_url[:200])
            stop_server(server)
            checks_offline(driver, base, 'after a first visit', '')
            offline(driver, True)
            checks_shared_to(driver, base, 'offline')
            offline(driver, False)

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
            ('WebAssembly refused', [],
             "for (const name of ['compile', 'compileStreaming', 'instantiate', 'instantiateStreaming'])"
             "    WebAssembly[name] = () => Promise.reject(new WebAssembly.CompileError('refused'));",
             'message', 'WebAssembly'),
            ('lanyue.js blocked', ['*/lanyue.js'], '', 'message', 'lanyue.js'),
            # The core itself: from disk, the script that carries it.
            (f'{core_file} blocked', [f'*/{core_file}'], '', 'message', core_file),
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
    strangers = [url for url in urls if not url.startswith(base)]
    check('no request outside its own files', not strangers, [url[:100] for url in strangers])
    check('the page, its scripts, its core and its picture were loaded',
          {base + name for name in ['index.html', 'lanyue.js', core_file, 'design.js', 'page.js', 'background.webp']} <= urls,
          sorted(urls))
    # The core's script for a page from disk is not downloaded over http.
    check('no other form of the core loaded', base + other_core_file not in urls, sorted(urls))


def checks_core_streamed(driver, base):
    """Over http the core is compiled as it downloads, not after."""
    script = driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': """
        for (const name of ['compile', 'compileStreaming', 'instantiate', 'instantiateStreaming']) {
            const original = WebAssembly[name];
            WebAssembly[name] = function (...args) {
                (globalThis.compiledBy ??= []).push(name);
                return original.apply(this, args);
            };
        }"""})
    load(driver, base + 'index.html')
    compiled_by = driver.execute_script('return globalThis.compiledBy')
    check('the core compiled as it downloads', compiled_by == ['compileStreaming', 'instantiate'], compiled_by)
    driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', script)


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
    checks_share_button(driver, base)
    checks_shared_to(driver, base, 'online' if origin_kind == 'http' else 'from disk')
    checks_audit(driver, base)
    if origin_kind == 'http':
        checks_installable(driver, base)
    checks_own_files_only(driver, base)
    if origin_kind == 'http':
        checks_core_streamed(driver, base)
        checks_offline_and_rebuild(driver)
    checks_failed_loads(driver, base)
finally:
    if driver:
        driver.quit()
    if server:
        stop_server(server)

print(f'{len(failures)} failed' if failures else 'all passed')
sys.exit(1 if failures else 0)
