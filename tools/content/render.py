"""Poses sample characters straight from their skeleton and atlas files, for the contact sheet.

A small reading of the skeleton format (docs/skeleton-format.md): bones offset from their setup pose by the
movement's keys, slots choosing displays and colours, pictures placed by pivot and display transform and shown
at the system's picture scale, child armatures playing their first movement. Events are not acted on.
"""

import math
import xml.etree.ElementTree as ET

from PIL import Image

PICTURE_SCALE = 2.0  # the system's factory shows every picture at scale 2
CURVE_ATTRS = {"translate": ("x", "y"), "rotate": ("rotation", "skew"), "scale": ("x", "y")}
COLOR_ATTRS = ("alpha", "red", "green", "blue", "alphaOffset", "redOffset", "greenOffset", "blueOffset")
COLOR_DEFAULT = (1, 1, 1, 1, 0, 0, 0, 0)


def _f(node, name, default=0.0):
    return float(node.get(name, default))


def matrix(x=0.0, y=0.0, rotation=0.0, skew=0.0, scale_x=1.0, scale_y=1.0):
    """(a, b, c, d, tx, ty): x' = a x + c y + tx, y' = b x + d y + ty; clockwise angles with y up."""
    r, ry = math.radians(rotation), math.radians(rotation + skew)
    return (scale_x * math.cos(r), -scale_x * math.sin(r), scale_y * math.sin(ry), scale_y * math.cos(ry), x, y)


def concat(p, q):
    """p after q."""
    a, b, c, d, tx, ty = p
    return (a * q[0] + c * q[1], b * q[0] + d * q[1], a * q[2] + c * q[3], b * q[2] + d * q[3],
            a * q[4] + c * q[5] + tx, b * q[4] + d * q[5] + ty)


def ease(tween, easing, p):
    if tween in ("stepped", "none"):
        return 0.0
    if tween == "eased":
        if easing < 0:
            return p + (p * p - p) * -easing
        return p + ((1 - (1 - p) ** 2) - p) * easing
    if tween == "sineInOut":
        return -0.5 * (math.cos(math.pi * p) - 1)
    if tween == "backOut":
        s, q = 1.70158, p - 1
        return q * q * ((s + 1) * q + s) + 1
    return p


def sample(keys, frame):
    """Value of a key track (list of (frame, values, tween, easing)) at `frame`."""
    if frame <= keys[0][0]:
        return keys[0][1]
    for (f0, v0, tween, easing), (f1, v1, _, _) in zip(keys, keys[1:]):
        if frame < f1:
            p = ease(tween, easing, (frame - f0) / (f1 - f0))
            return tuple(a + (b - a) * p for a, b in zip(v0, v1))
    return keys[-1][1]


def read_keys(parent, attrs, defaults):
    keys = []
    for key in parent.findall("key"):
        values = tuple(_f(key, a, dflt) for a, dflt in zip(attrs, defaults))
        keys.append((int(key.get("frame")), values, key.get("tween", "linear"), _f(key, "easing")))
    return keys


class ArmatureModel:
    def __init__(self, node):
        self.name = node.get("name")
        self.bones = []  # (name, parent, setup tuple)
        for b in node.findall("bone"):
            setup = (_f(b, "x"), _f(b, "y"), _f(b, "rotation"), _f(b, "skew"), _f(b, "scaleX", 1), _f(b, "scaleY", 1))
            self.bones.append((b.get("name"), b.get("parent"), setup))
        self.slots = []
        for order, s in enumerate(node.findall("slot")):
            c = s.find("color")
            color = tuple(_f(c, a, dflt) for a, dflt in zip(COLOR_ATTRS, COLOR_DEFAULT)) if c is not None \
                else COLOR_DEFAULT
            self.slots.append({"name": s.get("name"), "bone": s.get("bone"), "z": int(s.get("z", order)),
                               "order": order, "index": int(s.get("displayIndex", 0)), "color": color})
        self.slots.sort(key=lambda s: (s["z"], s["order"]))
        self.skins = {}
        for skin in node.findall("skin"):
            self.skins[skin.get("name", "")] = {
                s.get("name"): [self._display(d) for d in s.findall("display")] for s in skin.findall("slot")}
        self.animations = [self._animation(a) for a in node.findall("animation")]

    @staticmethod
    def _display(d):
        return {"type": d.get("type", "image"), "name": d.get("name", ""),
                "pivot": (_f(d, "pivotX"), _f(d, "pivotY")),
                "matrix": matrix(_f(d, "x"), _f(d, "y"), _f(d, "rotation"), _f(d, "skew"), _f(d, "scaleX", 1),
                                 _f(d, "scaleY", 1))}

    @staticmethod
    def _animation(a):
        anim = {"name": a.get("name"), "duration": int(a.get("duration")), "playTimes": int(a.get("playTimes", 1)),
                "bones": {}, "display": {}, "color": {}}
        for b in a.findall("bone"):
            tracks = {}
            for part, attrs in CURVE_ATTRS.items():
                node = b.find(part)
                if node is not None:
                    defaults = (1, 1) if part == "scale" else (0, 0)
                    tracks[part] = read_keys(node, attrs, defaults)
            anim["bones"][b.get("name")] = tracks
        for s in a.findall("slot"):
            display = s.find("display")
            if display is not None:
                anim["display"][s.get("name")] = [(int(k.get("frame")), int(k.get("index"))) for k in display]
            color = s.find("color")
            if color is not None:
                anim["color"][s.get("name")] = read_keys(color, COLOR_ATTRS, COLOR_DEFAULT)
        return anim

    def displays(self, skin, slot):
        chosen = self.skins.get(skin) or self.skins.get("default") or self.skins.get("") or {}
        if slot in chosen:
            return chosen[slot]
        return (self.skins.get("default") or self.skins.get("") or {}).get(slot, [])

    def pose(self, anim, frame):
        """World matrices of the bones and the shown (display, colour) of each slot in draw order."""
        world = {}
        for name, parent, (x, y, rot, skew, sx, sy) in self.bones:
            tracks = anim["bones"].get(name, {}) if anim else {}
            if "translate" in tracks:
                dx, dy = sample(tracks["translate"], frame)
                x, y = x + dx, y + dy
            if "rotate" in tracks:
                dr, ds = sample(tracks["rotate"], frame)
                rot, skew = rot + dr, skew + ds
            if "scale" in tracks:
                fx, fy = sample(tracks["scale"], frame)
                sx, sy = sx * fx, sy * fy
            local = matrix(x, y, rot, skew, sx, sy)
            world[name] = concat(world[parent], local) if parent else local
        shown = []
        for slot in self.slots:
            index = slot["index"]
            keys = anim["display"].get(slot["name"]) if anim else None
            if keys:
                index = keys[0][1]
                for f, i in keys:
                    if f <= frame:
                        index = i
            color = slot["color"]
            ckeys = anim["color"].get(slot["name"]) if anim else None
            if ckeys:
                color = sample(ckeys, frame)
            shown.append((slot, index, color, world[slot["bone"]]))
        return shown


class Atlas:
    def __init__(self, path):
        root = ET.parse(path).getroot()
        folder = path.rsplit("/", 1)[0] + "/"
        self.image = Image.open(folder + root.get("imagePath")).convert("RGBA")
        self.regions = {s.get("name"): s for s in root.findall("SubTexture")}
        self.cache = {}

    def picture(self, name):
        """The untrimmed, unturned picture."""
        if name in self.cache:
            return self.cache[name]
        s = self.regions.get(name)
        if s is None:
            return None
        x, y, w, h = (int(s.get(k)) for k in ("x", "y", "width", "height"))
        stored = self.image.crop((x, y, x + w, y + h))
        if s.get("rotated") == "true":
            stored = stored.transpose(Image.Transpose.ROTATE_90)
        fw, fh = int(s.get("frameWidth", stored.size[0])), int(s.get("frameHeight", stored.size[1]))
        full = Image.new("RGBA", (fw, fh), (0, 0, 0, 0))
        full.paste(stored, (-int(s.get("frameX", 0)), -int(s.get("frameY", 0))))
        self.cache[name] = full
        return full


def find_picture(atlases, name):
    for atlas in atlases:
        picture = atlas.picture(name)
        if picture is not None:
            return picture
    return None


def _colored(picture, color):
    if color == COLOR_DEFAULT:
        return picture
    bands = picture.split()
    out = []
    for band, mult, offset in zip(bands, (color[1], color[2], color[3], color[0]), (color[5], color[6], color[7],
                                                                                      color[4])):
        out.append(band.point(lambda v, m=mult, o=offset: max(0, min(255, int(v * m + o)))))
    return Image.merge("RGBA", out)


def draw_armature(canvas, models, atlases, arm, skin, anim, frame, view, parent=None, depth=0):
    """Draws `arm` posed at `frame` of `anim` onto `canvas`; `view` maps armature points to canvas pixels."""
    base = parent or (1, 0, 0, 1, 0, 0)
    for slot, index, color, bone_world in arm.pose(anim, frame):
        displays = arm.displays(skin, slot["name"])
        if not 0 <= index < len(displays):
            continue
        display = displays[index]
        to_arm = concat(base, concat(bone_world, display["matrix"]))
        if display["type"] == "armature" and depth < 4:
            child = models.get(display["name"])
            if child is not None:
                child_anim = child.animations[0] if child.animations else None
                child_frame = frame % child_anim["duration"] if child_anim and child_anim["duration"] else 0
                draw_armature(canvas, models, atlases, child, "", child_anim, child_frame, view, to_arm, depth + 1)
            continue
        if display["type"] != "image":
            continue
        picture = find_picture(atlases, display["name"])
        if picture is None:
            continue
        px, py = display["pivot"]
        # picture pixel (u, v), y down -> display points, y up
        place = (PICTURE_SCALE, 0, 0, -PICTURE_SCALE, -px * PICTURE_SCALE, py * PICTURE_SCALE)
        a, b, c, d, tx, ty = concat(view, concat(to_arm, place))
        det = a * d - b * c
        if abs(det) < 1e-9:
            continue
        inv = (d / det, -c / det, (c * ty - d * tx) / det, -b / det, a / det, (b * tx - a * ty) / det)
        layer = _colored(picture, color).transform(canvas.size, Image.Transform.AFFINE, inv,
                                                   Image.Resampling.BILINEAR)
        canvas.alpha_composite(layer)


def load_models(paths):
    models = {}
    for path in paths:
        for node in ET.parse(path).getroot().findall("armature"):
            models[node.get("name")] = ArmatureModel(node)
    return models
