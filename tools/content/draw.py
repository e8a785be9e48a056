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
