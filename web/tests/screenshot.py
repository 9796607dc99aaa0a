"""Writes docs/web.png: the page in headless Chromium with a photo converted, the cell grid
shown, one char marked and the pointer over a cell (after scripts/web)."""
import pathlib
import sys
import tempfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

import browser


def main():
    target = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else browser.REPO / 'docs' / 'web.png')
    work = pathlib.Path(tempfile.mkdtemp(prefix='mosaikon-shot-'))
    server = browser.Server(isolated=True)
    b = browser.Browser(work)
    try:
        b.driver.set_window_size(1500, 960)
        b.load(server.address)
        b.open_picture(browser.REPO / 'tests' / 'data' / 'photos' / 'chelsea.png')
        b.wait_shown()
        b.js("document.getElementById('zoom').value = 'fit';"
             "document.getElementById('grid').checked = true;"
             "document.getElementById('grid').dispatchEvent(new Event('change'));")
        b.driver.find_elements(By.CSS_SELECTOR, '#charset .char')[3].click()
        output = b.driver.find_element(By.ID, 'output')
        ActionChains(b.driver).move_to_element_with_offset(output, 20, 10).perform()
        b.driver.save_screenshot(str(target))
    finally:
        b.close()
        server.close()
    print(target)
    return 0


if __name__ == '__main__':
    sys.exit(main())
