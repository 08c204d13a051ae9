#!/usr/bin/env python3
"""Writes the hostile Photoshop files beside this script. Each is named after
its fault; the module must refuse every one cleanly. Run: python3 make_hostile.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(channels=3, height=4, width=4, depth=8, mode=3, version=1):
    return b"8BPS" + struct.pack(">H", version) + b"\0" * 6 + struct.pack(">HIIHH", channels, height, width, depth, mode)


def section(data, large=False):
    return (struct.pack(">Q", len(data)) if large else struct.pack(">I", len(data))) + data


def rle_composite(channels, height, width, counts=None, payload=None):
    row = bytes([256 - (width - 1), 0x80])  # one run token per row
    counts = counts if counts is not None else [len(row)] * (channels * height)
    table = b"".join(struct.pack(">H", c) for c in counts)
    return struct.pack(">H", 1) + table + (payload if payload is not None else row * (channels * height))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    empty = section(b"")
    good = header() + empty + empty + empty + rle_composite(3, 4, 4)
    write("valid-small.psd", good)
    # 60000 channels: far beyond the format's 56.
    write("channel-count-overflow.psd", header(channels=60000) + empty + empty + empty + rle_composite(3, 4, 4))
    # A side of 2^31: beyond any document.
    write("side-overflow.psd", header(width=0x80000000) + empty + empty + empty)
    # The resource section claims more bytes than the file holds.
    write("resources-past-end.psd", header() + empty + struct.pack(">I", 0x7FFFFFF0) + b"8BIM")
    # A resource block whose size runs past its section.
    block = b"8BIM" + struct.pack(">H", 1039) + b"\0\0" + struct.pack(">I", 0x10000000)
    write("resource-size-overflow.psd", header() + empty + section(block) + empty + rle_composite(3, 4, 4))
    # Row byte counts that point past the end of the file.
    write("rle-counts-past-end.psd",
          header() + empty + empty + empty + rle_composite(3, 4, 4, counts=[0xFFFF] * 12, payload=b""))
    # A run that would write beyond its row.
    overrun = bytes([256 - 127, 0x55])
    write("rle-row-overrun.psd",
          header() + empty + empty + empty + rle_composite(3, 4, 4, counts=[2] * 12, payload=overrun * 12))
    # The layer section claims 2^62 bytes in a large document.
    write("layer-length-overflow.psb",
          header(version=2) + empty + empty + struct.pack(">Q", 1 << 62))
    # Unknown compression of the merged image.
    write("unknown-compression.psd", header() + empty + empty + empty + struct.pack(">H", 7))
    write("truncated-header.psd", good[:20])
    # Not hostile: a saved selection as fourth channel and no layers. It is
    # no transparency, so the picture reads opaque.
    write("selection-channel.psd", header(channels=4) + empty + empty + empty + rle_composite(4, 4, 4))


if __name__ == "__main__":
    main()
