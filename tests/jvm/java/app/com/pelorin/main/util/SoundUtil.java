package com.pelorin.main.util;

import com.pelorin.jvmtest.HostRecorder;

public final class SoundUtil {
    private static final SoundUtil INSTANCE = new SoundUtil();

    public static SoundUtil getInstance() {
        return INSTANCE;
    }

    /** Reports to the library that the sound started with this key has ended. */
    public native void playSoundFinish(String key);

    public void playSound(String path, String key) {
        HostRecorder.record("playSound", path, key);
    }

    public int getSoundDuration(String key) {
        return key.length() * 100;
    }

    public int getCurrentPosition(String key) {
        return 250;
    }

    public boolean setCurrentTime(String key, int position) {
        HostRecorder.record("setCurrentTime", key, position);
        return position >= 0;
    }

    public float getVolume(String key) {
        return 0.5f;
    }

    public boolean setVolume(String key, float volume) {
        HostRecorder.record("setVolume", key, volume);
        return volume <= 1.0f;
    }

    public void stop() {
        HostRecorder.record("stop");
    }

    public void stop(String key) {
        HostRecorder.record("stop", key);
    }

    public void pauseAll() {
        HostRecorder.record("pauseAll");
    }

    public void resumAll() {
        HostRecorder.record("resumAll");
    }
}
