#!/usr/bin/env python3
"""The layers of src/ and the includes between them.

  tools/layers/layers.py           checks every include of src/ against the table below:
                                   a folder includes only folders of lower layers
  tools/layers/layers.py --graph   prints which folder includes which, top layer first

Folders are src/'s top folders, and src/host's subfolders each on its own (src/host's
own headers count as "host"). Exit code 1 names every include that points up or sideways.
"""
import os
import re
import sys

# From the bottom up: a folder may include the folders of any lower layer.
LAYERS = [
    ["os", "assets"],  # the operating system; the generators of the programs' files
    ["pc"],  # the virtual PC
    ["tick", "memory", "diag", "kit", "host/draw", "host/view", "host/input", "host/choice"],
    ["video", "music", "host", "host/watch", "host/record"],
    ["picture", "palette", "host/terminal"],
    ["input", "effects", "host/headless"],
    ["intro", "host/sdl"],
    ["host/web"],  # the page's host builds on the window's drawing, keys and audio
    ["host/desktop"],  # the desktop's table of hosts
    ["start"],
    ["app"],
]
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")


def folder_of(path):
    parts = path.split("/")
    if parts[0] == "host" and len(parts) > 2:
        return "host/" + parts[1]
    return parts[0]


def includes():
    """(including file, its folder, included path, its folder) for every include of src/."""
    for top, _, files in os.walk(ROOT):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.relpath(os.path.join(top, name), ROOT).replace(os.sep, "/")
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                for included in re.findall(r'^#include "([^"]+)"', f.read(), re.M):
                    if os.path.exists(os.path.join(ROOT, included)):
                        yield path, folder_of(path), included, folder_of(included)


def main():
    edges = {}
    wrong = []
    for path, folder, included, target in includes():
        if folder == target:
            continue
        edges.setdefault(folder, set()).add(target)
        if folder not in LEVEL or target not in LEVEL:
            wrong.append(f"{path}: {folder if folder not in LEVEL else target}/ is in no layer of tools/layers/layers.py")
        elif LEVEL[target] >= LEVEL[folder]:
            wrong.append(f"{path} includes {included}: {target}/ is not below {folder}/")
    if "--graph" in sys.argv:
        for level in reversed(range(len(LAYERS))):
            for folder in LAYERS[level]:
                print(f"{level:2}  {folder:14} -> {' '.join(sorted(edges.get(folder, ()), key=lambda f: (-LEVEL.get(f, 0), f)))}")
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
