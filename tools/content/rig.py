"""Movement recipes for the sample characters' rigs.

A rig names the bones and slots a recipe may move: root, body, head, armL, armR (arms or wings; turning an arm
by a positive angle lifts armL and lowers armR, as both hang from their shoulders), legL, legR, eyes (slots),
mouth (slot) and fx (a bone with a same-named, normally empty slot that frame effects use).
"""

from . import motions as m


def idle(a, r):
    m.breathe(a, r["body"], 0.05)
    m.bob(a, r["head"], 3)
    m.swing(a, r["armL"], 4)
    m.swing(a, r["armR"], 4)
    m.blink(a, r["eyes"], a.duration * 2 // 3)


def hover(a, r):
    m.bob(a, r["root"], 10)
    m.swing(a, r["armL"], 12, 2)
    m.swing(a, r["armR"], 12, 2)
    m.blink(a, r["eyes"], a.duration // 2)


def touched(a, r):
    d = a.duration
    m.turn(a, r["head"], [(0, 0), (d // 4, -12), (d // 2, 10), (d, 0)])
    m.scale(a, r["body"], [(0, (1, 1)), (d // 4, (1.12, 0.88)), (d // 2, (0.95, 1.06)), (d, (1, 1))])
    a.display(r["mouth"], 0, 2)
    a.display(r["mouth"], d - 3, 0)
    m.blink(a, r["eyes"], 1, d // 2)


def blink_only(a, r):
    m.blink(a, r["eyes"], 2, 4)


def wave(a, r):
    d = a.duration
    m.turn(a, r["armR"], [(0, 0), (6, -150), (12, -130), (18, -165), (24, -130), (30, -150), (d, 0)])
    m.turn(a, r["head"], [(0, 0), (8, 6), (d - 6, 6), (d, 0)])
    m.talk(a, r["mouth"], 6, d - 6)
    a.event(10, "E+wave")


def nod(a, r):
    d = a.duration
    m.move(a, r["head"], [(0, (0, 0)), (d // 4, (0, -8)), (d // 2, (0, 0)), (3 * d // 4, (0, -8)), (d, (0, 0))])
    m.scale(a, r["head"], [(0, (1, 1)), (d // 4, (1.02, 0.95)), (d // 2, (1, 1)), (3 * d // 4, (1.02, 0.95)),
                           (d, (1, 1))])


def say(a, r):
    m.talk(a, r["mouth"])
    m.swing(a, r["armR"], 10)
    m.bob(a, r["body"], 2, 2)


def say_nod(a, r):
    nod(a, r)
    m.talk(a, r["mouth"])


def say_shake(a, r):
    m.swing(a, r["head"], 8, 2)
    m.talk(a, r["mouth"])


def say_gesture(a, r):
    d = a.duration
    m.turn(a, r["armL"], [(0, 0), (d // 3, 70), (2 * d // 3, 50), (d, 0)])
    m.talk(a, r["mouth"], step=4)


def arms_up(a, r, hold=0):
    d = a.duration
    m.turn(a, r["armL"], [(0, 0), (6, 140), (d - 6, 140 + hold), (d, 0)], "backOut")
    m.turn(a, r["armR"], [(0, 0), (6, -140), (d - 6, -140 - hold), (d, 0)], "backOut")


def good(a, r):
    arms_up(a, r, 10)
    m.talk(a, r["mouth"], 4, a.duration - 6)
    a.event(12, "E+good")


def sigh(a, r):
    d = a.duration
    m.move(a, r["head"], [(0, (0, 0)), (d // 3, (0, -10)), (2 * d // 3, (0, -10)), (d, (0, 0))])
    m.turn(a, r["armL"], [(0, 0), (d // 3, -15), (2 * d // 3, -15), (d, 0)])
    m.turn(a, r["armR"], [(0, 0), (d // 3, 15), (2 * d // 3, 15), (d, 0)])
    a.display(r["mouth"], d // 3, 2)
    a.display(r["mouth"], 2 * d // 3, 0)
    m.blink(a, r["eyes"], d // 3, d // 3)


def jump(a, r, height=60):
    d = a.duration
    m.move(a, r["root"], [(0, (0, 0)), (d // 5, (0, -6)), (d // 2, (0, height)), (4 * d // 5, (0, 0)), (d, (0, 0))])
    m.scale(a, r["root"], [(0, (1, 1)), (d // 5, (1.1, 0.9)), (d // 2, (0.94, 1.06)), (4 * d // 5, (1.08, 0.92)),
                           (d, (1, 1))])


def boing(a, r):
    jump(a, r)
    a.event(a.duration // 5, sound="boing.mp3")


def spin(a, r):
    d = a.duration
    m.scale(a, r["root"], [(0, (1, 1)), (d // 4, (0.02, 1)), (d // 2, (-1, 1)), (3 * d // 4, (-0.02, 1)), (d, (1, 1))],
            None)


def angry(a, r):
    d = a.duration
    for slot in (r["head"], r["body"]):
        m.tint(a, slot, [(0, {}), (d // 3, {"green": 0.55, "blue": 0.5, "redOffset": 30}),
                         (2 * d // 3, {"green": 0.55, "blue": 0.5, "redOffset": 30}), (d, {})])
    m.swing(a, r["head"], 6, 4, None)
    m.turn(a, r["armL"], [(0, 0), (6, 60), (d - 6, 60), (d, 0)])
    m.turn(a, r["armR"], [(0, 0), (6, -60), (d - 6, -60), (d, 0)])


def surprised(a, r):
    jump(a, r, 24)
    a.display(r["mouth"], 2, 2)
    a.display(r["mouth"], a.duration - 4, 0)
    for eye in r["eyes"]:
        a.display(eye, 0, 0)


def shake(a, r):
    m.swing(a, r["head"], 15, 3)


def cheer(a, r):
    jump(a, r, 50)
    arms_up(a, r)
    a.event(a.duration // 2, "E+cheer")
    a.event(6, sound="yay.mp3")


def point(a, r):
    d = a.duration
    m.turn(a, r["armR"], [(0, 0), (6, -95), (d - 6, -95), (d, 0)], "backOut")
    m.move(a, r["root"], [(0, (0, 0)), (6, (10, 0)), (d - 6, (10, 0)), (d, (0, 0))])
    m.talk(a, r["mouth"], 4, d - 6)


def tremble(a, r):
    d = a.duration
    m.move(a, r["root"], [(f, ((-3, 3)[f // 2 % 2] if f < d else 0, 0)) for f in range(0, d + 1, 2)], "stepped")
    m.tint(a, r["body"], [(0, {}), (d // 4, {"red": 0.8, "green": 0.85}), (3 * d // 4, {"red": 0.8, "green": 0.85}),
                          (d, {})])
    a.display(r["mouth"], 0, 2)
    a.display(r["mouth"], d - 2, 0)


def look(a, r):
    d = a.duration
    m.turn(a, r["head"], [(0, 0), (d // 4, -10), (d // 2, -10), (3 * d // 4, 10), (d, 0)])
    for eye in r["eyes"]:
        m.move(a, eye, [(0, (0, 0)), (d // 4, (-4, 0)), (d // 2, (-4, 0)), (3 * d // 4, (4, 0)), (d, (0, 0))])


def shy(a, r):
    d = a.duration
    m.turn(a, r["head"], [(0, 0), (d // 3, 12), (2 * d // 3, 12), (d, 0)])
    m.tint(a, r["head"], [(0, {}), (d // 3, {"redOffset": 40, "greenOffset": -10}),
                          (2 * d // 3, {"redOffset": 40, "greenOffset": -10}), (d, {})])
    m.turn(a, r["armL"], [(0, 0), (d // 3, -20), (2 * d // 3, -20), (d, 0)])
    m.turn(a, r["armR"], [(0, 0), (d // 3, 20), (2 * d // 3, 20), (d, 0)])


def serious(a, r):
    nod(a, r)
    m.blink(a, r["eyes"], a.duration - 6)


def expect(a, r):
    m.bob(a, r["root"], 6, 2)
    m.swing(a, r["armL"], 15, 2)
    m.swing(a, r["armR"], 15, 2)
    m.turn(a, r["head"], [(0, 0), (a.duration // 2, -6), (a.duration, 0)])


def laugh(a, r):
    m.bob(a, r["body"], 4, 4)
    m.swing(a, r["head"], 5, 2)
    m.talk(a, r["mouth"], step=2, pattern=(1, 2))


def bow(a, r):
    d = a.duration
    m.turn(a, r["body"], [(0, 0), (d // 3, 20), (2 * d // 3, 20), (d, 0)])
    m.move(a, r["head"], [(0, (0, 0)), (d // 3, (10, -12)), (2 * d // 3, (10, -12)), (d, (0, 0))])


def dance(a, r):
    m.swing(a, r["root"], 8, 2)
    m.swing(a, r["armL"], 40, 2)
    m.swing(a, r["armR"], 40, 2)
    m.bob(a, r["body"], 6, 4)
    m.swing(a, r["legL"], 12, 2)
    m.swing(a, r["legR"], 12, 2)


def squat(a, r):
    d = a.duration
    m.move(a, r["body"], [(0, (0, 0)), (d // 2, (0, -14)), (d, (0, 0))])
    m.swing(a, r["legL"], 10, 1)
    m.swing(a, r["legR"], 10, 1)


def proud(a, r):
    d = a.duration
    m.turn(a, r["head"], [(0, 0), (d // 4, -8), (3 * d // 4, -8), (d, 0)])
    m.move(a, r["head"], [(0, (0, 0)), (d // 4, (0, 6)), (3 * d // 4, (0, 6)), (d, (0, 0))])
    m.turn(a, r["armL"], [(0, 0), (d // 4, -35), (3 * d // 4, -35), (d, 0)])
    m.turn(a, r["armR"], [(0, 0), (d // 4, 35), (3 * d // 4, 35), (d, 0)])


def fly_in(a, r, sound=""):
    d = a.duration
    m.move(a, r["root"], [(0, (-700, 320)), (d * 3 // 4, (0, 16)), (d, (0, 0))], ("eased", 1))
    m.scale(a, r["root"], [(0, (0.5, 0.5)), (d * 3 // 4, (1, 1)), (d, (1, 1))], ("eased", 1))
    m.turn(a, r["root"], [(0, -20), (d * 3 // 4, 4), (d, 0)])
    m.swing(a, r["armL"], 30, 3)
    m.swing(a, r["armR"], 30, 3)
    if sound:
        a.event(0, sound=sound)


def fly_out(a, r, sound=""):
    d = a.duration
    m.move(a, r["root"], [(0, (0, 0)), (d // 5, (0, -10)), (d, (720, 360))], ("eased", -1))
    m.scale(a, r["root"], [(0, (1, 1)), (d // 5, (1.08, 0.92)), (d, (0.5, 0.5))], ("eased", -1))
    m.turn(a, r["root"], [(0, 0), (d // 5, 0), (d, 20)])
    m.swing(a, r["armL"], 30, 3)
    m.swing(a, r["armR"], 30, 3)
    if sound:
        a.event(d // 5, sound=sound)


def magic(a, r, prefix):
    """Every effect kind on two effect bones: the wand's picture swaps, a particle burst, a looping star."""
    d = a.duration
    m.turn(a, r["armR"], [(0, 0), (6, -130), (14, -110), (22, -140), (30, -115), (d - 6, -130), (d, 0)])
    a.display("wand", 0, 0)
    a.display("wand", d - 2, -1)
    a.event(2, "T+TP+%swand_glow" % prefix, bone="wand")
    a.event(d - 8, "T+TP+%swand" % prefix, bone="wand")
    a.event(d - 4, "T+DEL", bone="wand")
    a.event(d - 3, "T+DEL", bone="wand")
    a.event(8, "T+LZ+%ssparkle.plist" % prefix, bone=r["fx"])
    a.event(24, "T+DEL", bone=r["fx"])
    a.event(26, "T+DH+%sstar,%sstar" % (prefix, prefix), bone=r["fx"])
    a.event(d - 2, "T+DEL", bone=r["fx"])
    a.event(20, "E+magic", action="sparkle")
    a.event(6, sound="magic.mp3")
    m.talk(a, r["mouth"], 4, 16)
