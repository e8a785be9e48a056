package com.pelorin.main.util;

import com.pelorin.jvmtest.HostRecorder;
import java.util.List;

/**
 * The host's sound operations. Without a player (the bridge checks) they answer fixed values; with one (the launch)
 * sounds play on the test's frame clock and their ends are reported back through {@link #playSoundFinish}.
 */
public final class SoundUtil {
    private static final SoundUtil INSTANCE = new SoundUtil();
    private static volatile SoundPlayer player;

    public static SoundUtil getInstance() {
        return INSTANCE;
    }

    /** Plays the library's sounds with this player from now on. */
    public static void usePlayer(SoundPlayer sounds) {
        player = sounds;
    }

    /**
     * A frame of {@code seconds} was stepped: reports each sound that ended with it, oldest first, on the calling
     * thread, which must be the GL thread. Answers the keys reported.
     */
    public List<String> frameStepped(double seconds) {
        SoundPlayer sounds = player;
        if (sounds == null) {
            return List.of();
        }
        List<String> ended = sounds.advance(seconds);
        for (String key : ended) {
            playSoundFinish(key);
        }
        return ended;
    }

    /** Reports to the library that the sound started with this key has ended. */
    public native void playSoundFinish(String key);

    public void playSound(String path, String key) {
        HostRecorder.record("playSound", path, key);
        if (player != null) {
            player.start(path, key);
        }
    }

    public int getSoundDuration(String key) {
        return player != null ? player.lengthMs(key) : key.length() * 100;
    }

    public int getCurrentPosition(String key) {
        return player != null ? player.positionMs(key) : 250;
    }

    public boolean setCurrentTime(String key, int position) {
        HostRecorder.record("setCurrentTime", key, position);
        return player != null ? player.seek(key, position) : position >= 0;
    }

    public float getVolume(String key) {
        return player != null ? player.volume(key) : 0.5f;
    }

    public boolean setVolume(String key, float volume) {
        HostRecorder.record("setVolume", key, volume);
        return player != null ? player.setVolume(key, volume) : volume <= 1.0f;
    }

    public void stop() {
        HostRecorder.record("stop");
        if (player != null) {
            player.stopAll();
        }
    }

    public void stop(String key) {
        HostRecorder.record("stop", key);
        if (player != null) {
            player.stop(key);
        }
    }

    public void pauseAll() {
        HostRecorder.record("pauseAll");
        if (player != null) {
            player.pause(true);
        }
    }

    public void resumAll() {
        HostRecorder.record("resumAll");
        if (player != null) {
            player.pause(false);
        }
    }
}
