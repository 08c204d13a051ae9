#!/usr/bin/env python3
"""Writes the hostile PNG files beside this script, each named after its
fault; the PNG reader must refuse every one at once, before it allocates for
the chunk or the pixels the header claims. Run: python3 make_hostile_png.py"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def ihdr_palette(width=21, height=16):
    # 8-bit palette, deflate, adaptive filtering, no interlace.
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    # 41 bytes: a text chunk header that claims 2 GiB - 1, and the file ends.
    write("itxt-length-2gib.png", SIGNATURE + ihdr_palette() + struct.pack(">I", 0x7FFFFFFF) + b"iTXt")
    # 30 MiB claimed, below the reader's chunk limit but far past the end.
    write("itxt-past-end.png", SIGNATURE + ihdr_palette() + struct.pack(">I", 30 << 20) + b"iTXt" + b"\0" * 16)
    # 69 bytes: an interlaced 16384 x 16384 RGBA picture at 16 bits, 2 GiB
    # decoded, with a few bytes of image data.
    ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", 16384, 16384, 16, 6, 0, 0, 1))
    write("interlaced-16k-rgba16.png",
          SIGNATURE + ihdr + chunk(b"IDAT", zlib.compress(b"\0" * 4, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
