"""From a change to the painted output in headless Chromium: the median over the photos of
several changes each, for the default reduction, cluster and the best colours. A benchmark,
not a test: it prints figures (scripts/web-figures runs it)."""
import os
import pathlib
import statistics
import sys
import tempfile

import browser

CHANGES = {
    # name: the choices to start from, and the changes made one after the other
    'merge (default)': ({}, [{'palette': 2}, {'palette': 0}, {'dither': 5}, {'dither': 0},
                             {'limit': 248}, {'limit': 256}]),
    'cluster': ({'method': 1}, [{'method': 1, 'palette': 2}, {'method': 1, 'palette': 0},
                                {'method': 1, 'limit': 248}, {'method': 1, 'limit': 256}]),
    'best colours': ({'registers': 1}, [{'registers': 1, 'palette': 2}, {'registers': 1, 'palette': 0},
                                        {'registers': 1, 'dither': 5}, {'registers': 1, 'dither': 0}]),
}
DEFAULTS = {'size': 1, 'keepAspect': 0, 'offsetX': 0, 'offsetY': 0, 'palette': 0, 'dither': 0,
            'strength': 100, 'match': 1, 'registers': 0, 'resolution': 0, 'limit': 256,
            'reduce': 1, 'method': 0, 'structureWeight': 4.5}


def main():
    photos = sorted((browser.REPO / 'tests' / 'data' / 'photos').glob('*.png'))
    work = pathlib.Path(tempfile.mkdtemp(prefix='mosaikon-latency-'))
    server = browser.Server(isolated=os.environ.get('MOSAIKON_WEB_PLAIN') != '1')
    b = browser.Browser(work)
    try:
        b.load(server.address)
        print('| choice | median ms, change to painted output | slowest ms | runs |')
        print('|---|---:|---:|---:|')
        for name, (start, changes) in CHANGES.items():
            times = []
            for photo in photos:
                b.open_picture(photo)
                b.wait(lambda: b.js('return window.mosaikon.state.picture && '
                                    'window.mosaikon.state.picture.name') == photo.name, 'the picture')
                b.set_choices({**DEFAULTS, **start})
                b.wait_shown()
                for change in changes:
                    before = b.latest()
                    b.js('''const form = document.getElementById('panel');
                            for (const [k, v] of Object.entries(arguments[0])) form.elements[k].value = String(v);
                            form.dispatchEvent(new Event('input', {bubbles: true}));''', {**DEFAULTS, **change})
                    shown = b.wait_newer(before)
                    b.wait(lambda: b.js('return window.mosaikon.journal.latencies.some(l => l.id === arguments[0])',
                                        shown), 'the paint')
                    times.append(b.js('return window.mosaikon.journal.latencies.find(l => l.id === arguments[0]).ms',
                                      shown))
            print(f'| {name} | {statistics.median(times):.1f} | {max(times):.1f} | {len(times)} |')
    finally:
        b.close()
        server.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
