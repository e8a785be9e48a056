#!/usr/bin/env python3
"""Writes digits.png, the character map of the LabelAtlas tests: cells of 12x16 pixels, four to a row, three rows,
holding "0" to "9", ":" and ";" from the top-left cell on. Each glyph is a 3x5 dot pattern drawn with 3-pixel dots
in a colour of its own on a clear cell, so that a misplaced cell shows in a picture. Run it again after changing it."""

import struct
import zlib

CELL_W, CELL_H, COLUMNS, ROWS = 12, 16, 4, 3

# 3x5 patterns, rows top to bottom.
GLYPHS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    ":": ["...", ".#.", "...", ".#.", "..."],
    ";": ["...", ".#.", "...", ".#.", "#.."],
}
ORDER = "0123456789:;"
COLOURS = [(240, 200, 40), (250, 120, 40), (230, 60, 80), (200, 60, 200), (120, 80, 240), (60, 140, 250),
           (40, 200, 220), (40, 210, 120), (140, 220, 40), (255, 255, 255), (200, 200, 200), (150, 150, 150)]


def pixel(x, y):
    index = (y // CELL_H) * COLUMNS + x // CELL_W
    cx, cy = x % CELL_W - 1, y % CELL_H - 0
    if index >= len(ORDER) or not (0 <= cx < 9 and 0 <= cy < 15):
        return (0, 0, 0, 0)
    if GLYPHS[ORDER[index]][cy // 3][cx // 3] != "#":
        return (0, 0, 0, 0)
    return COLOURS[index] + (255,)


def png(path, width, height):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    import os
    png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "digits.png"), CELL_W * COLUMNS, CELL_H * ROWS)
