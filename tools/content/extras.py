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


def path_list(xml_files, sheets, low_sheets=None, legacy_files=()):
    """Path-list file, type 0: the skeletal files, the legacy engine's files and the sheets with their images (unless
    told otherwise, the same for both screen kinds)."""
    doc = {"type": 0, "xml": {"old": list(legacy_files), "new": xml_files},
           "plist": {"hd": sheets, "low": sheets if low_sheets is None else low_sheets}}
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


# Folder sayings in the other file names: "action.txt" is read before "action.cfg", "nick.cfg" names the armature,
# movement and loop shown while the child's name is said (name mode 1).
FOLDER_SAYINGS = {
    "speech/pel_name/": {
        "action.txt": "PELN_say01,name.mp3,0,1\n0|PELN_say01,5|null\n1.4|PELN_good,6,0|null\n",
        "nick.cfg": "PEL6CH,10,1\n",
    },
}

# A collection file: records cut by "-----", each "key#####action text#####nick text". A configuration path
# ".../speech/pack/<key>/" finds its record, and the record's sounds sit in "speech/pack/".
COLLECTION_PATH = "speech/pack/sayings.cfg"
COLLECTION = [
    # single saying: a catalogue movement loops while the sound plays
    ("pel_wow", "PELN_say06,wow.mp3,0,0\n", None),
    # composite saying said after the child's name, with its own name animation
    ("pel_count", "PELN_say01,count.mp3,0,1\n0|PELN_say01,5|null\n1.2|PELN_diantou,4|null\n2.4|PELN_good,6,0|null\n",
     "PEL6CH,10,1"),
    # composite saying without sound: each step's movement plays once and the next follows its end
    ("pel_cheer", "PELN_good,null,0,0\n0|PELN_good,6|null\n1|PELN_good02,15|null\n2|PELN_letsgo,16,0|null\n", None),
    # three-part saying: an armature outside the catalogue with a lead-in, a talking loop and a close
    ("pel_three", "PELSPE_mianmian,three.mp3,0,0\n", None),
]


def collection_text(records):
    parts = []
    for key, action, nick in records:
        parts.append("%s#####\n%s" % (key, action) + ("#####\n%s\n" % nick if nick else ""))
    return "-----\n".join(parts)


# "loading/loading.info" is looked for in the host's download folder only, and a campaign counts its showings, so
# the examples live with the test data: a download folder with a campaign that runs until 2100 and is shown twice,
# and variants of the file for the cases that fall back to the default background.
CAMPAIGN = {"haveimg": 1, "info": {"mid": 301, "bt": 1704067200, "et": 4102444800, "sc": 2}}
LOADING_INFO_VARIANTS = {
    "expired.info": {"haveimg": 1, "info": {"mid": 302, "bt": 1672531200, "et": 1675209600, "sc": 2}},
    "upcoming.info": {"haveimg": 1, "info": {"mid": 303, "bt": 4070908800, "et": 4102444800, "sc": 2}},
    "no_image.info": {"haveimg": 0, "info": {"mid": 304, "bt": 1704067200, "et": 4102444800, "sc": 2}},
    "never_shown.info": {"haveimg": 1, "info": {"mid": 305, "bt": 1704067200, "et": 4102444800, "sc": 0}},
    "no_info.info": {"haveimg": 1},
    "numbers_as_text.info": {"haveimg": "1", "info": {"mid": "306", "bt": "1704067200", "et": "4102444800",
                                                      "sc": "2"}},
}
BROKEN_LOADING_INFO = '{"haveimg": 1, "info": {"mid": 307, "bt": 1704067200, "et": '


def loading_info_text(doc):
    return json.dumps(doc, indent=2, sort_keys=True) + "\n"


LOADING_README = """# Loading-scene examples

Written by `tools/build_content.py`; do not edit by hand.

The first launch looks for `loading/loading.info` and `loading/loading.jpg` in the host's download folder only,
never in the package, and every showing of a campaign is counted in the settings. So the examples are not part of
`assets/`:

- `sandbox/` is a download folder: name it as the host's folder (`getSdcardPath`) and the first launch shows
  `sandbox/loading/loading.jpg`, campaign 301, running from 2024-01-01 to 2100-01-01, twice; the third first
  launch shows the default background `vora/img/bg.png` again.
- `info/` holds variants of the file. Copied over `sandbox/loading/loading.info` each shows the default
  background: `expired.info` (ended in 2023), `upcoming.info` (starts in 2099), `no_image.info` ("haveimg" 0),
  `never_shown.info` ("sc" 0), `no_info.info` (no "info" object), `broken.info` (cut off, not JSON) and
  `numbers_as_text.info` (every number written as text).
"""
