"""The course platform's content: what the modelled server answers (channel list, one-channel records, task
progress, lesson details, coins and the head teacher's messages), the three course documents the host keeps for
each channel, the covers and channel packages it downloads, and the two tables shipped with the app
(vora/lottery.data, vora/linepos.cfg) with the lottery's pictures.

Everything is derived from the CHANNELS table, so the documents agree with each other: lesson i of a line gets
task template i, and progress names lessons by their 1-based position on the line."""

import json

from content.courseui import channel_card
from content.draw import Canvas, darker, lighter, star_points

HOST = "http://res.pelorin.sim/"
SERVER = "server/"
SEASON_START = 1767225600  # 2026-01-01
SEASON_END = 1798761600  # 2027-01-01

# The task items every template draws from (the task item document).
TASK_ITEMS = [
    (101, "Watch the lesson", "watch it to the end", 1, 1, 5),
    (102, "Answer", "three questions after the lesson", 2, 1, 5),
    (103, "Draw", "a picture of what you saw", 3, 2, 1),
    (104, "Sing along", "the lesson's song", 4, 1, 3),
    (105, "Tell a friend", "what you learnt", 5, 2, 1),
]

# Task lists handed to the lessons in turn; a lesson's own list in `EMPTY_TASKS` is empty (never complete).
TASK_LISTS = ["101|102", "101|102|103", "101", "101|104"]


class Channel:
    def __init__(self, channel_id, name, name_zh, lessons, done, kind=0, topics=(), empty_tasks=(), partial=0):
        self.id = channel_id
        self.name = name
        self.name_zh = name_zh
        self.lessons = lessons
        self.done = done  # lessons 1..done have every task reported
        self.partial = partial  # and this one its first task only (0: none)
        self.kind = kind  # 3 = drawing channel
        self.topics = topics
        self.empty_tasks = set(empty_tasks)

    def course_id(self, i):
        return self.id * 1000 + i

    def lesson_id(self, i):
        return 900000 + self.id * 1000 + i

    def template_id(self, i):
        return self.id * 1000 + 500 + i

    def tasklist(self, i):
        return "" if i in self.empty_tasks else TASK_LISTS[(i - 1) % len(TASK_LISTS)]

    def topic(self, i):
        return self.topics[(i - 1) % len(self.topics)]

    def package(self):
        return "ch%d_v1" % self.id


TOPICS_EN = [("Colours", "颜色"), ("Shapes", "形状"), ("Numbers", "数字"), ("Animals", "动物"), ("Songs", "儿歌"),
             ("Family", "家人"), ("Food", "食物"), ("Weather", "天气"), ("Toys", "玩具"), ("Body", "身体"),
             ("Clothes", "衣服"), ("Seasons", "季节"), ("Vehicles", "交通"), ("Fruit", "水果"), ("Home", "家")]
TOPICS_STORY = [("The Brave Fox", "勇敢的狐狸"), ("Moon Rabbit", "月亮兔"), ("Lost Kite", "丢失的风筝"),
                ("Rain Drum", "雨鼓"), ("Little Boat", "小船"), ("Snow Bear", "雪熊"), ("Green Door", "绿门")]
TOPICS_DRAW = [("Sun", "太阳"), ("Tree", "大树"), ("Fish", "小鱼"), ("House", "房子"), ("Flower", "花")]

CHANNELS = [
    Channel(11, "Word Park", "单词乐园", 5, 2, topics=TOPICS_EN, partial=3),
    Channel(12, "Number Garden", "数字花园", 30, 12, topics=TOPICS_EN, empty_tasks=(20,)),
    Channel(13, "Story Forest", "故事森林", 150, 40, topics=TOPICS_STORY, partial=41),
    Channel(14, "Drawing Studio", "绘画教室", 5, 0, kind=3, topics=TOPICS_DRAW),
    Channel(15, "Music Corner", "音乐角", 0, 0, topics=TOPICS_EN),
]

COVER_COUNT = 8
COVER_COLORS = [(240, 120, 110), (250, 180, 80), (240, 220, 90), (130, 200, 110), (100, 190, 210),
                (110, 140, 230), (170, 120, 220), (230, 130, 190)]


def dumps(doc):
    return json.dumps(doc, ensure_ascii=False, separators=(",", ":")) + "\n"


def lines_of(head, items, tail):
    """A JSON document written one array element a line: `head` and `tail` are the text around the array."""
    return head + "\n" + ",\n".join(json.dumps(item, ensure_ascii=False, separators=(",", ":"))
                                    for item in items) + "\n" + tail + "\n"


def cover_url(name):
    return HOST + SERVER + "covers/" + name


def lesson_cover(i):
    return "lesson_%d.png" % (1 + (i - 1) % COVER_COUNT)


# --- server answers ------------------------------------------------------------------------------------------------

def channel_record(c):
    return {
        "channel": c.name_zh, "channelId": c.id, "cover": cover_url("channel_%d.png" % c.id), "desc": c.name,
        "endTime": SEASON_END, "label": "new" if c.kind == 3 else "", "lessonId": c.lesson_id(1),
        "startTime": SEASON_START, "type": c.kind, "play": 1, "sourceUrl": HOST + SERVER + "packages/" + c.package(),
        "redirecturl": "", "release": 1, "tasktemplateid": c.id * 10,
        "giftimage": "gift_%d_a.png|gift_%d_b.png" % (c.id, c.id), "giftnum": "1|3",
    }


def channel_list():
    return lines_of('{"list":[', [channel_record(c) for c in CHANNELS], "]}")


def one_channel(c):
    record = {k: v for k, v in channel_record(c).items() if k not in ("channel", "giftimage", "giftnum")}
    return dumps({"result": record})


def completions(c):
    done = []
    for position in range(1, c.done + 1):
        for task in c.tasklist(position).split("|"):
            if task:
                done.append({"taskid": int(task), "ranking": position})
    if c.partial:
        first = c.tasklist(c.partial).split("|")[0]
        if first:
            done.append({"taskid": int(first), "ranking": c.partial})
    return done


def task_progress(c):
    return lines_of('{"result":{"channelId":%d,"info":[' % c.id, completions(c), "]}}")


def course_details(c, i):
    title, title_zh = c.topic(i)
    return dumps({"result": {
        "channelId": c.id, "courseId": c.course_id(i), "lessonId": c.lesson_id(i), "title": title,
        "title_zh": title_zh, "video": HOST + "video/%d.mp4" % c.course_id(i), "duration": 600 if c.kind == 3 else 900,
        "teacher": "Ms. Lin"}})


COIN_EXP = {"result": {"wiseCoin": 120, "expPoint": 340, "level": 3, "currentLevelPoint": 300,
                       "nextLevelPoint": 400}}
NO_PROGRESS = {"result": {"info": []}}
NO_MESSAGES = {"result": {"ishighlight": 0}}
OPERATE_STATE = {"status": 1}


# --- course documents ----------------------------------------------------------------------------------------------

def lesson_record(c, i):
    title, title_zh = c.topic(i)
    number = (i - 1) // len(c.topics) + 1
    name_zh = "第%d课 %s" % (i, title_zh)
    if i == 1:
        name_zh = "第1课\r\n%s" % title_zh  # the server's editors leave line breaks in; the reader drops them
    return {"course_id": c.course_id(i), "lesson_id": c.lesson_id(i), "course_name": "%s %d" % (title, number),
            "course_name_zh": name_zh, "description": "Lesson %d of %s" % (i, c.name),
            "knowledge": "%s, part %d" % (title.lower(), number), "course_cover": cover_url(lesson_cover(i))}


def course_line(c):
    head = '{"result":{"info":{"channel_id":%d,"title":%s,"subhead":%s,"course":[' % (
        c.id, json.dumps(c.name), json.dumps("%d lessons" % c.lessons))
    if not c.lessons:
        return head + "]}}}\n"
    return lines_of(head, [lesson_record(c, i) for i in range(1, c.lessons + 1)], "]}}}")


def channel_tasks(c):
    templates = []
    for i in range(1, c.lessons + 1):
        coins = i % 5 != 0
        templates.append({"id": c.template_id(i), "name": "Lesson %d" % i, "rewardtype": 1 if coins else 2,
                          "rewardvalue": 10 if coins else 1, "tasklist": c.tasklist(i)})
    if not templates:
        return '{"result":{"info":[]}}\n'
    return lines_of('{"result":{"info":[', templates, "]}}")


def task_items():
    items = [{"id": i, "taskname": name, "taskdesc": desc, "tasktype": kind, "rewardtype": reward,
              "rewardvalue": value} for i, name, desc, kind, reward, value in TASK_ITEMS]
    return lines_of('{"result":[', items, "]}")


def package_help(c):
    return "%s：\n1.%d lessons, one new lesson a day\n2.finished lessons can be watched again\n" % (c.name_zh,
                                                                                                c.lessons)


# --- pictures ------------------------------------------------------------------------------------------------------

def cover(color, shape, width=120, height=90):
    c = Canvas(width, height)
    c.rounded((1, 1, width - 1, height - 1), 12, lighter(color, 0.55), outline=darker(color), width=2)
    cx, cy, r = width / 2, height / 2, height * 0.3
    if shape == 0:
        c.ellipse((cx - r, cy - r, cx + r, cy + r), color)
    elif shape == 1:
        c.polygon(star_points(cx, cy, r * 1.15, r * 0.5), color)
    elif shape == 2:
        c.polygon([(cx, cy - r), (cx + r, cy + r * 0.8), (cx - r, cy + r * 0.8)], color)
    else:
        c.rounded((cx - r, cy - r, cx + r, cy + r), 6, color)
    return c.done()


def lesson_covers():
    """Lesson covers as large as the task panel's cover window (360 x 220)."""
    return {lesson_cover(i + 1): cover(COVER_COLORS[i], i % 4, 360, 220) for i in range(COVER_COUNT)}


def channel_covers():
    """Channel cards as large as the default cover of the channel buttons (280 x 340)."""
    return {"channel_%d.png" % c.id: channel_card(n) for n, c in enumerate(CHANNELS)}


# --- shipped tables ------------------------------------------------------------------------------------------------

# Prize pictures: name -> (colour, shape).
PRIZES = {"coin": ((250, 200, 60), 0), "star": ((250, 180, 80), 1), "gift": ((230, 110, 120), 3),
          "pencil": ((110, 160, 230), 2)}

# Lottery groups: id -> prizes (awardId, amount, picture, slot, text, awardType or None for a six-field line).
LOTTERY = {
    1: [(1001, 5, "coin", 1, "5 coins", 1), (1002, 1, "star", 2, "a star", 2), (1003, 10, "coin", 3, "10 coins", 1),
        (1004, 1, "gift", 4, "a gift", 3), (1005, 20, "coin", 5, "20 coins", 1), (1006, 1, "pencil", 6, "a pencil", 3),
        (1007, 2, "star", 7, "2 stars", 2), (1008, 50, "coin", 8, "50 coins", 1)],
    2: [(2001, 10, "coin", 1, "10 coins", 1), (2002, 1, "gift", 2, "a gift", 3), (2003, 3, "star", 3, "3 stars", 2),
        (2004, 30, "coin", 4, "30 coins", 1), (2005, 1, "pencil", 5, "a pencil", 3),
        (2006, 5, "star", 6, "5 stars", 2)],
    # The last group: no header follows it, and its lines leave the award type out (1).
    3: [(3001, 100, "coin", 1, "100 coins", None), (3002, 200, "coin", 2, "200 coins", None),
        (3003, 300, "coin", 3, "300 coins", None), (3004, 500, "coin", 4, "500 coins", None)],
}


def lottery_text():
    lines = []
    for group, prizes in sorted(LOTTERY.items()):
        lines.append("%d" % group)
        for award, amount, picture, slot, text, kind in prizes:
            fields = [str(award), str(amount), picture + ".png", picture + "_big.png", str(slot), text]
            if kind is not None:
                fields.append(str(kind))
            lines.append(",".join(fields))
    return "\r\n".join(lines) + "\r\n"


def prize_pictures():
    pictures = {}
    for name, (color, shape) in sorted(PRIZES.items()):
        pictures[name + ".png"] = cover(color, shape, 64, 64)
        pictures[name + "_big.png"] = cover(color, shape, 160, 160)
    return pictures


# The course line is drawn in segments of these sizes, left to right; each position list holds one page's points.
LINE_SIZES = [(2048, 768), (2048, 768), (1536, 768)]


def _wave(count, width, base, amplitude, start=0.0):
    points = []
    for k in range(count):
        x = 120 + k * (width - 240) / max(1, count - 1)
        y = base + amplitude * (1 if (k + int(start)) % 2 == 0 else -1)
        points.append((round(x, 1), round(y, 1)))
    return points


def linepos_text():
    lines = ["#".join("%d,%d" % s for s in LINE_SIZES)]
    for page, (width, height) in enumerate(LINE_SIZES):
        stations = _wave(8 if width == 2048 else 6, width, height * 0.45, 90, page)
        lines.append("#".join(["station"] + ["%g,%g" % p for p in stations]))
    for page, (width, height) in enumerate(LINE_SIZES):
        clouds = [(width * 0.2, height * 0.85), (width * 0.55, height * 0.9), (width * 0.85, height * 0.82)]
        lines.append("#".join(["cloud"] + ["%g,%g" % (round(x, 1), round(y, 1)) for x, y in clouds]))
    lines.append("flag#0,70#-12,64")
    lines.append("head#160,384")
    return "\n".join(lines) + "\n"


# --- the whole pack ------------------------------------------------------------------------------------------------

def build(out, assets, hd):
    server = assets + SERVER
    out.text(server + "channel/list.json", channel_list())
    for c in CHANNELS:
        out.text(server + "channel/oneinfo/%d.json" % c.id, one_channel(c))
        out.text(server + "task/getusertaskinfo/%d.json" % c.id, task_progress(c))
        out.text(server + "course/line/%d.json" % c.id, course_line(c))
        out.text(server + "course/task/%d.json" % c.id, channel_tasks(c))
        out.text(server + "packages/%s/disible.txt" % c.package(), package_help(c))
        for i in range(1, c.lessons + 1):
            out.text(server + "2001/%d_%d.json" % (c.id, c.course_id(i)), course_details(c, i))
    out.text(server + "course/taskunit.json", task_items())
    out.text(server + "task/getusertaskinfo.json", dumps(NO_PROGRESS))
    out.text(server + "2003.json", dumps(COIN_EXP))
    out.text(server + "2007.json", dumps(NO_MESSAGES))
    out.text(server + "2007/11.json", dumps({"result": {"ishighlight": 2}}))
    out.text(server + "peltvapp/apprec.json", dumps(OPERATE_STATE))
    for name, picture in sorted(list(lesson_covers().items()) + list(channel_covers().items())):
        out.png(server + "covers/" + name, picture)

    out.text(assets + "vora/lottery.data", lottery_text())
    out.text(assets + "vora/linepos.cfg", linepos_text())
    for name, picture in sorted(prize_pictures().items()):
        out.png(hd + "vora/img/lottery/" + name, picture)
