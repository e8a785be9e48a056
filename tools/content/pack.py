"""Shelf packer for pictures, writing one sheet image with both an engine sprite-sheet property list (format 2)
and a texture atlas in the sub-texture XML form.

Pictures are trimmed to their visible pixels; tall ones are stored turned a quarter turn clockwise, as both
formats allow. The result depends only on the pictures and their names.
"""

from xml.sax.saxutils import quoteattr

from PIL import Image

from .skel import num

PADDING = 2


class Placed:
    def __init__(self, name, image, whole=False):
        self.name = name
        self.source_size = image.size
        box = (0, 0) + image.size if whole else image.getchannel("A").getbbox() or (0, 0, 1, 1)
        self.trim = box  # left, top, right, bottom inside the picture
        self.picture = image.crop(box)
        w, h = self.picture.size
        self.rotated = not whole and h > w * 1.25 and h >= 24
        self.stored = self.picture.transpose(Image.Transpose.ROTATE_270) if self.rotated else self.picture
        self.x = self.y = 0


def _next_pow2(value):
    size = 16
    while size < value:
        size *= 2
    return size


def pack(pictures, width=256):
    """Places `pictures` (name -> RGBA image) on shelves; returns (sheet image, placed list sorted by name)."""
    placed = [Placed(name, pictures[name]) for name in sorted(pictures)]
    while max(p.stored.size[0] for p in placed) + 2 * PADDING > width:
        width *= 2
    order = sorted(placed, key=lambda p: (-p.stored.size[1], -p.stored.size[0], p.name))
    x = y = PADDING
    shelf = 0
    for p in order:
        w, h = p.stored.size
        if x + w + PADDING > width:
            x, y, shelf = PADDING, y + shelf + PADDING, 0
        p.x, p.y = x, y
        x += w + PADDING
        shelf = max(shelf, h)
    height = _next_pow2(y + shelf + PADDING)
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for p in order:
        sheet.paste(p.stored, (p.x, p.y))
    return sheet, placed


def pack_whole(pictures, size):
    """Places `pictures` (name -> RGBA image) untrimmed and upright on one sheet of `size` (guillotine cuts, best
    short-side fit, the widest first), for screens that use the frames exactly like the single files: buttons
    take a frame's rectangle as their size, character maps need their grid. Returns (sheet image, placed list
    sorted by name); raises ValueError when they do not fit."""
    placed = [Placed(name, pictures[name], whole=True) for name in sorted(pictures)]
    free = [(PADDING, PADDING, size[0] - PADDING, size[1] - PADDING)]
    for p in sorted(placed, key=lambda p: (-p.stored.size[0], -p.stored.size[1], p.name)):
        w, h = p.stored.size[0] + PADDING, p.stored.size[1] + PADDING
        fits = [(min(fw - w, fh - h), i) for i, (fx, fy, fw, fh) in enumerate(free) if fw >= w and fh >= h]
        if not fits:
            raise ValueError("%s does not fit on a %dx%d sheet" % (p.name, size[0], size[1]))
        fx, fy, fw, fh = free.pop(min(fits)[1])
        p.x, p.y = fx, fy
        # The cut goes along the longer leftover, which keeps the larger piece whole.
        if fw - w > fh - h:
            free += [(fx + w, fy, fw - w, fh), (fx, fy + h, w, fh - h)]
        else:
            free += [(fx + w, fy, fw - w, h), (fx, fy + h, fw, fh - h)]
        free = [r for r in free if r[2] > 0 and r[3] > 0]
    sheet = Image.new("RGBA", size, (0, 0, 0, 0))
    for p in placed:
        sheet.paste(p.stored, (p.x, p.y))
    return sheet, placed


def plist_text(placed, image_name, size):
    """Sprite-sheet property list, format 2 ("frames" and "metadata"); frame keys end in ".png"."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>", "  <key>frames</key>", "  <dict>"]
    for p in placed:
        w, h = p.picture.size
        sw, sh = p.source_size
        left, top = p.trim[0], p.trim[1]
        ox = left + w / 2 - sw / 2
        oy = sh / 2 - top - h / 2
        lines += ["    <key>%s.png</key>" % p.name, "    <dict>",
                  "      <key>frame</key><string>{{%d,%d},{%d,%d}}</string>" % (p.x, p.y, w, h),
                  "      <key>offset</key><string>{%s,%s}</string>" % (num(ox), num(oy)),
                  "      <key>rotated</key><%s/>" % ("true" if p.rotated else "false"),
                  "      <key>sourceColorRect</key><string>{{%d,%d},{%d,%d}}</string>" % (left, top, w, h),
                  "      <key>sourceSize</key><string>{%d,%d}</string>" % (sw, sh), "    </dict>"]
    lines += ["  </dict>", "  <key>metadata</key>", "  <dict>", "    <key>format</key><integer>2</integer>",
              "    <key>realTextureFileName</key><string>%s</string>" % image_name,
              "    <key>size</key><string>{%d,%d}</string>" % size,
              "    <key>textureFileName</key><string>%s</string>" % image_name, "  </dict>", "</dict>", "</plist>"]
    return "\n".join(lines) + "\n"


def atlas_text(placed, image_name, name, size):
    """Texture atlas: x, y, width, height are the stored area (turned when rotated), frame* the trimming."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<TextureAtlas imagePath=%s name=%s width="%d" height="%d" format="1">' % (
                 quoteattr(image_name), quoteattr(name), size[0], size[1])]
    for p in placed:
        w, h = p.stored.size
        sw, sh = p.source_size
        attrs = ['name=%s' % quoteattr(p.name), 'x="%d" y="%d" width="%d" height="%d"' % (p.x, p.y, w, h)]
        if (p.trim[0], p.trim[1], p.picture.size) != (0, 0, p.source_size):
            attrs.append('frameX="%d" frameY="%d" frameWidth="%d" frameHeight="%d"' % (
                -p.trim[0], -p.trim[1], sw, sh))
        if p.rotated:
            attrs.append('rotated="true"')
        lines.append("  <SubTexture %s/>" % " ".join(attrs))
    lines.append("</TextureAtlas>")
    return "\n".join(lines) + "\n"
