#!/usr/bin/env python3
"""Writes the tip bubble's stand-in pictures under vora/img/tips/ in this folder: a 48x48 nine-slice panel (a cream
rounded box with a brown border) and four arrows, each a brown triangle whose point is the middle of its outer edge.
The arrows are not square (14x22 on the sides, 22x14 above and below) so that tests tell width from height.
Run it again after changing the shapes below."""

import os
import struct
import zlib


def png(path, width, height, pixel):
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


BORDER, FILL, CLEAR = (120, 70, 30, 255), (255, 244, 214, 255), (0, 0, 0, 0)


def panel_pixel(x, y, side=48, radius=10, border=3):
    # Distance past the rounded corner's centre, per axis.
    dx = max(radius - x, x - (side - 1 - radius), 0)
    dy = max(radius - y, y - (side - 1 - radius), 0)
    d2 = dx * dx + dy * dy
    if d2 > radius * radius:
        return CLEAR
    inner = radius - border
    if x < border or y < border or x >= side - border or y >= side - border or d2 > inner * inner:
        return BORDER
    return FILL


def triangle(length, base, point):
    """A triangle `length` pixels deep from its base to its point, `base` wide; `point` names the outer edge."""

    def pixel(x, y):
        if point in ("left", "right"):
            depth = x if point == "left" else length - 1 - x
            across, half = y, base / 2.0
        else:
            depth = y if point == "top" else length - 1 - y
            across, half = x, base / 2.0
        reach = half * (depth + 0.5) / length
        return BORDER if abs(across + 0.5 - half) <= reach else CLEAR

    return pixel


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vora", "img", "tips")
os.makedirs(here, exist_ok=True)
png(os.path.join(here, "tipsPanel.png"), 48, 48, panel_pixel)
png(os.path.join(here, "tips_left.png"), 14, 22, triangle(14, 22, "left"))
png(os.path.join(here, "tips_right.png"), 14, 22, triangle(14, 22, "right"))
png(os.path.join(here, "tips_top.png"), 22, 14, triangle(14, 22, "top"))
png(os.path.join(here, "tips_bottom.png"), 22, 14, triangle(14, 22, "bottom"))
