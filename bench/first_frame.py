#!/usr/bin/env python3
"""Time from start to the intro's first frame in a window, under Xvfb.

usage: bench/first_frame.py [PIM] [RUNS]

Runs PIM (default build/release/src/app/vunt) RUNS times (default 10) in a fresh
directory with the generated music and picture and a "No Sound" set-up, on a
virtual X server of its own, and prints each run's time from the start of the
process to the first line of its frame log (written as the first frame is
drawn), then the median and the load average. Each run is ended with SIGTERM once
its first frame is there.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NO_SOUND = b"\x05\0\0\0\x01\0\0\0" + b"\xff" * 12 + b"\x44\xac\0\0\0\0\0\0"


def make_assets(where):
    for build in ("release", "asan", "bench"):
        tool = os.path.join(ROOT, "build", build, "tools", "assets", "make_assets")
        if os.access(tool, os.X_OK):
            subprocess.run([tool, where], check=True, stdout=subprocess.DEVNULL)
            return
    sys.exit("make_assets is missing: build it first (cmake --build build/release --target make_assets)")


def start_x():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            x = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    return x, f":{n}"
                time.sleep(0.05)
            x.kill()
    sys.exit("no free display for Xvfb")


def one_run(pim, assets, display):
    with tempfile.TemporaryDirectory() as work:
        for name in ("VUNT.XM", "ZOK.PCX"):
            shutil.copy(os.path.join(assets, name), work)
        with open(os.path.join(work, "PIM.CFG"), "wb") as cfg:
            cfg.write(NO_SOUND)
        log = os.path.join(work, "frames.log")
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", PIM_FRAME_LOG=log)
        env.pop("PIM_HOST", None)
        start = time.monotonic()
        proc = subprocess.Popen([pim], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = None
        while time.monotonic() - start < 10 and proc.poll() is None:
            if os.path.exists(log) and os.path.getsize(log) > 0:
                seconds = time.monotonic() - start
                break
            time.sleep(0.002)
        proc.terminate()
        proc.wait()
        return seconds


def main():
    pim = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build/release/src/app/vunt")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    x, display = start_x()
    try:
        with tempfile.TemporaryDirectory() as assets:
            make_assets(assets)
            load = os.getloadavg()
            times = []
            for i in range(runs):
                t = one_run(pim, assets, display)
                print(f"run {i + 1}: " + ("no frame within 10 s" if t is None else f"{t * 1000:.0f} ms"), flush=True)
                if t is not None:
                    times.append(t)
            if times:
                print(f"median {statistics.median(times) * 1000:.0f} ms, best {min(times) * 1000:.0f} ms "
                      f"of {len(times)}; load average {load[0]:.2f} -> {os.getloadavg()[0]:.2f}")
    finally:
        x.terminate()
        x.wait()


if __name__ == "__main__":
    main()
