#!/usr/bin/env python3
"""Frame cost in the page against the native build, in the same run.

usage: bench/web_frame_cost.py [ROUNDS]

Builds frame_cost natively (the bench preset, build/bench) and for the browser
(build/wasm: make web first, for the WebAssembly libraries and the configured
build), runs the native program and then the page in Debian's headless chromium,
ROUNDS times each (default 3, alternating, keeping each figure's best), and prints
per gallery effect and for the intro's glitch frame the microseconds per frame of
both and their ratio (wasm / native).
"""
import functools
import http.server
import os
import subprocess
import sys
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "web"))
from cdp import Browser  # noqa: E402

NATIVE = os.path.join(ROOT, "build/bench/bench/frame_cost/frame_cost")
WASM_DIR = os.path.join(ROOT, "build/wasm/bench/frame_cost")


def build():
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "frame_cost"], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)
    if not os.path.isdir(os.path.join(ROOT, "build/wasm")):
        sys.exit("build/wasm is missing: run make web first")
    subprocess.run(["cmake", "--build", "build/wasm", "--target", "frame_cost"], cwd=ROOT, env=env,
                   check=True, stdout=subprocess.DEVNULL)


def parse(text):
    """{name: microseconds} from frame_cost's lines."""
    figures = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[0] in ("effect", "intro"):
            try:
                figures[" ".join(parts[:-1])] = float(parts[-1])
            except ValueError:
                pass
    return figures


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def run_page(browser, url):
    browser.navigate(url)
    text = browser.wait_for("(() => { const o = document.getElementById('output');"
                            " return o && o.value.includes('done') && o.value; })()", 300, 0.2)
    return parse(text)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    build()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=WASM_DIR))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/frame_cost.html"
    native, wasm = {}, {}
    browser = Browser()
    try:
        browser.open_page()
        for _ in range(rounds):
            out = subprocess.run([NATIVE], check=True, capture_output=True, text=True).stdout
            for k, v in parse(out).items():
                native[k] = min(v, native.get(k, v))
            for k, v in run_page(browser, url).items():
                wasm[k] = min(v, wasm.get(k, v))
    finally:
        browser.close()
        server.shutdown()
    print(f"{'frame':28} {'native us':>10} {'page us':>10} {'wasm/native':>12}")
    for name in native:
        if name in wasm:
            print(f"{name:28} {native[name]:10.1f} {wasm[name]:10.1f} {wasm[name] / native[name]:12.2f}")
        else:
            print(f"{name:28} {native[name]:10.1f} {'-':>10} {'-':>12}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
