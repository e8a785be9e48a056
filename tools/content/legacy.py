"""Sample armatures of the legacy armature module (docs/legacy-armature-format.md): a cat and its bowl for the
eating module (module 2, "anichifan/"), in the module's "oldAnimation/" folder, which the resource lists read for
the legacy engine. The module has no path list, so the folder listing finds the files: the data beside the other
resolution-independent files, the sheet under HDRes/. The story module's path list names them as well, for the
background-scene module's meadow.

Pictures are drawn at half the size they show at and shown at scale 2, like the skeletal characters'. Movements
are keyed at 60 frames per second.
"""

from xml.sax.saxutils import quoteattr

from . import draw as d
from . import pack
from .skel import num

FOLDER = "armAnimations/anichifan/oldAnimation/"
NAME = "chifan_mao"

GREY = (150, 150, 162, 255)
LIGHT = (226, 226, 232, 255)
PINK = (255, 160, 170, 255)
BOWL = (80, 146, 232, 255)
FOOD = (240, 190, 90, 255)


def pictures():
    body = d.Canvas(56, 44).ellipse((1, 1, 55, 43), GREY)
    body.ellipse((14, 12, 42, 42), LIGHT, outline=None)
    head = d.Canvas(52, 44).ellipse((1, 2, 51, 43), GREY)
    head.ellipse((20, 26, 32, 34), PINK, outline=None)
    ear = d.Canvas(18, 20).polygon([(1, 19), (9, 1), (17, 19)], GREY)
    ear.polygon([(5, 17), (9, 7), (13, 17)], PINK, outline=None)
    tail = d.Canvas(10, 34).rounded((2, 1, 8, 33), 3, GREY)
    bowl = d.Canvas(40, 18).rounded((1, 4, 39, 17), 6, BOWL)
    bowl.ellipse((6, 1, 34, 9), FOOD, outline=None)
    return {NAME + "_body": body.done(), NAME + "_head": head.done(), NAME + "_ear": ear.done(),
            NAME + "_tail": tail.done(), NAME + "_eye": d.eye(10), NAME + "_eye_blink": d.eye_closed(10),
            NAME + "_bowl": bowl.done()}


def attrs(**values):
    """XML attributes in the order given; defaults are left out by the callers."""
    return "".join(" %s=%s" % (key, quoteattr(value if isinstance(value, str) else num(value)))
                   for key, value in values.items())


def image(name, **placement):
    return "      <display%s/>" % attrs(type="image", name=NAME + "_" + name + ".png", scaleX=2, scaleY=2,
                                         **placement)


# Bones: name, parent, x, y, z, displays.
BONES = [
    ("tail", "", 34, 18, 0, [image("tail", y=30)]),
    ("body", "", 0, 0, 1, [image("body", y=44)]),
    ("head", "body", 0, 96, 3, [image("head", y=36)]),
    ("earL", "head", -30, 72, 2, [image("ear", y=16)]),
    ("earR", "head", 30, 72, 2, [image("ear", y=16)]),
    ("eyeL", "head", -18, 40, 4, [image("eye"), image("eye_blink")]),
    ("eyeR", "head", 18, 40, 4, [image("eye"), image("eye_blink")]),
    ("bowl", "", -90, 0, 5, ['      <display type="armature" name="chifan_bowl"/>']),
]


def key(start, **values):
    return "        <frame%s/>" % attrs(start=start, **values)


def track(bone, *keys):
    return ["      <bone name=%s>" % quoteattr(bone)] + list(keys) + ["      </bone>"]


def movement(name, duration, loop, tracks, duration_to=6):
    lines = ['    <movement%s>' % attrs(name=name, duration=duration, loop=loop, durationTo=duration_to)]
    for t in tracks:
        lines += t
    return lines + ["    </movement>"]


def blink(bone):
    return track(bone, key(0, display=0), key(8, display=1), key(14, display=0))


MOVEMENTS = [
    # 0: breathing and a swinging tail, looping as authored
    movement("idle", 60, 1, [
        track("body", key(0, tween="sineInOut"), key(30, scaleY=1.04, tween="sineInOut"), key(60)),
        track("head", key(0, tween="sineInOut"), key(30, y=4, tween="sineInOut"), key(60)),
        track("tail", key(0, rotation=-12, tween="sineInOut"), key(30, rotation=12, tween="sineInOut"),
              key(60, rotation=-12)),
    ]),
    # 1: a blink, once
    movement("blink", 24, 0, [blink("eyeL"), blink("eyeR")]),
    # 2: eating: the head goes down to the bowl and back, once
    movement("eat", 40, 0, [
        track("head", key(0, tween="quadOut"), key(14, x=-16, y=-20, rotation=18, tween="quadInOut"),
              key(26, x=-16, y=-20, rotation=18, tween="quadIn"), key(40)),
        track("earL", key(0), key(14, rotation=10), key(26, rotation=10), key(40)),
        track("earR", key(0), key(14, rotation=-10), key(26, rotation=-10), key(40)),
    ]),
    # 3: a jump, once
    movement("jump", 36, 0, [
        track("body", key(0, scaleY=0.9, tween="quadOut"), key(8, y=60, tween="quadIn"), key(28, scaleY=0.92),
              key(36)),
        track("tail", key(0), key(8, y=60, rotation=20, tween="quadIn"), key(28), key(36)),
        track("bowl", key(0, alpha=1), key(18, alpha=0.5), key(36, alpha=1)),
    ]),
]


def armature_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<legacyArmatures version="1" frameRate="60">',
             '  <armature name="%s">' % NAME]
    for name, parent, x, y, z, displays in BONES:
        head = '    <bone%s' % attrs(name=name)
        if parent:
            head += attrs(parent=parent)
        lines.append(head + attrs(x=x, y=y, z=z) + ">")
        lines += displays
        lines.append("    </bone>")
    lines += ["  </armature>", '  <armature name="chifan_bowl">', '    <bone name="bowl">',
              "      " + image("bowl", y=18).strip(), "    </bone>", "  </armature>",
              '  <animation name="%s">' % NAME]
    for m in MOVEMENTS:
        lines += m
    lines += ["  </animation>", '  <animation name="chifan_bowl">',
              '    <movement name="still" duration="60" loop="1">',
              "      <bone name=\"bowl\">", key(0, tween="sineInOut"), key(30, y=2, tween="sineInOut"), key(60),
              "      </bone>", "    </movement>", "  </animation>", "</legacyArmatures>"]
    return "\n".join(lines) + "\n"


def build(out, assets, hd):
    """Writes the cat's data, sheet and sheet property list."""
    out.text(assets + FOLDER + NAME + ".xml", armature_xml())
    sheet, placed = pack.pack(pictures())
    out.png(hd + FOLDER + NAME + ".png", sheet)
    out.text(hd + FOLDER + NAME + ".plist", pack.plist_text(placed, NAME + ".png", sheet.size))
