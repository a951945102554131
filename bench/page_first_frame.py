#!/usr/bin/env python3
"""Click to the intro's first frame in the page, in Debian's headless chromium.

usage: bench/page_first_frame.py [WEB_DIR] [RUNS]

Serves WEB_DIR (default build/web: make web) from a local static server. A first
visit picks "No Sound" in the set-up screen, so that PIM.CFG is in the browser's
storage; then RUNS visits (default 7) each hold the program's code back, click the
overlay while it loads, let the code come, and take the page's own figures
(Module.pimTiming): from the click to the first frame the intro shows, and to
the moment the code was ready to start. The
browser's cache is off, so every visit downloads and compiles the program again,
as a first visit does. Prints each run, the median, the files' sizes and the
load average.
"""
import functools
import gzip
import http.server
import os
import statistics
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "web"))
from cdp import Browser  # noqa: E402


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def overlay_centre(browser):
    return browser.eval("""(() => { const r = document.getElementById('overlay').getBoundingClientRect();
                                    return [r.left + r.width / 2, r.top + r.height / 2]; })()""")


def first_visit(browser, base):
    browser.navigate(base + "/index.html")
    browser.wait_for("document.getElementById('overlay').textContent.startsWith('Click')", 120)
    browser.click(*overlay_centre(browser))
    browser.wait_for("document.getElementById('overlay').classList.contains('hidden')", 10)
    # The set-up screen (its keys are read once it is drawn): "No Sound" is the
    # last entry.
    time.sleep(1.5)
    for _ in range(12):
        browser.key("ArrowDown")
    browser.key("Enter")
    browser.wait_for("Module.pimFrame", 60)
    browser.key("Escape")
    browser.wait_for("Module.pimExitCode !== undefined", 20)


# Marks of the start's steps, taken by wrapping the page's Module as page.js sets
# it: the runtime ready (code downloaded and compiled, storage read) and main
# called.
MARKS = """
Object.defineProperty(window, 'Module', { configurable: true, enumerable: true,
  get() { return this.__pimModule; },
  set(m) {
    const ready = m.onRuntimeInitialized;
    m.onRuntimeInitialized = function () { window.__pimReady = performance.now(); return ready.apply(this, arguments); };
    this.__pimModule = m;
  } });
"""


def timed_visit(browser, base):
    browser.call("Fetch.enable", {"patterns": [{"urlPattern": "*.wasm"}]})
    browser.navigate(base + "/index.html")
    paused = browser.wait_event("Fetch.requestPaused", 30)
    browser.click(*overlay_centre(browser))
    browser.call("Fetch.continueRequest", {"requestId": paused["params"]["requestId"]})
    browser.call("Fetch.disable")
    browser.wait_for("Module.pimTiming && Module.pimTiming.firstFrame", 60)
    t = browser.eval("Module.pimTiming")
    ready = browser.eval("window.__pimReady")
    browser.key("Escape")
    browser.wait_for("Module.pimExitCode !== undefined", 20)
    return t["firstFrame"] - t["click"], ready - t["click"]


def main():
    web = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "web"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    if not os.path.exists(os.path.join(web, "index.html")):
        sys.exit(f"{web}/index.html is missing: build the page with make web first")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=web))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    browser = Browser()
    times = []
    try:
        browser.open_page()
        browser.call("Network.enable")
        browser.call("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": MARKS})
        first_visit(browser, base)
        for _ in range(runs):
            first, ready = timed_visit(browser, base)
            times.append(first)
            print(f"click to first frame: {first:.0f} ms (code ready after {ready:.0f} ms)", flush=True)
    finally:
        browser.close()
        server.shutdown()
    print(f"median: {statistics.median(times):.0f} ms over {runs} runs")
    total = 0
    for name in sorted(os.listdir(web)):
        path = os.path.join(web, name)
        with open(path, "rb") as f:
            packed = len(gzip.compress(f.read(), 9))
        total += packed
        print(f"  {name:24} {os.path.getsize(path):9} bytes, {packed:8} gzip")
    print(f"  {'the folder':24} {'':9}        {total:8} gzip")
    with open("/proc/loadavg") as f:
        print("load average:", f.read().strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
