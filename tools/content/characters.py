"""The sample characters: their pictures, rigs and movements.

Pictures are drawn at half the size they show at: the system's factory shows every picture at scale 2, so a
picture pixel is two points. Pivots are picture pixels from the top-left corner; bone and display positions
are points (y up).
"""

from . import draw as d
from . import motions as m
from . import rig
from .skel import Armature, child_armature, image, node_entry

ORANGE = (255, 170, 72, 255)
CREAM = (255, 232, 178, 255)
BLUE = (80, 146, 232, 255)
RED = (232, 82, 70, 255)
WHITE = (250, 250, 250, 255)


class Character:
    """One skeleton file with its sheet: armatures, the pictures they use, and where they live."""

    def __init__(self, name, folder, sheet=None, sheet_folder=None, low_sheet=None):
        self.name = name
        self.folder = folder  # under the asset root, ends with "/"
        self.sheet = sheet  # sheet name when this character packs its own pictures
        self.sheet_folder = sheet_folder or folder  # where the sheet sits (under HDRes/), when not beside the skeleton
        self.low_sheet = low_sheet  # name of a copy of the sheet for low-resolution screens (under LOWRes/)
        self.armatures = []
        self.pictures = {}


# --- the mascot ------------------------------------------------------------------------------------------------------

def mascot_pictures(p):
    body = d.Canvas(58, 54).ellipse((1, 1, 57, 53), ORANGE)
    body.ellipse((14, 14, 44, 50), CREAM, outline=None)
    head = d.Canvas(68, 62).ellipse((1, 4, 67, 61), ORANGE)
    head.polygon([(26, 8), (31, 0), (35, 7)], ORANGE, width=1.2)
    head.ellipse((8, 36, 20, 44), (255, 130, 120, 160), outline=None)
    head.ellipse((48, 36, 60, 44), (255, 130, 120, 160), outline=None)
    hat = d.Canvas(36, 20).rounded((5, 2, 31, 18), 8, BLUE)
    hat.rounded((1, 13, 35, 19), 3, d.darker(BLUE))
    hat_red = d.Canvas(36, 20).rounded((5, 2, 31, 18), 8, RED)
    hat_red.rounded((1, 13, 35, 19), 3, d.darker(RED))
    leg = d.Canvas(18, 24).rounded((4, 1, 13, 18), 4, ORANGE)
    leg.ellipse((1, 14, 17, 23), d.darker(ORANGE, 0.15))
    wand = d.Canvas(12, 36).rounded((4, 10, 8, 35), 2, (140, 90, 60, 255))
    wand.polygon(d.star_points(6, 6, 6, 2.5), (255, 214, 64, 255), width=1)
    glow = d.Canvas(12, 36).ellipse((0, 0, 12, 12), (255, 250, 170, 200), outline=None)
    glow.rounded((4, 10, 8, 35), 2, (160, 110, 70, 255))
    glow.polygon(d.star_points(6, 6, 6, 2.5), (255, 255, 230, 255), width=1)
    blade = d.Canvas(46, 8).ellipse((1, 1, 45, 7), (250, 220, 90, 255))
    hub = d.Canvas(10, 10).ellipse((1, 1, 9, 9), RED)
    p.update({"PEL6_body": body.done(), "PEL6_head": head.done(), "PEL6_eye": d.eye(12),
              "PEL6_eye_blink": d.eye_closed(12), "PEL6_arm": d.capsule(12, 30, ORANGE), "PEL6_leg": leg.done(),
              "PEL6_hat": hat.done(), "PEL6_hat_red": hat_red.done(), "PEL6_wand": wand.done(),
              "PEL6_wand_glow": glow.done(), "PEL6_blade": blade.done(), "PEL6_hub": hub.done(),
              "PEL6_star": d.star(22), "PEL6_shadow": d.shadow(64, 14)})
    p.update(d.mouth_set("PEL6_", 18))


MASCOT_RIG = {"root": "root", "body": "body", "head": "head", "armL": "armL", "armR": "armR", "legL": "legL",
              "legR": "legR", "eyes": ["eyeL", "eyeR"], "mouth": "mouth", "fx": "fx"}


def mascot_rig(arm, hat="PEL6_hat"):
    arm.bone("root")
    arm.bone("shadow", "root", y=-6)
    arm.bone("body", "root", y=64, length=40)
    arm.bone("legL", "root", x=-20, y=40, length=44)
    arm.bone("legR", "root", x=20, y=40, length=44)
    arm.bone("armL", "body", x=-46, y=16, rotation=25, length=56)
    arm.bone("armR", "body", x=46, y=16, rotation=-25, length=56)
    arm.bone("wand", "armR", y=-54, rotation=180)
    arm.bone("head", "body", y=76, length=60)
    arm.bone("eyeL", "head", x=-20, y=6)
    arm.bone("eyeR", "head", x=20, y=6)
    arm.bone("mouth", "head", y=-26)
    arm.bone("hat", "head", y=56)
    arm.bone("propeller", "hat", y=22)
    arm.bone("fx", "body", y=60)
    for z, (slot, index) in enumerate([("shadow", 0), ("legL", 0), ("legR", 0), ("armL", 0), ("body", 0),
                                       ("head", 0), ("eyeL", 0), ("eyeR", 0), ("mouth", 0), ("hat", 0),
                                       ("propeller", 0), ("armR", 0), ("wand", -1), ("fx", -1)]):
        arm.slot(slot, slot, z, index)
    eye = [image("PEL6_eye", (7, 8)), image("PEL6_eye_blink", (7, 3))]
    arm.skin("default", {
        "shadow": [image("PEL6_shadow", (32, 7))],
        "legL": [image("PEL6_leg", (9, 3))], "legR": [image("PEL6_leg", (9, 3), scaleX=-1)],
        "armL": [image("PEL6_arm", (7, 4))], "armR": [image("PEL6_arm", (7, 4))],
        "body": [image("PEL6_body", (29, 27))], "head": [image("PEL6_head", (34, 33))],
        "eyeL": eye, "eyeR": eye,
        "mouth": [image("PEL6_mouth_closed", (10, 3)), image("PEL6_mouth_open", (10, 5)),
                  image("PEL6_mouth_o", (6, 6))],
        "hat": [image(hat, (18, 16))],
        "propeller": [child_armature("PEL6_propeller"), node_entry()],
        "wand": [image("PEL6_wand", (6, 32))],
        "fx": [image("PEL6_star", (11, 11))],
    })


def propeller():
    arm = Armature("PEL6_propeller")
    arm.bone("root")
    arm.bone("blade", "root", y=4)
    arm.bone("hub", "root")
    arm.slot("blade", "blade", 0)
    arm.slot("hub", "hub", 1)
    arm.skin("default", {"blade": [image("PEL6_blade", (23, 4))], "hub": [image("PEL6_hub", (5, 5))]})
    spin = arm.animation("spin", 12, 0)
    m.scale(spin, "blade", [(0, (1, 1)), (6, (0.1, 1)), (12, (1, 1))], None)
    return arm


def star_effect(prefix):
    arm = Armature(prefix + "star")
    arm.bone("root")
    arm.bone("star", "root")
    arm.slot("star", "star", 0)
    arm.skin("default", {"star": [image(prefix + "star", (11, 11))]})
    twinkle = arm.animation(prefix + "star", 24, 0)
    m.turn(twinkle, "star", [(0, 0), (24, 360)], None)
    m.scale(twinkle, "star", [(0, (1, 1)), (12, (1.4, 1.4)), (24, (1, 1))])
    m.move(twinkle, "star", [(0, (0, 0)), (12, (0, 16)), (24, (0, 0))])
    return arm


def add_moves(arm, table, r):
    for name, recipe, duration, play_times in table:
        recipe(arm.animation(name, duration, play_times, 0.2), r)


def magic(a, r):
    rig.magic(a, r, "PEL6_")


def mascot_touch(a, r):
    rig.touched(a, r)
    a.event(0, "E+touched")
    a.event(1, sound="touch.mp3")


PEL6ZH_MOVES = [  # index order: the mascot catalogue addresses these movements by index
    ("PELN_huxi", rig.idle, 48, 0), ("PEL6_touch", mascot_touch, 16, 1), ("PEL6_blink", rig.blink_only, 12, 1),
    ("PEL6_wave", rig.wave, 36, 1), ("PELN_diantou", rig.say_nod, 24, 0), ("PELN_say01", rig.say, 24, 0),
    ("PELN_good", rig.good, 30, 1), ("PELN_say06", rig.say_shake, 24, 0), ("PELN_tanqi", rig.sigh, 36, 1),
    ("PEL6_flyin", rig.fly_in, 36, 1), ("PEL6_jump", rig.boing, 24, 1), ("PEL6_spin", rig.spin, 24, 1),
    ("PELN_shengqi", rig.angry, 36, 1), ("PELN_jingya", rig.surprised, 24, 1), ("PEL6_flyout", rig.fly_out, 30, 1),
    ("PELN_good02", rig.cheer, 36, 1), ("PELN_letsgo", rig.point, 36, 1), ("PELN_jingxia", rig.tremble, 30, 1),
    ("PEL6_look", rig.look, 36, 1), ("PELN_haixiu", rig.shy, 36, 1), ("PELN_renzhen", rig.serious, 30, 1),
    ("PELN_qidai", rig.expect, 24, 0), ("PELN_Magic", magic, 48, 1),
]

PEL6CH_MOVES = [
    ("PELN_huxi", rig.idle, 48, 0), ("PEL6CH_touch", mascot_touch, 16, 1), ("PEL6CH_flyin", rig.fly_in, 36, 1),
    ("PEL6CH_flyout", rig.fly_out, 30, 1), ("PEL6CH_wave", rig.wave, 36, 1), ("PEL6CH_blink", rig.blink_only, 12, 1),
    ("PEL6CH_nod", rig.nod, 20, 1), ("PELN_xiao02", rig.laugh, 24, 1), ("PELN_weiqu", rig.sigh, 36, 1),
    ("PEL6CH_jump", rig.jump, 24, 1), ("PELN_say03", rig.say, 24, 0), ("PEL6CH_spin", rig.spin, 24, 1),
    ("PEL6CH_shake", rig.shake, 18, 1), ("PEL6CH_look", rig.look, 36, 1), ("PEL6CH_bow", rig.bow, 30, 1),
    ("PEL6CH_dance", rig.dance, 48, 0), ("PEL6CH_squat", rig.squat, 24, 1), ("PELN_deyi", rig.proud, 36, 1),
    ("PELN_say04", rig.say_gesture, 24, 0),
]


def whoosh_in(a, r):
    rig.fly_in(a, r, "whoosh.mp3")


def whoosh_out(a, r):
    rig.fly_out(a, r, "whoosh.mp3")


def mascot():
    c = Character("PEL6", "armAnimations/anipel/", "PEL6")
    mascot_pictures(c.pictures)
    for name, hat, moves in (("PEL6ZH", "PEL6_hat", PEL6ZH_MOVES), ("PEL6CH", "PEL6_hat_red", PEL6CH_MOVES),
                             ("PEL6_go", "PEL6_hat", [("PELN_go", whoosh_in, 36, 1),
                                                      ("PELN_CYout", whoosh_out, 30, 1)])):
        arm = Armature(name)
        mascot_rig(arm, hat)
        add_moves(arm, moves, MASCOT_RIG)
        c.armatures.append(arm)
    c.armatures += [propeller(), star_effect("PEL6_")]
    return c


def loading_mascot():
    """The loading scene's mascot: fly-in, hover, fly-out (movements 0, 1, 2); pictures from the mascot's sheet."""
    c = Character("PEL6_loading", "armAnimations/aniloading/animation/")
    arm = Armature("PEL6_loading")
    mascot_rig(arm)
    add_moves(arm, [("fly_in", whoosh_in, 36, 1), ("idle", rig.hover, 24, 0), ("fly_out", whoosh_out, 30, 1)],
              MASCOT_RIG)
    c.armatures += [arm, propeller()]
    return c


# --- companion: the welcome bird --------------------------------------------------------------------------------------

BIRD = (96, 186, 232, 255)
BIRD_RIG = {"root": "root", "body": "body", "head": "body", "armL": "wingL", "armR": "wingR", "legL": "footL",
            "legR": "footR", "eyes": ["eyeL", "eyeR"], "mouth": "beak", "fx": "fx"}


def bird():
    c = Character("wjkx", "armAnimations/anienter/animation/", "wjkx")
    body = d.Canvas(64, 60).ellipse((1, 1, 63, 59), BIRD)
    body.ellipse((14, 26, 50, 58), WHITE, outline=None)
    body.polygon([(28, 3), (24, -2), (34, 2)], BIRD)
    wing = d.Canvas(16, 30).ellipse((1, 1, 15, 29), d.darker(BIRD, 0.15))
    wing_up = d.Canvas(16, 30).ellipse((1, 1, 15, 29), d.lighter(BIRD, 0.2))
    beak = d.Canvas(16, 9).polygon([(1, 1), (15, 1), (8, 8)], (255, 190, 60, 255))
    beak_open = d.Canvas(16, 14).polygon([(1, 1), (15, 1), (8, 5)], (255, 190, 60, 255))
    beak_open.polygon([(2, 7), (14, 7), (8, 13)], (255, 170, 40, 255))
    beak_o = d.Canvas(14, 12).polygon([(1, 1), (13, 1), (7, 4)], (255, 190, 60, 255))
    beak_o.ellipse((3, 5, 11, 11), (150, 40, 50, 255))
    foot = d.Canvas(16, 10).polygon([(8, 1), (1, 9), (8, 7), (15, 9)], (255, 170, 40, 255), width=1)
    tail = d.Canvas(20, 16).polygon([(1, 8), (19, 1), (15, 8), (19, 15)], d.darker(BIRD, 0.2))
    c.pictures.update({"wjkx_body": body.done(), "wjkx_wing": wing.done(), "wjkx_wing_up": wing_up.done(),
                       "wjkx_beak_closed": beak.done(), "wjkx_beak_open": beak_open.done(), "wjkx_beak_o": beak_o.done(),
                       "wjkx_foot": foot.done(), "wjkx_tail": tail.done(), "wjkx_eye": d.eye(10),
                       "wjkx_eye_blink": d.eye_closed(10), "wjkx_heart": heart(), "wjkx_shadow": d.shadow(56, 12)})
    arm = Armature("wjkx_a1")
    arm.bone("root")
    arm.bone("shadow", "root", y=-4)
    arm.bone("body", "root", y=66, length=50)
    arm.bone("footL", "root", x=-16, y=8)
    arm.bone("footR", "root", x=16, y=8)
    arm.bone("tail", "body", x=-58, y=-20, rotation=-10)
    arm.bone("wingL", "body", x=-54, y=6, rotation=20)
    arm.bone("wingR", "body", x=54, y=6, rotation=-20)
    arm.bone("eyeL", "body", x=-16, y=22)
    arm.bone("eyeR", "body", x=16, y=22)
    arm.bone("beak", "body", y=6)
    arm.bone("fx", "body", y=70)
    slots = ["shadow", "tail", "footL", "footR", "wingL", "body", "eyeL", "eyeR", "beak", "wingR", "fx"]
    for z, slot in enumerate(slots):
        arm.slot(slot, slot, z, -1 if slot == "fx" else 0)
    eye = [image("wjkx_eye", (6, 7)), image("wjkx_eye_blink", (6, 3))]
    wing_list = [image("wjkx_wing", (8, 3)), image("wjkx_wing_up", (8, 3))]
    arm.skin("default", {
        "shadow": [image("wjkx_shadow", (28, 6))], "tail": [image("wjkx_tail", (18, 8))],
        "footL": [image("wjkx_foot", (8, 2))], "footR": [image("wjkx_foot", (8, 2))],
        "wingL": wing_list, "wingR": wing_list, "body": [image("wjkx_body", (32, 30))], "eyeL": eye, "eyeR": eye,
        "beak": [image("wjkx_beak_closed", (8, 2)), image("wjkx_beak_open", (8, 2)), image("wjkx_beak_o", (7, 2))],
        "fx": [image("wjkx_heart", (10, 9))],
    })
    add_moves(arm, [("idle", rig.idle, 36, 0), ("greeting", greeting, 48, 1), ("fly_in", whoosh_in, 36, 1),
                    ("fly_out", whoosh_out, 30, 1), ("say", rig.say, 24, 0), ("touch", bird_touch, 18, 1)], BIRD_RIG)
    c.armatures.append(arm)
    return c


def heart():
    c = d.Canvas(20, 18)
    c.ellipse((1, 1, 11, 11), (240, 80, 110, 255), outline=None).ellipse((9, 1, 19, 11), (240, 80, 110, 255),
                                                                         outline=None)
    c.polygon([(1.5, 7), (18.5, 7), (10, 17)], (240, 80, 110, 255), outline=None)
    return c.done()


def greeting(a, r):
    rig.wave(a, r)
    a.display("wingR", 6, 1)
    a.display("wingR", a.duration - 6, 0)
    a.event(4, sound="hello.mp3")
    a.event(14, "T+LZ+wjkx_hearts.plist", bone="fx")
    a.event(a.duration - 2, "T+DEL", bone="fx")


def bird_touch(a, r):
    rig.touched(a, r)
    a.event(0, "E+touched")
    a.event(1, sound="tweet.mp3")


# --- companion: the story rabbit --------------------------------------------------------------------------------------

FUR = (236, 232, 226, 255)
RABBIT_RIG = {"root": "root", "body": "body", "head": "head", "armL": "armL", "armR": "armR", "legL": "legL",
              "legR": "legR", "eyes": ["eyeL", "eyeR"], "mouth": "mouth", "fx": "fx"}


def rabbit():
    c = Character("gushi_tuzi", "armAnimations/anigushi/", "gushi_tuzi")
    body = d.Canvas(44, 50).ellipse((1, 1, 43, 49), FUR)
    body.ellipse((11, 14, 33, 46), WHITE, outline=None)
    head = d.Canvas(54, 46).ellipse((1, 1, 53, 45), FUR)
    head.ellipse((7, 26, 17, 33), (255, 150, 160, 150), outline=None)
    head.ellipse((37, 26, 47, 33), (255, 150, 160, 150), outline=None)
    head.ellipse((23, 20, 31, 26), (240, 120, 140, 255), outline=None)
    ear = d.Canvas(16, 44).ellipse((1, 1, 15, 43), FUR)
    ear.ellipse((5, 6, 11, 38), (255, 180, 190, 255), outline=None)
    ear_bent = d.Canvas(16, 44).ellipse((1, 14, 15, 43), FUR)
    ear_bent.ellipse((5, 18, 11, 38), (255, 180, 190, 255), outline=None)
    tail = d.Canvas(16, 16).ellipse((1, 1, 15, 15), WHITE)
    leg = d.Canvas(18, 20).rounded((4, 1, 14, 14), 4, FUR)
    leg.ellipse((1, 11, 17, 19), FUR)
    carrot = d.Canvas(12, 28).polygon([(2, 8), (10, 8), (6, 27)], (250, 140, 40, 255))
    carrot.polygon([(6, 8), (2, 1), (6, 4), (10, 1)], (90, 170, 70, 255), width=1)
    c.pictures.update({"tuzi_body": body.done(), "tuzi_head": head.done(), "tuzi_ear": ear.done(),
                       "tuzi_ear_bent": ear_bent.done(), "tuzi_tail": tail.done(), "tuzi_leg": leg.done(),
                       "tuzi_arm": d.capsule(10, 24, FUR), "tuzi_eye": d.eye(9, (90, 60, 50, 255)),
                       "tuzi_eye_blink": d.eye_closed(9), "tuzi_carrot": carrot.done(),
                       "tuzi_shadow": d.shadow(50, 12)})
    c.pictures.update(d.mouth_set("tuzi_", 12))
    arm = Armature("gushi_tuzi")
    arm.bone("root")
    arm.bone("shadow", "root", y=-4)
    arm.bone("body", "root", y=56, length=40)
    arm.bone("tail", "body", x=-38, y=-22)
    arm.bone("legL", "root", x=-18, y=30)
    arm.bone("legR", "root", x=18, y=30)
    arm.bone("armL", "body", x=-34, y=22, rotation=30)
    arm.bone("armR", "body", x=34, y=22, rotation=-30)
    arm.bone("carrot", "armR", y=-44)
    arm.bone("head", "body", y=80)
    arm.bone("earL", "head", x=-16, y=36, rotation=-10)
    arm.bone("earR", "head", x=16, y=36, rotation=10)
    arm.bone("eyeL", "head", x=-16, y=6)
    arm.bone("eyeR", "head", x=16, y=6)
    arm.bone("mouth", "head", y=-16)
    arm.bone("fx", "head", y=90)
    slots = ["shadow", "tail", "legL", "legR", "armL", "body", "earL", "earR", "head", "eyeL", "eyeR", "mouth",
             "armR", "carrot", "fx"]
    for z, slot in enumerate(slots):
        arm.slot(slot, slot, z, -1 if slot == "fx" else 0)
    eye = [image("tuzi_eye", (6, 6)), image("tuzi_eye_blink", (5, 3))]
    ear = [image("tuzi_ear", (8, 41)), image("tuzi_ear_bent", (8, 41))]
    arm.skin("default", {
        "shadow": [image("tuzi_shadow", (25, 6))], "tail": [image("tuzi_tail", (8, 8))],
        "legL": [image("tuzi_leg", (9, 2))], "legR": [image("tuzi_leg", (9, 2), scaleX=-1)],
        "armL": [image("tuzi_arm", (6, 3))], "armR": [image("tuzi_arm", (6, 3))],
        "carrot": [image("tuzi_carrot", (6, 10), rotation=-90)], "body": [image("tuzi_body", (22, 25))],
        "earL": ear, "earR": ear, "head": [image("tuzi_head", (27, 23))], "eyeL": eye, "eyeR": eye,
        "mouth": [image("tuzi_mouth_closed", (7, 3)), image("tuzi_mouth_open", (7, 4)), image("tuzi_mouth_o", (6, 6))],
        "fx": [image("tuzi_carrot", (6, 14))],
    })
    add_moves(arm, [("idle", rabbit_idle, 36, 0), ("fly_in", hop_in, 36, 1), ("fly_out", hop_out, 30, 1),
                    ("say", rig.say, 24, 0), ("touch", rabbit_touch, 20, 1), ("dance", rig.dance, 48, 0)], RABBIT_RIG)
    c.armatures.append(arm)
    return c


def rabbit_idle(a, r):
    rig.idle(a, r)
    m.swing(a, "earL", 6)
    m.swing(a, "earR", 6)


def hop_in(a, r):
    m.move(a, "root", [(0, (-600, 0)), (9, (-420, 60)), (18, (-240, 0)), (27, (-100, 40)), (36, (0, 0))])
    a.event(0, sound="boing.mp3")
    a.event(18, sound="boing.mp3")


def hop_out(a, r):
    m.move(a, "root", [(0, (0, 0)), (10, (180, 60)), (20, (360, 0)), (30, (600, 50))])
    a.event(0, sound="boing.mp3")


def rabbit_touch(a, r):
    rig.touched(a, r)
    a.display("earL", 2, 1)
    a.display("earL", 16, 0)
    a.event(0, "E+touched")
    a.event(3, "T+TP+tuzi_ear_bent", bone="earR")
    a.event(17, "T+TP+tuzi_ear", bone="earR")
    a.event(18, "T+DEL", bone="earR")
    a.event(19, "T+DEL", bone="earR")
    a.event(2, sound="giggle.mp3")


# --- the pet ----------------------------------------------------------------------------------------------------------

PET_WHITE = (246, 246, 246, 255)
PET_DRESSES = 3
PET_RIG = {"root": "root", "body": "Pet_body", "head": "Pet_head", "armL": "Pet_leg01", "armR": "Pet_hand",
           "legL": "Pet_leg02", "legR": "Pet_leg03", "eyes": ["Pet_eye"], "mouth": "Pet_mouth", "fx": "Pet_fx"}
# Dress-up parts (body part -> slots); each slot lists PET_DRESSES pictures named <picture>_<index>.
PET_PARTS = {"adorn": ["Pet_adorn"], "body": ["Pet_body"], "ear": ["Pet_earA", "Pet_earB"], "hand": ["Pet_hand"],
             "leg": ["Pet_leg01", "Pet_leg02", "Pet_leg03"], "tail": ["Pet_tail"], "zezhao": ["Pet_zezhao"]}
PET_PICTURE = {"Pet_earB": "Pet_earA", "Pet_leg02": "Pet_leg01", "Pet_leg03": "Pet_leg01"}


def pet_pictures(p):
    accent = [(240, 90, 90, 255), (90, 160, 240, 255), (120, 200, 100, 255)]
    for i in range(PET_DRESSES):
        body = d.Canvas(60, 40).ellipse((1, 1, 59, 39), PET_WHITE)
        if i == 1:
            body.ellipse((20, 6, 40, 20), (225, 225, 225, 255), outline=None)
        if i == 2:
            body.line([(12, 10), (18, 30)], (220, 220, 220, 255), 3).line([(28, 8), (32, 32)], (220, 220, 220, 255), 3)
        ear = d.Canvas(18, 22)
        ear.polygon([(2, 21), (9, 1 + 3 * i), (16, 21)] if i < 2 else [(2, 21), (4, 2), (16, 21)], PET_WHITE)
        tail = d.Canvas(26, 14).rounded((1, 3, 25, 11), 4 + i, PET_WHITE)
        leg = d.Canvas(12, 20).rounded((1, 1, 11, 19), 4 + i, PET_WHITE)
        adorn = d.Canvas(22, 16)
        if i == 0:
            adorn.polygon([(1, 2), (11, 8), (1, 14)], accent[0]).polygon([(21, 2), (11, 8), (21, 14)], accent[0])
        elif i == 1:
            adorn.polygon(d.star_points(11, 8, 8, 3.5), accent[1], width=1)
        else:
            adorn.ellipse((3, 1, 19, 15), accent[2])
        hand = d.Canvas(14, 18)
        hand.rounded((2, 4, 12, 17), 4, accent[i]) if i else hand.ellipse((1, 1, 13, 17), (250, 210, 90, 255))
        mask = d.Canvas(40, 16)
        if i:
            mask.rounded((1, 1, 39, 15), 6, (40, 40, 40, 200 if i == 1 else 120))
        else:
            mask.ellipse((4, 2, 18, 14), None, width=1.5).ellipse((22, 2, 36, 14), None, width=1.5)
            mask.line([(18, 7), (22, 7)])
        p.update({"Pet_body_%d" % i: body.done(), "Pet_earA_%d" % i: ear.done(), "Pet_tail_%d" % i: tail.done(),
                  "Pet_leg01_%d" % i: leg.done(), "Pet_adorn_%d" % i: adorn.done(), "Pet_hand_%d" % i: hand.done(),
                  "Pet_zezhao_%d" % i: mask.done()})
    head = d.Canvas(46, 40).ellipse((1, 1, 45, 39), PET_WHITE)
    head.ellipse((19, 22, 27, 28), (60, 50, 50, 255), outline=None)
    p.update({"Pet_head": head.done(), "Pet_eye": d.eye(8), "Pet_eye_blink": d.eye_closed(8),
              "Pet_shadow": d.shadow(60, 12), "Pet_fish": fish()})
    p.update(d.mouth_set("Pet_", 10))


def fish():
    c = d.Canvas(22, 12)
    c.ellipse((1, 1, 15, 11), (120, 170, 230, 255)).polygon([(14, 6), (21, 1), (21, 11)], (120, 170, 230, 255))
    return c.done()


def pet_rig(arm):
    arm.bone("root")
    arm.bone("Pet_shadow", "root", y=-4)
    arm.bone("Pet_body", "root", y=48, length=50)
    arm.bone("Pet_tail", "Pet_body", x=-56, y=10, rotation=-30)
    arm.bone("Pet_leg01", "Pet_body", x=-36, y=-18)
    arm.bone("Pet_leg02", "Pet_body", x=-10, y=-20)
    arm.bone("Pet_leg03", "Pet_body", x=30, y=-20)
    arm.bone("Pet_head", "Pet_body", x=46, y=30)
    arm.bone("Pet_earA", "Pet_head", x=-22, y=32, rotation=-15)
    arm.bone("Pet_earB", "Pet_head", x=20, y=32, rotation=15)
    arm.bone("Pet_eye", "Pet_head", x=-4, y=8)
    arm.bone("Pet_zezhao", "Pet_head", y=8)
    arm.bone("Pet_mouth", "Pet_head", y=-24)
    arm.bone("Pet_adorn", "Pet_head", x=10, y=40)
    arm.bone("Pet_hand", "Pet_body", x=62, y=-8)
    arm.bone("Pet_fx", "Pet_head", y=60)
    slots = ["Pet_shadow", "Pet_tail", "Pet_leg01", "Pet_leg02", "Pet_body", "Pet_leg03", "Pet_earA", "Pet_earB",
             "Pet_head", "Pet_eye", "Pet_zezhao", "Pet_mouth", "Pet_adorn", "Pet_hand", "Pet_fx"]
    for z, slot in enumerate(slots):
        arm.slot(slot, slot, z, -1 if slot == "Pet_fx" else 0)
    pivots = {"Pet_body": (30, 20), "Pet_earA": (9, 20), "Pet_tail": (24, 7), "Pet_leg01": (6, 3),
              "Pet_adorn": (11, 8), "Pet_hand": (7, 9), "Pet_zezhao": (20, 8)}
    for index in range(PET_DRESSES):
        displays = {}
        for slots_of_part in PET_PARTS.values():
            for slot in slots_of_part:
                picture = PET_PICTURE.get(slot, slot)
                extra = {"scaleX": -1} if slot == "Pet_earB" else {}
                displays[slot] = [image("%s_%d" % (picture, index), pivots[picture], **extra)]
        if index == 0:
            displays.update({"Pet_shadow": [image("Pet_shadow", (30, 6))], "Pet_head": [image("Pet_head", (23, 20))],
                             "Pet_eye": [image("Pet_eye", (5, 5)), image("Pet_eye_blink", (5, 2))],
                             "Pet_mouth": [image("Pet_mouth_closed", (6, 2)), image("Pet_mouth_open", (6, 3)),
                                           image("Pet_mouth_o", (6, 6))],
                             "Pet_fx": [image("Pet_fish", (11, 6))]})
        arm.skin("default" if index == 0 else "dress%d" % index, displays)


def pet_walk(a, r):
    for bone, phase in (("Pet_leg01", 1), ("Pet_leg02", -1), ("Pet_leg03", 1)):
        m.swing(a, bone, 20 * phase, 2)
    m.bob(a, "Pet_body", 3, 2)
    m.swing(a, "Pet_tail", 10, 2)


def pet_wag(a, r):
    m.swing(a, "Pet_tail", 25, 3)
    m.blink(a, r["eyes"], a.duration // 2)


def pet_touch(a, r):
    rig.touched(a, r)
    a.event(0, "E+touched")
    a.event(1, sound="meow.mp3")


def pet_eat(a, r):
    m.turn(a, "Pet_head", [(0, 0), (6, 15), (12, 5), (18, 15), (24, 0)])
    m.talk(a, "Pet_mouth", 4, 22, 4, (2, 0))
    a.event(2, "T+TP+Pet_fish", bone="Pet_fx")
    a.display("Pet_fx", 2, 0)
    a.display("Pet_fx", 22, -1)
    a.event(23, "T+DEL", bone="Pet_fx")


def pet_sleep(a, r):
    for eye in r["eyes"]:
        a.display(eye, 0, 1)
    m.breathe(a, "Pet_body", 0.06)
    m.move(a, "Pet_head", [(0, (0, 0)), (a.duration // 2, (0, -6)), (a.duration, (0, 0))])


def pet_sit(a, r):
    m.turn(a, "Pet_body", [(0, 0), (8, -15), (a.duration - 8, -15), (a.duration, 0)])


def pet():
    c = Character("PET_01", "armAnimations/anipel/", "PET_01")
    pet_pictures(c.pictures)
    arm = Armature("PET_01")
    pet_rig(arm)
    add_moves(arm, [  # movement indices are what the pet catalogue plays ("0" .. "12")
        ("idle", rig.idle, 36, 0), ("walk", pet_walk, 24, 0), ("jump", rig.jump, 24, 1), ("sit", pet_sit, 30, 1),
        ("touch", pet_touch, 16, 1), ("happy", rig.cheer, 36, 1), ("sleep", pet_sleep, 48, 0),
        ("eat", pet_eat, 24, 1), ("wag", pet_wag, 24, 0), ("fly_out", rig.fly_out, 30, 1), ("say", rig.say, 24, 0),
        ("fly_in", rig.fly_in, 36, 1), ("show", rig.hover, 24, 0)], PET_RIG)
    c.armatures.append(arm)
    return c


# --- the cloud transition ---------------------------------------------------------------------------------------------

CLOUD = (252, 252, 255, 255)
CLOUD_SHADE = (200, 216, 242, 255)
CLOUD_RIM = (150, 176, 218, 255)

# Puffs of the cloud bank: (picture, x, y, drift phase). Shown at scale 0.56 from a point near the window's left
# edge, the bank spans the window's width in a band across its middle.
CLOUD_PUFFS = [
    ("cloudts_puff_b", -120, 420, 0), ("cloudts_puff_m", 240, 470, 1), ("cloudts_puff_b", 560, 440, 2),
    ("cloudts_puff_m", 900, 480, 3), ("cloudts_puff_b", 1220, 430, 0), ("cloudts_puff_m", 1560, 470, 1),
    ("cloudts_puff_b", 1880, 440, 2),
    ("cloudts_puff_b", -40, 150, 3), ("cloudts_puff_b", 320, 190, 0), ("cloudts_puff_b", 700, 140, 1),
    ("cloudts_puff_b", 1060, 180, 2), ("cloudts_puff_b", 1420, 150, 3), ("cloudts_puff_b", 1780, 190, 0),
    ("cloudts_puff_m", -140, -120, 1), ("cloudts_puff_b", 200, -90, 2), ("cloudts_puff_m", 540, -140, 3),
    ("cloudts_puff_b", 880, -100, 0), ("cloudts_puff_m", 1240, -130, 1), ("cloudts_puff_b", 1580, -90, 2),
    ("cloudts_puff_m", 1920, -120, 3),
    ("cloudts_wisp", 80, 300, 1), ("cloudts_wisp", 1000, 320, 3), ("cloudts_wisp", 1700, 20, 0),
]
CLOUD_PIVOTS = {"cloudts_puff_b": (80, 48), "cloudts_puff_m": (56, 34), "cloudts_wisp": (40, 9)}


def puff(width, height):
    """Overlapping round lumps with one rim around them all and a blue shade underneath, so that the bank reads on a
    pale background too."""
    c = d.Canvas(width, height)
    lumps = [(0.05, 0.35, 0.42, 0.95), (0.25, 0.08, 0.68, 0.8), (0.55, 0.25, 0.95, 0.92)]
    base = (6, height * 0.5, width - 6, height - 4)
    rim = 2.0
    for box in [base] + [(width * x0, height * y0, width * x1, height * y1) for x0, y0, x1, y1 in lumps]:
        c.rounded((box[0] - rim, box[1] - rim, box[2] + rim, box[3] + rim), (box[3] - box[1]) / 2 + rim, CLOUD_RIM,
                  outline=None)
    c.rounded(base, (base[3] - base[1]) / 2, CLOUD_SHADE, outline=None)
    for x0, y0, x1, y1 in lumps:
        c.ellipse((width * x0, height * y0, width * x1, height * y1), CLOUD, outline=None)
    c.rounded((10, height * 0.52, width - 10, height - 12), height * 0.16, CLOUD, outline=None)
    return c.done()


def cloud():
    """The cloud bank that covers the switch between the main view and the world map."""
    c = Character("cloudts", "armAnimations/anipel/", "cloudts_ios80", "theme/common/animation/hold/",
                  "cloudts_an80")
    wisp = d.Canvas(80, 18).rounded((1, 3, 79, 15), 6, (240, 244, 252, 220), outline=None)
    c.pictures.update({"cloudts_puff_b": puff(160, 96), "cloudts_puff_m": puff(112, 68), "cloudts_wisp": wisp.done()})
    arm = Armature("cloudts")
    arm.bone("root")
    for i, (picture, x, y, _) in enumerate(CLOUD_PUFFS):
        arm.bone("puff%02d" % i, "root", x=x, y=y)
    for i, (picture, _, _, _) in enumerate(CLOUD_PUFFS):
        arm.slot("puff%02d" % i, "puff%02d" % i, i)
    arm.skin("default", {"puff%02d" % i: [image(picture, CLOUD_PIVOTS[picture])]
                         for i, (picture, _, _, _) in enumerate(CLOUD_PUFFS)})
    gather = arm.animation("cloud_in", 24, 1)
    drift = arm.animation("cloud_drift", 48, 0)
    part = arm.animation("cloud_out", 24, 1)
    for i, (_, x, _, phase) in enumerate(CLOUD_PUFFS):
        bone = "puff%02d" % i
        away = -900 if x < 900 else 900
        m.move(gather, bone, [(0, (away, 0)), (24, (0, 0))], ("eased", 1))
        m.scale(gather, bone, [(0, (0.6, 0.6)), (24, (1, 1))], ("eased", 1))
        dx, dy = (14, 6) if phase % 2 == 0 else (-12, -8)
        cycle = [(0, 0), (dx, dy), (0, 0), (-dx, -dy)]
        cycle = cycle[phase:] + cycle[:phase]  # neighbours drift out of step; the last key repeats the first
        m.move(drift, bone, [(12 * k, cycle[k]) for k in range(4)] + [(48, cycle[0])])
        m.move(part, bone, [(0, (0, 0)), (24, (away, 0))], ("eased", -1))
        m.scale(part, bone, [(0, (1, 1)), (24, (0.6, 0.6))], ("eased", -1))
    c.armatures.append(arm)
    return c


# --- the main view's three-part saying --------------------------------------------------------------------------------

def spe_in(a, r):
    rig.wave(a, r)


def spe_talk(a, r):
    rig.say(a, r)
    m.bob(a, r["head"], 3, 2)


def spe_out(a, r):
    rig.bow(a, r)
    a.event(a.duration // 3, sound="boing.mp3")


def spe_mianmian():
    """A mascot armature that the speech controller plays in three parts: lead-in, talking loop, close."""
    c = Character("PELSPE_mianmian", "armAnimations/animianmian/")
    arm = Armature("PELSPE_mianmian")
    mascot_rig(arm)
    add_moves(arm, [("PELSPE_in", spe_in, 36, 1), ("PELSPE_talk", spe_talk, 24, 0), ("PELSPE_out", spe_out, 30, 1)],
              MASCOT_RIG)
    c.armatures += [arm, propeller()]
    return c


def all_characters():
    return [mascot(), loading_mascot(), bird(), rabbit(), pet(), cloud(), spe_mianmian()]
