#!/usr/bin/env python3
"""make_ico.py OUT.ico PNG...: a Windows icon holding the PNG pictures as they are
(Windows Vista and later read PNG entries; 256 pixels is written as 0)."""
import struct
import sys


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = []
    for name in pngs:
        data = open(name, "rb").read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            sys.exit(f"make_ico: {name} is not a PNG file")
        width, height = struct.unpack(">II", data[16:24])
        images.append((width, height, data))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for width, height, data in images:
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    with open(out, "wb") as f:
        f.write(header + entries + blobs)


if __name__ == "__main__":
    main()
