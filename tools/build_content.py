#!/usr/bin/python3
"""Regenerates the sample content pack (assets/). The contact sheet of the characters is drawn by the engine itself
(tests/platform/skeleton/render/ArmatureNodeContactSheetTest.cpp writes docs/images/characters.png).

    /usr/bin/python3 tools/build_content.py           write the files, remove stale ones
    /usr/bin/python3 tools/build_content.py --check   build in a temporary folder and compare; exit 1 on change
    /usr/bin/python3 tools/build_content.py --no-sounds   keep the committed sounds (no espeak-ng/lame needed)

The output depends only on this folder's code: fixed drawings, no randomness, sorted lists, no timestamps.
"""

import argparse
import filecmp
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content import characters, course, coursechars, coursespeech, courseui, extras, legacy, pack, sounds  # noqa: E402
from content import draw  # noqa: E402
from content.draw import bubble, dot, landscape  # noqa: E402
from content.skel import skeleton_xml  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MANIFEST = "tools/content/MANIFEST.txt"
HD = "assets/HDRes/"
LOW = "assets/LOWRes/"
ASSETS = "assets/"
LOADING_EXAMPLES = "tests/data/loading/"
COURSE_SHEET = "docs/images/course-content.png"


class Output:
    def __init__(self, root):
        self.root = root
        self.files = []

    def path(self, rel):
        full = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        self.files.append(rel)
        return full

    def text(self, rel, content):
        with open(self.path(rel), "w", encoding="utf-8", newline="\n") as f:
            f.write(content)

    def png(self, rel, picture):
        picture.save(self.path(rel), optimize=True)

    def jpg(self, rel, picture):
        picture.save(self.path(rel), quality=70, optimize=True)


def build_characters(out):
    for c in characters.all_characters() + coursechars.all_characters():
        xml = ASSETS + c.folder + c.name + ".xml"
        out.text(xml, skeleton_xml(c.name, c.armatures))
        if c.sheet:
            sheet, placed = pack.pack(c.pictures)
            copies = [(HD, c.sheet)] + ([(LOW, c.low_sheet)] if c.low_sheet else [])
            for root, name in copies:
                base = root + c.sheet_folder + name
                out.png(base + ".png", sheet)
                out.text(base + ".plist", pack.plist_text(placed, name + ".png", sheet.size))
                out.text(base + ".atlas", pack.atlas_text(placed, name + ".png", name, sheet.size))


def build(out, with_sounds):
    build_characters(out)

    folder = ASSETS + "armAnimations/"
    out.text(folder + "anipel/AutoPartical/PEL6_sparkle.plist",
             extras.particle_plist("PEL6_sparkle.png", (255, 220, 90)))
    out.png(folder + "anipel/AutoPartical/PEL6_sparkle.png", dot(16, (255, 240, 160)))
    out.text(folder + "anienter/animation/AutoPartical/wjkx_hearts.plist",
             extras.particle_plist("wjkx_hearts.png", (240, 90, 120), 40.0))
    out.png(folder + "anienter/animation/AutoPartical/wjkx_hearts.png", dot(16, (255, 160, 180)))
    for name in ("LoadingA.cfg", "LoadingB.cfg"):
        out.text(folder + "aniloading/" + name, extras.layout_text("loading_bg.jpg", "PEL6_loading", 512, 300, 1))
    landscape(1024, 768).save(out.path(HD + "armAnimations/aniloading/img/loading_bg.jpg"), quality=70,
                              optimize=True)

    # The cloud's skeleton goes with the mascot's, which every module loads, so that it is there whenever a
    # transition shows it; its sheet has a copy per screen kind.
    cloud_sheets = "theme/common/animation/hold/cloudts_%s80.plist"
    lists = {
        # the course platform's mascot and effects come along too: the course scene loads nothing of its own
        "anipel": (["armAnimations/anipel/PEL6.xml", "armAnimations/anipel/PET_01.xml",
                    "armAnimations/anipel/cloudts.xml", "armAnimations/anipel/zov_course.xml"],
                   ["armAnimations/anipel/PEL6.plist", "armAnimations/anipel/PET_01.plist", cloud_sheets % "ios",
                    "armAnimations/anipel/zov_course.plist"],
                   ["armAnimations/anipel/PEL6.plist", "armAnimations/anipel/PET_01.plist", cloud_sheets % "an",
                    "armAnimations/anipel/zov_course.plist"]),
        # the main view's extra folder; its armature shows pictures of the mascot's sheet, which anipel loads
        "animianmian": (["armAnimations/animianmian/PELSPE_mianmian.xml"], []),
        "aniloading": (["armAnimations/aniloading/animation/PEL6_loading.xml"], ["armAnimations/anipel/PEL6.plist"]),
        "anienter": (["armAnimations/anienter/animation/wjkx.xml"], ["armAnimations/anienter/animation/wjkx.plist"]),
        # the story module's background scene also shows the eating module's legacy cat
        "anigushi": (["armAnimations/anigushi/gushi_tuzi.xml"],
                     ["armAnimations/anigushi/gushi_tuzi.plist", legacy.FOLDER + legacy.NAME + ".plist"], None,
                     [legacy.FOLDER + legacy.NAME + ".xml"]),
    }
    for name, files in sorted(lists.items()):
        out.text(ASSETS + "common/pathList/%s.txt" % name, extras.path_list(*files))

    out.png(HD + "vora/img/load/loading_panel.png", draw.loading_panel())
    out.png(HD + "vora/img/load/loading_panel_content.png", draw.loading_panel_content())
    out.png(HD + "vora/img/bg.png", draw.welcome_background())
    out.jpg(HD + "armAnimations/anienter/img/load.jpg", draw.settings_background())

    for folder_name, text in sorted(extras.SAYINGS.items()):
        out.text(ASSETS + folder_name + "action.cfg", text)
    out.png(ASSETS + "speech/pel_hello/hello.png", bubble())
    for folder_name, files in sorted(extras.FOLDER_SAYINGS.items()):
        for name, text in sorted(files.items()):
            out.text(ASSETS + folder_name + name, text)
    out.text(ASSETS + extras.COLLECTION_PATH, extras.collection_text(extras.COLLECTION))

    out.text(LOADING_EXAMPLES + "README.md", extras.LOADING_README)
    out.text(LOADING_EXAMPLES + "sandbox/loading/loading.info", extras.loading_info_text(extras.CAMPAIGN))
    out.jpg(LOADING_EXAMPLES + "sandbox/loading/loading.jpg", draw.campaign_background())
    for name, doc in sorted(extras.LOADING_INFO_VARIANTS.items()):
        out.text(LOADING_EXAMPLES + "info/" + name, extras.loading_info_text(doc))
    out.text(LOADING_EXAMPLES + "info/broken.info", extras.BROKEN_LOADING_INFO)

    out.text(ASSETS + "petconfigs/petRGB.txt", extras.pet_rgb_text())
    out.text(ASSETS + "petconfigs/petBody.json",
             extras.pet_body_text(characters.PET_PARTS, characters.PET_PICTURE, characters.PET_DRESSES))

    course.build(out, ASSETS, HD)
    course_pictures = courseui.pictures()
    for rel, picture in sorted(course_pictures.items()):
        out.png(HD + rel, picture)
    out.png(COURSE_SHEET, courseui.contact_sheet(course_pictures))
    line_sheet, line_placed = pack.pack_whole(courseui.line_sheet_pictures(course_pictures), courseui.LINE_SHEET_SIZE)
    line_name = courseui.LINE_SHEET.rsplit("/", 1)[1] + ".png"
    out.png(HD + courseui.LINE_SHEET + ".png", line_sheet)
    out.text(HD + courseui.LINE_SHEET + ".plist", pack.plist_text(line_placed, line_name, line_sheet.size))
    for folder_name, text in sorted(coursespeech.sayings().items()):
        out.text(ASSETS + folder_name + "action.cfg", text)
    legacy.build(out, ASSETS, HD)

    for folder_name, lines in sorted(sounds.ANISOUND.items()):
        out.text(ASSETS + folder_name + "anisound.cfg", sounds.anisound_text(lines))
    for rel, words in sorted(list(sounds.SOUNDS.items()) + list(coursespeech.sounds().items())):
        if with_sounds:
            sounds.speak(words, out.path(ASSETS + rel))
        else:
            shutil.copyfile(os.path.join(REPO, ASSETS + rel), out.path(ASSETS + rel))
    for rel, make in sorted(sounds.EFFECTS.items()):
        if with_sounds:
            sounds.effect(make(), out.path(ASSETS + rel))
        else:
            shutil.copyfile(os.path.join(REPO, ASSETS + rel), out.path(ASSETS + rel))

    out.text(MANIFEST, "".join(f + "\n" for f in sorted(out.files + [MANIFEST])))


def previous_manifest():
    path = os.path.join(REPO, MANIFEST)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare a fresh build with the committed files")
    parser.add_argument("--no-sounds", action="store_true", help="copy the committed sounds instead of speaking")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        out = Output(tmp)
        build(out, not args.no_sounds)
        changed = [f for f in sorted(set(out.files)) if not os.path.exists(os.path.join(REPO, f))
                   or not filecmp.cmp(os.path.join(tmp, f), os.path.join(REPO, f), shallow=False)]
        stale = sorted(set(previous_manifest()) - set(out.files))
        if args.check:
            for f in changed:
                print("changed: " + f)
            for f in stale:
                print("stale: " + f)
            return 1 if changed or stale else 0
        for f in changed:
            os.makedirs(os.path.dirname(os.path.join(REPO, f)), exist_ok=True)
            shutil.copyfile(os.path.join(tmp, f), os.path.join(REPO, f))
        for f in stale:
            if os.path.exists(os.path.join(REPO, f)):
                os.remove(os.path.join(REPO, f))
        print("%d files, %d written, %d removed" % (len(set(out.files)), len(changed), len(stale)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
