"""Configuration files that go with the characters: particles, loading layouts, path lists, pet dress-up."""

import json

PLIST_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
              '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
              '<plist version="1.0">\n<dict>\n')


def particle_plist(texture, color, gravity_y=-60.0):
    """A small gravity-mode burst (2 s emission, 40 particles) with its texture beside it."""
    r, g, b = (c / 255.0 for c in color)
    values = [
        ("maxParticles", 40), ("duration", 2.0), ("emissionRate", 20.0), ("particleLifespan", 1.2),
        ("particleLifespanVariance", 0.3), ("angle", 90.0), ("angleVariance", 60.0), ("speed", 90.0),
        ("speedVariance", 30.0), ("gravityx", 0.0), ("gravityy", gravity_y), ("radialAcceleration", 0.0),
        ("tangentialAcceleration", 0.0), ("startParticleSize", 24.0), ("startParticleSizeVariance", 8.0),
        ("finishParticleSize", 6.0), ("rotationStart", 0.0), ("rotationEnd", 180.0),
        ("startColorRed", r), ("startColorGreen", g), ("startColorBlue", b), ("startColorAlpha", 1.0),
        ("finishColorRed", r), ("finishColorGreen", g), ("finishColorBlue", b), ("finishColorAlpha", 0.0),
        ("sourcePositionVariancex", 20.0), ("sourcePositionVariancey", 10.0), ("emitterType", 0),
        ("positionType", 1), ("blendFuncSource", 770), ("blendFuncDestination", 1),
        ("textureFileName", texture),
    ]
    lines = []
    for key, value in values:
        if isinstance(value, str):
            lines.append("    <key>%s</key><string>%s</string>" % (key, value))
        elif isinstance(value, int):
            lines.append("    <key>%s</key><integer>%d</integer>" % (key, value))
        else:
            lines.append("    <key>%s</key><real>%s</real>" % (key, ("%.3f" % value).rstrip("0").rstrip(".")))
    return PLIST_HEAD + "\n".join(lines) + "\n</dict>\n</plist>\n"


def layout_text(background, character, x, y, scale):
    """Layout file: line 0 the background picture, then name|type|x,y|scale|extra (type 1: the mascot)."""
    return "%s\n%s|1|%d,%d|%s|null\n" % (background, character, x, y, scale)


def path_list(xml_files, sheets):
    """Path-list file, type 0: the skeletal files and the sheets with their images (the same for both screens)."""
    doc = {"type": 0, "xml": {"old": [], "new": xml_files}, "plist": {"hd": sheets, "low": sheets}}
    return json.dumps(doc, indent=2, sort_keys=True) + "\n"


PET_COLORS = [(255, 252, 221), (255, 214, 214), (214, 236, 255), (220, 255, 214), (255, 236, 190),
              (236, 220, 255), (230, 230, 230), (255, 200, 150)]


def pet_rgb_text():
    return "".join("%d,%d,%d\n" % c for c in PET_COLORS)


def pet_body_text(parts, pictures, dresses):
    """Body part -> slot -> dress pictures (index order), the table the pet's random dress-up chooses from."""
    table = {part: {slot: ["%s_%d" % (pictures.get(slot, slot), i) for i in range(dresses)] for slot in slots}
             for part, slots in parts.items()}
    return json.dumps(table, indent=2, sort_keys=True) + "\n"


# Sayings (folder under the asset root -> "action.cfg"): a header "animation,sound,bubble,nameMode", then for a
# composite saying one "time|animation,index[,loop]|extra" line per step.
SAYINGS = {
    "vora/audio/zov001/": "null,zov001.mp3,0,0\n",
    "speech/pel_hello/": "PELN_say01,hello.mp3,1,0\n",
    "speech/pel_story/": ("PELN_say01,story.mp3,0,0\n0|PELN_say01,5|null\n1.2|PELN_diantou,4|null\n"
                          "2.6|PELN_good,6,0|null\n"),
}
