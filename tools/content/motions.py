"""Motion vocabulary: small recipes that add keys to a movement. Bone keys are offsets from the setup pose."""

from .skel import Key

_PART_ATTRS = {"translate": ("x", "y"), "rotate": ("rotation",), "scale": ("x", "y")}


def keys(anim, bone, part, points, tween="sineInOut"):
    """`points`: (frame, value) pairs; value is a number (rotate) or an (x, y) pair. The last key has no tween."""
    track = anim.track(bone, part)
    attrs = _PART_ATTRS[part]
    for i, (frame, value) in enumerate(points):
        values = value if isinstance(value, tuple) else (value,)
        last = i == len(points) - 1
        track.append(Key(frame, None if last else tween, **dict(zip(attrs, values))))


def spread(anim, values):
    """Frames evenly spread over the movement, one per value."""
    n = len(values) - 1
    return [(round(i * anim.duration / n), v) for i, v in enumerate(values)]


def bob(anim, bone, dy, times=1):
    values = [(0, 0)]
    for _ in range(times):
        values += [(0, dy), (0, 0)]
    keys(anim, bone, "translate", spread(anim, values))


def breathe(anim, bone, amount=0.04, times=1):
    values = [(1, 1)]
    for _ in range(times):
        values += [(1 - amount / 2, 1 + amount), (1, 1)]
    keys(anim, bone, "scale", spread(anim, values))


def swing(anim, bone, degrees, times=1, tween="sineInOut"):
    values = [0]
    for _ in range(times):
        values += [degrees, -degrees]
    values.append(0)
    keys(anim, bone, "rotate", spread(anim, values), tween)


def turn(anim, bone, points, tween="sineInOut"):
    keys(anim, bone, "rotate", points, tween)


def move(anim, bone, points, tween="sineInOut"):
    keys(anim, bone, "translate", points, tween)


def scale(anim, bone, points, tween="sineInOut"):
    keys(anim, bone, "scale", points, tween)


def talk(anim, slot, start=0, end=None, step=3, pattern=(1, 0, 2, 1, 0, 1)):
    """Mouth display keys: the shapes of `pattern` every `step` frames, closed at the end."""
    end = anim.duration if end is None else end
    frame, i = start, 0
    while frame < end - 1:
        anim.display(slot, frame, pattern[i % len(pattern)])
        frame += step
        i += 1
    anim.display(slot, min(frame, end), 0)


def blink(anim, slots, frame, length=3):
    for slot in slots:
        anim.display(slot, frame, 1)
        anim.display(slot, frame + length, 0)


def tint(anim, slot, points):
    """Colour keys: (frame, {"red": .., "greenOffset": ..}) pairs; channels left out keep their defaults."""
    for i, (frame, values) in enumerate(points):
        anim.color(slot, Key(frame, None if i == len(points) - 1 else "sineInOut", **values))
