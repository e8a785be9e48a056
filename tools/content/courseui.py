"""The course platform's screen pictures: the user panel and channel cards (vora/img/main/0/), the glass stations
and task panel of a course line (vora/img/newline/0/), the dialogs, the level-up prompt and the level badges.

These are shown as they are (at the screens' scale 2/3), so unlike the characters' pictures they are drawn at
full size. Sizes follow the screens' layout rules: the station's number row sits 110 pixels under its centre, the
task panel's texts start 92 pixels over its lower edge and its cover 45 pixels under its upper edge, and so on.
"""

import math

from PIL import Image, ImageChops, ImageDraw

from . import digits
from .draw import INK, SUPERSAMPLE, darker, lighter, star_points
from .draw import Canvas as _Canvas

NAVY = (34, 62, 120, 255)
SKY = (92, 178, 240, 255)
SUN = (255, 200, 60, 255)
CORAL = (240, 96, 88, 255)
LEAF = (96, 190, 110, 255)
CREAM = (255, 248, 232, 255)
WHITE = (255, 255, 255, 255)
GREY = (168, 176, 190, 255)
BROWN = (125, 50, 52, 255)


class Canvas(_Canvas):
    """The drawing canvas with shapes laid over what is there (translucent fills blend instead of punching
    through); each shape is drawn on a layer of its own bounds and composited."""

    def _layer(self, bounds, width, paint):
        s = SUPERSAMPLE
        pad = int(width * s) + 2
        x0 = max(0, int(min(bounds[0::2]) * s) - pad)
        y0 = max(0, int(min(bounds[1::2]) * s) - pad)
        x1 = min(self.image.size[0], int(max(bounds[0::2]) * s) + pad + 1)
        y1 = min(self.image.size[1], int(max(bounds[1::2]) * s) + pad + 1)
        if x1 <= x0 or y1 <= y0:
            return self
        layer = Image.new("RGBA", (x1 - x0, y1 - y0), (0, 0, 0, 0))
        paint(ImageDraw.Draw(layer), lambda x, y: (x * s - x0, y * s - y0))
        self.image.alpha_composite(layer, (x0, y0))
        return self

    def ellipse(self, box, fill, outline=INK, width=1.5):
        def paint(pen, at):
            pen.ellipse(at(box[0], box[1]) + at(box[2], box[3]), fill=fill, outline=outline,
                        width=self._w(width) if outline else 0)
        return self._layer(box, width, paint)

    def rounded(self, box, radius, fill, outline=INK, width=1.5):
        def paint(pen, at):
            pen.rounded_rectangle(at(box[0], box[1]) + at(box[2], box[3]), radius * SUPERSAMPLE, fill=fill,
                                  outline=outline, width=self._w(width) if outline else 0)
        return self._layer(box, width, paint)

    def polygon(self, points, fill, outline=INK, width=1.5):
        flat = [v for p in points for v in p]
        def paint(pen, at):
            pen.polygon([at(x, y) for x, y in points], fill=fill, outline=outline,
                        width=self._w(width) if outline else 0)
        return self._layer(flat, width, paint)

    def line(self, points, fill=INK, width=1.5):
        flat = [v for p in points for v in p]
        def paint(pen, at):
            pen.line([at(x, y) for x, y in points], fill=fill, width=self._w(width), joint="curve")
        return self._layer(flat, width, paint)

    def arc(self, box, start, end, fill=INK, width=1.5):
        def paint(pen, at):
            pen.arc(at(box[0], box[1]) + at(box[2], box[3]), start, end, fill=fill, width=self._w(width))
        return self._layer(box, width, paint)


def fill_gradient(c, box, radius, top, bottom):
    """A vertical gradient from `top` to `bottom` inside a rounded box of canvas `c` (picture pixels)."""
    s = SUPERSAMPLE
    x0, y0, x1, y1 = [int(round(v * s)) for v in box]
    w, h = max(1, x1 - x0), max(1, y1 - y0)
    column = Image.new("RGBA", (1, 64))
    for y in range(64):
        t = y / 63.0
        column.putpixel((0, y), tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    layer = column.resize((w, h), Image.Resampling.BILINEAR)
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, w - 1, h - 1), radius * s, fill=255)
    layer.putalpha(mask)
    c.image.alpha_composite(layer, (x0, y0))
    return c


def gloss(c, box, radius, alpha=70):
    """A soft white highlight over the upper part of a box."""
    x0, y0, x1, y1 = box
    c.rounded((x0 + radius * 0.4, y0 + 3, x1 - radius * 0.4, y0 + (y1 - y0) * 0.42), radius * 0.6,
              (255, 255, 255, alpha), outline=None)


def sparkle(c, cx, cy, r, color=WHITE):
    c.polygon(star_points(cx, cy, r, r * 0.28, 4, -90), color, outline=None)


def coin(c, cx, cy, r):
    c.ellipse((cx - r, cy - r, cx + r, cy + r), (236, 160, 30, 255), outline=darker((236, 160, 30), 0.35),
              width=max(1.5, r * 0.08))
    c.ellipse((cx - r * 0.78, cy - r * 0.78, cx + r * 0.78, cy + r * 0.78), (255, 210, 70, 255),
              outline=(226, 150, 30, 255), width=max(1.0, r * 0.05))
    c.polygon(star_points(cx, cy + r * 0.04, r * 0.5, r * 0.22), (255, 238, 150, 255),
              outline=(214, 140, 30, 255), width=max(1.0, r * 0.05))
    c.arc((cx - r * 0.62, cy - r * 0.62, cx + r * 0.62, cy + r * 0.62), 200, 250, (255, 250, 220, 255),
          max(1.0, r * 0.08))


def plain(size, color):
    return Image.new("RGBA", size, color)


# --- the user panel (vora/img/main/0/) ------------------------------------------------------------------------

def head_portrait_panel(w=360, h=130):
    """A pill that a nine-slice stretches: the head frame sits at its left end, the name in the middle."""
    c = Canvas(w, h)
    c.rounded((3, 5, w - 3, h - 3), (h - 8) / 2, (20, 40, 90, 60), outline=None)
    fill_gradient(c, (3, 3, w - 3, h - 7), (h - 10) / 2, (255, 255, 255), (228, 244, 255))
    c.rounded((3, 3, w - 3, h - 7), (h - 10) / 2, None, outline=(92, 178, 240, 255), width=4)
    c.ellipse((12, 6, 134, h - 10), (206, 236, 255, 255), outline=(92, 178, 240, 255), width=3)
    return c.done()


def headmask(size=110):
    c = Canvas(size, size)
    c.ellipse((0.5, 0.5, size - 0.5, size - 0.5), WHITE, outline=None)
    return c.done()


def head_portrait(size=120):
    """The default head picture: a smiling child on a sky-blue ground, a little larger than the mask."""
    c = Canvas(size, size)
    c.rounded((0, 0, size, size), 4, (170, 220, 250, 255), outline=None)
    s = size / 120.0
    c.ellipse((18 * s, 86 * s, 102 * s, 150 * s), (255, 150, 90, 255), outline=None)  # shirt
    c.ellipse((26 * s, 22 * s, 94 * s, 92 * s), (255, 222, 190, 255), outline=None)  # face
    c.polygon([(24 * s, 56 * s), (30 * s, 20 * s), (60 * s, 10 * s), (92 * s, 22 * s), (96 * s, 56 * s),
               (84 * s, 36 * s), (60 * s, 30 * s), (38 * s, 38 * s)], (96, 64, 46, 255), outline=None)  # hair
    for x in (46, 74):
        c.ellipse(((x - 4) * s, 54 * s, (x + 4) * s, 64 * s), (58, 40, 34, 255), outline=None)
    c.ellipse((32 * s, 66 * s, 42 * s, 72 * s), (255, 160, 150, 200), outline=None)
    c.ellipse((78 * s, 66 * s, 88 * s, 72 * s), (255, 160, 150, 200), outline=None)
    c.arc((50 * s, 62 * s, 70 * s, 78 * s), 20, 160, (58, 40, 34, 255), 2.4 * s)
    return c.done()


def icon_panel(w=300, h=96):
    """The coin counter's capsule: its left end hides under the coin icon, the number sits in its right part."""
    c = Canvas(w, h)
    c.rounded((112, 16, w - 3, h - 14), (h - 30) / 2, (10, 40, 90, 150), outline=WHITE, width=3)
    c.rounded((130, 21, w - 18, 38), 8, (255, 255, 255, 40), outline=None)
    return c.done()


def icon_money(size=84):
    c = Canvas(size, size)
    coin(c, size / 2, size / 2, size / 2 - 3)
    sparkle(c, size * 0.8, size * 0.2, size * 0.12)
    return c.done()


def yunying_panel(w=300, h=96):
    """The recommendation button: a warm capsule with the ranking icon at its left and three stars."""
    c = Canvas(w, h)
    fill_gradient(c, (60, 14, w - 3, h - 12), (h - 26) / 2, (255, 170, 80), (240, 110, 70))
    c.rounded((60, 14, w - 3, h - 12), (h - 26) / 2, None, outline=WHITE, width=3)
    for i, x in enumerate((188, 228, 268)):
        r = 13 if i == 1 else 10
        c.polygon(star_points(x, h / 2, r, r * 0.45), (255, 236, 120, 255), outline=(200, 90, 40, 255), width=1.5)
    return c.done()


def icon_rank_list(size=84):
    """A trophy."""
    c = Canvas(size, size)
    gold, rim = (255, 200, 60, 255), (190, 120, 30, 255)
    c.arc((8, 18, 34, 46), 90, 270, rim, 5)
    c.arc((50, 18, 76, 46), -90, 90, rim, 5)
    c.polygon([(20, 10), (64, 10), (60, 40), (50, 54), (34, 54), (24, 40)], gold, outline=rim, width=2.5)
    c.rounded((36, 52, 48, 66), 2, gold, outline=rim, width=2)
    c.rounded((24, 64, 60, 76), 4, (200, 110, 60, 255), outline=(140, 70, 40, 255), width=2)
    c.polygon(star_points(42, 29, 10, 4.5), WHITE, outline=None)
    return c.done()


def card(w, h, top, bottom, art):
    """A channel card: rounded, a gradient sky, a drawing by `art(canvas, w, h)` and a cream band at the foot."""
    c = Canvas(w, h)
    c.rounded((4, 8, w - 2, h - 1), 26, (20, 40, 90, 70), outline=None)
    fill_gradient(c, (2, 2, w - 6, h - 8), 24, top, bottom)
    drawing = Canvas(w, h)
    art(drawing, w, h)
    inside = Image.new("L", drawing.image.size, 0)
    ImageDraw.Draw(inside).rounded_rectangle([v * SUPERSAMPLE for v in (2, 2, w - 6, h - 8)], 24 * SUPERSAMPLE,
                                             fill=255)
    drawing.image.putalpha(ImageChops.multiply(drawing.image.getchannel("A"), inside))
    c.image.alpha_composite(drawing.image)
    c.rounded((14, h - 86, w - 18, h - 22), 18, (255, 250, 238, 235), outline=None)
    for i in range(3):
        x = w / 2 - 40 + i * 40
        c.ellipse((x - 7, h - 61, x + 7, h - 47), [CORAL, SUN, LEAF][i], outline=None)
    c.rounded((2, 2, w - 6, h - 8), 24, None, outline=WHITE, width=5)
    return c.done()


def _train(c, w, h):
    """A little train on its rails under the sun: the default channel card."""
    c.ellipse((w - 96, 26, w - 40, 82), SUN, outline=None)
    y = h * 0.62
    c.rounded((20, y + 34, w - 24, y + 42), 3, (150, 110, 80, 255), outline=None)
    for x in range(30, w - 30, 26):
        c.rounded((x, y + 30, x + 12, y + 48), 2, (190, 150, 110, 255), outline=None)
    c.rounded((48, y - 46, 150, y + 22), 10, CORAL, width=3)
    c.rounded((62, y - 36, 98, y - 8), 6, (200, 236, 255, 255), width=2)
    c.rounded((150, y - 20, 232, y + 22), 10, (255, 176, 60, 255), width=3)
    c.rounded((164, y - 10, 190, y + 8), 4, (200, 236, 255, 255), width=2)
    c.rounded((196, y - 10, 222, y + 8), 4, (200, 236, 255, 255), width=2)
    c.rounded((112, y - 74, 134, y - 46), 4, NAVY, width=2)
    for cx in (72, 126, 176, 214):
        c.ellipse((cx - 13, y + 12, cx + 13, y + 38), (70, 70, 90, 255), width=2)
        c.ellipse((cx - 4, y + 21, cx + 4, y + 29), GREY, outline=None)
    for i, (x, yy, r) in enumerate(((120, y - 96, 12), (150, y - 118, 16), (186, y - 136, 20))):
        c.ellipse((x - r, yy - r, x + r, yy + r), (255, 255, 255, 220), outline=None)


def defaultcover(w=280, h=340):
    return card(w, h, (130, 200, 250), (214, 240, 255), _train)


# --- the course line (vora/img/newline/0/) ---------------------------------------------------------------------

STATION = 300
DOME = (150, 128, 112)  # centre x, centre y, radius of the glass dome (picture pixels)


def glass(kind):
    """A glass station: a dome on a pedestal whose plate carries the lesson number (110 px under the centre).
    "cur" is bright and empty (the current lesson's star stands in it), "pre" done with a green tick, "lock"
    grey with a padlock, "yunying" a promotion with a gift inside."""
    c = Canvas(STATION, STATION)
    cx, cy, r = DOME
    tint = {"cur": (120, 210, 255), "pre": (150, 226, 160), "lock": (200, 206, 216), "yunying": (255, 196, 210)}[kind]
    base = {"cur": (66, 120, 210), "pre": (60, 150, 96), "lock": (130, 138, 152), "yunying": (220, 100, 130)}[kind]
    c.rounded((cx - 104, 214, cx + 104, 290), 26, darker(base + (255,), 0.25), outline=None)
    fill_gradient(c, (cx - 104, 210, cx + 104, 284), 26, lighter(base + (255,), 0.2)[:3], base)
    c.rounded((cx - 104, 210, cx + 104, 284), 26, None, outline=darker(base + (255,), 0.45), width=3)
    c.rounded((cx - 70, 242, cx + 70, 278), 18, (255, 255, 255, 235), outline=None)  # number plate
    if kind == "cur":
        c.ellipse((cx - r - 10, cy - r - 10, cx + r + 10, cy + r + 10), (255, 240, 150, 110), outline=None)
    c.ellipse((cx - r, cy - r, cx + r, cy + r), tint + (150,), outline=None)
    c.ellipse((cx - r * 0.8, cy - r * 0.75, cx + r * 0.8, cy + r * 0.85), lighter(tint + (255,), 0.45)[:3] + (90,),
              outline=None)
    if kind == "pre":
        c.line([(cx - 40, cy + 2), (cx - 10, cy + 32), (cx + 44, cy - 30)], (40, 150, 70, 255), 16)
        c.line([(cx - 40, cy + 2), (cx - 10, cy + 32), (cx + 44, cy - 30)], (120, 220, 120, 255), 9)
    elif kind == "lock":
        c.arc((cx - 26, cy - 50, cx + 26, cy + 6), 180, 360, (110, 116, 130, 255), 10)
        c.rounded((cx - 38, cy - 20, cx + 38, cy + 40), 10, (150, 156, 170, 255), outline=(100, 106, 120, 255),
                  width=3)
        c.ellipse((cx - 8, cy + 2, cx + 8, cy + 18), (90, 96, 110, 255), outline=None)
    elif kind == "yunying":
        c.rounded((cx - 44, cy - 20, cx + 44, cy + 44), 8, CORAL, width=3)
        c.rounded((cx - 52, cy - 38, cx + 52, cy - 14), 6, (255, 130, 120, 255), width=3)
        c.rounded((cx - 8, cy - 38, cx + 8, cy + 44), 2, SUN, outline=None)
        c.ellipse((cx - 30, cy - 62, cx - 2, cy - 36), None, outline=SUN, width=6)
        c.ellipse((cx + 2, cy - 62, cx + 30, cy - 36), None, outline=SUN, width=6)
    c.ellipse((cx - r, cy - r, cx + r, cy + r), None, outline=(255, 255, 255, 230), width=5)
    c.arc((cx - r + 16, cy - r + 16, cx + r - 16, cy + r - 16), 200, 250, (255, 255, 255, 220), 9)
    c.ellipse((cx + r * 0.42, cy - r * 0.62, cx + r * 0.58, cy - r * 0.46), (255, 255, 255, 230), outline=None)
    return c.done()


def glass_projection(w=240, h=44):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    px = image.load()
    for y in range(h):
        for x in range(w):
            d = math.hypot((x + 0.5 - w / 2) / (w / 2), (y + 0.5 - h / 2) / (h / 2))
            if d < 1:
                px[x, y] = (20, 50, 100, int(110 * (1 - d * d)))
    return image


def lesson_icon(w=44, h=34):
    """An open book, left of the lesson number on the station's plate."""
    c = Canvas(w, h)
    c.polygon([(2, 6), (21, 9), (21, 32), (2, 28)], (255, 150, 90, 255), width=2)
    c.polygon([(42, 6), (23, 9), (23, 32), (42, 28)], (92, 178, 240, 255), width=2)
    c.line([(6, 13), (17, 15)], WHITE, 2).line([(6, 19), (17, 21)], WHITE, 2)
    c.line([(38, 13), (27, 15)], WHITE, 2).line([(38, 19), (27, 21)], WHITE, 2)
    return c.done()


def round_button(size, color, symbol):
    c = Canvas(size, size)
    c.ellipse((3, 6, size - 3, size - 1), darker(color, 0.35), outline=None)
    c.ellipse((3, 2, size - 3, size - 5), color, outline=WHITE, width=max(3, size * 0.04))
    c.ellipse((size * 0.2, size * 0.1, size * 0.8, size * 0.42), (255, 255, 255, 60), outline=None)
    symbol(c, size)
    return c.done()


def _back_arrow(c, s):
    m = s / 2
    c.line([(m + s * 0.12, m - s * 0.22), (m - s * 0.14, m), (m + s * 0.12, m + s * 0.2)], WHITE, s * 0.12)
    for x, y in ((m + s * 0.12, m - s * 0.22), (m - s * 0.14, m), (m + s * 0.12, m + s * 0.2)):
        c.ellipse((x - s * 0.06, y - s * 0.06, x + s * 0.06, y + s * 0.06), WHITE, outline=None)


def _to_current(c, s):
    """A star with a pointer under it: back to the current lesson."""
    m = s / 2
    c.polygon(star_points(m, m - s * 0.06, s * 0.26, s * 0.11), SUN, outline=(200, 120, 30, 255), width=2)
    c.polygon([(m - s * 0.12, m + s * 0.26), (m + s * 0.12, m + s * 0.26), (m, m + s * 0.38)], WHITE,
              outline=None)


def back_button(size=110):
    return round_button(size, (92, 178, 240, 255), _back_arrow)


def backdefault(size=150):
    return round_button(size, (255, 140, 80, 255), _to_current)


def task_panel(w=440, h=500):
    """The task panel: a card above a short tail; the cover window near the top, the names and the play icon
    in the lower part. The tail's 60 pixels overlap the station the panel stands on."""
    c = Canvas(w, h)
    body = (6, 6, w - 6, h - 60)
    c.rounded((body[0], body[1] + 6, body[2], body[3] + 6), 34, (20, 40, 90, 60), outline=None)
    c.polygon([(w / 2 - 34, h - 66), (w / 2 + 34, h - 66), (w / 2, h - 8)], (236, 246, 255, 255),
              outline=(92, 178, 240, 255), width=5)
    fill_gradient(c, body, 32, (255, 255, 255), (236, 246, 255))
    c.rounded(body, 32, None, outline=(92, 178, 240, 255), width=5)
    c.polygon([(w / 2 - 28, h - 68), (w / 2 + 28, h - 68), (w / 2, h - 16)], (236, 246, 255, 255), outline=None)
    c.rounded((40, h - 170, w - 150, h - 168), 1, (210, 226, 240, 255), outline=None)
    return c.done()


def play_state(kind, size=80):
    c = Canvas(size, size)
    if kind == "play":
        c.ellipse((3, 3, size - 3, size - 3), (255, 140, 80, 255), outline=WHITE, width=4)
        c.polygon([(size * 0.4, size * 0.28), (size * 0.72, size * 0.5), (size * 0.4, size * 0.72)], WHITE,
                  outline=None)
    else:
        c.ellipse((3, 3, size - 3, size - 3), (190, 196, 208, 255), outline=WHITE, width=4)
        c.arc((size * 0.34, size * 0.2, size * 0.66, size * 0.56), 180, 360, WHITE, size * 0.08)
        c.rounded((size * 0.27, size * 0.4, size * 0.73, size * 0.76), 5, WHITE, outline=None)
        c.ellipse((size * 0.45, size * 0.5, size * 0.55, size * 0.6), (150, 156, 170, 255), outline=None)
    return c.done()


COVER = (360, 220)


def cover_mask():
    c = Canvas(*COVER)
    c.rounded((0, 0, COVER[0], COVER[1]), 24, WHITE, outline=None)
    return c.done()


def cover_pic_line():
    w, h = COVER[0] + 16, COVER[1] + 16
    c = Canvas(w, h)
    c.rounded((3, 3, w - 3, h - 3), 30, None, outline=WHITE, width=6)
    c.rounded((7, 7, w - 7, h - 7), 26, None, outline=(92, 178, 240, 255), width=2.5)
    return c.done()


def cover_pic_mask():
    c = Canvas(*COVER)
    c.rounded((0, 0, COVER[0], COVER[1]), 24, (30, 60, 110, 120), outline=None)
    return c.done()


FLAG = (130, 150)


def flag_parts(scale=1.0):
    """The completion flag's pole and cloth (picture pixels at `scale`), shared by the panel's flag picture and
    the rising-flag character so that its last frame is the picture."""
    s = scale
    pole = Canvas(int(12 * s) + 1, int(150 * s))
    pole.rounded((1, 1, 12 * s - 1, 150 * s - 1), 5 * s, (150, 100, 70, 255), width=max(1, 1.5 * s))
    pole.ellipse((0.5, 0.5, 12 * s, 12 * s), SUN, width=max(1, 1.2 * s))
    cloth = Canvas(int(100 * s), int(72 * s))
    pts = [(2 * s, 4 * s), (50 * s, 12 * s), (96 * s, 4 * s), (84 * s, 36 * s), (96 * s, 68 * s),
           (50 * s, 60 * s), (2 * s, 68 * s)]
    cloth.polygon(pts, (232, 60, 56, 255), outline=(150, 30, 36, 255), width=max(1, 2.5 * s))
    # A tick, not a star: the flag marks a lesson done and should look like no country's flag.
    tick = [(24, 36), (32, 28), (42, 38), (62, 18), (70, 26), (42, 54)]
    cloth.polygon([(x * s, y * s) for x, y in tick], (255, 250, 235, 255), outline=None)
    return pole.done(), cloth.done()


def cover_flag():
    picture = Image.new("RGBA", FLAG, (0, 0, 0, 0))
    pole, cloth = flag_parts()
    picture.alpha_composite(pole, (18, 0))
    picture.alpha_composite(cloth, (28, 8))
    return picture


def cover_default():
    c = Canvas(*COVER)
    w, h = COVER
    fill_gradient(c, (0, 0, w, h), 24, (255, 214, 150), (255, 244, 222))
    c.ellipse((-60, h * 0.62, w * 0.7, h * 1.5), (170, 214, 100, 255), outline=None)
    c.ellipse((w * 0.4, h * 0.68, w + 80, h * 1.6), (140, 196, 84, 255), outline=None)
    c.rounded((w / 2 - 70, 40, w / 2 + 70, 140), 18, (92, 178, 240, 255), width=4)
    c.polygon([(w / 2 - 16, 66), (w / 2 + 24, 90), (w / 2 - 16, 114)], WHITE, outline=None)
    c.line([(w / 2 - 30, 140), (w / 2 - 46, 168)], (58, 40, 34, 255), 5)
    c.line([(w / 2 + 30, 140), (w / 2 + 46, 168)], (58, 40, 34, 255), 5)
    return c.done()


# --- dialogs (vora/img/dialog/, vora/img/prompt/) -----------------------------------------------------------------

def label_button(w, h, top, bottom, pressed=False):
    """A wide candy button for a text the screens draw on it."""
    c = Canvas(w, h)
    face = (4, 4 + (6 if pressed else 0), w - 4, h - 14 + (6 if pressed else 0))
    c.rounded((4, 14, w - 4, h - 2), (h - 18) / 2, darker(bottom + (255,), 0.35), outline=None)
    fill_gradient(c, face, (h - 18) / 2, top, bottom)
    c.rounded(face, (h - 18) / 2, None, outline=WHITE, width=4)
    if not pressed:
        gloss(c, face, (h - 18) / 2, 80)
    return c.done()


def close_button(size=90):
    def cross(c, s):
        m = s / 2
        for a, b in (((m - s * 0.17, m - s * 0.19), (m + s * 0.17, m + s * 0.15)),
                     ((m + s * 0.17, m - s * 0.19), (m - s * 0.17, m + s * 0.15))):
            c.line([a, b], WHITE, s * 0.12)
            for x, y in (a, b):
                c.ellipse((x - s * 0.06, y - s * 0.06, x + s * 0.06, y + s * 0.06), WHITE, outline=None)
    return round_button(size, CORAL, cross)


def dialog_panel(w, h, card_top, header=(92, 178, 240)):
    """A notice card with a scalloped header band, a cloud on each side and a few stars above it."""
    c = Canvas(w, h)
    body = (30, card_top, w - 30, h - 10)
    c.rounded((body[0], body[1] + 10, body[2], body[3] + 4), 48, (20, 40, 90, 70), outline=None)
    fill_gradient(c, body, 46, (255, 255, 255), (240, 248, 255))
    c.rounded(body, 46, None, outline=header + (255,), width=8)
    band = (70, card_top - 46, w - 70, card_top + 46)
    fill_gradient(c, band, 46, lighter(header + (255,), 0.25)[:3], header)
    c.rounded(band, 46, None, outline=WHITE, width=6)
    for i in range(5):
        x = w / 2 + (i - 2) * 70
        c.ellipse((x - 14, card_top - 14, x + 14, card_top + 14), (255, 255, 255, 90), outline=None)
    for x, y, r in ((70, card_top - 40, 54), (w - 70, card_top - 40, 54)):
        c.ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7), WHITE, width=4)
    for x, y, r in ((w / 2 - 180, card_top - 80, 16), (w / 2 + 190, card_top - 86, 20), (w / 2, card_top - 98, 14)):
        c.polygon(star_points(x, y, r, r * 0.45), SUN, outline=(200, 120, 30, 255), width=2)
    return c.done()


def coin_panel(w=760, h=860):
    """The coin reward's panel: a golden card with rays in its upper half, where the light burst and the gift go."""
    c = Canvas(w, h)
    body = (24, 70, w - 24, h - 10)
    c.rounded((body[0], body[1] + 10, body[2], body[3] + 4), 56, (60, 30, 10, 70), outline=None)
    fill_gradient(c, body, 54, (255, 244, 200), (255, 214, 130))
    cx, cy = w / 2, h / 2 - 20
    for i in range(16):
        a0 = math.radians(i * 22.5 - 5)
        a1 = math.radians(i * 22.5 + 5)
        c.polygon([(cx, cy), (cx + 420 * math.cos(a0), cy + 420 * math.sin(a0)),
                   (cx + 420 * math.cos(a1), cy + 420 * math.sin(a1))], (255, 255, 255, 60), outline=None)
    image = c.image
    clip = Image.new("L", image.size, 0)
    ImageDraw.Draw(clip).rounded_rectangle([v * SUPERSAMPLE for v in body], 54 * SUPERSAMPLE, fill=255)
    base = Image.new("RGBA", image.size, (0, 0, 0, 0))
    base.paste(image, (0, 0), clip)
    shadow = Image.new("RGBA", image.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle([body[0] * SUPERSAMPLE, (body[1] + 10) * SUPERSAMPLE,
                                              body[2] * SUPERSAMPLE, (body[3] + 4) * SUPERSAMPLE],
                                             56 * SUPERSAMPLE, fill=(60, 30, 10, 70))
    shadow.alpha_composite(base)
    c.image = shadow
    c.draw = ImageDraw.Draw(c.image)
    c.rounded(body, 54, None, outline=(236, 150, 40, 255), width=8)
    band = (150, 30, w - 150, 110)
    fill_gradient(c, band, 40, (255, 130, 100), (226, 80, 70))
    c.rounded(band, 40, None, outline=WHITE, width=6)
    for x in (w / 2 - 90, w / 2, w / 2 + 90):
        coin(c, x, 70, 22)
    return c.done()


def gift(w=380, h=380):
    """The reward gift: a box with a bow, and a cream plate across its foot for the coin count (145 px under the
    centre)."""
    c = Canvas(w, h)
    cx = w / 2
    c.ellipse((cx - 150, 320, cx + 150, 372), (120, 60, 20, 60), outline=None)
    c.rounded((cx - 130, 130, cx + 130, 340), 18, (232, 80, 90, 255), width=4)
    c.rounded((cx - 150, 96, cx + 150, 150), 14, (250, 110, 110, 255), width=4)
    c.rounded((cx - 20, 96, cx + 20, 340), 4, SUN, outline=(200, 120, 30, 255), width=3)
    for side in (-1, 1):
        c.polygon([(cx, 96), (cx + side * 90, 30), (cx + side * 110, 70), (cx + side * 40, 100)], SUN,
                  outline=(200, 120, 30, 255), width=3)
    c.ellipse((cx - 22, 78, cx + 22, 112), (255, 220, 90, 255), outline=(200, 120, 30, 255), width=3)
    c.rounded((cx - 168, 282, cx + 168, 352), 30, CREAM, outline=(236, 150, 40, 255), width=5)
    for x, y, r in ((cx - 140, 110, 14), (cx + 150, 190, 18), (cx - 120, 250, 10)):
        sparkle(c, x, y, r)
    return c.done()


def level_panel(w=1100, h=900):
    """The level-up panel: a banner with stars above a card; the badge plate goes at the left, the texts to its
    right, the button near the foot."""
    c = Canvas(w, h)
    body = (40, 170, w - 40, h - 12)
    c.rounded((body[0], body[1] + 12, body[2], body[3] + 4), 60, (20, 40, 90, 80), outline=None)
    fill_gradient(c, body, 58, (255, 252, 240), (255, 232, 190))
    c.rounded(body, 58, None, outline=(236, 150, 40, 255), width=10)
    band = (200, 110, w - 200, 250)
    c.polygon([(150, 150), (220, 180), (220, 260), (130, 230), (170, 190)], (200, 60, 60, 255), width=4)
    c.polygon([(w - 150, 150), (w - 220, 180), (w - 220, 260), (w - 130, 230), (w - 170, 190)], (200, 60, 60, 255),
              width=4)
    fill_gradient(c, band, 50, (255, 120, 100), (222, 70, 64))
    c.rounded(band, 50, None, outline=WHITE, width=8)
    for i, (x, y, r) in enumerate(((w / 2, 52, 44), (w / 2 - 130, 76, 30), (w / 2 + 130, 76, 30))):
        c.polygon(star_points(x, y, r, r * 0.45), SUN, outline=(200, 120, 30, 255), width=4)
    for x in range(w // 2 - 200, w // 2 + 201, 100):
        sparkle(c, x, 180, 12)
    return c.done()


def getplan(size=260):
    """The plate the level badge stands on: a soft glow in a ring."""
    c = Canvas(size, size)
    m = size / 2
    for i in range(12):
        a0, a1 = math.radians(i * 30 - 6), math.radians(i * 30 + 6)
        c.polygon([(m, m), (m + m * math.cos(a0), m + m * math.sin(a0)), (m + m * math.cos(a1), m + m * math.sin(a1))],
                  (255, 230, 140, 110), outline=None)
    c.ellipse((22, 22, size - 22, size - 22), (255, 244, 200, 255), outline=(236, 150, 40, 255), width=6)
    c.ellipse((40, 40, size - 40, size - 40), None, outline=(255, 210, 120, 255), width=3)
    return c.done()


def arrows(w=64, h=48):
    c = Canvas(w, h)
    c.polygon([(4, 16), (34, 16), (34, 4), (60, 24), (34, 44), (34, 32), (4, 32)], (255, 140, 60, 255),
              outline=(180, 80, 30, 255), width=2.5)
    return c.done()


LEVEL_COLORS = [(150, 200, 120), (100, 190, 210), (110, 150, 230), (160, 120, 220), (230, 120, 180),
                (240, 110, 100), (250, 160, 70), (240, 200, 60), (200, 170, 90), (180, 190, 210), (255, 210, 80)]


def level_badge(tier, size=180):
    """Badge of level tier 1 to 11: a shield in the tier's colour, the number in it, a star per three tiers
    and a laurel from tier 6 on, so that neighbours differ in more than the number."""
    c = Canvas(size, size)
    color = LEVEL_COLORS[tier - 1] + (255,)
    m = size / 2
    if tier >= 6:
        for side in (-1, 1):
            c.arc((m - 76, 20, m + 76, 172), 100 if side < 0 else -10, 190 if side < 0 else 80, (90, 150, 70, 255), 4)
            for k in range(5):
                a = math.radians((112 + k * 18) if side < 0 else (68 - k * 18))
                leaf(c, m + 76 * math.cos(a), 96 + 76 * math.sin(a), a + math.pi / 2 * side * -1, 13, 6)
    shield = [(m, 14), (m + 62, 34), (m + 58, 104), (m, 150), (m - 58, 104), (m - 62, 34)]
    c.polygon([(x, y + 6) for x, y in shield], darker(color, 0.4), outline=None)
    c.polygon(shield, color, outline=WHITE, width=5)
    inner = [(m, 30), (m + 46, 45), (m + 43, 98), (m, 134), (m - 43, 98), (m - 46, 45)]
    c.polygon(inner, lighter(color, 0.25), outline=None)
    digits.draw_text(c, str(tier), m, 82, 58 if tier < 10 else 50, WHITE, darker(color, 0.5), rim=0.08)
    stars = (tier + 2) // 3
    for k in range(stars):
        x = m + (k - (stars - 1) / 2) * 30
        c.polygon(star_points(x, 160, 13, 5.5), SUN, outline=(200, 120, 30, 255), width=2)
    return c.done()


def leaf(c, x, y, angle, length, width, color=(120, 190, 90, 255)):
    """A pointed leaf centred at (x, y) along `angle` (radians)."""
    ux, uy = math.cos(angle), math.sin(angle)
    vx, vy = -uy, ux
    pts = []
    for i in range(13):
        t = -1 + i / 6.0
        side = width * math.sqrt(max(0.0, 1 - t * t))
        pts.append((x + ux * length * t + vx * side, y + uy * length * t + vy * side))
    for i in range(11, 0, -1):
        t = -1 + i / 6.0
        side = width * math.sqrt(max(0.0, 1 - t * t))
        pts.append((x + ux * length * t - vx * side, y + uy * length * t - vy * side))
    c.polygon(pts, color, outline=(80, 140, 60, 255), width=1.2)


# The course line's pictures on one sheet, so that the stations, the task panel and the back buttons draw with one
# texture: frames are named by the single files' paths, which stay in the pack for channels without a sheet of their
# own. Left out: the cover mask and the default cover, which draw inside the panel's clipping anyway.
LINE_SHEET = "vora/img/newline/0/lineui"
LINE_SHEET_SIZE = (1024, 1024)
LINE_SHEET_PICTURES = ("back", "backdefault", "coverFlag", "cover_pic_line", "cover_pic_mask", "glass_cur",
                       "glass_lock", "glass_number", "glass_pre", "glass_projection", "lesson", "slock", "splay",
                       "task_panel")


def line_sheet_pictures(all_pictures):
    """The pictures of the course line's sheet: frame name (package path without ".png") -> image."""
    folder = LINE_SHEET.rsplit("/", 1)[0] + "/"
    return {folder + name: all_pictures[folder + name + ".png"] for name in LINE_SHEET_PICTURES}


def pictures():
    """Every course screen picture: path under HDRes/ -> image."""
    main = "vora/img/main/0/"
    line = "vora/img/newline/0/"
    dialog = "vora/img/dialog/"
    prompt = "vora/img/prompt/"
    out = {
        main + "defaultcover.png": defaultcover(),
        main + "head_portrait_panel.png": head_portrait_panel(),
        main + "headmask.png": headmask(),
        main + "head_portrait.png": head_portrait(),
        main + "icon_panle.png": icon_panel(),
        main + "icon_money.png": icon_money(),
        main + "number.png": digits.char_map(18, 28, WHITE, (30, 70, 140, 255)),
        main + "yunying_panel.png": yunying_panel(),
        main + "icon_rank_list.png": icon_rank_list(),
        line + "glass_cur.png": glass("cur"),
        line + "glass_pre.png": glass("pre"),
        line + "glass_lock.png": glass("lock"),
        line + "yunying.png": glass("yunying"),
        line + "glass_projection.png": glass_projection(),
        line + "lesson.png": lesson_icon(),
        line + "glass_number.png": digits.char_map(20, 30, (40, 80, 150, 255), WHITE),
        line + "back.png": back_button(),
        line + "backdefault.png": backdefault(),
        line + "task_panel.png": task_panel(),
        line + "slock.png": play_state("lock"),
        line + "splay.png": play_state("play"),
        line + "cover_mask.png": cover_mask(),
        line + "coverFlag.png": cover_flag(),
        line + "cover_pic_line.png": cover_pic_line(),
        line + "cover_pic_mask.png": cover_pic_mask(),
        line + "cover_defalut.png": cover_default(),
        "vora/img/black.png": plain((16, 16), (0, 0, 0, 255)),
        dialog + "btn.png": label_button(320, 110, (120, 210, 120), (60, 160, 80)),
        dialog + "close.png": close_button(),
        dialog + "normal/pop_bg_01.png": dialog_panel(1100, 700, 200),
        dialog + "normal/pop_bg_02.png": dialog_panel(860, 700, 200),
        dialog + "coin/pop_bg_01.png": coin_panel(),
        dialog + "coin/gift.png": gift(),
        prompt + "mask.png": plain((16, 16), (0, 0, 0, 255)),
        prompt + "get.png": level_panel(),
        prompt + "getplan.png": getplan(),
        prompt + "arrows.png": arrows(),
        prompt + "btn.png": label_button(300, 110, (255, 170, 80), (240, 110, 60)),
        prompt + "btn_press.png": label_button(300, 110, (240, 150, 70), (220, 96, 50), pressed=True),
    }
    for tier in range(1, 12):
        out["vora/img/channel/LV%d.png" % tier] = level_badge(tier)
    return out


# --- channel cards (what the modelled server's channel covers show) -----------------------------------------------

def _blocks(c, w, h):
    for i, (x, y, color) in enumerate(((40, 150, CORAL), (116, 150, SKY), (192, 150, LEAF), (78, 84, SUN),
                                       (154, 84, (170, 120, 220, 255)))):
        c.rounded((x, y, x + 66, y + 66), 10, color, width=3)
        if i == 0:
            c.polygon([(x + 33, y + 12), (x + 54, y + 54), (x + 12, y + 54)], WHITE, outline=None)
        elif i == 1:
            c.ellipse((x + 14, y + 14, x + 52, y + 52), WHITE, outline=None)
        elif i == 2:
            c.rounded((x + 16, y + 16, x + 50, y + 50), 4, WHITE, outline=None)
        else:
            c.polygon(star_points(x + 33, y + 34, 22, 9), WHITE, outline=None)


def _garden(c, w, h):
    c.ellipse((-60, h * 0.55, w + 60, h * 1.2), (150, 210, 110, 255), outline=None)
    for i, (x, y, color) in enumerate(((70, 150, CORAL), (150, 118, SUN), (224, 156, (170, 120, 220, 255)))):
        c.line([(x, y + 30), (x, y + 110)], (70, 150, 70, 255), 6)
        for k in range(6):
            a = math.radians(k * 60)
            c.ellipse((x + 24 * math.cos(a) - 15, y + 24 * math.sin(a) - 15, x + 24 * math.cos(a) + 15,
                       y + 24 * math.sin(a) + 15), color, width=2)
        c.ellipse((x - 20, y - 20, x + 20, y + 20), WHITE, width=2)
        digits.draw_text(c, str(i + 1), x, y, 24, NAVY, None)


def _forest(c, w, h):
    c.ellipse((w - 100, 30, w - 46, 84), (255, 246, 200, 255), outline=None)
    c.ellipse((w - 84, 24, w - 36, 72), (58, 80, 140, 255), outline=None)
    for x, y, s in ((60, 170, 1.0), (140, 130, 1.3), (220, 176, 0.9)):
        c.rounded((x - 8 * s, y + 50 * s, x + 8 * s, y + 90 * s), 3, (130, 90, 60, 255), width=2)
        for k in range(3):
            top = y - 30 * s + k * 26 * s
            c.polygon([(x, top - 30 * s), (x + (34 + k * 8) * s, top + 30 * s), (x - (34 + k * 8) * s, top + 30 * s)],
                      (60 + k * 20, 150 + k * 15, 90, 255), width=2)
    for x, y in ((40, 60), (90, 36), (170, 56)):
        sparkle(c, x, y, 8)


def _palette(c, w, h):
    c.ellipse((34, 84, w - 40, 244), (255, 236, 200, 255), width=3)
    c.ellipse((170, 190, 206, 226), (236, 246, 255, 255), width=2)
    for x, y, color in ((80, 130, CORAL), (132, 110, SUN), (186, 124, LEAF), (210, 170, SKY), (84, 186, (170, 120, 220, 255))):
        c.ellipse((x - 18, y - 18, x + 18, y + 18), color, width=2)
    c.line([(206, 60), (130, 190)], (150, 100, 70, 255), 9)
    c.polygon([(126, 184), (138, 196), (118, 214)], (58, 40, 34, 255), outline=None)


def _notes(c, w, h):
    for x, y, color in ((80, 170, CORAL), (170, 130, SKY)):
        c.ellipse((x - 24, y - 16, x + 24, y + 16), color, width=3)
        c.line([(x + 22, y - 4), (x + 22, y - 110)], (58, 40, 34, 255), 5)
    c.line([(102, 64), (192, 24)], (58, 40, 34, 255), 10)
    for x, y in ((50, 70), (226, 80), (210, 200)):
        sparkle(c, x, y, 10, SUN)


CHANNEL_ART = [((250, 200, 150), (255, 240, 220), _blocks), ((170, 226, 250), (230, 248, 255), _garden),
               ((60, 90, 150), (130, 170, 210), _forest), ((255, 190, 210), (255, 236, 240), _palette),
               ((200, 180, 250), (240, 232, 255), _notes)]


def channel_card(n, w=280, h=340):
    top, bottom, art = CHANNEL_ART[n % len(CHANNEL_ART)]
    return card(w, h, top, bottom, art)


def contact_sheet(pictures, cell=200, columns=8):
    """All course pictures side by side on a pale chequer, each shrunk into its cell and named under it."""
    from PIL import ImageFont
    font = ImageFont.load_default()
    names = sorted(pictures)
    rows = (len(names) + columns - 1) // columns
    label = 16
    sheet = Image.new("RGBA", (columns * cell, rows * (cell + label)), (236, 240, 246, 255))
    pen = ImageDraw.Draw(sheet)
    for k, name in enumerate(names):
        x, y = (k % columns) * cell, (k // columns) * (cell + label)
        for j in range(0, cell, 20):
            for i in range(0, cell, 20):
                if (i + j) // 20 % 2:
                    pen.rectangle((x + i, y + j, x + i + 19, y + j + 19), fill=(222, 228, 238, 255))
        picture = pictures[name]
        scale = min(1.0, (cell - 12) / max(picture.size))
        shown = picture.resize((max(1, int(picture.size[0] * scale)), max(1, int(picture.size[1] * scale))),
                               Image.Resampling.LANCZOS)
        sheet.alpha_composite(shown, (x + (cell - shown.size[0]) // 2, y + (cell - shown.size[1]) // 2))
        pen.text((x + 4, y + cell + 2), name.replace("vora/img/", ""), fill=(40, 50, 70, 255), font=font)
    return sheet.convert("RGB").quantize(colors=192, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
