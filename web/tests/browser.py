"""The page in a real headless Chromium (Debian's, driven by Selenium with chromium-driver),
served from the built folder on 127.0.0.1, and the converter to compare it with."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import serve  # noqa: E402  (web/serve.py)

REPO = pathlib.Path(__file__).resolve().parents[2]
PAGE = pathlib.Path(os.environ.get('MOSAIKON_WEB_DIR', REPO / 'build' / 'web'))
CLI = pathlib.Path(os.environ.get('MOSAIKON_CLI', REPO / 'build' / 'release' / 'cli' / 'mosaikon-cli'))
WAIT = int(os.environ.get("MOSAIKON_WEB_WAIT", "120"))  # seconds; a wait ends as soon as its condition holds


class Server:
    """The page served in a thread; isolated (COOP/COEP) or plain."""

    def __init__(self, isolated):
        self.server, self.address = serve.serve(str(PAGE), 0, isolated)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """One fresh headless Chromium with its own profile and download folder."""

    def __init__(self, work):
        self.downloads = pathlib.Path(tempfile.mkdtemp(prefix='downloads-', dir=work))
        profile = tempfile.mkdtemp(prefix='profile-', dir=work)
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for arg in ('--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync', '--window-size=1600,1000',
                    f'--user-data-dir={profile}'):
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        options.add_experimental_option('prefs', {
            'download.default_directory': str(self.downloads),
            'download.prompt_for_download': False,
            'profile.default_content_setting_values.automatic_downloads': 1})
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': str(self.downloads)})

    def close(self):
        self.driver.quit()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, condition, what):
        return WebDriverWait(self.driver, WAIT, poll_frequency=0.02).until(
            lambda d: condition(), message=f'waited for {what}')

    def load(self, address):
        self.driver.get(address)
        self.downloaded = 0
        self.wait(lambda: self.js("return document.body.classList.contains('ready')"), 'the engine')

    def open_picture(self, path):
        before = self.js('return window.mosaikon.journal.messages.length')
        self.picture = path
        self.driver.find_element(By.ID, 'open').send_keys(str(path))
        return before

    def latest(self):
        return self.js('return window.mosaikon.state.latestId')

    def wait_shown(self):
        """Until the latest run's output is painted; returns its id."""
        self.wait(lambda: self.js(
            'const s = window.mosaikon.state; return s.latestId > 0 && '
            'document.body.dataset.shownId === String(s.latestId) && s.busyId === 0'),
            'the latest output')
        return self.latest()

    def wait_newer(self, than):
        """Until a run newer than `than` is asked for and its output painted."""
        self.wait(lambda: self.latest() > than, 'a new run')
        return self.wait_shown()

    def set_choices(self, choices):
        """Sets form fields as a user would change them: each fires its input event."""
        self.js('''
            const form = document.getElementById('panel');
            for (const [name, value] of Object.entries(arguments[0])) {
              const field = form.elements[name];
              if (field instanceof RadioNodeList) {
                for (const r of field) if (r.value === String(value)) r.checked = true;
              } else if (field.type === 'checkbox') field.checked = !!value;
              else field.value = String(value);
              form.dispatchEvent(new Event('input', {bubbles: true}));
            }''', choices)

    def save(self, button, names):
        """Clicks a save button; returns {name: bytes} once every named file has arrived."""
        for name in names:
            (self.downloads / name).unlink(missing_ok=True)
        # Chromium lets a page that the user does not touch (Selenium's clicks do not count)
        # download ten files; a fresh load of the page, with the picture opened again, goes on.
        if self.downloaded + len(names) > 10:
            self.driver.refresh()
            self.downloaded = 0
            self.wait(lambda: self.js("return document.body.classList.contains('ready')"), 'the engine')
            self.open_picture(self.picture)
            self.wait_shown()
        self.downloaded += len(names)
        self.driver.find_element(By.ID, button).click()
        self.wait(lambda: all((self.downloads / n).exists() for n in names) and
                  not list(self.downloads.glob('*.crdownload')), f'the downloads {names}')
        return {n: (self.downloads / n).read_bytes() for n in names}

    def messages(self):
        return self.js('return window.mosaikon.journal.messages')


def converter(picture, arguments, outputs, work):
    """Runs mosaikon-cli on the picture; returns {name: bytes} of the outputs named."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix='cli-', dir=work))
    args = [str(CLI), '--quiet', str(picture)]
    for option, name in outputs:
        args += [option, str(folder / name)]
    subprocess.run(args + arguments, check=True, capture_output=True, timeout=600)
    files = {p.name: p.read_bytes() for p in folder.iterdir()}
    shutil.rmtree(folder)
    return files


def make_fixture(source, target):
    """A copy of the picture in another format, made with ImageMagick."""
    subprocess.run(['convert', str(source), str(target)], check=True, capture_output=True, timeout=120)
    return target


def monotonic_ms():
    return time.monotonic() * 1000
