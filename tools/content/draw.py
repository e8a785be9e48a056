"""Small vector drawing on supersampled canvases, giving smooth, deterministic pictures."""

import math

from PIL import Image, ImageDraw

SUPERSAMPLE = 4
INK = (58, 40, 34, 255)


class Canvas:
    """Coordinates in picture pixels (floats allowed); drawn 4x larger and reduced when done."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.image = Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _pts(points):
        return [(x * SUPERSAMPLE, y * SUPERSAMPLE) for x, y in points]

    @staticmethod
    def _box(box):
        return [v * SUPERSAMPLE for v in box]

    @staticmethod
    def _w(width):
        return max(1, int(round(width * SUPERSAMPLE)))

    def ellipse(self, box, fill, outline=INK, width=1.5):
        self.draw.ellipse(self._box(box), fill=fill, outline=outline, width=self._w(width) if outline else 0)
        return self

    def rounded(self, box, radius, fill, outline=INK, width=1.5):
        self.draw.rounded_rectangle(self._box(box), radius * SUPERSAMPLE, fill=fill, outline=outline,
                                    width=self._w(width) if outline else 0)
        return self

    def polygon(self, points, fill, outline=INK, width=1.5):
        self.draw.polygon(self._pts(points), fill=fill, outline=outline, width=self._w(width) if outline else 0)
        return self

    def line(self, points, fill=INK, width=1.5):
        self.draw.line(self._pts(points), fill=fill, width=self._w(width), joint="curve")
        return self

    def arc(self, box, start, end, fill=INK, width=1.5):
        self.draw.arc(self._box(box), start, end, fill=fill, width=self._w(width))
        return self

    def done(self):
        return self.image.resize(self.size, Image.Resampling.LANCZOS)


def star_points(cx, cy, outer, inner, count=5, turn=-90):
    points = []
    for i in range(count * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(turn + i * 180.0 / count)
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def lighter(color, amount=0.35):
    return tuple(int(c + (255 - c) * amount) for c in color[:3]) + (255,)


def darker(color, amount=0.3):
    return tuple(int(c * (1 - amount)) for c in color[:3]) + (255,)


# --- shared part shapes ----------------------------------------------------------------------------------------------

def eye(size=12, iris=INK):
    w, h = size, int(size * 1.2)
    c = Canvas(w + 2, h + 2)
    c.ellipse((1, 1, w, h), (255, 255, 255, 255))
    c.ellipse((w * 0.35, h * 0.3, w * 0.85, h * 0.85), iris, outline=None)
    c.ellipse((w * 0.5, h * 0.38, w * 0.68, h * 0.52), (255, 255, 255, 255), outline=None)
    return c.done()


def eye_closed(size=12):
    c = Canvas(size + 2, size // 2 + 3)
    c.arc((1, -size * 0.3, size, size * 0.45), 20, 160, width=1.8)
    return c.done()


def mouth_set(prefix, width=16, inside=(150, 40, 50, 255)):
    """Closed, open and round mouths for speaking movements."""
    closed = Canvas(width + 2, 8)
    closed.arc((1, -width * 0.45, width, 6.5), 25, 155, width=1.8)
    opened = Canvas(width + 2, 12)
    opened.ellipse((1, 1, width, 11), inside)
    opened.ellipse((width * 0.3, 6, width * 0.72, 10.5), (235, 110, 120, 255), outline=None)
    round_ = Canvas(12, 12)
    round_.ellipse((1.5, 1.5, 10.5, 10.5), inside)
    return {prefix + "mouth_closed": closed.done(), prefix + "mouth_open": opened.done(),
            prefix + "mouth_o": round_.done()}


def capsule(width, length, fill):
    c = Canvas(width + 2, length + 2)
    c.rounded((1, 1, width, length), width / 2, fill)
    return c.done()


def star(size, fill=(255, 214, 64, 255)):
    c = Canvas(size, size)
    c.polygon(star_points(size / 2, size / 2 + 0.5, size * 0.47, size * 0.2), fill, width=1.2)
    return c.done()


def shadow(width, height):
    c = Canvas(width, height)
    c.ellipse((0, 0, width - 1, height - 1), (0, 0, 0, 60), outline=None)
    return c.done()


def dot(size, fill):
    """A soft round dot, for particles."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = image.load()
    r = size / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - r, y + 0.5 - r) / r
            if d < 1:
                px[x, y] = fill[:3] + (int(255 * (1 - d) ** 1.5),)
    return image


def landscape(width, height):
    """A soft sky with clouds over green hills: the loading scene's background."""
    column = Image.new("RGB", (1, 256))
    for y in range(256):
        t = y / 255.0
        column.putpixel((0, y), (int(120 + 110 * t), int(190 + 50 * t), int(245 - 10 * t)))
    picture = column.resize((width, height), Image.Resampling.BILINEAR)
    pen = ImageDraw.Draw(picture)
    for cx, cy, r in ((180, 150, 50), (240, 130, 60), (300, 155, 45), (720, 110, 40), (770, 95, 52), (830, 115, 38)):
        pen.ellipse((cx - r, cy - r * 0.7, cx + r, cy + r * 0.7), fill=(255, 255, 255))
    pen.ellipse((-300, height * 0.62, width * 0.7, height * 1.6), fill=(140, 205, 110))
    pen.ellipse((width * 0.35, height * 0.68, width + 320, height * 1.7), fill=(110, 185, 90))
    return picture


def bubble(width=120, height=84):
    """A speech bubble with a tail at its lower left."""
    c = Canvas(width, height)
    c.polygon([(18, height - 30), (8, height - 2), (42, height - 30)], (255, 255, 255, 255), width=2)
    c.rounded((2, 2, width - 2, height - 26), 20, (255, 255, 255, 255), width=2)
    c.rounded((14, height - 36, 46, height - 24), 3, (255, 255, 255, 255), outline=None)
    for i, x in enumerate((38, 60, 82)):
        c.ellipse((x - 6, 24, x + 6, 36), (255, 170, 72, 255), outline=None)
    return c.done()


# --- loading scene pictures ----------------------------------------------------------------------------------------

def loading_panel(width=720, height=64):
    """The progress bar's frame: a rounded tray with a dark rim and a pale groove for the fill."""
    c = Canvas(width, height)
    c.rounded((2, 2, width - 2, height - 2), height / 2 - 2, (255, 246, 226, 255), width=3)
    c.rounded((10, 10, width - 10, height - 10), height / 2 - 10, (226, 212, 190, 255), outline=None)
    return c.done()


def loading_panel_content(width=700, height=44):
    """The bar's fill, as wide as the panel's groove: it is revealed from left to right."""
    c = Canvas(width, height)
    c.rounded((0, 0, width, height), height / 2, (255, 150, 60, 255), outline=None)
    c.rounded((8, 5, width - 8, height * 0.45), height * 0.2, (255, 196, 130, 255), outline=None)
    return c.done()


def _sky(width, height, top, bottom):
    column = Image.new("RGB", (1, 256))
    for y in range(256):
        t = y / 255.0
        column.putpixel((0, y), tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return column.resize((width, height), Image.Resampling.BILINEAR)


def _clouds(pen, puffs):
    for cx, cy, r in puffs:
        pen.ellipse((cx - r, cy - r * 0.6, cx + r, cy + r * 0.6), fill=(255, 255, 255))
        pen.ellipse((cx - r * 0.5, cy - r * 0.95, cx + r * 0.4, cy + r * 0.2), fill=(255, 255, 255))


def welcome_background(width=1600, height=960, colors=96):
    """First launch: morning sky, sun and clouds above a meadow that reaches just above the middle, so that the
    welcome bird stands on the grass and the white version label at the centre reads on green. Drawn big enough to
    cover every wide and tall window unscaled, and stored with a small palette."""
    big = 2
    picture = _sky(width * big, height * big, (110, 190, 250), (206, 236, 255))
    pen = ImageDraw.Draw(picture)
    s = big
    cx, cy = width // 2, height // 2
    pen.ellipse(((cx + 330) * s, (cy - 300) * s, (cx + 430) * s, (cy - 200) * s), fill=(255, 226, 120))
    _clouds(pen, [((cx - 420) * s, (cy - 220) * s, 70 * s), ((cx - 330) * s, (cy - 240) * s, 56 * s),
                  ((cx + 120) * s, (cy - 290) * s, 50 * s), ((cx + 560) * s, (cy - 150) * s, 64 * s),
                  ((cx - 700) * s, (cy - 120) * s, 48 * s)])
    pen.ellipse(((cx - 1100) * s, (cy - 110) * s, (cx + 300) * s, (cy + 800) * s), fill=(150, 212, 112))
    pen.ellipse(((cx - 200) * s, (cy - 70) * s, (cx + 1200) * s, (cy + 820) * s), fill=(126, 198, 96))
    for i, (fx, fy) in enumerate([(-520, 200), (-380, 300), (-150, 240), (260, 280), (420, 190), (560, 320)]):
        color = [(255, 120, 140), (255, 210, 90), (250, 250, 250)][i % 3]
        x, y = (cx + fx) * s, (cy + fy) * s
        pen.ellipse((x - 9 * s, y - 9 * s, x + 9 * s, y + 9 * s), fill=color)
        pen.ellipse((x - 3 * s, y - 3 * s, x + 3 * s, y + 3 * s), fill=(255, 180, 60))
    picture = picture.resize((width, height), Image.Resampling.LANCZOS)
    return picture.quantize(colors=colors, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)


def settings_background(width=960, height=540):
    """Shown behind the host's settings view on a first login: a dusk meadow with a card for the form."""
    picture = _sky(width, height, (120, 140, 220), (250, 200, 190))
    pen = ImageDraw.Draw(picture)
    _clouds(pen, [(180, 120, 46), (760, 90, 40), (560, 150, 30)])
    pen.ellipse((-260, height * 0.66, width * 0.72, height * 1.6), fill=(120, 170, 120))
    pen.ellipse((width * 0.34, height * 0.72, width + 260, height * 1.7), fill=(96, 150, 100))
    pen.rounded_rectangle((width * 0.3, height * 0.16, width * 0.7, height * 0.84), 28, fill=(255, 250, 240),
                          outline=(58, 40, 34), width=4)
    for row in range(3):
        y = height * (0.32 + 0.16 * row)
        pen.rounded_rectangle((width * 0.36, y, width * 0.64, y + 26), 12, fill=(236, 228, 214))
    return picture


def campaign_background(width=960, height=540):
    """A sample campaign picture for the first launch: balloons over a sunny meadow."""
    picture = _sky(width, height, (255, 214, 150), (255, 244, 214))
    pen = ImageDraw.Draw(picture)
    pen.ellipse((-240, height * 0.64, width * 0.7, height * 1.6), fill=(170, 214, 100))
    pen.ellipse((width * 0.36, height * 0.7, width + 300, height * 1.7), fill=(140, 196, 84))
    for i, (x, y, color) in enumerate([(220, 200, (240, 90, 110)), (380, 140, (80, 160, 240)),
                                       (560, 210, (255, 200, 60)), (720, 150, (150, 110, 230))]):
        pen.line((x, y + 46, x + (8 if i % 2 else -8), y + 150), fill=(90, 70, 60), width=2)
        pen.ellipse((x - 36, y - 46, x + 36, y + 46), fill=color, outline=(58, 40, 34), width=3)
        pen.ellipse((x - 20, y - 30, x - 6, y - 10), fill=(255, 255, 255))
    return picture
