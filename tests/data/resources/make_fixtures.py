#!/usr/bin/env python3
"""Writes the resource-loading fixtures in this folder: a module's worth of small skeleton files, an atlas and
its picture, sprite sheets with their pictures, and broken files (malformed XML, a sheet that is not a property
list, an atlas whose picture leaves its folder). Run it again after changing the layout below."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(rel, text):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def png(rel, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def skeleton(index):
    moves = "".join(
        f'    <animation name="move{m}" duration="{10 + m}" playTimes="{1 if m else 0}">\n'
        f'      <bone name="body"><rotate><key frame="0" rotation="0"/><key frame="{10 + m}" rotation="{m * 10}"/>'
        f"</rotate></bone>\n    </animation>\n"
        for m in range(3)
    )
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<skeleton name="mod{index}" frameRate="24">\n'
        f'  <armature name="arm{index}">\n'
        '    <bone name="root"/>\n    <bone name="body" parent="root" y="10"/>\n'
        '    <slot name="body" bone="body"/>\n'
        '    <skin name="default">\n'
        f'      <slot name="body"><display type="image" name="cell{index % 4}" pivotX="8" pivotY="8"/></slot>\n'
        "    </skin>\n" + moves + "  </armature>\n</skeleton>\n"
    )


def colour(i):
    return (40 + 50 * (i % 4), 200 - 40 * (i % 4), 60 + 30 * (i % 5), 255)


def sheet_plist(names):
    frames = ""
    for i, name in enumerate(names):
        frames += (
            f"        <key>{name}</key>\n        <dict>\n"
            f"            <key>frame</key><string>{{{{{(i % 4) * 16},{(i // 4) * 16}}},{{16,16}}}}</string>\n"
            "            <key>offset</key><string>{0,0}</string>\n"
            "            <key>rotated</key><false/>\n"
            "            <key>sourceSize</key><string>{16,16}</string>\n        </dict>\n"
        )
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n    <key>frames</key>\n'
        f"    <dict>\n{frames}    </dict>\n    <key>metadata</key>\n    <dict>\n"
        "        <key>format</key><integer>2</integer>\n        <key>size</key><string>{64,64}</string>\n"
        "    </dict>\n</dict>\n</plist>\n"
    )


for i in range(12):
    write(f"module/mod{i}.xml", skeleton(i))

png("module/cells.png", 64, 64, lambda x, y: colour(x // 16 + 4 * (y // 16)))
write(
    "module/cells_atlas.xml",
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<TextureAtlas name="cells" imagePath="cells.png" width="64" height="64" format="1">\n'
    + "".join(f'  <SubTexture name="cell{i}" x="{i * 16}" y="0" width="16" height="16"/>\n' for i in range(4))
    + "</TextureAtlas>\n",
)
for s in range(8):
    write(f"module/sheet{s}.plist", sheet_plist([f"s{s}_f{f}.png" for f in range(4)]))
    png(f"module/sheet{s}.png", 64, 64, lambda x, y, s=s: colour(s + x // 16))

write("broken/bad.xml", '<?xml version="1.0"?>\n<skeleton name="bad"><armature name="x"><bone name=\n')
write("broken/notaplist.plist", "this is not a property list\n")
write(
    "broken/escape_atlas.xml",
    '<?xml version="1.0" encoding="UTF-8"?>\n<TextureAtlas name="escape" imagePath="../module/cells.png">\n'
    '  <SubTexture name="cell0" x="0" y="0" width="16" height="16"/>\n</TextureAtlas>\n',
)
