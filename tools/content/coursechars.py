"""The course platform's characters: the course mascot "zov_pel8z" and the effects its screens play ("star",
"flag_a", "change", "guang02", "guang", "JOB003_ui_jinbidh"). They share one skeleton file and one sheet beside
the mascot's, so the mascot's path list loads them with every module.

As for the other characters, pictures are drawn at half the size they show at and positions are points (y up).
"""

import math

from . import draw as d
from . import motions as m
from . import rig
from .characters import Character, add_moves
from .courseui import Canvas, coin, flag_parts, sparkle
from .skel import Armature, image

ORANGE = (255, 160, 64, 255)
CREAM = (255, 234, 186, 255)
NAVY = (40, 64, 128, 255)
GOLD = (255, 204, 64, 255)
RED = (232, 70, 64, 255)

# The mascot is laid out so that its origin is 250 points above its feet: the screens place it at
# (x, scale x 250), which stands it on the window's lower edge.
ZOV_RIG = {"root": "root", "body": "body", "head": "head", "armL": "armL", "armR": "armR", "legL": "legL",
           "legR": "legR", "eyes": ["eyeL", "eyeR"], "mouth": "mouth", "fx": "body"}


def mascot_pictures(p):
    body = Canvas(116, 108).ellipse((2, 2, 114, 106), ORANGE, width=3)
    body.ellipse((28, 28, 88, 100), CREAM, outline=None)
    head = Canvas(136, 128)
    head.polygon([(56, 18), (64, 1), (74, 16)], ORANGE, width=2.5)
    head.ellipse((2, 8, 134, 126), ORANGE, width=3)
    head.ellipse((14, 74, 40, 90), (255, 120, 110, 150), outline=None)
    head.ellipse((96, 74, 122, 90), (255, 120, 110, 150), outline=None)
    cap = Canvas(84, 48)
    cap.rounded((10, 4, 74, 36), 14, NAVY, width=2.5)
    cap.rounded((2, 30, 82, 44), 6, d.darker(NAVY, 0.3), width=2.5)
    cap.rounded((10, 24, 74, 31), 2, GOLD, outline=None)
    cap.polygon(d.star_points(42, 15, 9, 4), GOLD, width=1.5)
    scarf = Canvas(76, 34)
    scarf.polygon([(2, 4), (74, 4), (44, 18), (38, 32), (32, 18)], RED, width=2.5)
    leg = Canvas(34, 48)
    leg.rounded((8, 2, 26, 36), 8, ORANGE, width=2.5)
    leg.ellipse((2, 28, 32, 46), d.darker(ORANGE, 0.15), width=2.5)
    closed = Canvas(32, 14).arc((2, -12, 30, 11), 25, 155, width=3)
    opened = Canvas(34, 24).ellipse((2, 2, 32, 22), (150, 40, 50, 255), width=2.5)
    opened.ellipse((10, 12, 24, 20), (235, 110, 120, 255), outline=None)
    round_ = Canvas(22, 22).ellipse((2, 2, 20, 20), (150, 40, 50, 255), width=2.5)
    p.update({"zov_body": body.done(), "zov_head": head.done(), "zov_cap": cap.done(), "zov_scarf": scarf.done(),
              "zov_leg": leg.done(), "zov_arm": d.capsule(22, 58, ORANGE), "zov_eye": d.eye(24),
              "zov_eye_blink": d.eye_closed(24), "zov_mouth_closed": closed.done(), "zov_mouth_open": opened.done(),
              "zov_mouth_o": round_.done(), "zov_shadow": d.shadow(124, 24)})


def mascot_rig(arm):
    arm.bone("root")
    arm.bone("shadow", "root", y=-256)
    arm.bone("legL", "root", x=-40, y=-166, length=88)
    arm.bone("legR", "root", x=40, y=-166, length=88)
    arm.bone("body", "root", y=-118, length=80)
    arm.bone("armL", "body", x=-92, y=32, rotation=25, length=112)
    arm.bone("armR", "body", x=92, y=32, rotation=-25, length=112)
    arm.bone("scarf", "body", y=30)
    arm.bone("head", "body", y=164, length=120)
    arm.bone("eyeL", "head", x=-40, y=12)
    arm.bone("eyeR", "head", x=40, y=12)
    arm.bone("mouth", "head", y=-50)
    arm.bone("cap", "head", y=112)
    for z, slot in enumerate(["shadow", "legL", "legR", "armL", "body", "head", "scarf", "eyeL", "eyeR", "mouth",
                              "cap", "armR"]):
        arm.slot(slot, slot, z)
    eye = [image("zov_eye", (13, 15)), image("zov_eye_blink", (13, 5))]
    arm.skin("default", {
        "shadow": [image("zov_shadow", (62, 12))],
        "legL": [image("zov_leg", (17, 6))], "legR": [image("zov_leg", (17, 6), scaleX=-1)],
        "armL": [image("zov_arm", (12, 8))], "armR": [image("zov_arm", (12, 8))],
        "body": [image("zov_body", (58, 54))], "scarf": [image("zov_scarf", (38, 8))],
        "head": [image("zov_head", (68, 68))], "eyeL": eye, "eyeR": eye,
        "mouth": [image("zov_mouth_closed", (16, 5)), image("zov_mouth_open", (17, 8)),
                  image("zov_mouth_o", (11, 11))],
        "cap": [image("zov_cap", (42, 40), rotation=-6)],
    })


def talk(a, r):
    rig.say(a, r)
    m.bob(a, r["head"], 5, 2)


def giggle(a, r):
    rig.touched(a, r)
    a.event(0, "E+touched")


def cheer(a, r):
    rig.jump(a, r, 100)
    rig.arms_up(a, r)
    m.talk(a, r["mouth"], 4, a.duration - 4)
    a.event(a.duration // 2, "E+cheer")


# Index order is what the screens and the course sayings play: 0 the idle loop every screen returns to, 1 the
# talking loop the sayings' last step holds while the sound lasts, then the openings the sayings start with.
ZOV_MOVES = [
    ("idle", rig.idle, 48, 0), ("talk", talk, 24, 0), ("wave", rig.wave, 36, 1), ("giggle", giggle, 20, 1),
    ("cheer", cheer, 36, 1), ("point", rig.point, 36, 1),
]


def zov_mascot():
    arm = Armature("zov_pel8z")
    mascot_rig(arm)
    add_moves(arm, ZOV_MOVES, ZOV_RIG)
    return arm


# --- effect pictures ---------------------------------------------------------------------------------------------

def soft_dot(size, color):
    """A round glow fading to its rim."""
    return d.dot(size, color)


def effect_pictures(p):
    star = Canvas(48, 48)
    star.polygon(d.star_points(24, 25, 22, 10), GOLD, outline=(214, 130, 30, 255), width=2)
    star.polygon(d.star_points(24, 25, 13, 6), (255, 240, 150, 255), outline=None)
    star.ellipse((15, 16, 20, 21), (255, 255, 255, 230), outline=None)
    spark = Canvas(16, 16)
    sparkle(spark, 8, 8, 7.5)
    ring = Canvas(80, 80).ellipse((4, 4, 76, 76), None, outline=(255, 236, 140, 255), width=5)
    small = Canvas(24, 24)
    small.polygon(d.star_points(12, 12.5, 11, 5), (255, 226, 90, 255), outline=(220, 140, 40, 255), width=1.2)
    ray = Canvas(28, 150)
    ray.polygon([(14, 150), (1, 8), (14, 0), (27, 8)], (255, 240, 170, 150), outline=None)
    ray.polygon([(14, 150), (8, 30), (14, 20), (20, 30)], (255, 255, 230, 200), outline=None)
    coin_face = Canvas(44, 44)
    coin(coin_face, 22, 22, 20)
    pole, cloth = flag_parts(0.5)
    p.update({"zov_star": star.done(), "zov_star_glow": soft_dot(64, (255, 236, 130)), "zov_spark": spark.done(),
              "zov_ring": ring.done(), "zov_star_small": small.done(), "zov_ray": ray.done(),
              "zov_coin": coin_face.done(), "zov_flag_pole": pole, "zov_flag_cloth": cloth})


def window(duration, start, length, rest, peak):
    """Keys of a value that rests, rises to `peak` half way through a window of `length` frames from `start`, and
    rests again; the movement's first and last keys are equal, so that it loops without a jump."""
    keys = [(0, rest), (start, rest), (start + length // 2, peak), (start + length, rest), (duration, rest)]
    out = []
    for frame, value in keys:
        if not out or frame > out[-1][0]:
            out.append((frame, value))
    return out


def fade(a, slot, points):
    m.tint(a, slot, [(f, {"alpha": v}) for f, v in points])


def star_mark():
    """The current lesson's star: it twinkles in the station's dome, 14 points above the station's centre."""
    arm = Armature("star")
    arm.bone("root")
    arm.bone("glow", "root", y=14)
    arm.bone("star", "root", y=14)
    sparks = [(-58, 52, 0), (56, 40, 12), (40, -30, 24)]
    for i, (x, y, _) in enumerate(sparks):
        arm.bone("spark%d" % i, "root", x=x, y=y)
    for z, slot in enumerate(["glow", "star"] + ["spark%d" % i for i in range(len(sparks))]):
        arm.slot(slot, slot, z)
    displays = {"glow": [image("zov_star_glow", (32, 32), scaleX=1.6, scaleY=1.6)],
                "star": [image("zov_star", (24, 25))]}
    displays.update({"spark%d" % i: [image("zov_spark", (8, 8))] for i in range(len(sparks))})
    arm.skin("default", displays)
    a = arm.animation("twinkle", 36, 0)
    m.scale(a, "star", [(0, (1, 1)), (18, (1.12, 1.12)), (36, (1, 1))])
    m.turn(a, "star", [(0, 0), (9, 8), (27, -8), (36, 0)])
    m.move(a, "star", [(0, (0, 0)), (18, (0, 6)), (36, (0, 0))])
    m.scale(a, "glow", [(0, (0.9, 0.9)), (18, (1.15, 1.15)), (36, (0.9, 0.9))])
    fade(a, "glow", [(0, 0.55), (18, 1), (36, 0.55)])
    for i, (_, _, phase) in enumerate(sparks):
        fade(a, "spark%d" % i, window(36, phase, 12, 0.0, 1.0))
        m.scale(a, "spark%d" % i, [(0, (0.6, 0.6)), (18, (1.2, 1.2)), (36, (0.6, 0.6))])
    return arm


def flag_rise():
    """The red flag rising on the task panel: the pole grows, the cloth runs up and waves; its last frame is the
    panel's flag picture (pole 40.5 points left of the centre, cloth from the pole's top)."""
    arm = Armature("flag_a")
    arm.bone("root")
    arm.bone("pole", "root", x=-40.5, y=-75)
    arm.bone("cloth", "root", x=-37, y=31)
    sparks = [(-70, 90), (70, 80), (90, 10), (-90, 20)]
    for i, (x, y) in enumerate(sparks):
        arm.bone("spark%d" % i, "root", x=x * 0.3, y=y * 0.3)
    for z, slot in enumerate(["pole", "cloth"] + ["spark%d" % i for i in range(len(sparks))]):
        arm.slot(slot, slot, z, -1 if slot.startswith("spark") else 0)
    displays = {"pole": [image("zov_flag_pole", (3.5, 75))], "cloth": [image("zov_flag_cloth", (0, 18))]}
    displays.update({"spark%d" % i: [image("zov_star_small", (12, 12))] for i in range(len(sparks))})
    arm.skin("default", displays)
    a = arm.animation("rise", 36, 1)
    m.scale(a, "pole", [(0, (1, 0.05)), (8, (1, 1.06)), (11, (1, 1))], ("eased", 1))
    m.move(a, "cloth", [(0, (0, -100)), (8, (0, -100)), (20, (0, 6)), (24, (0, 0))], ("eased", 1))
    m.scale(a, "cloth", [(0, (0.2, 0.2)), (8, (0.3, 0.3)), (20, (1, 1)), (26, (0.86, 1.04)), (31, (1.04, 0.98)),
                         (36, (1, 1))])
    fade(a, "cloth", [(0, 0), (8, 0), (12, 1), (36, 1)])
    for i, (x, y) in enumerate(sparks):
        slot = "spark%d" % i
        a.display(slot, 20, 0)
        a.display(slot, 34, -1)
        m.move(a, slot, [(0, (0, 0)), (20, (0, 0)), (34, (x * 0.7, y * 0.7))], ("eased", 1))
        m.turn(a, slot, [(0, 0), (20, 0), (34, 120 if i % 2 else -120)])
        fade(a, slot, [(0, 1), (26, 1), (34, 0)])
    return arm


def level_change():
    """The level change on the new current lesson: a ring widens, stars fly out, all gone in a second."""
    arm = Armature("change")
    arm.bone("root")
    arm.bone("flash", "root", y=14)
    arm.bone("ring", "root", y=14)
    count = 8
    for i in range(count):
        arm.bone("star%d" % i, "root", y=14)
    for z, slot in enumerate(["flash", "ring"] + ["star%d" % i for i in range(count)]):
        arm.slot(slot, slot, z)
    displays = {"flash": [image("zov_star_glow", (32, 32))], "ring": [image("zov_ring", (40, 40))]}
    displays.update({"star%d" % i: [image("zov_star_small", (12, 12))] for i in range(count)})
    arm.skin("default", displays)
    a = arm.animation("sparkle", 24, 1)
    m.scale(a, "flash", [(0, (0.5, 0.5)), (6, (3.2, 3.2)), (24, (2.4, 2.4))], ("eased", 1))
    fade(a, "flash", [(0, 0), (4, 1), (24, 0)])
    m.scale(a, "ring", [(0, (0.2, 0.2)), (20, (1.8, 1.8))], ("eased", 1))
    fade(a, "ring", [(0, 1), (12, 1), (20, 0), (24, 0)])
    for i in range(count):
        angle = math.radians(i * 360 / count + 22.5)
        dist = 150 if i % 2 else 110
        slot = "star%d" % i
        m.move(a, slot, [(0, (0, 0)), (18, (dist * math.cos(angle), dist * math.sin(angle)))], ("eased", 1))
        m.turn(a, slot, [(0, 0), (18, 180 if i % 2 else -180)])
        m.scale(a, slot, [(0, (0.4, 0.4)), (6, (1.3, 1.3)), (18, (0.8, 0.8))])
        fade(a, slot, [(0, 1), (12, 1), (20, 0), (24, 0)])
    return arm


def light_burst():
    """The coin dialog's light burst behind the gift: rays open and turn, then fade."""
    arm = Armature("guang02")
    arm.bone("root")
    arm.bone("flash", "root")
    arm.bone("rays", "root")
    count = 12
    for i in range(count):
        arm.bone("ray%d" % i, "rays", rotation=i * 360 / count)
    for z, slot in enumerate(["flash"] + ["ray%d" % i for i in range(count)]):
        arm.slot(slot, slot, z)
    displays = {"flash": [image("zov_star_glow", (32, 32))]}
    displays.update({"ray%d" % i: [image("zov_ray", (14, 150))] for i in range(count)})
    arm.skin("default", displays)
    a = arm.animation("burst", 36, 1)
    m.scale(a, "rays", [(0, (0.2, 0.2)), (12, (1.2, 1.2)), (36, (1.35, 1.35))], ("eased", 1))
    m.turn(a, "rays", [(0, 0), (36, 45)], None)
    for i in range(count):
        fade(a, "ray%d" % i, [(0, 0), (6, 1), (24, 0.8), (36, 0)])
    m.scale(a, "flash", [(0, (1, 1)), (8, (6, 6)), (36, (7, 7))], ("eased", 1))
    fade(a, "flash", [(0, 0), (6, 1), (36, 0)])
    return arm


def glow_loop():
    """The gift's glow: sparkles circling the gift, each twinkling in turn."""
    arm = Armature("guang")
    arm.bone("root")
    arm.bone("orbit", "root")
    count = 8
    for i in range(count):
        angle = math.radians(i * 360 / count)
        radius = 190 if i % 2 == 0 else 160
        arm.bone("spark%d" % i, "orbit", x=radius * math.cos(angle), y=radius * math.sin(angle))
    for z in range(count):
        arm.slot("spark%d" % z, "spark%d" % z, z)
    arm.skin("default", {"spark%d" % i: [image("zov_star_small" if i % 2 else "zov_spark", (12, 12) if i % 2
                                               else (8, 8))] for i in range(count)})
    a = arm.animation("glow", 48, 0)
    m.turn(a, "orbit", [(0, 0), (48, -360)], None)
    for i in range(count):
        fade(a, "spark%d" % i, window(48, i * 3, 24, 0.3, 1.0))
        m.scale(a, "spark%d" % i, [(f, (0.7 + 0.5 * v, 0.7 + 0.5 * v)) for f, v in window(48, i * 3, 24, 0.0, 1.0)])
    return arm


# Start points of the flying coins (points before the effect's scale 0.5): from about the window's centre and
# below it towards the coin counter above the effect's origin.
COIN_STARTS = [(-1080, -560, 0), (-960, -700, 3), (-1180, -420, 6), (-880, -520, 9), (-1040, -660, 12),
               (-920, -380, 15)]


def coins_flying():
    """Coins fly from the middle of the screen to the coin counter, 70 points above the effect's origin."""
    arm = Armature("JOB003_ui_jinbidh")
    arm.bone("root")
    arm.bone("flash", "root", y=70)
    for i in range(len(COIN_STARTS)):
        arm.bone("coin%d" % i, "root")
    slots = ["coin%d" % i for i in range(len(COIN_STARTS))] + ["flash"]
    for z, slot in enumerate(slots):
        arm.slot(slot, slot, z, -1)
    displays = {"flash": [image("zov_star_glow", (32, 32))]}
    displays.update({"coin%d" % i: [image("zov_coin", (22, 22))] for i in range(len(COIN_STARTS))})
    arm.skin("default", displays)
    a = arm.animation("fly", 48, 1)
    for i, (x, y, start) in enumerate(COIN_STARTS):
        slot = "coin%d" % i
        land = start + 20
        a.display(slot, start, 0)
        a.display(slot, land, -1)
        hold = [0] if start else []  # a coin waits at its start point until its turn
        m.move(a, slot, [(f, (x, y)) for f in hold] + [(start, (x, y)), (start + 8, (x * 0.5 + 60, y * 0.5 + 80)),
                                                        (land, (0, 70))], ("eased", -0.6))
        m.scale(a, slot, [(f, (1.2, 1.2)) for f in hold] + [(start, (1.2, 1.2)), (start + 5, (0.3, 1.2)),
                                                            (start + 10, (1.1, 1.1)), (start + 15, (0.4, 1)),
                                                            (land, (0.8, 0.8))])
    a.display("flash", 20, 0)  # shown (faded out) to the end, so the last frame is not empty
    m.scale(a, "flash", [(0, (0.5, 0.5)), (20, (0.5, 0.5)), (26, (2, 2)), (46, (1.2, 1.2))], ("eased", 1))
    fade(a, "flash", [(0, 0), (20, 0), (24, 1), (40, 1), (46, 0)])
    return arm


def course():
    c = Character("zov_course", "armAnimations/anipel/", "zov_course")
    mascot_pictures(c.pictures)
    effect_pictures(c.pictures)
    c.armatures += [zov_mascot(), star_mark(), flag_rise(), level_change(), light_burst(), glow_loop(),
                    coins_flying()]
    return c


def all_characters():
    return [course()]
