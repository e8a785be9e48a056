"""Short phrases spoken by espeak-ng and short effects synthesised here, encoded to small mono MP3s with lame."""

import math
import os
import struct
import subprocess
import tempfile
import wave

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


# --- short effects, synthesised ---------------------------------------------------------------------------------

EFFECT_RATE = 22050
ENCODE_EFFECT = ["--quiet", "-m", "m", "-b", "32", "--resample", "22.05", "--noreplaygain"]


def _note(freq, seconds, volume=0.5, glide=None, decay=8.0, overtone=0.3):
    """Samples of one bell-like note: a sine with a softer octave, a quick attack and an exponential fall;
    `glide` slides the pitch to that frequency."""
    count = int(seconds * EFFECT_RATE)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / EFFECT_RATE
        f = freq if glide is None else freq + (glide - freq) * (i / max(1, count - 1))
        phase += 2 * math.pi * f / EFFECT_RATE
        attack = min(1.0, t / 0.004)
        release = min(1.0, (count - i) / (0.01 * EFFECT_RATE))
        env = attack * release * math.exp(-decay * t)
        out.append(volume * env * (math.sin(phase) + overtone * math.sin(2 * phase)))
    return out


def _mix(parts):
    """Parts (start seconds, samples) summed into one track."""
    length = max(int(start * EFFECT_RATE) + len(samples) for start, samples in parts)
    track = [0.0] * length
    for start, samples in parts:
        at = int(start * EFFECT_RATE)
        for i, value in enumerate(samples):
            track[at + i] += value
    return track


def _notes(freqs, step, seconds, volume=0.4, decay=6.0):
    return [(i * step, _note(f, seconds, volume, decay=decay)) for i, f in enumerate(freqs)]


C5, E5, G5, C6, E6, G6, B6, C7, E7 = 523.25, 659.25, 783.99, 1046.5, 1318.5, 1568.0, 1975.5, 2093.0, 2637.0

EFFECTS = {
    # a soft pop
    "vora/sounds/btnclick.mp3": lambda: _mix([(0, _note(1400, 0.07, 0.6, glide=700, decay=30, overtone=0.1))]),
    # the flag running up its pole
    "vora/sounds/redflag.mp3": lambda: _mix(_notes([C5, E5, G5, C6], 0.08, 0.3) +
                                            [(0.32, _note(E6, 0.45, 0.3, decay=5))]),
    # a little fanfare for the coins
    "vora/sounds/award.mp3": lambda: _mix(_notes([G5, C6, E6], 0.11, 0.25, 0.35) +
                                          [(0.33, _note(G6, 0.7, 0.3, decay=3)), (0.33, _note(C6, 0.7, 0.2, decay=3)),
                                           (0.33, _note(E6, 0.7, 0.2, decay=3))]),
    # rising to the next level
    "vora/sounds/exp.mp3": lambda: _mix([(0, _note(400, 0.45, 0.35, glide=1600, decay=1.5)),
                                         (0.42, _note(C7, 0.5, 0.25, decay=5)),
                                         (0.5, _note(G6, 0.5, 0.2, decay=5))]),
    # sparkles on the new current lesson
    "vora/sounds/change.mp3": lambda: _mix(_notes([E6, B6, E7, B6, E7], 0.07, 0.25, 0.25, decay=12)),
}


def effect(samples, out_path):
    peak = max(1e-6, max(abs(v) for v in samples))
    scale = min(1.0, 0.9 / peak) * 32767
    frames = b"".join(struct.pack("<h", int(round(v * scale))) for v in samples)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "effect.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(EFFECT_RATE)
            w.writeframes(frames)
        subprocess.run(["lame", *ENCODE_EFFECT, wav, out_path], check=True)
