"""What the course mascot says (vora/audio/zov002/ ... zov042/) and how it moves meanwhile.

Each folder holds "action.cfg" and its spoken "zovNNN.mp3". The sayings are composite ones on the course
mascot "zov_pel8z": an opening movement played once while the sound starts, then the talking loop (movement 1)
until the sound has ended. Its header names the mascot so the header is never "null" (which would leave the mascot
standing still).
"""

MASCOT = "zov_pel8z"
TALK = 1
OPENINGS = {"wave": 2, "giggle": 3, "cheer": 4, "point": 5, "talk": None}

# folder number -> (opening movement, words)
LINES = {
    # just registered
    2: ("wave", "Welcome aboard! I am Pel, your learning buddy."),
    3: ("wave", "Hello, new friend! Let's start our trip together!"),
    # mornings, 5 to 9
    4: ("wave", "Good morning! Are you ready to learn?"),
    5: ("wave", "Morning! The sun is up, and so are we!"),
    6: ("wave", "Good morning, little friend! Off we go!"),
    # days, 10 to 18
    7: ("wave", "Hello! Nice to see you again!"),
    8: ("wave", "Hi there! Which station shall we visit today?"),
    9: ("wave", "Good afternoon! Let's learn something new!"),
    # evenings, 19 to 22
    10: ("wave", "Good evening! One little lesson before bed?"),
    11: ("wave", "Hello again! Let's have a cosy evening lesson."),
    12: ("wave", "Good evening, friend! I missed you!"),
    # late at night and very early
    13: ("talk", "It is very late! Just a short one, then sleep."),
    14: ("talk", "Shh, the stars are out. Time to rest soon!"),
    15: ("talk", "Hello, night owl! Don't stay up too late."),
    # taps on the mascot of the channel screen
    16: ("giggle", "Hee hee, that tickles!"),
    17: ("giggle", "Pick a channel, and off we go!"),
    # greetings of the course line
    18: ("point", "Here is your course line! Tap the shining star."),
    19: ("wave", "All aboard! The next station is waiting."),
    20: ("point", "Let's see where we are on the line!"),
    21: ("wave", "Welcome to the station! Which lesson today?"),
    # after a newly finished lesson
    22: ("cheer", "Hooray! You finished a lesson!"),
    23: ("cheer", "Great job! The next station is open!"),
    # taps on the mascot of the course line
    24: ("giggle", "Hee hee! Tap a lesson to begin."),
    25: ("giggle", "I am right here with you!"),
    26: ("giggle", "Ding ding! Let's keep going!"),
    27: ("giggle", "You are doing great!"),
    # spare lines
    28: ("talk", "Let's learn and play together!"),
    29: ("talk", "Every station has something new."),
    30: ("cheer", "You are a star!"),
    31: ("talk", "Let's listen carefully."),
    32: ("wave", "See you at the next station!"),
    # the special days
    33: ("cheer", "Happy New Year's Eve! Let's learn and have fun!"),
    34: ("cheer", "Happy Spring Festival! Good luck in the new year!"),
    35: ("cheer", "Happy New Year, little friend!"),
    # a tap on a lesson that is not open yet
    36: ("point", "That station is still closed. Let's finish today's lesson first!"),
    37: ("point", "Not yet! The shining lesson comes first."),
    # no new lesson today
    38: ("talk", "Well done! Come back tomorrow for a new lesson."),
    39: ("talk", "That's all for today. See you tomorrow!"),
    # a finished lesson tapped
    40: ("point", "You finished this one already! Watch it again?"),
    # a lesson without content
    41: ("talk", "Oops, this lesson is not ready yet."),
    42: ("talk", "This station is still being built. Let's look somewhere else!"),
}


def folder(number):
    return "vora/audio/zov%03d/" % number


def action_text(number):
    opening, _ = LINES[number]
    sound = "zov%03d.mp3" % number
    lines = ["%s,%s,0,0" % (MASCOT, sound)]
    index = OPENINGS[opening]
    if index is not None:
        lines.append("0|%s,%d,0|null" % (MASCOT, index))
        lines.append("1.5|%s,%d|null" % (MASCOT, TALK))
    else:
        lines.append("0|%s,%d|null" % (MASCOT, TALK))
    return "\n".join(lines) + "\n"


def sayings():
    """Folder -> action.cfg text."""
    return {folder(n): action_text(n) for n in LINES}


def sounds():
    """Path under the asset root -> words."""
    return {folder(n) + "zov%03d.mp3" % n: words for n, (_, words) in LINES.items()}
