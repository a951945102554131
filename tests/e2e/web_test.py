#!/usr/bin/env python3
"""The browser build in Debian's headless chromium.

usage: web_test.py WEB_DIR PIM MAKE_ASSETS

Serves WEB_DIR (make web) from a local static server and drives the page over the
DevTools protocol: the overlay click, the set-up screen to "No Sound" by keys, the
canvas at held frames against the headless host's dumps of the same music
position and row (PIM and MAKE_ASSETS: a native build), a second load that finds
PIM.CFG in the browser's storage, a start time in the address (#t=, and one that
does not decode) and the
watcher's exported controls (seek, pause, status), Esc in the set-up screen ("User exit!" read back
from the canvas's text screen against the console font), a damaged stored PIM.CFG
and the page's button that clears it, the control bar and the watcher's keys
(pause, the screenshot download against the headless frame, volume, mute), the
page's scaling modes and CRT look at devicePixelRatio 2 and the choices kept across a
reload, fullscreen, sound with the detected card (the audio graph's samples, the
reported row against the clock, mute), and the gallery page.
Prints the page's figures (click to first frame, frame work) at the end.
"""
import base64
import functools
import gzip
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "web"))
from cdp import Browser  # noqa: E402

WEB_DIR, PIM, MAKE_ASSETS = (os.path.abspath(a) for a in sys.argv[1:4])
NO_SOUND = bytes([5, 0, 0, 0, 1, 0, 0, 0] + [0xFF] * 12 + [0x44, 0xAC, 0, 0, 0, 0, 0, 0])
# Moments to compare: the first title stage, and a step of the band-by-band reveal.
HOLDS = ("f.stage === 1 && f.row >= 8", "f.stage === 2 && f.revealStep === 2")

failures = []
figures = {}
DOWNLOADS = tempfile.mkdtemp(prefix="pim-downloads-")  # the page's screenshots land here


def check(name, ok, detail=""):
    line = ("ok   " if ok else "FAIL ") + name + (f" ({detail})" if detail else "")
    print(line.encode("utf-8", "replace").decode("utf-8"), flush=True)
    if not ok:
        failures.append(name)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(directory):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def canvas_image(browser):
    """The canvas's own pixels (RGB) and size, not a scaled screenshot."""
    width, height, data = browser.eval("""(() => {
        const c = document.getElementById('canvas');
        if (!c.width || !c.height) return [c.width, c.height, ''];
        const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < pixels.length; i += 4)
          s += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
        return [c.width, c.height, btoa(s)];
    })()""")
    return width, height, base64.b64decode(data)


def canvas_rgb(browser):
    """The 640x480 graphics picture (RGB); empty when the canvas has another size."""
    width, height, pixels = canvas_image(browser)
    return pixels if (width, height) == (640, 480) else b""


def canvas_point(browser, x, y):
    """Page coordinates of canvas pixel (x, y), whatever the page's scaling."""
    return browser.eval(f"""(() => {{
        const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
        return [r.left + ({x} + 0.5) * r.width / c.width, r.top + ({y} + 0.5) * r.height / c.height];
    }})()""")


# --- text mode on the canvas, read back cell by cell ---------------------------------
# The reference is the console font file itself (the one the program embeds), not the
# program's renderer: a 9x16 cell shows an ASCII glyph as its 8 font columns and a
# ninth in the background colour.
TEXT_FONT = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz"
CGA = {(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA),
       (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
       (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF),
       (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)}


def ascii_glyphs(path=TEXT_FONT):
    """{16 row bytes: character} for printable ASCII, from a PSF1 font with a Unicode table."""
    data = gzip.open(path).read()
    assert data[:2] == b"\x36\x04" and data[2] & 0x02, f"{path}: not a PSF1 font with a Unicode table"
    count, size = (512 if data[2] & 0x01 else 256), data[3]
    table = data[4 + count * size:]
    glyphs, number, i = {}, 0, 0
    while number < count and i + 1 < len(table):
        code = table[i] | table[i + 1] << 8
        i += 2
        if code == 0xFFFF:
            number += 1
        elif 0x21 <= code <= 0x7E:
            rows = data[4 + number * size:4 + (number + 1) * size]
            glyphs.setdefault(rows, chr(code))
    return glyphs


def read_text_screen(width, height, pixels, glyphs):
    """The 80x25 cells of a 720x400 canvas as 25 lines; '?' for a cell that is not a
    blank or a printable ASCII glyph in two of the sixteen text colours."""
    if (width, height) != (720, 400):
        return []
    lines = []
    for row in range(25):
        line = ""
        for column in range(80):
            cell = [[tuple(pixels[((row * 16 + y) * 720 + column * 9 + x) * 3:][:3]) for x in range(9)]
                    for y in range(16)]
            colours = {p for r in cell for p in r}
            if len(colours) == 1 and colours <= CGA:
                line += " "
                continue
            back = cell[0][8]
            found = "?"
            if len(colours) == 2 and colours <= CGA and all(r[8] == back for r in cell):
                bits = bytes(sum(0x80 >> x for x in range(8) if r[x] != back) for r in cell)
                found = glyphs.get(bits, "?")
            line += found
        lines.append(line.rstrip())
    return lines


def canvas_text(browser, glyphs):
    return read_text_screen(*canvas_image(browser), glyphs)


def load(browser, url):
    browser.navigate(url)
    browser.wait_for("document.getElementById('overlay').textContent.startsWith('Click')", 120)


def start(browser):
    x, y = browser.eval("""(() => { const r = document.getElementById('overlay').getBoundingClientRect();
                                    return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
    browser.click(x, y)
    browser.wait_for("document.getElementById('overlay').classList.contains('hidden')", 10)


def headless_frame(run_dir, position, row, stage, reveal):
    """Dumps the headless run's first frame at this music position, row and stage."""
    env = dict(os.environ, PIM_HOST="headless", PIM_VIRTUAL_TIME="1",
               PIM_FRAME_LOG=os.path.join(run_dir, "frames.log"), ASAN_OPTIONS="detect_leaks=0")
    subprocess.run([PIM], cwd=run_dir, env=env, stdout=subprocess.DEVNULL, check=True, timeout=120)
    match = None
    with open(os.path.join(run_dir, "frames.log")) as log:
        for line in log:
            f = [int(v) for v in line.split()]
            if (f[2], f[4], f[5], f[6], f[7]) == (position, row, stage, reveal, 0):
                match = f[0]
                break
    if match is None:
        return None, None
    env["PIM_DUMP_FRAMES"] = str(match)
    env["PIM_DUMP_DIR"] = run_dir
    subprocess.run([PIM], cwd=run_dir, env=env, stdout=subprocess.DEVNULL, check=True, timeout=120)
    png = os.path.join(run_dir, f"frame-{match}.png")
    # The dump keeps colour numbers and the 8-bit colour table: ImageMagick expands it.
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return match, rgb


def differing_pixels(a, b):
    return sum(1 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3])


def intro_first_visit(browser, base, run_dir, glyphs):
    load(browser, base + "/index.html")
    browser.eval(f"Module.pimHold = (f) => {HOLDS[0]}; true")
    start(browser)
    # The set-up screen (text mode) is up; keys reach it without a click.
    wait_for_text(browser, glyphs, "Select Sound Card", 10)
    check("set-up screen: no frame before the choice", browser.eval("!Module.pimFrame"))
    for _ in range(12):
        browser.key("ArrowDown")
    browser.key("Enter")
    browser.wait_for("Module.pimFrame", 30)
    for n, hold in enumerate(HOLDS):
        f = browser.wait_for(f"(() => {{ const f = Module.pimFrame; return f && ({hold}) && f; }})()", 60)
        time.sleep(0.3)  # held: the host presents the frame while it waits
        canvas = canvas_rgb(browser)
        nxt = HOLDS[n + 1] if n + 1 < len(HOLDS) else "false"
        browser.eval(f"Module.pimHold = (f) => {nxt}; true")
        frame, dump = headless_frame(run_dir, f["position"], f["row"], f["stage"], f["revealStep"])
        where = f"page frame {f['frame']}: position {f['position']} row {f['row']} stage {f['stage']}"
        if dump is None:
            check(f"canvas equals the headless frame ({where})", False, "no headless frame there")
            continue
        diff = differing_pixels(canvas, dump)
        check(f"canvas equals headless frame {frame} ({where})", len(canvas) == len(dump) and diff == 0,
              f"{diff} pixels differ")
    # Let the streaks run a while (the ending gives them about 170 frames): the
    # heaviest frames.
    browser.wait_for("Module.pimFrame.glitch && Module.pimBusy.glitch.frames > 100", 60)
    for phase, stats in browser.eval("Module.pimBusy").items():
        if stats["frames"]:
            figures[f"intro {phase} frames in the page: mean / max ms"] = (
                round(stats["totalMs"] / stats["frames"], 3), round(stats["maxMs"], 2))
    picture_box = browser.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.width, r.height]; })()")
    browser.key("Escape")
    code = browser.wait_for("Module.pimExitCode !== undefined && String(Module.pimExitCode)", 20)
    check("Esc ends the intro with code 0", code == "0", code)
    text_box = browser.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.width, r.height]; })()")
    check("the closing message is shown as large as the picture was", text_box == picture_box,
          f"picture {picture_box}, text {text_box}")
    out = browser.eval("document.getElementById('output').textContent")
    check("the closing message is in the text box", "DAVEVAR" in out, out[-80:])
    lines = canvas_text(browser, glyphs)
    check("the closing message is on the canvas", any("DAVEVAR" in l for l in lines), shown(lines))


def intro_second_visit(browser, base):
    # The program's code is held back while the visitor clicks: the click made
    # during "Loading…" must start the program once it is there, with no second one.
    browser.call("Fetch.enable", {"patterns": [{"urlPattern": "*vunt.wasm"}]})
    browser.navigate(base + "/index.html")
    paused = browser.wait_event("Fetch.requestPaused", 30)
    x, y = browser.eval("""(() => { const r = document.getElementById('overlay').getBoundingClientRect();
                                    return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
    browser.click(x, y)
    note = browser.eval("document.getElementById('overlay').textContent")
    check("a click while loading is taken", "starts by itself" in note, note)
    browser.call("Fetch.continueRequest", {"requestId": paused["params"]["requestId"]})
    browser.call("Fetch.disable")
    try:
        browser.wait_for("Module.pimFrame", 30)
        ok = True
    except TimeoutError:
        ok = False
    check("second load: started by the click made while loading, PIM.CFG from storage, no set-up screen", ok)
    icon = browser.eval("""fetch(document.querySelector('link[rel=icon]').href)
                             .then(r => r.ok && r.headers.get('content-type')).catch(() => '')""")
    check("the page's icon is there", bool(icon) and "svg" in icon, str(icon))
    if ok:
        t = browser.eval("Module.pimTiming")
        figures["click to first frame, ms"] = round(t["firstFrame"] - t["click"])
    browser.key("Escape")
    browser.wait_for("Module.pimExitCode !== undefined", 20)


def status(browser):
    """The program's state as the page reads it: vunt_status's nine numbers, laid out
    in start/web/start_web.cpp."""
    return browser.eval("""(() => { const at = Module._vunt_status() >> 3, h = Module.HEAPF64;
        return { seconds: h[at], length: h[at + 1], paused: h[at + 2] !== 0, order: h[at + 3], row: h[at + 4],
                 seekable: h[at + 5] !== 0, graphics: h[at + 6] !== 0, volume: h[at + 7],
                 muted: h[at + 8] !== 0 }; })()""")


def click_element(browser, element_id):
    x, y = browser.eval(f"""(() => {{ const r = document.getElementById('{element_id}').getBoundingClientRect();
                                     return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")
    browser.click(x, y)


def stands(browser, seconds=0.6):
    """True when neither a new frame nor the program's time came in `seconds`."""
    before = (browser.eval("Module.pimFrame.frame"), status(browser)["seconds"])
    time.sleep(seconds)
    return before == (browser.eval("Module.pimFrame.frame"), status(browser)["seconds"])


def downloaded(folder, count, timeout=10):
    """The PNG files in `folder` once there are `count` of them (sorted)."""
    deadline = time.monotonic() + timeout
    while True:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
        if len(names) >= count or time.monotonic() > deadline:
            return names
        time.sleep(0.1)


def watcher_controls(browser, base, run_dir):
    """The control bar and the watcher's keys: pause and resume by key, button and a
    click on the picture; the screenshot download against the headless frame of that
    moment, numbered on; mute and volume from the bar and the keys; Tab into the bar."""
    downloads = DOWNLOADS
    load(browser, base + "/index.html")
    browser.eval(f"Module.pimHold = (f) => {HOLDS[1]}; true")
    start(browser)
    f = browser.wait_for(f"(() => {{ const f = Module.pimFrame; return f && ({HOLDS[1]}) && f; }})()", 60)
    browser.key(" ")  # taken while the frame is held: the time stops at that frame
    browser.wait_for("document.body.dataset.paused === '1'", 5)
    browser.eval("Module.pimHold = null; true")
    check("Space pauses: no new frame, the program's time stands", stands(browser))

    click_element(browser, "screenshot")
    browser.eval("document.getElementById('canvas').focus(); true")
    browser.key("F12")
    names = downloaded(downloads, 2)
    numbers = [int(n[5:9]) for n in names if len(n) == 13 and n.startswith("VUNT-")]
    check("screenshots by the button and F12 download as VUNT-NNNN.png, numbered on",
          len(numbers) == 2 and numbers[1] == numbers[0] + 1, str(names))
    if names:
        with open(os.path.join(downloads, names[0]), "rb") as png:
            header = png.read(26)
        check("the screenshot is a 640x480 palette PNG",
              header[16:24] == (640).to_bytes(4, "big") + (480).to_bytes(4, "big") and header[25] == 3,
              header[16:26].hex())
        shot = subprocess.run(["convert", os.path.join(downloads, names[0]), "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout
        frame, dump = headless_frame(run_dir, f["position"], f["row"], f["stage"], f["revealStep"])
        diff = differing_pixels(shot, dump) if dump else -1
        check(f"the screenshot equals headless frame {frame} (page frame {f['frame']})",
              dump is not None and len(shot) == len(dump) and diff == 0, f"{diff} pixels differ")

    for name, act, paused in (
            ("the Play button resumes", lambda: click_element(browser, "play"), False),
            ("the Pause button pauses", lambda: click_element(browser, "play"), True),
            ("a click on the picture resumes", lambda: browser.click(*canvas_point(browser, 320, 240)), False),
            ("a click on the picture pauses", lambda: browser.click(*canvas_point(browser, 320, 240)), True),
            ("Space resumes", lambda: browser.key(" "), False)):
        act()
        try:
            browser.wait_for(f"document.body.dataset.paused === '{1 if paused else 0}'", 5)
            ok = stands(browser) == paused
        except TimeoutError:
            ok = False
        check(name, ok, status(browser))

    # The bar from the keyboard: Tab leaves the picture for the bar's first control.
    browser.eval("document.getElementById('canvas').focus(); true")
    focus = []
    for _ in range(4):
        browser.key("Tab")
        focus.append(browser.eval("document.activeElement.id"))
    check("Tab goes through the bar's controls", focus == ["play", "timeline", "mute", "volume"], str(focus))
    browser.key("ArrowLeft")  # on the volume slider
    s = status(browser)
    check("the volume slider by key sets the program's volume", s["volume"] == 90 and not s["muted"], str(s))
    browser.eval("document.getElementById('mute').focus(); true")
    browser.key(" ")  # presses the focused button, and only that: not a pause as well
    time.sleep(0.2)
    s = status(browser)
    check("the mute button by key mutes, the program keeps running", s["muted"] and not s["paused"], str(s))
    browser.eval("document.getElementById('canvas').focus(); true")
    browser.key("m")
    time.sleep(0.3)
    pressed = browser.eval("document.getElementById('mute').getAttribute('aria-pressed')")
    check("M unmutes, and the bar shows it", not status(browser)["muted"] and pressed == "false", pressed)
    browser.key("Escape")
    browser.wait_for("Module.pimExitCode !== undefined", 20)
    browser.eval("localStorage.removeItem('vunt.pim.view'); true")


# A test card on the program's canvas, checked on the page's display, sampled:
# nearest-neighbour at a whole factor, black around it, and with the CRT look each
# channel times the scanline's and the grille's levels (of 256, each product rounded
# down: the window's reference, to within the browser's blending).
CRT_SCANLINE, CRT_GRILLE = 160, 216
DISPLAY_CHECK = """((box, factor, crt) => {
  const c = document.getElementById('canvas'), d = document.getElementById('display');
  const src = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const out = d.getContext('2d').getImageData(0, 0, d.width, d.height).data;
  let bad = 0, seen = 0;
  for (let y = 0; y < d.height; y += 7) for (let x = 0; x < d.width; x += 5) {
    let want = [0, 0, 0];
    if (x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3]) {
      const i = (Math.floor((y - box[1]) / factor) * c.width + Math.floor((x - box[0]) / factor)) * 4;
      want = [src[i], src[i + 1], src[i + 2]];
      if (crt) {
        const row = (y - box[1]) % factor === factor - 1 ? SCANLINE : 256;
        want = want.map((v, ch) => Math.floor(v * Math.floor(row * (ch === (x - box[0]) % 3 ? 256 : GRILLE) / 256) / 256));
      }
    }
    const o = (y * d.width + x) * 4;
    seen++;
    if (want.some((v, ch) => Math.abs(out[o + ch] - v) > (crt ? 2 : 0))) bad++;
  }
  return [bad, seen];
})""".replace("SCANLINE", str(CRT_SCANLINE)).replace("GRILLE", str(CRT_GRILLE))


def expected_box(mode, width, height, out_width, out_height, aspect=(4, 3)):
    if mode == "stretch":
        return [0, 0, out_width, out_height]
    factor = min(out_width // width, out_height // height)
    if mode == "whole" and factor >= 1:
        w, h = width * factor, height * factor
    else:  # the largest box of the picture's shape
        w, h = out_width, out_width * aspect[1] // aspect[0]
        if h > out_height:
            w, h = out_height * aspect[0] // aspect[1], out_height
    return [(out_width - w) // 2, (out_height - h) // 2, w, h]


def view_choices(browser, base):
    """At devicePixelRatio 2: the display's backing store in device pixels, each
    scaling mode's box (F10 goes round them), the pixels at a whole factor with and
    without the CRT look (F9), the choices kept across a reload, fullscreen."""
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 1024, "height": 768, "deviceScaleFactor": 2, "mobile": False})
    load(browser, base + "/index.html")
    browser.eval("localStorage.setItem('vunt.pim.view', '{\"scale\": \"whole'); true")
    load(browser, base + "/index.html")  # waits for the page to be ready: nothing thrown
    kept = browser.eval("document.getElementById('scale').value")
    check("damaged stored choices: the defaults", kept == "sharp", kept)
    card = """(() => { const c = document.getElementById('canvas'), x = c.getContext('2d');
        c.width = 640; c.height = 480;
        const card = x.createImageData(640, 480);
        for (let i = 0; i < 640 * 480; i++) {
          const px = i % 640, py = Math.floor(i / 640);
          card.data.set([px * 7 & 255, py * 5 & 255, (px ^ py) & 255, 255], i * 4);
        }
        x.putImageData(card, 0, 0); return true; })()"""
    browser.eval(card)
    time.sleep(0.2)

    def measure():
        return browser.eval("""(() => { const d = document.getElementById('display'),
            s = document.getElementById('stage'), r = document.getElementById('canvas').getBoundingClientRect(),
            t = s.getBoundingClientRect(), k = window.devicePixelRatio;
          return { backing: [d.width, d.height], stage: [s.clientWidth * k, s.clientHeight * k],
                   box: [(r.left - t.left) * k, (r.top - t.top) * k, r.width * k, r.height * k].map(Math.round) }; })()""")

    m = measure()
    check("the display's backing store is the stage in device pixels", m["backing"] == m["stage"], str(m))
    for mode in ("sharp", "whole", "fill", "stretch"):
        want = expected_box(mode, 640, 480, *m["backing"])
        got = measure()["box"]
        check(f"scaling {mode}: the picture's box in device pixels", got == want, f"{got}, expected {want}")
        if mode == "whole":
            bad, seen = browser.eval(f"{DISPLAY_CHECK}({want}, {want[2] // 640}, false)")
            check("scaling whole: every sampled device pixel is its screen pixel", bad == 0 and seen > 10000,
                  f"{bad} of {seen} differ")
        browser.key("F10")
        time.sleep(0.1)
    # The text screen's 720x400 at 4:3 (sharp), or with square pixels when asked.
    browser.eval("(() => { const c = document.getElementById('canvas'); c.width = 720; c.height = 400; return true; })()")
    time.sleep(0.2)
    boxes = [measure()["box"]]
    click_element(browser, "square-text")
    time.sleep(0.2)
    boxes.append(measure()["box"])
    click_element(browser, "square-text")
    want = [expected_box("sharp", 720, 400, *m["backing"]), expected_box("sharp", 720, 400, *m["backing"], (720, 400))]
    check("text mode shown at 4:3, or with square pixels when asked", boxes == want, f"{boxes}, expected {want}")
    browser.eval(card)
    time.sleep(0.2)
    browser.key("F10")  # sharp -> whole
    browser.key("F9")
    time.sleep(0.2)
    want = expected_box("whole", 640, 480, *m["backing"])
    bad, seen = browser.eval(f"{DISPLAY_CHECK}({want}, {want[2] // 640}, true)")
    check(f"CRT look at {want[2] // 640}x: scanlines and grille at their levels", bad == 0 and want[2] >= 1280,
          f"{bad} of {seen} differ")
    load(browser, base + "/index.html")
    kept = browser.eval("""[document.getElementById('scale').value,
                            document.getElementById('crt').getAttribute('aria-pressed')]""")
    check("scaling and CRT look kept across a reload", kept == ["whole", "true"], str(kept))
    click_element(browser, "fullscreen")
    try:
        browser.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'stage'", 5)
        time.sleep(0.3)
        m = measure()
        full = m["backing"] == m["stage"]
        browser.key("F11")
        browser.wait_for("!document.fullscreenElement", 5)
    except TimeoutError:
        full = False
    check("the fullscreen button shows the picture alone, sized anew; F11 leaves", full,
          browser.eval("String(document.fullscreenElement && document.fullscreenElement.id)"))
    browser.eval("localStorage.removeItem('vunt.pim.view'); true")
    browser.call("Emulation.clearDeviceMetricsOverride")


def start_time_and_controls(browser, base):
    # The address's #t= starts the intro that far in (the stored set-up: no set-up
    # screen); a query makes it a new load rather than a jump within the page.
    load(browser, base + "/index.html?start#t=12")
    start(browser)
    first = browser.wait_for("Module.pimFrame", 30)
    # The page's latest frame when the poll comes: a few frames after the first.
    check("#t=12: the first frame is the frame of 12 s", -2 <= first["frame"] - 12 * 70.086 <= 35,
          f"frame {first['frame']}")
    s = status(browser)
    check("status: seekable, with the intro's length", s["seekable"] and 16 < s["length"] < 18, str(s))
    # The page's controls: seeks back and on, each timed from the call to the first
    # frame of the moment sought reported by the page.
    latencies = []
    for seconds in (3, 14.5, 1, 9.25):
        frame = round(seconds * 70.086)
        got = browser.eval(f"""new Promise(resolve => {{
            const t0 = performance.now();
            if (Module._vunt_seek({seconds}) !== 1) return resolve(null);
            const poll = () => {{
              const f = Module.pimFrame;
              if (f && Math.abs(f.frame - {frame}) <= 2) return resolve([f.frame, performance.now() - t0]);
              if (performance.now() - t0 > 5000) return resolve([f && f.frame, -1]);
              setTimeout(poll, 1);
            }};
            poll();
          }})""")
        ok = got is not None and got[1] >= 0
        check(f"vunt_seek({seconds}) shows the frames of {seconds} s on", ok, str(got))
        if ok:
            latencies.append(got[1])
    if latencies:
        figures["seek in the page, call to first frame: mean / max ms"] = (
            round(sum(latencies) / len(latencies), 1), round(max(latencies), 1))
    browser.eval("Module._vunt_pause(1)")
    time.sleep(0.2)
    a = status(browser)
    time.sleep(0.5)
    b = status(browser)
    check("vunt_pause(1): paused, the position stands still",
          a["paused"] and a["seconds"] == b["seconds"] and 9 <= a["seconds"] < 12, f"{a} then {b}")
    f = browser.eval("Module.pimFrame")
    check("status while paused: a graphics mode, the music's order and row of the frame shown",
          a["graphics"] and (a["order"], a["row"]) == (f["position"], f["row"]), f"{a}, frame {f}")
    browser.eval("Module._vunt_pause(0)")
    # The bar's slider and the watcher's keys take the same way.
    browser.eval("""(() => { const t = document.getElementById('timeline');
        t.value = '5'; t.dispatchEvent(new Event('change')); return true; })()""")
    try:
        # from 9 s and more: the frames of 5 s on, well before the intro gets back there
        browser.wait_for(f"(f => f >= {round(5 * 70.086) - 2} && f < {round(5.5 * 70.086)})(Module.pimFrame.frame)",
                         5, 0.01)
        ok = True
    except TimeoutError:
        ok = False
    check("the timeline slider seeks to 5 s", ok, str(browser.eval("Module.pimFrame.frame")))
    browser.eval("document.getElementById('canvas').focus(); true")
    browser.key("Home")
    try:
        browser.wait_for("Module.pimFrame.frame < 40", 5)
        ok = True
    except TimeoutError:
        ok = False
    check("Home seeks to the start of the graphics part", ok, str(browser.eval("Module.pimFrame.frame")))
    before = browser.eval("Module.pimFrame.frame")
    browser.key("ArrowRight")
    try:  # in 0.6 s the intro itself gets about 42 frames on, not 60
        browser.wait_for(f"Module.pimFrame.frame >= {before + 60}", 0.6, 0.01)
        ok = True
    except TimeoutError:
        ok = False
    check("Right seeks one second on", ok, str(browser.eval("Module.pimFrame.frame")))
    browser.key("Escape")
    browser.wait_for("Module.pimExitCode !== undefined", 20)


def undecodable_start_time(browser, base):
    """A #t= that does not even decode (a cut escape) is noted on the console and
    ignored like any value that is not a time: the intro starts at the start."""
    load(browser, base + "/index.html?cut#t=%E0%A4%A")
    start(browser)
    try:
        first = browser.wait_for("Module.pimFrame", 30)
    except TimeoutError:
        first = None
    check("#t=%E0%A4%A: the intro starts at the start", first is not None and first["frame"] < 40, str(first))
    notes = [" ".join(str(a.get("value")) for a in e["params"].get("args", []))
             for e in browser.events if e.get("method") == "Runtime.consoleAPICalled"]
    check("#t=%E0%A4%A: noted on the console", any(n.startswith("#t=%E0%A4%A: not a time") for n in notes),
          str(notes[-3:]))
    if first is not None:
        browser.eval("document.getElementById('canvas').focus(); true")
        browser.key("Escape")
        browser.wait_for("Module.pimExitCode !== undefined", 20)


def audio_worklet_output(browser):
    """SDL's kind of output node, as the page hands it out: an AudioWorklet that asks
    for one buffer after another, and what the callback writes reaches the graph."""
    result = browser.eval("""(async () => {
        const context = new AudioContext();
        await context.resume();
        const node = context.createScriptProcessor(1024, 0, 2);
        let calls = 0, sizes = true;
        node.onaudioprocess = (e) => {
          calls++;
          for (let c = 0; c < e.outputBuffer.numberOfChannels; c++) {
            const data = e.outputBuffer.getChannelData(c);
            sizes = sizes && data.length === 1024;
            data.fill(0.25);
          }
        };
        const analyser = context.createAnalyser();
        node.connect(analyser);
        analyser.connect(context.destination);
        await new Promise((done) => setTimeout(done, 1000));
        const level = new Float32Array(analyser.fftSize);
        analyser.getFloatTimeDomainData(level);
        const kind = node.player ? node.player.constructor.name : 'none';
        node.disconnect();
        await context.close();
        return [kind, calls, sizes, Math.max(...level)];
      })()""", timeout=30)
    kind, calls, sizes, level = result
    check("sound output: an AudioWorklet in place of the deprecated node", kind == "AudioWorkletNode", kind)
    check("sound output: buffer after buffer asked for, of the size asked", calls >= 20 and sizes, str(result))
    check("sound output: what the callback wrote is heard", abs(level - 0.25) < 1e-3, str(result))


def wait_for_text(browser, glyphs, wanted, timeout):
    """The canvas's text screen once a line of it holds `wanted` (or the last one read)."""
    deadline = time.monotonic() + timeout
    while True:
        lines = canvas_text(browser, glyphs)
        if any(wanted in line for line in lines) or time.monotonic() > deadline:
            return lines
        time.sleep(0.2)


def shown(lines):
    return " | ".join(line for line in lines if line.strip())[-160:] or "nothing readable"


def setup_escape(browser, base, glyphs):
    load(browser, base + "/index.html")
    browser.eval("indexedDB.deleteDatabase('/pim/saved'); true")
    load(browser, base + "/index.html")  # the stored set-up is gone
    start(browser)
    lines = wait_for_text(browser, glyphs, "Select Sound Card", 10)
    check("set-up screen on the canvas (720x400 text mode)", any("Select Sound Card" in l for l in lines),
          shown(lines))
    s = status(browser)
    check("status on the set-up screen: no graphics mode, not paused, nothing to seek",
          not s["graphics"] and not s["paused"] and not s["seekable"], str(s))
    # F12 here too (the set-up screen does not read it): the text screen as drawn.
    width, height, pixels = canvas_image(browser)  # before the notice goes over it
    before = len(downloaded(DOWNLOADS, 0, timeout=0))
    browser.key("F12")
    names = downloaded(DOWNLOADS, before + 1)
    shot = b""
    if len(names) > before:
        shot = subprocess.run(["convert", os.path.join(DOWNLOADS, names[-1]), "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout
    diff = differing_pixels(shot, pixels)
    # The cursor's cell may blink between the two.
    check("F12 on the set-up screen: a PNG of the 720x400 text screen as the canvas shows it",
          (width, height) == (720, 400) and len(shot) == len(pixels) and diff <= 9 * 16,
          f"{names[-1:]}, {diff} pixels differ")
    browser.key("Escape")
    code = browser.wait_for("Module.pimExitCode !== undefined && String(Module.pimExitCode)", 20)
    check("Esc on the set-up screen ends with code 1", code == "1", code)
    lines = canvas_text(browser, glyphs)
    check('Esc on the set-up screen: "User exit!" on the canvas', "User exit!" in lines, shown(lines))
    out = browser.eval("document.getElementById('output').textContent")
    check('"User exit!" also in the text box under the canvas', "User exit!" in out, out[-80:])


def damaged_setup(browser, base, glyphs):
    """A stored PIM.CFG cut short: the kit's error on the canvas; the page's button
    clears it and the next load asks again."""
    load(browser, base + "/index.html")
    browser.eval("""new Promise((done) => {
        Module.FS.writeFile('/pim/saved/PIM.CFG', new Uint8Array([5, 0, 0, 0, 1]));
        Module.FS.syncfs(false, (err) => done(!err));
    })""")
    load(browser, base + "/index.html")
    start(browser)
    code = browser.wait_for("Module.pimExitCode !== undefined && String(Module.pimExitCode)", 20)
    check("damaged PIM.CFG: the kit's error exit (255)", code == "255", code)
    lines = canvas_text(browser, glyphs)
    check("damaged PIM.CFG: the kit's error on the canvas",
          any("Error: Unexpected end of file" in l for l in lines), shown(lines))
    x, y = browser.eval("""(() => { const r = document.getElementById('clear').getBoundingClientRect();
                                    return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
    browser.click(x, y)
    browser.wait_for("document.getElementById('output').textContent.includes('cleared')", 10)
    load(browser, base + "/index.html")
    start(browser)
    lines = wait_for_text(browser, glyphs, "Select Sound Card", 10)
    check("after the clear button the next load shows the set-up screen",
          any("Select Sound Card" in l for l in lines), shown(lines))
    browser.key("Escape")
    browser.wait_for("Module.pimExitCode !== undefined", 20)


# Wraps SDL's audio node once it exists: counts blocks and notes the first loud one.
WATCH_AUDIO = """(() => {
  const watch = setInterval(() => {
    const node = Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
    if (!node) return;
    clearInterval(watch);
    const fill = node.onaudioprocess;
    Module.pimAudio = { blocks: 0, peak: 0, firstLoudAt: 0 };
    node.onaudioprocess = (e) => {
      fill(e);
      const a = Module.pimAudio, d = e.outputBuffer.getChannelData(0);
      let peak = 0;
      for (let i = 0; i < d.length; i++) peak = Math.max(peak, Math.abs(d[i]));
      a.blocks++;
      a.peak = Math.max(a.peak, peak);
      if (peak > 0.01 && !a.firstLoudAt) a.firstLoudAt = performance.now();
    };
  }, 5);
  return true;
})()"""
ROW_SECONDS = 2.5 / 98 * 6  # the generated tune: tempo 98, speed 6


def sound_visit(browser, base):
    """No stored set-up (the last visit left with Esc): Enter takes every
    pre-selected answer, the detected card first."""
    load(browser, base + "/index.html")
    browser.eval(WATCH_AUDIO)
    start(browser)
    time.sleep(1.0)
    for _ in range(6):
        browser.key("Enter")
        time.sleep(0.3)
    first = browser.wait_for("Module.pimFrame", 30)
    try:
        loud = browser.wait_for("Module.pimAudio && Module.pimAudio.firstLoudAt", 5)
    except TimeoutError:
        loud = None
    timing = browser.eval("Module.pimTiming")
    check("sound: the audio graph plays non-silent samples within a second of the first frame",
          loud is not None and loud - timing["firstFrame"] < 1000,
          f"{browser.eval('JSON.stringify(Module.pimAudio || null)')}")
    time.sleep(0.5)
    a = browser.eval("Module.pimFrame")
    time.sleep(3.0)
    b = browser.eval("Module.pimFrame")
    if a["position"] == b["position"]:
        rows = b["row"] - a["row"]
        expected = (b["at"] - a["at"]) / 1000 / ROW_SECONDS
        check("sound: the reported row follows the music", abs(rows - expected) <= 0.15 * expected + 1,
              f"{rows} rows in {(b['at'] - a['at']) / 1000:.2f} s, {expected:.1f} expected")
    else:
        check("sound: the reported row follows the music", b["position"] == a["position"] + 1,
              f"position {a['position']} -> {b['position']}")
    # The bar's mute silences what the program hands the audio graph; unmuted it plays on.
    peaks = []
    for _ in range(2):
        click_element(browser, "mute")
        time.sleep(0.3)  # the blocks filled before the click have gone
        browser.eval("Module.pimAudio.peak = 0; true")
        time.sleep(1.0)
        peaks.append(browser.eval("Module.pimAudio.peak"))
    check("sound: muted by the bar it is silent, unmuted it plays", peaks[0] == 0 and peaks[1] > 0.01, str(peaks))
    browser.key("Escape")
    browser.wait_for("Module.pimExitCode !== undefined", 20)


def gallery(browser, base):
    load(browser, base + "/gallery.html")
    start(browser)
    time.sleep(2.0)
    s = status(browser)
    check("status in the gallery: a graphics mode, no seeking, no length",
          s["graphics"] and not s["seekable"] and s["length"] == -1 and not s["paused"], str(s))

    def probe(box):  # inside the box's frame: the fill shows which box is selected
        x, y = 8 + (box % 5) * 126 + 4, 406 + (box // 5) * 38 + 4
        pixels = canvas_rgb(browser)
        i = (y * 640 + x) * 3
        return pixels[i:i + 3]

    x, y = canvas_point(browser, 600, 300)
    browser.move(x, y)  # away from the menu
    time.sleep(1.0)
    before_shot = canvas_rgb(browser)
    before = (probe(0), probe(3))
    x, y = canvas_point(browser, 8 + 3 * 126 + 60, 406 + 16)
    browser.move(x, y)
    time.sleep(0.5)
    browser.click(x, y, hold=0.3)
    time.sleep(1.5)
    after_shot = canvas_rgb(browser)
    after = (probe(0), probe(3))
    check("gallery: box 0 starts selected, box 3 plain", before[0] != before[1], str(before))
    check("gallery: a click on box 3 selects it", after[1] == before[0], f"before {before}, after {after}")
    check("gallery: box 0 is plain again", after[0] == before[1], f"before {before}, after {after}")
    view = sum(1 for y in range(40, 400) for x in range(640)
               if before_shot[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3] !=
               after_shot[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3])
    check("gallery: the view shows another effect", view > 100000, f"{view} pixels differ")


def main():
    if not os.path.exists(os.path.join(WEB_DIR, "index.html")):
        print(f"{WEB_DIR}/index.html is missing: build the page with make web first")
        return 1
    server, base = serve(WEB_DIR)
    run_dir = tempfile.mkdtemp(prefix="pim-web-")
    subprocess.run([MAKE_ASSETS, run_dir], stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(run_dir, "PIM.CFG"), "wb") as f:
        f.write(NO_SOUND)
    glyphs = ascii_glyphs()
    browser = Browser()
    try:
        browser.open_page()
        browser.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": DOWNLOADS},
                     session=False)
        intro_first_visit(browser, base, run_dir, glyphs)
        intro_second_visit(browser, base)
        watcher_controls(browser, base, run_dir)
        view_choices(browser, base)
        start_time_and_controls(browser, base)
        undecodable_start_time(browser, base)
        audio_worklet_output(browser)
        setup_escape(browser, base, glyphs)
        damaged_setup(browser, base, glyphs)
        sound_visit(browser, base)
        gallery(browser, base)
    finally:
        browser.close()
        server.shutdown()
    for name, value in figures.items():
        print(f"figure: {name}: {value}")
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
