"""Rounded stroke digits for the character maps and the level badges, so no font file decides the pixels.

Each digit is a few centre lines in a 10 x 16 box (y down); they are stroked twice, a wide outline under a
narrower fill, with round ends.
"""

import math

from .draw import Canvas


def _arc(cx, cy, rx, ry, start, end, steps=18):
    """Points of an ellipse arc; angles in degrees, 0 to the right, 90 down."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


DIGITS = {
    "0": [_arc(5, 8, 3.5, 6.1, 0, 360, 32)],
    "1": [[(2.9, 4.3), (5.6, 1.9), (5.6, 14.1)]],
    "2": [_arc(5, 5.3, 3.3, 3.4, 195, 390) + [(1.8, 14.1), (8.4, 14.1)]],
    "3": [_arc(5, 4.8, 3.1, 2.9, -165, 90) + _arc(5, 10.9, 3.4, 3.2, -90, 160)],
    "4": [[(6.7, 14.1), (6.7, 1.9), (1.5, 10.4), (8.8, 10.4)]],
    "5": [[(8.1, 1.9), (2.8, 1.9), (2.4, 7.4)] + _arc(5, 10.3, 3.5, 3.8, -140, 150)],
    "6": [[(7.6, 2.0), (3.4, 7.0)], _arc(5, 10.6, 3.5, 3.5, 0, 360, 28)],
    "7": [[(1.7, 1.9), (8.5, 1.9), (4.3, 14.1)]],
    "8": [_arc(5, 4.9, 2.9, 2.9, 0, 360, 24), _arc(5, 11.0, 3.4, 3.2, 0, 360, 28)],
    "9": [_arc(5, 5.4, 3.5, 3.5, 0, 360, 28), [(6.6, 9.0), (2.4, 14.0)]],
}


def _stroke(c, lines, dx, dy, unit, width, color):
    for line in lines:
        pts = [(dx + x * unit, dy + y * unit) for x, y in line]
        c.line(pts, color, width)
        r = width / 2
        for x, y in (pts[0], pts[-1]):
            c.ellipse((x - r, y - r, x + r, y + r), color, outline=None)


def draw_text(c, text, cx, cy, height, fill, outline, stroke=0.16, rim=0.09, spacing=0.72):
    """Draws `text` (digits only) centred at (cx, cy) on canvas `c`; `height` is the digit box's height."""
    unit = height / 16.0
    advance = 10 * unit * spacing + unit * 3
    left = cx - (advance * (len(text) - 1) + 10 * unit) / 2
    width = height * stroke
    for layer, color, w in (("rim", outline, width + 2 * height * rim), ("fill", fill, width)):
        if color is None:
            continue
        for i, ch in enumerate(text):
            _stroke(c, DIGITS[ch], left + i * advance, cy - 8 * unit, unit, w, color)


def char_map(glyph_w, glyph_h, fill, outline):
    """The ten digits "0" to "9" in one row, one glyph box each, as the engine's character-map label reads them."""
    c = Canvas(glyph_w * 10, glyph_h)
    for i in range(10):
        draw_text(c, str(i), glyph_w * i + glyph_w / 2, glyph_h / 2, glyph_h * 0.78, fill, outline)
    return c.done()
