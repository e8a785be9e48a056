"""The contact sheet: every previewed armature, a strip of frames for each of its movements."""

from PIL import Image, ImageDraw, ImageFont

from . import render

CELL = 84
FRAMES = 3
STRIPS_PER_ROW = 5
LABEL = 12
GAP = 8
BACKGROUND = (246, 244, 238, 255)
FLY_DISTANCE = 150  # root moves farther than this (points) make the view follow the root


def _bounds(model, atlases, skin, anim, frame):
    """Canvas-free bounding box of a pose, from the pictures' corners."""
    xs, ys = [], []
    for slot, index, _, world in model.pose(anim, frame):
        displays = model.displays(skin, slot["name"])
        if not 0 <= index < len(displays) or displays[index]["type"] != "image":
            continue
        d = displays[index]
        picture = render.find_picture(atlases, d["name"])
        if picture is None:
            continue
        w, h = picture.size
        px, py = d["pivot"]
        m = render.concat(world, d["matrix"])
        for u, v in ((0, 0), (w, 0), (0, h), (w, h)):
            x, y = (u - px) * render.PICTURE_SCALE, (py - v) * render.PICTURE_SCALE
            xs.append(m[0] * x + m[2] * y + m[4])
            ys.append(m[1] * x + m[3] * y + m[5])
    return (min(xs), min(ys), max(xs), max(ys)) if xs else (-50, -50, 50, 50)


def _frames(anim):
    duration = anim["duration"]
    if duration == 0:
        return [0] * FRAMES
    if anim["playTimes"] == 0:  # loops: spread over one play without repeating its first pose
        return [duration * i / FRAMES for i in range(FRAMES)]
    return [duration * i / (FRAMES - 1) for i in range(FRAMES)]


def _root_offset(model, anim, frame):
    root = model.bones[0][0]
    track = anim["bones"].get(root, {}).get("translate")
    if not track or max(abs(v) for k in track for v in k[1]) < FLY_DISTANCE:
        return 0.0, 0.0
    return render.sample(track, frame)


def compose(previews, models, atlases, out_path):
    font = ImageFont.load_default()
    sections = []
    for arm_name, skin in previews:
        model = models[arm_name]
        anims = model.animations or [None]
        if skin:  # other skins: their first movement only
            anims = anims[:1]
        sections.append((arm_name, skin, model, anims))
    strip_w = FRAMES * CELL
    width = STRIPS_PER_ROW * (strip_w + GAP) + GAP
    height = GAP
    for _, _, _, anims in sections:
        rows = (len(anims) + STRIPS_PER_ROW - 1) // STRIPS_PER_ROW
        height += LABEL + 4 + rows * (CELL + LABEL + GAP)
    sheet = Image.new("RGBA", (width, height), BACKGROUND)
    pen = ImageDraw.Draw(sheet)
    y = GAP
    for arm_name, skin, model, anims in sections:
        pen.text((GAP, y), "%s%s (%d movements)" % (arm_name, " skin " + skin if skin else "", len(model.animations)),
                 fill=(40, 40, 40, 255), font=font)
        y += LABEL + 4
        left, bottom, right, top = _bounds(model, atlases, skin, None, 0)
        zoom = 0.8 * CELL / max(right - left, top - bottom, 1)
        centre = ((left + right) / 2, (bottom + top) / 2)
        for i, anim in enumerate(anims):
            col, row = i % STRIPS_PER_ROW, i // STRIPS_PER_ROW
            x0 = GAP + col * (strip_w + GAP)
            y0 = y + row * (CELL + LABEL + GAP)
            name = anim["name"] if anim else "(setup)"
            loop = " loop" if anim and anim["playTimes"] == 0 else ""
            pen.text((x0, y0), "%d %s%s" % (i, name, loop), fill=(70, 70, 70, 255), font=font)
            for f, frame in enumerate(_frames(anim) if anim else [0] * FRAMES):
                cell = Image.new("RGBA", (CELL, CELL), (255, 255, 255, 255))
                ox, oy = _root_offset(model, anim, frame) if anim else (0, 0)
                view = (zoom, 0, 0, -zoom, CELL / 2 - zoom * (centre[0] + ox), CELL / 2 + zoom * (centre[1] + oy))
                render.draw_armature(cell, models, atlases, model, skin, anim, frame, view)
                ImageDraw.Draw(cell).rectangle((0, 0, CELL - 1, CELL - 1), outline=(210, 205, 195, 255))
                sheet.paste(cell, (x0 + f * CELL, y0 + LABEL))
        y += ((len(anims) + STRIPS_PER_ROW - 1) // STRIPS_PER_ROW) * (CELL + LABEL + GAP)
    sheet.convert("RGB").quantize(colors=128, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(
        out_path, optimize=True)
