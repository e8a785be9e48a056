"""Skeleton model and its XML writer (the format in docs/skeleton-format.md).

Everything is written in a fixed order with fixed number formatting, so the same model always gives the same bytes.
"""

from xml.sax.saxutils import quoteattr


def num(value):
    """Shortest fixed text for a number: at most 3 decimals, no trailing zeros, no "-0"."""
    text = ("%.3f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Key:
    """One key of a track: a frame, values by attribute name and an optional tween."""

    def __init__(self, frame, tween=None, **values):
        self.frame = frame
        self.tween = tween  # None (linear), "stepped", ("eased", e), ("curve", "x1 y1 x2 y2") or an easing name
        self.values = values


class Animation:
    def __init__(self, name, duration, play_times=1, fade_in=0.0):
        self.name = name
        self.duration = duration
        self.play_times = play_times
        self.fade_in = fade_in
        self.bone_tracks = {}  # bone -> {"translate"|"rotate"|"scale": [Key]}
        self.bone_events = {}  # bone -> [(frame, name, sound, action)]
        self.slot_display = {}  # slot -> [(frame, index)]
        self.slot_color = {}  # slot -> [Key]
        self.events = []  # (frame, name, sound, action)

    def track(self, bone, part):
        return self.bone_tracks.setdefault(bone, {}).setdefault(part, [])

    def event(self, frame, name="", sound="", action="", bone=None):
        entry = (frame, name, sound, action)
        (self.bone_events.setdefault(bone, []) if bone else self.events).append(entry)

    def display(self, slot, frame, index):
        self.slot_display.setdefault(slot, []).append((frame, index))

    def color(self, slot, key):
        self.slot_color.setdefault(slot, []).append(key)


class Armature:
    def __init__(self, name):
        self.name = name
        self.bones = []  # dicts: name, parent, transform, length
        self.slots = []  # dicts: name, bone, z, displayIndex, blend, color
        self.skins = []  # (name, {slot: [display dict]})
        self.animations = []

    def bone(self, name, parent=None, length=0, **transform):
        self.bones.append({"name": name, "parent": parent, "length": length, "transform": transform})

    def slot(self, name, bone, z, display_index=0, blend=None, color=None):
        self.slots.append({"name": name, "bone": bone, "z": z, "displayIndex": display_index, "blend": blend,
                           "color": color})

    def skin(self, name, displays):
        self.skins.append((name, displays))

    def animation(self, name, duration, play_times=1, fade_in=0.0):
        anim = Animation(name, duration, play_times, fade_in)
        self.animations.append(anim)
        return anim

    def bone_names(self):
        return [b["name"] for b in self.bones]


def image(name, pivot, **transform):
    return {"type": "image", "name": name, "pivot": pivot, "transform": transform}


def child_armature(name, **transform):
    return {"type": "armature", "name": name, "transform": transform}


def node_entry():
    return {"type": "node"}


TRANSFORM_ORDER = ("x", "y", "rotation", "skew", "scaleX", "scaleY")
TRANSFORM_DEFAULTS = {"x": 0, "y": 0, "rotation": 0, "skew": 0, "scaleX": 1, "scaleY": 1}


def _transform_attrs(transform):
    out = []
    for key in TRANSFORM_ORDER:
        if key in transform and transform[key] != TRANSFORM_DEFAULTS[key]:
            out.append('%s="%s"' % (key, num(transform[key])))
    return out


def _key_attrs(key, order):
    attrs = ['frame="%d"' % key.frame]
    for name in order:
        if name in key.values:
            attrs.append('%s="%s"' % (name, num(key.values[name])))
    tween = key.tween
    if tween is None:
        pass
    elif isinstance(tween, tuple) and tween[0] == "eased":
        attrs.append('tween="eased" easing="%s"' % num(tween[1]))
    elif isinstance(tween, tuple) and tween[0] == "curve":
        attrs.append('tween="curve" curve="%s"' % tween[1])
    else:
        attrs.append('tween="%s"' % tween)
    return " ".join(attrs)


def _event_xml(indent, event):
    frame, name, sound, action = event
    attrs = ['frame="%d"' % frame]
    if name:
        attrs.append("name=%s" % quoteattr(name))
    if sound:
        attrs.append("sound=%s" % quoteattr(sound))
    if action:
        attrs.append("action=%s" % quoteattr(action))
    return "%s<event %s/>" % (indent, " ".join(attrs))


PART_ORDER = {"translate": ("x", "y"), "rotate": ("rotation", "skew"), "scale": ("x", "y")}
COLOR_ORDER = ("alpha", "red", "green", "blue", "alphaOffset", "redOffset", "greenOffset", "blueOffset")


def _animation_xml(arm, anim):
    lines = ['    <animation name=%s duration="%d" playTimes="%d"%s>' % (
        quoteattr(anim.name), anim.duration, anim.play_times,
        ' fadeInTime="%s"' % num(anim.fade_in) if anim.fade_in else "")]
    for event in sorted(anim.events):
        lines.append(_event_xml("      ", event))
    for bone in arm.bone_names():
        tracks = anim.bone_tracks.get(bone, {})
        events = anim.bone_events.get(bone, [])
        if not tracks and not events:
            continue
        lines.append("      <bone name=%s>" % quoteattr(bone))
        for part in ("translate", "rotate", "scale"):
            keys = tracks.get(part)
            if keys:
                lines.append("        <%s>" % part)
                for key in sorted(keys, key=lambda k: k.frame):
                    lines.append("          <key %s/>" % _key_attrs(key, PART_ORDER[part]))
                lines.append("        </%s>" % part)
        for event in sorted(events):
            lines.append(_event_xml("        ", event))
        lines.append("      </bone>")
    for slot, setup_index in [(s["name"], s["displayIndex"]) for s in arm.slots]:
        display = sorted(anim.slot_display.get(slot, []))
        if display and display[0][0] > 0:
            # a track holds its first key before it: start from the setup display
            display.insert(0, (0, setup_index))
        color = anim.slot_color.get(slot)
        if not display and not color:
            continue
        lines.append("      <slot name=%s>" % quoteattr(slot))
        if display:
            keys = "".join('<key frame="%d" index="%d"/>' % k for k in display)
            lines.append("        <display>%s</display>" % keys)
        if color:
            lines.append("        <color>")
            for key in sorted(color, key=lambda k: k.frame):
                lines.append("          <key %s/>" % _key_attrs(key, COLOR_ORDER))
            lines.append("        </color>")
        lines.append("      </slot>")
    lines.append("    </animation>")
    return lines


def _display_xml(entry):
    if entry["type"] == "node":
        return '<display type="node"/>'
    attrs = []
    if entry["type"] == "armature":
        attrs.append('type="armature"')
    attrs.append("name=%s" % quoteattr(entry["name"]))
    if entry["type"] == "image":
        attrs.append('pivotX="%s" pivotY="%s"' % (num(entry["pivot"][0]), num(entry["pivot"][1])))
    attrs += _transform_attrs(entry["transform"])
    return "<display %s/>" % " ".join(attrs)


def armature_xml(arm):
    lines = ["  <armature name=%s>" % quoteattr(arm.name)]
    for bone in arm.bones:
        attrs = ["name=%s" % quoteattr(bone["name"])]
        if bone["parent"]:
            attrs.append("parent=%s" % quoteattr(bone["parent"]))
        attrs += _transform_attrs(bone["transform"])
        if bone["length"]:
            attrs.append('length="%s"' % num(bone["length"]))
        lines.append("    <bone %s/>" % " ".join(attrs))
    for slot in arm.slots:
        attrs = ["name=%s" % quoteattr(slot["name"]), "bone=%s" % quoteattr(slot["bone"]), 'z="%d"' % slot["z"]]
        if slot["displayIndex"] != 0:
            attrs.append('displayIndex="%d"' % slot["displayIndex"])
        if slot["blend"]:
            attrs.append('blend="%s"' % slot["blend"])
        if slot["color"]:
            color = " ".join('%s="%s"' % (k, num(slot["color"][k])) for k in COLOR_ORDER if k in slot["color"])
            lines.append("    <slot %s><color %s/></slot>" % (" ".join(attrs), color))
        else:
            lines.append("    <slot %s/>" % " ".join(attrs))
    for skin_name, displays in arm.skins:
        lines.append("    <skin name=%s>" % quoteattr(skin_name))
        for slot in [s["name"] for s in arm.slots]:
            if slot in displays:
                entries = "".join(_display_xml(d) for d in displays[slot])
                lines.append("      <slot name=%s>%s</slot>" % (quoteattr(slot), entries))
        lines.append("    </skin>")
    for anim in arm.animations:
        lines += _animation_xml(arm, anim)
    lines.append("  </armature>")
    return lines


def skeleton_xml(name, armatures, frame_rate=24):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<skeleton name=%s frameRate=\"%d\">" % (quoteattr(name), frame_rate)]
    for arm in armatures:
        lines += armature_xml(arm)
    lines.append("</skeleton>")
    return "\n".join(lines) + "\n"
