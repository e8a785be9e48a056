"""Short phrases spoken by espeak-ng and encoded to small mono MP3s with lame."""

import os
import subprocess
import tempfile

VOICE = ["-v", "en-us+f3", "-s", "150", "-p", "62"]
ENCODE = ["--quiet", "-m", "m", "-b", "16", "--resample", "16", "--noreplaygain"]


def speak(text, out_path):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "line.wav")
        subprocess.run(["espeak-ng", *VOICE, "-w", wav, text], check=True)
        subprocess.run(["lame", *ENCODE, wav, out_path], check=True)


# path under the asset root -> words
SOUNDS = {
    "allaudios/animationSound/boing.mp3": "boing!",
    "allaudios/animationSound/whoosh.mp3": "whoosh!",
    "common/effect/chuanyue.mp3": "whoosh!",
    "armAnimations/anipel/sounds/PEL6ZH_3.mp3": "hi there!",
    "armAnimations/anipel/sounds/good.mp3": "good job!",
    "armAnimations/anipel/sounds/hello.mp3": "hello, friend!",
    "armAnimations/anipel/sounds/letsgo.mp3": "let's go!",
    "armAnimations/anipel/sounds/magic.mp3": "abracadabra!",
    "armAnimations/anipel/sounds/meow.mp3": "meow!",
    "armAnimations/anipel/sounds/touch.mp3": "hee hee!",
    "armAnimations/anipel/sounds/yay.mp3": "yay!",
    "armAnimations/aniloading/animation/sounds/flyin.mp3": "here I come!",
    "armAnimations/aniloading/animation/sounds/flyout.mp3": "bye bye!",
    "armAnimations/anienter/animation/sounds/hello.mp3": "hello! welcome!",
    "armAnimations/anienter/animation/sounds/tweet.mp3": "tweet tweet!",
    "armAnimations/anigushi/sounds/giggle.mp3": "hee hee hee!",
    "armAnimations/anigushi/sounds/story.mp3": "once upon a time",
    "vora/audio/zov001/zov001.mp3": "hi! I am Pel. let's learn together!",
    "speech/pel_hello/hello.mp3": "hello! nice to see you!",
    "speech/pel_story/story.mp3": "look! a little bird. it says hello. good job!",
    "speech/pel_name/name.mp3": "you did it! well done!",
    "speech/pack/wow.mp3": "wow! look at that!",
    "speech/pack/count.mp3": "one, two, three!",
    "speech/pack/three.mp3": "hello! shall we play?",
    "allaudios/13/baobao.mp3": "little friend!",
}

# Per-movement sounds ("anisound.cfg" beside the sounds): key armature_index -> file in the same folder.
ANISOUND = {
    "armAnimations/anipel/sounds/": [("PEL6ZH_5", "hello.mp3"), ("PEL6ZH_6", "good.mp3"),
                                     ("PEL6ZH_16", "letsgo.mp3"), ("PEL6CH_10", "hello.mp3"),
                                     ("PET_01_4", "meow.mp3")],
    "armAnimations/aniloading/animation/sounds/": [("PEL6_loading_0", "flyin.mp3"), ("PEL6_loading_2", "flyout.mp3")],
    "armAnimations/anienter/animation/sounds/": [("wjkx_a1_1", "hello.mp3"), ("wjkx_a1_4", "hello.mp3")],
    "armAnimations/anigushi/sounds/": [("gushi_tuzi_3", "story.mp3"), ("gushi_tuzi_4", "giggle.mp3")],
}


def anisound_text(lines):
    return "".join("%s,%s\n" % line for line in lines)
