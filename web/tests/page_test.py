"""The page used as a user would in headless Chromium, its files compared with the converter's.

Run by scripts/test after scripts/web: /usr/bin/python3 -m unittest discover -s web/tests -p '*_test.py'
(MOSAIKON_WEB_DIR: the built page, MOSAIKON_CLI: mosaikon-cli).
"""
import pathlib
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.support.ui import Select

import browser

PHOTOS = browser.REPO / 'tests' / 'data' / 'photos'
HOSTILE = browser.REPO / 'tests' / 'data' / 'hostile'
CRASHES = browser.REPO / 'fuzz' / 'crashes'

DEFAULTS = {'size': 1, 'keepAspect': 0, 'offsetX': 0, 'offsetY': 0, 'palette': 0, 'dither': 0,
            'strength': 100, 'match': 1, 'registers': 0, 'resolution': 0, 'limit': 256,
            'reduce': 1, 'method': 0, 'structureWeight': 4.5, 'quality': 0, 'areaX': 0, 'areaY': 0,
            'areaW': 40, 'areaH': 25, 'firstCode': 0, 'fillCode': -1, 'fillColour': 0, 'pad': -1}

# Four sets of choices: the page's fields and the converter's options for the same.
OPTION_SETS = [
    ('defaults', {}, []),
    ('dithered multicolour', {'dither': 2, 'strength': 70, 'match': 2, 'resolution': 1, 'limit': 192},
     ['--dither', 'floyd-steinberg', '--dither-strength', '70', '--brightness', 'perceptual',
      '--resolution', 'multi-only', '--max-chars', '192']),
    ('original, own colours, cluster', {'size': 0, 'offsetX': 40, 'offsetY': 30, 'palette': 2,
                                        'registers': 2, 'method': 1, 'limit': 128,
                                        'structureWeight': 3},
     ['--size', 'original', '--offset', '40,30', '--palette', 'pepto', '--registers', '0,11,12',
      '--reduce-method', 'cluster', '--max-chars', '128', '--structure-weight', '3']),
    ('best colours, ordered pattern', {'keepAspect': 1, 'dither': 5, 'palette': 1, 'registers': 1,
                                       'limit': 160},
     ['--keep-aspect', '--dither', 'bayer4', '--palette', 'ccs', '--registers', 'best',
      '--max-chars', '160']),
]
OWN_COLOURS = (0, 11, 12)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix='mosaikon-web-'))
        cls.server = browser.Server(isolated=True)
        cls.browser = browser.Browser(cls.work)
        cls.browser.load(cls.server.address)
        # Small fixtures: one photo, shrunk, in each lossless format.
        pictures = cls.work / 'pictures'
        pictures.mkdir()
        cls.png = pictures / 'chelsea.png'
        subprocess.run(['convert', str(PHOTOS / 'chelsea.png'), '-resize', '360x240', str(cls.png)],
                       check=True, capture_output=True, timeout=120)
        cls.bmp = browser.make_fixture(cls.png, pictures / 'chelsea-bmp.bmp')
        cls.gif = browser.make_fixture(cls.png, pictures / 'chelsea-gif.gif')

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.b = self.browser
        self.b.js("document.getElementById('message').hidden = true")

    # Helpers ------------------------------------------------------------------------------------

    def open_and_show(self, picture, choices=None):
        self.b.open_picture(picture)
        self.b.wait(lambda: self.b.js('return window.mosaikon.state.picture !== null && '
                                      'window.mosaikon.state.picture.name === arguments[0]',
                                      picture.name), 'the picture')
        if choices is not None:
            self.choose(choices)
        return self.b.wait_shown()

    def choose(self, choices):
        own = choices.get('registers') == 2
        if own:
            self.b.js('Object.assign(window.mosaikon.state.choices, arguments[0])',
                      dict(zip(('d021', 'd022', 'd023'), OWN_COLOURS)))
        self.b.set_choices({**DEFAULTS, **choices})
        return self.b.wait_shown()

    def stem(self, picture):
        return picture.stem

    def compare_prg(self, picture, arguments, label):
        name = self.stem(picture) + '.prg'
        page = self.b.save('save-prg', [name])[name]
        cli = browser.converter(picture, arguments, [('--prg', name)], self.work)[name]
        self.assertEqual(len(page), 4074, label)
        self.assertTrue(page == cli, f'{label}: the page\'s PRG differs from the converter\'s in '
                        f'{sum(a != b for a, b in zip(page, cli))} bytes')

    # The files ----------------------------------------------------------------------------------

    def test_prg_is_the_converters_for_each_format_and_option_set(self):
        for picture in (self.png, self.bmp, self.gif):
            self.open_and_show(picture)
            for label, choices, arguments in OPTION_SETS:
                with self.subTest(picture=picture.name, options=label):
                    self.choose(choices)
                    self.compare_prg(picture, arguments, f'{picture.name}, {label}')

    def test_every_save_is_the_converters(self):
        label, choices, arguments = OPTION_SETS[1]
        self.open_and_show(self.png, choices)
        self.b.js("document.getElementById('png-scale').value = '3'")
        s = self.stem(self.png)
        saves = [
            ('save-runnable', '--runnable-prg', s + '-runnable.prg', [s + '-runnable.prg']),
            ('save-d64', '--d64', s + '.d64', [s + '.d64']),
            ('save-bmp', '--bmp', s + '.bmp', [s + '.bmp']),
            ('save-png', '--png', s + '.png', [s + '.png']),
            ('save-raw', '--raw', s, [s + '-charset.bin', s + '-screen.bin', s + '-colour.bin']),
            ('save-asm', '--asm', s + '.s', [s + '.s']),
            ('save-c', '--c', s, [s + '.h', s + '.c']),
            ('save-ctm', '--ctm', s + '.ctm', [s + '.ctm']),
        ]
        for button, option, name, files in saves:
            with self.subTest(save=button):
                page = self.b.save(button, files)
                extra = ['--scale', '3'] if option == '--png' else []
                cli = browser.converter(self.png, arguments + extra, [(option, name)], self.work)
                self.assertEqual(sorted(cli), sorted(files))
                for f in files:
                    self.assertTrue(len(page[f]) > 0 and page[f] == cli[f], f'{f} differs')

    def test_a_charset_over_the_limit_is_not_saved(self):
        self.open_and_show(self.png, {'reduce': 0, 'limit': 128})
        self.assertTrue(self.b.js("return document.getElementById('save-prg').disabled"))
        self.assertFalse(self.b.js("return document.getElementById('save-bmp').disabled"))
        status = self.b.driver.find_element(By.ID, 'charset-status').text
        chars = self.b.js('return window.mosaikon.state.shown.chars')
        self.assertGreater(chars, 128)
        self.assertEqual(status, f'Charset: {chars} / 128 ({chars} before Reduce)')

    def test_own_colours_by_a_click_and_the_picture_moved_by_a_drag(self):
        self.open_and_show(self.png, {'size': 0})
        Select(self.b.driver.find_element(By.ID, 'zoom')).select_by_value('1')
        before = self.b.latest()
        self.b.driver.find_element(By.CSS_SELECTOR, '.swatches[data-register=d022] .swatch[data-code="6"]').click()
        self.b.wait_newer(before)
        self.assertEqual(self.b.js("return document.querySelector('input[name=registers]:checked').value"), '2')
        registers = self.b.js('return window.mosaikon.state.shown.registers')
        self.assertEqual(registers[1], 6)
        # Dragging the input picture 30 pixels left and 12 up shows the part 30, 12 further on.
        before = self.b.latest()
        ActionChains(self.b.driver).move_to_element(self.b.driver.find_element(By.ID, 'input')) \
            .click_and_hold().move_by_offset(-30, -12).release().perform()
        self.b.wait_newer(before)
        self.assertEqual([self.b.js(f"return document.querySelector('[name={n}]').value") for n in ('offsetX', 'offsetY')],
                         ['30', '12'])
        self.compare_prg(self.png, ['--size', 'original', '--offset', '30,12', '--registers',
                                    f'{registers[0]},6,{registers[2]}'], 'own colour and dragged')
        self.b.set_choices(DEFAULTS)

    # Quality and the screen layout --------------------------------------------------------------

    def field(self, name, what='value'):
        return self.b.js(f"return document.querySelector('[name={name}]').{what}")

    def test_quality_best_is_the_converters_and_chooses_the_colours_and_the_reduction(self):
        self.open_and_show(self.png, {'registers': 2, 'limit': 128})
        before = self.b.latest()
        output = self.b.js("return document.getElementById('output').toDataURL()")
        progress = len(self.b.js('return window.mosaikon.journal.progress'))
        # Chosen in the list alone: the best logo comes without a click.
        Select(self.b.driver.find_element(By.NAME, 'quality')).select_by_visible_text('Best')
        self.b.wait_newer(before)
        self.assertTrue(self.b.js('return window.mosaikon.state.shown.best'))
        self.assertNotEqual(self.b.js("return document.getElementById('output').toDataURL()"), output)
        self.assertIn('Making the best logo...', self.b.js('return window.mosaikon.journal.progress')[progress:])
        # The shared colours and the reduction method are Best's own while it is on.
        controls = ("[...document.querySelectorAll('[name=registers], .swatch, [name=method]')]"
                    ".map((e) => e.disabled)")
        self.assertTrue(all(self.b.js('return ' + controls)))
        self.compare_prg(self.png, ['--quality', 'best', '--max-chars', '128'], 'quality best')
        s = self.stem(self.png)
        files = [s + '-charset.bin', s + '-screen.bin', s + '-colour.bin']
        page = self.b.save('save-raw', files)
        cli = browser.converter(self.png, ['--quality', 'best', '--max-chars', '128'], [('--raw', s)], self.work)
        for f in files:
            self.assertTrue(len(page[f]) > 0 and page[f] == cli[f], f'{f} differs')
        before = self.b.latest()
        Select(self.b.driver.find_element(By.NAME, 'quality')).select_by_visible_text('As chosen')
        self.b.wait_newer(before)
        self.assertFalse(any(self.b.js('return ' + controls)))
        self.assertFalse(self.b.js('return window.mosaikon.state.shown.best'))
        self.b.set_choices(DEFAULTS)

    def test_a_screen_layout_with_a_font_is_the_converters(self):
        # A program file of four characters: empty, full, a checker and a bar.
        font = self.work / 'four.prg'
        font.write_bytes(bytes([0, 0x30]) + bytes(8) + bytes([255] * 8) + bytes([0xAA, 0x55] * 4)
                         + bytes([0x18] * 8))
        layout = {'keepAspect': 1, 'areaX': 4, 'areaY': 3, 'areaW': 30, 'areaH': 18, 'firstCode': 64,
                  'fillCode': 0, 'fillColour': 5, 'pad': 2, 'limit': 128}
        arguments = ['--keep-aspect', '--area', '4,3,30,18', '--first-char', '64', '--reserve', '96-100',
                     '--font', str(font), '--fill-char', '0', '--fill-colour', '5', '--pad', '2',
                     '--max-chars', '128']
        self.open_and_show(self.png, layout)
        try:
            # The reserved codes typed and the font chosen, each run at once.
            before = self.b.latest()
            reserved = self.b.driver.find_element(By.ID, 'reserved')
            reserved.send_keys('100,96-99', Keys.TAB)
            self.b.wait_newer(before)
            self.assertEqual(reserved.get_attribute('value'), '96-100')
            # Not a list: the codes in force come back, the reason (the converter's) as the tip.
            asked = self.b.latest()
            reserved.send_keys(Keys.CONTROL, 'a')
            reserved.send_keys('300', Keys.TAB)
            self.b.wait(lambda: reserved.get_attribute('value') == '96-100', 'the codes in force')
            run = subprocess.run([str(browser.CLI), '-q', str(self.png), '--reserve', '300'],
                                 capture_output=True, text=True, timeout=120)
            self.assertIn(f"--reserve: {reserved.get_attribute('title')}", run.stderr)
            self.assertEqual(self.b.latest(), asked)
            before = self.b.latest()
            self.b.driver.find_element(By.ID, 'font-file').send_keys(str(font))
            self.b.wait_newer(before)
            self.assertEqual(self.b.driver.find_element(By.ID, 'font-label').text, 'four.prg (4 characters)')
            self.compare_prg(self.png, arguments, 'layout with a font')
            s = self.stem(self.png)
            for button, option, name, files in (
                    ('save-raw', '--raw', s, [s + '-charset.bin', s + '-screen.bin', s + '-colour.bin']),
                    ('save-asm', '--asm', s + '.s', [s + '.s'])):
                with self.subTest(save=button):
                    page = self.b.save(button, files)
                    cli = browser.converter(self.png, arguments, [(option, name)], self.work)
                    self.assertEqual(sorted(cli), sorted(files))
                    for f in files:
                        self.assertTrue(len(page[f]) > 0 and page[f] == cli[f], f'{f} differs')
            self.assertEqual(len(page[s + '.s']) > 0 and b'_area_width = 30' in page[s + '.s'], True)
            # The charset grid: every code, the font's four framed as kept, each tile's count the
            # screen's.
            prg = self.b.save('save-prg', [s + '.prg'])[s + '.prg']
            tiles = self.b.driver.find_elements(By.CSS_SELECTOR, '#charset .char')
            self.assertEqual(len(tiles), 256)
            kept = self.b.js("return [...document.querySelectorAll('#charset .char.kept')].map(t => t.dataset.code)")
            self.assertEqual(kept, ['0', '1', '2', '3'])
            counts = [0] * 256
            for c in range(1000):
                counts[prg[3074 + c]] += 1
            self.assertEqual([t.text for t in tiles], [str(n) for n in counts])
            self.assertTrue(tiles[1].get_attribute('title').startswith('Char 1 (font, kept) - '))
            own = self.b.js('return window.mosaikon.state.shown.area.ownChars')
            self.assertEqual(self.b.driver.find_element(By.ID, 'charset-status').text[:len(f'Own chars: {own} / 128')],
                             f'Own chars: {own} / 128')
            # A typed width runs again; a width past the screen's edge is brought back to it.
            before = self.b.latest()
            width = self.b.driver.find_element(By.NAME, 'areaW')
            width.send_keys(Keys.CONTROL, 'a')
            width.send_keys('24')
            self.b.wait_newer(before)
            self.assertEqual(self.b.js('return window.mosaikon.state.shown.area.w'), 24)
            self.compare_prg(self.png, [a if a != '4,3,30,18' else '4,3,24,18' for a in arguments], 'narrower')
            self.b.set_choices({'areaX': 20, 'areaW': 40})
            self.b.wait_shown()
            self.assertEqual([self.field('areaW'), self.field('areaW', 'max')], ['20', '20'])
            self.assertEqual(self.b.js('return window.mosaikon.state.shown.area.w'), 20)
            # The top limit is every code left free: 256 less the 64 below the first code and
            # the 5 reserved (the font's and the fill code lie below the first code).
            self.b.set_choices({'limit': 256})
            self.b.wait_shown()
            self.assertEqual(self.b.js('return window.mosaikon.state.shown.maxChars'), 256 - 64 - 5)
            self.compare_prg(self.png, [a if a != '4,3,30,18' else '20,3,20,18' for a in arguments[:-2]],
                             'every free code')
        finally:
            reserved = self.b.driver.find_element(By.ID, 'reserved')
            reserved.clear()
            reserved.send_keys(Keys.TAB)
            if self.b.js("return !document.getElementById('font-none').disabled"):
                self.b.driver.find_element(By.ID, 'font-none').click()
            self.b.set_choices(DEFAULTS)
            self.b.wait_shown()

    def test_a_font_file_of_the_wrong_size_is_refused_and_the_font_stays(self):
        odd = self.work / 'odd.bin'
        odd.write_bytes(bytes(13))
        self.open_and_show(self.png, {'areaW': 20})
        messages = self.b.js('return window.mosaikon.journal.messages.length')
        self.b.driver.find_element(By.ID, 'font-file').send_keys(str(odd))
        self.b.wait(lambda: self.b.js('return window.mosaikon.journal.messages.length') > messages, 'the message')
        run = subprocess.run([str(browser.CLI), '-q', str(self.png), '--area', '0,0,20,25', '--font', str(odd),
                              '--prg', str(self.work / 'x.prg')], capture_output=True, text=True, timeout=120)
        self.assertNotEqual(run.returncode, 0)
        message = self.b.messages()[-1]
        self.assertEqual(message['text'], "Can't load selected font!")
        self.assertIn(message['reason'], run.stderr)
        self.b.driver.find_element(By.ID, 'message-ok').click()
        self.assertEqual(self.b.driver.find_element(By.ID, 'font-label').text, 'No font')
        self.b.set_choices(DEFAULTS)
        self.b.wait_shown()

    # Running again ------------------------------------------------------------------------------

    def test_a_change_shows_a_new_output_without_a_click(self):
        self.open_and_show(self.png, {})
        before = self.b.wait_shown()
        output = self.b.js("return document.getElementById('output').toDataURL()")
        Select(self.b.driver.find_element(By.NAME, 'dither')).select_by_visible_text('Atkinson')
        after = self.b.wait_newer(before)
        self.assertGreater(after, before)
        self.assertEqual(self.b.js("return document.querySelector('[name=dither]').value"), '3')
        self.assertNotEqual(self.b.js("return document.getElementById('output').toDataURL()"), output)
        # Typing a charset limit runs again too, and a limit between steps of 8 is brought down.
        limit = self.b.driver.find_element(By.NAME, 'limit')
        limit.send_keys(Keys.CONTROL, 'a')
        limit.send_keys('203', Keys.TAB)
        self.b.wait(lambda: self.b.js("return document.querySelector('[name=limit]').value") == '200',
                    'the limit in steps of 8')
        self.b.wait_shown()
        self.assertEqual(self.b.js('return window.mosaikon.state.shown.maxChars'), 200)
        self.compare_prg(self.png, ['--dither', 'atkinson', '--max-chars', '200'], 'after typing')

    def overtake_a_slow_run(self):
        """Asks for the best colours and, at its first progress, for another choice."""
        self.open_and_show(self.png, {})
        self.b.js('''
            const progress = document.getElementById('redo-progress');
            const observer = new MutationObserver(() => {
              if (progress.hidden) return;
              observer.disconnect();
              window.overtaken = window.mosaikon.state.busyId;
              const form = document.getElementById('panel');
              form.elements.registers.value = '0';
              form.elements.dither.value = '6';
              form.dispatchEvent(new Event('input', {bubbles: true}));
            });
            observer.observe(progress, {attributes: true});''')
        self.b.set_choices({**DEFAULTS, 'registers': 1})
        self.b.wait(lambda: self.b.js('return window.overtaken !== undefined'), 'the slow run\'s progress')
        shown = self.b.wait_shown()
        journal = self.b.js('return window.mosaikon.journal')
        overtaken = self.b.js('return window.overtaken')
        self.assertNotIn(overtaken, journal['shown'])
        self.assertEqual(journal['shown'], sorted(journal['shown']))
        self.assertEqual(journal['shown'][-1], shown)
        self.assertEqual(self.b.js("return document.querySelector('input[name=registers]:checked').value"), '0')
        self.compare_prg(self.png, ['--dither', 'bayer8'], 'after the overtaken run')
        return journal

    def test_an_overtaken_run_is_never_shown(self):
        # Cross-origin isolated: the engine with threads, and the shared flag stops the run.
        journal = self.overtake_a_slow_run()
        self.assertEqual(journal['restarts'], 0)
        self.assertEqual(self.b.js('return window.mosaikon.engine'), 'mosaikon-engine-mt')

    def test_an_overtaken_run_is_never_shown_on_a_plain_host(self):
        # Without isolation there is no shared memory: the overtaken run's worker is ended.
        plain = browser.Server(isolated=False)
        try:
            self.b.load(plain.address)
            self.assertFalse(self.b.js('return self.crossOriginIsolated'))
            journal = self.overtake_a_slow_run()
            self.assertGreaterEqual(journal['restarts'], 1)
            # The fresh worker's greeting builds no second row of colours nor a second pad list.
            self.assertEqual(self.b.js("return document.querySelectorAll('.swatch').length"), 3 * 16)
            self.assertEqual(self.b.js("return document.querySelector('[name=pad]').options.length"), 17)
            self.assertEqual(self.b.js('return window.mosaikon.engine'), 'mosaikon-engine')
            # The engine without threads finds the same best colours.
            label, choices, arguments = OPTION_SETS[3]
            self.choose(choices)
            self.compare_prg(self.png, arguments, 'one thread, ' + label)
        finally:
            self.b.load(self.server.address)
            plain.close()

    def test_a_dropped_or_pasted_picture_is_opened(self):
        self.open_and_show(self.gif, {'dither': 4})
        data = __import__('base64').b64encode(self.png.read_bytes()).decode()
        for how in ('drop', 'paste'):
            with self.subTest(how=how):
                before = self.b.latest()
                self.b.js('''
                    const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
                    const data = new DataTransfer();
                    data.items.add(new File([bytes], 'chelsea.png', {type: 'image/png'}));
                    if (arguments[0] === 'drop')
                      document.getElementById('view').dispatchEvent(
                          new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
                    else
                      document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
                    ''', how, data)
                self.b.wait_newer(before)
                self.assertEqual(self.b.js('return window.mosaikon.state.picture.name'), 'chelsea.png')
                self.compare_prg(self.png, ['--dither', 'sierra-lite'], how)
                self.open_and_show(self.gif, {'dither': 4})

    def test_a_palette_file_is_the_converters_and_a_short_one_is_refused(self):
        palette = self.work / 'bright.pal'
        palette.write_bytes(bytes(v for i in range(16) for v in (i * 16, 255 - i * 13, (i * 71) % 256, 0)))
        short = self.work / 'short.pal'
        short.write_bytes(bytes(63))
        self.open_and_show(self.png, {})
        Select(self.b.driver.find_element(By.NAME, 'palette')).select_by_visible_text('Palette file...')
        before = self.b.latest()
        self.b.driver.find_element(By.ID, 'palette-file').send_keys(str(palette))
        self.b.wait_newer(before)
        self.assertEqual(self.b.js("return document.querySelector('[name=palette]').value"), '3')
        self.compare_prg(self.png, ['--palette', str(palette)], 'palette file')
        # A short file: the desktop's message and reason; the palette in use stays.
        messages = self.b.js('return window.mosaikon.journal.messages.length')
        Select(self.b.driver.find_element(By.NAME, 'palette')).select_by_visible_text('Palette file...')
        self.b.driver.find_element(By.ID, 'palette-file').send_keys(str(short))
        self.b.wait(lambda: self.b.js('return window.mosaikon.journal.messages.length') > messages, 'the message')
        run = subprocess.run([str(browser.CLI), '-q', str(self.png), '--palette', str(short)],
                             capture_output=True, text=True, timeout=120)
        reason = run.stderr.strip().split("Can't load selected palette! ", 1)[1]
        self.assertEqual(self.b.messages()[-1], {'text': "Can't load selected palette!", 'reason': reason})
        self.b.driver.find_element(By.ID, 'message-ok').click()
        self.b.wait_shown()
        self.assertEqual(self.b.js("return document.querySelector('[name=palette]').value"), '3')
        self.compare_prg(self.png, ['--palette', str(palette)], 'after the short palette file')
        self.b.set_choices(DEFAULTS)

    # Hostile files ------------------------------------------------------------------------------

    def cli_reason(self, picture):
        run = subprocess.run([str(browser.CLI), '--quiet', str(picture), '--prg', str(self.work / 'x.prg')],
                             capture_output=True, text=True, timeout=600)
        self.assertEqual(run.returncode, 1)
        message = run.stderr.strip().split(': ', 1)[1]
        self.assertTrue(message.startswith("Can't load selected picture! "), message)
        return message[len("Can't load selected picture! "):]

    def test_hostile_files_give_the_desktops_message_and_the_page_stays_usable(self):
        big = self.work / 'huge.png'
        with open(big, 'wb') as f:  # sparse: 257 MiB that take no room
            f.write(b'\x89PNG\r\n\x1a\n')
            f.truncate(257 * 1024 * 1024)
        # Refused from the header (or the size) alone: the converter's reason word for word.
        refused = ['png-100000x100000.png', 'png-16385x8192-over-pixel-limit.png', 'png-32768x1.png',
                   'gif-65535x65535.gif', 'bmp-100000x100000.bmp', 'jpeg-65000x65000.jpg',
                   'ico-png-100000x100000.ico', 'noise.bin', 'empty.bin', 'one-byte.bin']
        cases = [(HOSTILE / name, self.cli_reason(HOSTILE / name)) for name in refused]
        cases.append((big, self.cli_reason(big)))
        # The crash files: the browser decodes or refuses them; either way the page goes on.
        cases += [(p, None) for p in sorted(CRASHES.glob('*/*'))]
        self.open_and_show(self.png, {})
        for path, reason in cases:
            with self.subTest(file=path.name):
                shown = self.b.js('return window.mosaikon.journal.shown.length')
                messages = self.b.open_picture(path)
                self.b.wait(lambda: self.b.js('return window.mosaikon.journal.messages.length') > messages or
                            self.b.js('return window.mosaikon.state.picture.name') == path.name,
                            'a message or the picture')
                got = self.b.messages()[messages:]
                if reason is not None:
                    self.assertEqual(got, [{'text': "Can't load selected picture!", 'reason': reason}])
                    self.assertTrue(self.b.driver.find_element(By.ID, 'message').is_displayed())
                    self.b.driver.find_element(By.ID, 'message-ok').click()
                    self.assertEqual(self.b.js('return window.mosaikon.journal.shown.length'), shown)
                else:
                    self.assertTrue(all(m['text'] == "Can't load selected picture!" for m in got))
                    self.b.js("document.getElementById('message').hidden = true")
                # Still usable: a good picture opens and converts.
                self.open_and_show(self.png, {})
                self.compare_prg(self.png, [], f'after {path.name}')

    # The JPEG decoder ---------------------------------------------------------------------------

    def test_a_jpeg_logo_is_close_to_the_converters(self):
        # Baseline 4:4:4 and progressive 4:2:0: the browser's decoder against libjpeg-turbo.
        kinds = [('baseline', ['-quality', '92', '-sampling-factor', '1x1']),
                 ('progressive', ['-quality', '75', '-sampling-factor', '2x2', '-interlace', 'JPEG'])]
        for kind, options in kinds:
            with self.subTest(jpeg=kind):
                jpeg = self.work / 'pictures' / f'chelsea-{kind}.jpg'
                subprocess.run(['convert', str(self.png)] + options + [str(jpeg)], check=True,
                               capture_output=True, timeout=120)
                self.open_and_show(jpeg, {})
                s = jpeg.stem
                page = self.b.save('save-bmp', [s + '.bmp'])[s + '.bmp']
                cli = browser.converter(jpeg, [], [('--bmp', s + '.bmp'), ('--input-bmp', s + '-input.bmp')],
                                        self.work)
                self.assertEqual(len(page), len(cli[s + '.bmp']))
                differing = sum(page[i:i + 4] != cli[s + '.bmp'][i:i + 4] for i in range(54, len(page), 4))
                share = differing / (320 * 200)
                page_input = self.b.js('return Array.from(new Uint8Array(window.mosaikon.state.shown.input))')
                bmp = cli[s + '-input.bmp']
                total = 0
                for y in range(200):
                    row = bmp[54 + (199 - y) * 1280:54 + (200 - y) * 1280]
                    for x in range(320):
                        p = page_input[4 * (y * 320 + x):4 * (y * 320 + x) + 3]
                        total += abs(p[0] - row[4 * x + 2]) + abs(p[1] - row[4 * x + 1]) + abs(p[2] - row[4 * x])
                mean = total / (320 * 200 * 3)
                print(f'\nJPEG ({kind}): {100 * share:.2f} % of the output pixels differ from the '
                      f'converter\'s; the input pixels by {mean:.3f} channel steps on average')
                self.assertLess(mean, 3.0)
                self.assertLess(share, 0.25)

    # Remembered choices -------------------------------------------------------------------------

    def test_choices_are_remembered_and_carried_by_a_link(self):
        self.open_and_show(self.png, {'dither': 3, 'limit': 200, 'resolution': 1})
        self.b.driver.refresh()
        self.b.wait(lambda: self.b.js("return document.body.classList.contains('ready')"), 'the engine')
        self.assertEqual(self.b.js("return document.querySelector('[name=dither]').value"), '3')
        self.assertEqual(self.b.js("return document.querySelector('[name=limit]').value"), '200')
        self.b.driver.find_element(By.ID, 'copy-link').click()
        link = self.b.driver.current_url
        self.assertIn('dither=3', link)
        # A reader with another browser (nothing remembered) gets the same choices.
        reader = browser.Browser(self.work)
        try:
            reader.load(self.server.address + '#limit=176&palette=2&method=1&quality=1&areaX=30&areaW=20'
                        '&reserved=96-100')
            self.assertEqual(reader.js("return document.querySelector('[name=limit]').value"), '176')
            # The new choices too, the area kept on the screen.
            self.assertEqual([reader.js(f"return document.querySelector('[name={n}]').value")
                              for n in ('quality', 'areaX', 'areaW')], ['1', '30', '10'])
            self.assertEqual(reader.js("return document.getElementById('reserved').value"), '96-100')
            reader.load(link.replace('limit=200', 'limit=184'))
            reader.open_picture(self.png)
            reader.wait_shown()
            self.assertEqual(reader.js("return document.querySelector('[name=resolution]').value"), '1')
            page = reader.save('save-prg', ['chelsea.prg'])['chelsea.prg']
            cli = browser.converter(self.png, ['--dither', 'atkinson', '--max-chars', '184',
                                               '--resolution', 'multi-only'],
                                    [('--prg', 'chelsea.prg')], self.work)['chelsea.prg']
            self.assertTrue(page == cli)
        finally:
            reader.close()
        self.b.set_choices(DEFAULTS)

    def test_the_page_works_offline_once_loaded(self):
        self.b.wait(lambda: self.b.js('return navigator.serviceWorker.controller !== null'), 'the offline copy')
        self.b.driver.execute_cdp_cmd('Network.enable', {})
        self.b.driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
        try:
            self.b.driver.refresh()
            self.b.wait(lambda: self.b.js("return document.body.classList.contains('ready')"), 'the engine')
            self.open_and_show(self.png, {})
            self.compare_prg(self.png, [], 'offline')
        finally:
            self.b.driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
                'offline': False, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})

    # The view -----------------------------------------------------------------------------------

    def test_the_view(self):
        self.open_and_show(self.png, {})
        zoom = Select(self.b.driver.find_element(By.ID, 'zoom'))
        size = lambda: self.b.js("const c = document.getElementById('output'); return [c.width, c.height]")
        for z in range(1, 7):
            zoom.select_by_value(str(z))
            self.assertEqual(size(), [320 * z, 200 * z])
        self.b.driver.find_element(By.ID, 'pal').click()
        zoom.select_by_value('3')
        self.assertEqual(size(), [960, int(600 / (7.375 / 7.881984))])
        self.b.driver.find_element(By.ID, 'pal').click()
        zoom.select_by_value('fit')
        w, h = size()
        self.assertEqual((w * 200) // 320 in (h - 1, h, h + 1), True)
        # Ctrl+0 fits, Ctrl+plus and Ctrl+minus step the zoom.
        body = self.b.driver.find_element(By.TAG_NAME, 'body')
        zoom.select_by_value('3')
        for keys, value in (('0', 'fit'), ('+', None), ('-', None)):
            before = self.b.js("return document.getElementById('zoom').value")
            ActionChains(self.b.driver).key_down(Keys.CONTROL).send_keys(keys).key_up(Keys.CONTROL).perform()
            now = self.b.js("return document.getElementById('zoom').value")
            if value:
                self.assertEqual(now, value)
            else:
                self.assertNotEqual(now, before)
                self.assertEqual(size()[0], 320 * int(now))
        zoom.select_by_value('1')
        # Hover: the cell's description, which the saved PRG bears out.
        prg = self.b.save('save-prg', ['chelsea.prg'])['chelsea.prg']
        output = self.b.driver.find_element(By.ID, 'output')
        for column, row in ((0, 0), (17, 9), (39, 24)):
            x, y = column * 8 + 4, row * 8 + 4
            # At 1x the whole picture is in view; the offset counts from its middle.
            ActionChains(self.b.driver).move_to_element_with_offset(output, x - 160, y - 100).perform()
            info = self.b.driver.find_element(By.ID, 'info').text
            cell = row * 40 + column
            code = prg[3074 + cell]
            colour = prg[2 + cell]
            # The pixel told is the one under the pointer, give or take the rounding of the
            # canvas's place on the page; the cell is exact.
            told = re.match(r'Output Picture: pixel (\d+), (\d+) - ', info)
            self.assertTrue(told, info)
            self.assertLessEqual(abs(int(told[1]) - x) + abs(int(told[2]) - y), 2, info)
            self.assertTrue(info[told.end():].startswith(f'Cell {column}, {row} - char {code} - '), info)
            self.assertIn(f'colour RAM {colour} (', info)
            shared = sum(1 for c in range(1000) if prg[3074 + c] == code)
            self.assertTrue(info.endswith(f'shared by {shared} cells' if shared > 1 else 'used by this cell only'), info)
            lit = self.b.js("return [...document.querySelectorAll('#charset .char.lit')].map(t => t.dataset.code)")
            self.assertEqual(lit, [str(code)])
        # The charset grid: one tile per char with its number of cells; a click marks it.
        tiles = self.b.driver.find_elements(By.CSS_SELECTOR, '#charset .char')
        chars = self.b.js('return window.mosaikon.state.shown.chars')
        self.assertEqual(len(tiles), chars)
        uses = [t.text for t in tiles]
        counts = [0] * chars
        for c in range(1000):
            counts[prg[3074 + c]] += 1
        self.assertEqual(uses, [str(n) for n in counts])
        tiles[5].click()
        self.assertEqual(self.b.js("return [...document.querySelectorAll('#charset .char.marked')].map(t => t.dataset.code)"), ['5'])
        # Hold B: the input picture in the output's place.
        body = self.b.driver.find_element(By.TAG_NAME, 'body')
        ActionChains(self.b.driver).move_to_element(body).key_down('b').perform()
        self.assertEqual(self.b.driver.find_element(By.ID, 'output-caption').text, 'Input Picture (before)')
        self.b.driver.save_screenshot(str(self.work / 'before.png'))
        ActionChains(self.b.driver).key_up('b').perform()
        self.assertEqual(self.b.driver.find_element(By.ID, 'output-caption').text, 'Output Picture')
        # Always in sight: the charset size, the counts and both figures.
        for id in ('charset-status', 'modes-status', 'figures-status', 'structure-status'):
            self.assertTrue(self.b.driver.find_element(By.ID, id).is_displayed())
        self.assertRegex(self.b.driver.find_element(By.ID, 'figures-status').text,
                         r'^Difference: \d+\.\d\d - work picture: \d+\.\d\d$')
        self.assertRegex(self.b.driver.find_element(By.ID, 'structure-status').text,
                         r'^Structure: -?\d\.\d{4} - work picture: -?\d\.\d{4}$')


if __name__ == '__main__':
    unittest.main()
