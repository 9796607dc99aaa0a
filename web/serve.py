#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 and prints its address.

The page is cross-origin isolated here (it is sent with the COOP and COEP headers), so that a
newer change stops an older run through a shared flag; --plain leaves the headers out, as a
plain static host does, and the page then ends an overtaken slow run with its worker.
"""
import argparse
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.json': 'application/json'}

    def end_headers(self):
        if self.isolated:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(folder, port, isolated, ready=None):
    handler = functools.partial(type('Handler', (PageHandler,), {'isolated': isolated}),
                                directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
    address = f'http://127.0.0.1:{server.server_address[1]}/'
    if ready:
        ready(server, address)
    return server, address


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('folder')
    parser.add_argument('--port', type=int, default=8064)
    parser.add_argument('--plain', action='store_true', help='no cross-origin isolation headers')
    args = parser.parse_args()
    server, address = serve(args.folder, args.port, not args.plain)
    print(address, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
