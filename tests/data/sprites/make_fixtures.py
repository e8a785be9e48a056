#!/usr/bin/env python3
"""Writes the sprite test fixtures in this folder: a 64x64 sheet picture, its property lists in the sheet
formats 0 to 3, a sheet with frames outside its texture, a sheet whose texture name leaves its folder, a round
mask and a photo for clipping, a nine-slice panel, and the picture of the packing-tool fixtures (packed.png here, and
it and a twice-as-large copy in ../skeleton). The packing-tool sheets and atlases that describe that picture are
written by hand from their formats' descriptions, not by this script. Run it again after changing the layout below."""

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


RED, GREEN, BLUE = (220, 40, 40, 255), (40, 200, 60, 255), (40, 80, 230, 255)
YELLOW, MAGENTA, CYAN = (240, 220, 30, 255), (210, 40, 200, 255), (30, 220, 220, 255)
WHITE, CLEAR = (255, 255, 255, 255), (0, 0, 0, 0)
BORDER, FILL = (30, 40, 120, 255), (200, 205, 215, 255)


def sheet_pixel(x, y):
    # Three squares with a white marker in their top-left corner.
    for i, colour in enumerate((RED, GREEN, BLUE)):
        if 16 * i <= x < 16 * i + 16 and y < 16:
            return WHITE if x - 16 * i < 4 and y < 4 else colour
    # "wide" (24x12: yellow left half, magenta right half, white marker top-left) stored turned clockwise at
    # (48,0): the picture's left edge runs along the top of the region.
    if 48 <= x < 60 and y < 24:
        sx, sy = y, 12 - 1 - (x - 48)
        if sx < 3 and sy < 3:
            return WHITE
        return YELLOW if sx < 12 else MAGENTA
    # "trimmed": the 16x16 opaque part of a 32x32 picture.
    if x < 16 and 32 <= y < 48:
        return CYAN
    # "panel": 24x24, 6-pixel border.
    if 16 <= x < 40 and 32 <= y < 56:
        px, py = x - 16, y - 32
        return BORDER if px < 6 or py < 6 or px >= 18 or py >= 18 else FILL
    return CLEAR


def plist(path, body):
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
                '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
                '<plist version="1.0">\n' + body + '</plist>\n')


def dict_of(entries, indent="    "):
    out = indent[:-4] + "<dict>\n"
    for key, value in entries.items():
        out += indent + "<key>%s</key>\n" % key
        if isinstance(value, bool):
            out += indent + ("<true/>\n" if value else "<false/>\n")
        elif isinstance(value, int):
            out += indent + "<integer>%d</integer>\n" % value
        elif isinstance(value, float):
            out += indent + "<real>%g</real>\n" % value
        elif isinstance(value, list):
            out += indent + "<array>\n" + "".join(indent + "    <string>%s</string>\n" % v for v in value)
            out += indent + "</array>\n"
        elif isinstance(value, str):
            out += indent + "<string>%s</string>\n" % value
        elif isinstance(value, dict):
            out += dict_of(value, indent + "    ")
        else:
            raise TypeError(value)
    return out + indent[:-4] + "</dict>\n"


# name: (x, y, w, h, rotated, offset, source size); sizes are the picture's own (unrotated).
FRAMES = {
    "red.png": (0, 0, 16, 16, False, (0, 0), (16, 16)),
    "green.png": (16, 0, 16, 16, False, (0, 0), (16, 16)),
    "blue.png": (32, 0, 16, 16, False, (0, 0), (16, 16)),
    "trimmed.png": (0, 32, 16, 16, False, (4, -4), (32, 32)),
    "panel.png": (16, 32, 24, 24, False, (0, 0), (24, 24)),
    "wide.png": (48, 0, 24, 12, True, (0, 0), (24, 12)),
}


def frame_entries(fmt, name):
    x, y, w, h, rotated, (ox, oy), (sw, sh) = FRAMES[name]
    if fmt == 0:
        return [("x", x), ("y", y), ("width", w), ("height", h), ("offsetX", float(ox)), ("offsetY", float(oy)),
                ("originalWidth", sw), ("originalHeight", -sh)]
    rect = "{{%d,%d},{%d,%d}}" % (x, y, w, h)
    offset, size = "{%d,%d}" % (ox, oy), "{%d,%d}" % (sw, sh)
    if fmt in (1, 2):
        entries = [("frame", rect), ("offset", offset), ("sourceSize", size),
                   ("sourceColorRect", "{{0,0},{%d,%d}}" % (w, h))]
        return entries + ([("rotated", rotated)] if fmt == 2 else [])
    aliases = ["first.png"] if name == "red.png" else []
    return [("aliases", aliases), ("spriteOffset", offset), ("spriteSize", "{%d,%d}" % (w, h)),
            ("spriteSourceSize", size), ("textureRect", rect), ("textureRotated", rotated)]


def sheet(path, fmt, names, metadata):
    frames = {n: dict(frame_entries(fmt, n)) for n in names}
    plist(path, dict_of({"frames": frames, "metadata": dict(metadata)}))


png("sheet.png", 64, 64, sheet_pixel)
unrotated = ["red.png", "green.png", "blue.png", "trimmed.png", "panel.png"]
sheet("sheet_format0.plist", 0, unrotated, [("format", 0)])
sheet("sheet_format1.plist", 1, unrotated, [("format", 1), ("textureFileName", "sheet.png")])
sheet("sheet_format2.plist", 2, unrotated + ["wide.png"],
      [("format", 2), ("textureFileName", "sheet.png"), ("size", "{64,64}")])
sheet("sheet_format3.plist", 3, unrotated + ["wide.png"],
      [("format", 3), ("realTextureFileName", "sheet.png"), ("textureFileName", "sheet.png"),
       ("size", "{64,64}")])

# Frames outside the texture: one past the right edge, one that fits only when not rotated.
FRAMES["beyond.png"] = (56, 56, 16, 16, False, (0, 0), (16, 16))
FRAMES["turned.png"] = (40, 50, 20, 10, True, (0, 0), (20, 10))
sheet("outside.plist", 2, ["red.png", "beyond.png", "turned.png"],
      [("format", 2), ("textureFileName", "sheet.png")])
sheet("escape.plist", 2, ["red.png"], [("format", 2), ("textureFileName", "../sprites/sheet.png")])


def mask_pixel(x, y):
    dx, dy = x - 15.5, y - 15.5
    return WHITE if dx * dx + dy * dy <= 15.0 * 15.0 else CLEAR


def photo_pixel(x, y):
    return (40 + 6 * x, 60 + 5 * y, 200 - 4 * x, 255) if (x // 8 + y // 8) % 2 == 0 else (250, 180, 40, 255)


png("mask.png", 32, 32, mask_pixel)
png("photo.png", 32, 32, photo_pixel)
png("bar.png", 40, 8, lambda x, y: (30, 160 + 2 * x, 90, 255))


def flag_pixel(sx, sy):
    # A 10x6 picture whose every pixel differs, so that any turn or mirror shows.
    return (30 + 22 * sx, 40 + 36 * sy, 200 - 12 * sx - 10 * sy, 255)


def packed_pixel(x, y):
    # The flag four times: as it is at (0,0); turned clockwise at (11,0) (6x10, its left edge along the top);
    # trimmed from a 14x10 picture (1 left, 3 right, 3 top, 1 bottom of clear margin) at (18,0); turned and
    # trimmed at (29,0).
    if (x < 10 or 18 <= x < 28) and y < 6:
        return flag_pixel(x % 18, y)
    if (11 <= x < 17 or 29 <= x < 35) and y < 10:
        return flag_pixel(y, 5 - (x - 29 if x >= 29 else x - 11))
    return CLEAR


png("packed.png", 40, 16, packed_pixel)
png("../skeleton/packed.png", 40, 16, packed_pixel)
png("../skeleton/packed@2x.png", 80, 32, lambda x, y: packed_pixel(x // 2, y // 2))
