#!/usr/bin/env python3
"""The browser build under headless Chromium, against the native build.

web_test.py BUILD_WEB_DIR PENMARK_REPLAY SCRIPT.json...

Serves the page and the scripts from 127.0.0.1, plays each script in the page
(?script=...&report=1) and compares the screen target the page posts back with the
native penmark-replay output of the same script. The two software rasterizers
(SwiftShader in Chromium, llvmpipe natively) differ a little on stroke edges, so the
comparison allows TOLERANCE levels per channel on at most FRACTION of the pixels,
and no channel may differ by more than MAX_LEVELS anywhere.
"""
import http.server
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

TOLERANCE = 8        # levels a pixel's channel may differ by without counting
FRACTION = 0.02      # share of pixels allowed beyond TOLERANCE
MAX_LEVELS = 96      # no channel anywhere beyond this
TIMEOUT = 90         # seconds per page load


def decode_png(data):
    """8-bit RGBA, non-interlaced PNG (what both builds write) -> (w, h, bytes)."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, idat, width, height = 8, b'', 0, 0
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour == 6 and interlace == 0, 'unexpected PNG layout'
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    out = bytearray(height * stride)
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = row
        previous = row
    return width, height, bytes(out)


def compare(native, web):
    (nw, nh, n), (ww, wh, w) = decode_png(native), decode_png(web)
    if (nw, nh) != (ww, wh):
        return 'size %dx%d in the browser, %dx%d natively' % (ww, wh, nw, nh)
    # Compared as shown, over paper white: where alpha is nearly 0 the straight colour
    # is noise that no one sees.
    def shown(pixels, p, k):
        a = pixels[p + 3]
        return (pixels[p + k] * a + 255 * (255 - a)) / 255
    beyond, worst = 0, 0
    for p in range(0, len(n), 4):
        d = max(abs(shown(n, p, k) - shown(w, p, k)) for k in range(3))
        worst = max(worst, d)
        if d > TOLERANCE:
            beyond += 1
    share = beyond / (nw * nh)
    summary = 'largest difference %.0f levels, %.3f%% of pixels beyond %d' % (worst, share * 100, TOLERANCE)
    if worst > MAX_LEVELS or share > FRACTION:
        return summary
    print('  ' + summary)
    return None


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def make_handler(root, results):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def log_message(self, *args):
            pass

        def do_POST(self):
            length = int(self.headers.get('Content-Length', '0'))
            body = self.rfile.read(length)
            results.put((self.headers.get('Content-Type', ''), body))
            self.send_response(204)
            self.end_headers()
    return Handler


def chromium():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        path = shutil.which(name)
        if path:
            return path
    sys.exit('web_test: no Chromium (apt-get install chromium)')


def load(browser, url, results, profile):
    command = [browser, '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--user-data-dir=' + profile, '--window-size=1024,768', url]
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return results.get(timeout=TIMEOUT)
    except queue.Empty:
        return None
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def exercise(web, out, rounds=4):
    """--exercise BUILD_WEB_DIR OUT.png: the page's long pen stroke and mouse stroke in real
    time, and the floor page (the same moves, one texture copied per frame), in turns, ROUNDS
    times each; prints each page's frame times, the exercise's ratio to the floor in each
    round and the median of those ratios, and writes what the exercise's canvas shows.
    The page that runs second in a round runs on a machine still busy with the first
    browser's exit; ROUNDS is even so that each page runs first in half of them."""
    import json
    browser = chromium()
    keys = ('finishedMeanMs', 'finishedMedianMs', 'finishedP95Ms')
    ratios = {key: [] for key in keys}
    with tempfile.TemporaryDirectory() as scratch:
        results = queue.Queue()
        server = Server(('127.0.0.1', 0), make_handler(os.path.join(os.path.abspath(web), 'web'), results))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        for turn in range(rounds):
            figures = {}
            # The floor first in one round and second in the next, so neither always sees the
            # machine after the other.
            pages = (('floor', 'floor=1'), ('exercise', 'exercise=1'))
            for name, query in pages if turn % 2 == 0 else reversed(pages):
                url = 'http://127.0.0.1:%d/index.html?%s&report=1' % (server.server_address[1], query)
                command = [browser, '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                           '--disable-background-networking', '--disable-component-update', '--disable-sync',
                           '--user-data-dir=' + os.path.join(scratch, 'profile-%s-%d' % (name, turn)),
                           '--window-size=1024,768', url]
                process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    kind, body = results.get(timeout=TIMEOUT)
                    print('round %d, %s: %s' % (turn + 1, name, body.decode()))
                    if kind.startswith('application/json'):
                        figures[name] = json.loads(body.decode())
                        if name == 'exercise':
                            kind, body = results.get(timeout=TIMEOUT)
                            open(out, 'wb').write(body)
                finally:
                    process.terminate()
                    process.wait()
            if len(figures) != 2:
                server.shutdown()
                return 1
            for key in keys:
                ratios[key].append(figures['exercise'][key] / figures['floor'][key])
        server.shutdown()
    for key in keys:
        each = sorted(ratios[key])
        middle = len(each) // 2
        median = each[middle] if len(each) % 2 else (each[middle - 1] + each[middle]) / 2
        print('%s: %s x the floor by round, median %.2f x' % (
            key, ', '.join('%.2f' % r for r in ratios[key]), median))
    return 0


def pngsuite(web, digest, folder):
    """--pngsuite BUILD_WEB_DIR PNG_DIGEST FOLDER: every PNG in FOLDER through the browser's
    decoder and the native one; the digests must agree, and x*.png (corrupt) must fail."""
    browser = chromium()
    names = sorted(n for n in os.listdir(folder) if n.endswith('.png'))
    native = subprocess.run([digest] + [os.path.join(folder, n) for n in names], check=True,
                            capture_output=True, text=True).stdout.splitlines()
    with tempfile.TemporaryDirectory() as scratch:
        root = os.path.join(scratch, 'site')
        os.makedirs(os.path.join(root, 'suite'))
        os.symlink(os.path.join(os.path.abspath(web), 'web'), os.path.join(root, 'web'))
        for n in names:
            os.symlink(os.path.join(os.path.abspath(folder), n), os.path.join(root, 'suite', n))
        open(os.path.join(root, 'suite', 'list.txt'), 'w').write('\n'.join(names) + '\n')
        results = queue.Queue()
        server = Server(('127.0.0.1', 0), make_handler(root, results))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = 'http://127.0.0.1:%d/web/index.html?report=1&decode=../suite/list.txt' % server.server_address[1]
        got = load(browser, url, results, os.path.join(scratch, 'profile'))
        server.shutdown()
    if got is None or not got[0].startswith('text/plain'):
        print('web_test: the page gave no digests')
        return 1
    web_lines = got[1].decode().splitlines()
    failures = 0
    for n, w in zip(native, web_lines):
        name = n.split()[0]
        corrupt = name.startswith('x')
        if n != w or (corrupt and not w.endswith(' error')) or (not corrupt and w.endswith(' error')):
            print('  FAIL: native "%s", browser "%s"' % (n, w))
            failures += 1
    if len(native) != len(web_lines):
        print('  FAIL: %d digests natively, %d in the browser' % (len(native), len(web_lines)))
        failures += 1
    print('web_test: %d PNG files, %d mismatches' % (len(names), failures))
    return 1 if failures else 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == '--pngsuite':
        return pngsuite(*sys.argv[2:])
    if len(sys.argv) == 4 and sys.argv[1] == '--exercise':
        return exercise(sys.argv[2], sys.argv[3])
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    web, replay, scripts = os.path.abspath(sys.argv[1]), sys.argv[2], [os.path.abspath(s) for s in sys.argv[3:]]
    browser = chromium()
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        root = os.path.join(scratch, 'site')
        os.makedirs(root)
        os.symlink(os.path.join(web, 'web'), os.path.join(root, 'web'))
        results = queue.Queue()
        server = Server(('127.0.0.1', 0), make_handler(root, results))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]
        for i, script in enumerate(scripts):
            # A copy of the script's folder: a script may write snapshots beside itself.
            name = os.path.basename(script)
            folder = os.path.join(root, 'scripts%d' % i)
            shutil.copytree(os.path.dirname(script), folder)
            script = os.path.join(folder, name)
            native = os.path.join(scratch, 'native%d.png' % i)
            # A script the native tool refuses must fail in the page too, with an error title.
            refused = subprocess.run([replay, script, native], stderr=subprocess.PIPE, text=True)
            expect_error = refused.returncode != 0
            url = 'http://127.0.0.1:%d/web/index.html?report=1&script=%s' % (
                port, urllib.parse.quote('../scripts%d/%s' % (i, name)))
            start = time.monotonic()
            got = load(browser, url, results, os.path.join(scratch, 'profile%d' % i))
            print('%s: %.1f s in the browser' % (name, time.monotonic() - start))
            if got is None:
                print('  FAIL: no result within %d s' % TIMEOUT)
                failures += 1
                continue
            kind, body = got
            if expect_error:
                text = body.decode('utf-8', 'replace')
                if kind.startswith('text/plain') and text.startswith('penmark: error: '):
                    print('  refused in both: ' + text)
                else:
                    print('  FAIL: natively "%s", but the page gave %s' % (refused.stderr.strip(), kind))
                    failures += 1
                continue
            if not kind.startswith('image/png'):
                print('  FAIL: ' + body.decode('utf-8', 'replace'))
                failures += 1
                continue
            problem = compare(open(native, 'rb').read(), body)
            if problem:
                print('  FAIL: ' + problem)
                failures += 1
        server.shutdown()
    print('web_test: %d of %d scripts failed' % (failures, len(scripts)) if failures else
          'web_test: all %d scripts match' % len(scripts))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
