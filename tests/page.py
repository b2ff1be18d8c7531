#!/usr/bin/python3
"""The page in headless Chromium, driven as a person would: loaded over a
local server or from disk, typed into, clicked, copied from, and audited.

usage: page.py http|file PAGE_DIR DESIGN_JSON CASES_JSON AXE_JS SCREENSHOT_DIR
"""

import json
import re
import subprocess
import sys
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

origin_kind, page_dir, design_json, cases_json, axe_js, screenshot_dir = sys.argv[1:]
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


def start_server():
    server = subprocess.Popen(
        ['/usr/bin/python3', '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', str(page_dir), '0'],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = re.search(r'port (\d+)', server.stdout.readline()).group(1)
    return server, f'http://127.0.0.1:{port}/'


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
        for button, expected in [(button, case[column]) for button, column in translating]:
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


def checks_widths(driver, base):
    # A desktop, the design's own width, and phones.
    for width, height in [(1024, 768), (520, 600), (360, 740), (320, 568)]:
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': width < 520})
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
        # caption: at the design's size where the screen is wide enough,
        # scaled down where it is not.
        scale = min(1, layout['width'] / client_width)
        placed = driver.execute_script(
            "const client = document.getElementById('client').getBoundingClientRect();"
            'return arguments[0].map((name) => { const element = document.getElementById(name);'
            '  const rect = element.getBoundingClientRect(), style = getComputedStyle(element);'
            '  return [rect.left - client.left, rect.top - client.top, rect.width, rect.height,'
            '          parseFloat(style.fontSize), style.fontFamily, element.textContent]; })',
            [row['name'] for row in controls if row['kind'] != 'Image'])
        for row, (left, top, w, h, px, family, text) in zip([row for row in controls if row['kind'] != 'Image'], placed):
            wanted = [n * scale for n in row['rect']]
            check(f"{width}×{height}: {row['name']} at {[round(n) for n in wanted]}",
                  all(abs(a - b) < 1 for a, b in zip([left, top, w, h], wanted)), [left, top, w, h])
            check(f"{width}×{height}: {row['name']} in {row['px'] * scale:.1f} px {family.split(',')[0]}",
                  abs(px - row['px'] * scale) < 0.1 and family.split(',')[0].strip('"') == design_text('fontFace'), [px, family])
            if row['kind'] in ('Button', 'Label'):
                check(f"{width}×{height}: {row['name']} says {row['caption']}", text == row['caption'], text)
        driver.find_element(By.ID, 'cmdTM').click()
        check(f'{width}×{height}: cmdTM translates', value(driver, 'txtOut') == cases[4]['tm'])
        driver.save_screenshot(str(screenshot_dir / f'{origin_kind}-{width}x{height}.png'))
    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def checks_audit(driver, base):
    load(driver, base + 'index.html')
    driver.execute_script(Path(axe_js).read_text(encoding='utf-8'))
    for state in ['at start', 'after a translation and a refused copy']:
        if state != 'at start':
            driver.find_element(By.ID, 'cmdMT').click()
            clipboard_permission(driver, 'denied')
            driver.find_element(By.ID, 'cmdCopy').click()
        violations = driver.execute_async_script(
            # The audit's own fetch of the style sheet is refused from file://
            # and is no part of the page.
            'axe.run(document, {preload: false}).then((r) => arguments[0](r.violations.map((v) => v.id + ": " + v.help + " "'
            ' + v.nodes.map((n) => n.target.join(" ")).join(", "))))')
        check(f'accessibility audit {state}', not violations, violations)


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
        server, base = start_server()
    else:
        base = page_dir.as_uri() + '/'
    driver = start_browser()
    load(driver, base + 'index.html')
    checks_at_start(driver, base)
    checks_translation(driver)
    checks_copy(driver)
    checks_widths(driver, base)
    checks_audit(driver, base)
    checks_own_files_only(driver, base)
finally:
    if driver:
        driver.quit()
    if server:
        server.terminate()
        server.wait()

print(f'{len(failures)} failed' if failures else 'all passed')
sys.exit(1 if failures else 0)
