package com.pelorin.main.util;

import com.pelorin.jvmtest.Mp3Length;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A host's sound player on the frame clock a test steps: a started sound "plays" for its MP3's length (see
 * {@link Mp3Length}) and ends once the frames stepped since its start add up to that length. Paths the library
 * passes relative are read under the package root, as a host reads them from its assets. A file that cannot be read
 * or holds no audio frame has length 0 and ends with the next frame, so nobody waits for it forever. Starting a key
 * that plays restarts it; stopping a sound ends it without a report. Positions and lengths are whole milliseconds.
 */
public final class SoundPlayer {
    private static final class Sound {
        final String key;
        final double seconds;
        double elapsed;
        float volume = 1.0f;

        Sound(String key, double seconds) {
            this.key = key;
            this.seconds = seconds;
        }
    }

    private final Path packageRoot;
    private final List<Sound> playing = new ArrayList<>();
    private final Map<String, Double> lengths = new HashMap<>();
    private boolean paused;

    public SoundPlayer(Path packageRoot) {
        this.packageRoot = packageRoot;
    }

    /** The length in seconds of the sound file at this path, as the library names it. */
    public synchronized double lengthOf(String path) {
        return lengths.computeIfAbsent(path, this::measure);
    }

    private double measure(String path) {
        Path file = Path.of(path);
        try {
            return Mp3Length.of(Files.readAllBytes(file.isAbsolute() ? file : packageRoot.resolve(path))).seconds();
        } catch (IOException | RuntimeException e) {
            System.out.println("[host] sound " + path + " cannot be played (" + e + "); its end comes at once");
            return 0.0;
        }
    }

    synchronized void start(String path, String key) {
        stop(key);
        playing.add(new Sound(key, lengthOf(path)));
    }

    synchronized void stop(String key) {
        playing.removeIf(sound -> sound.key.equals(key));
    }

    synchronized void stopAll() {
        playing.clear();
    }

    synchronized void pause(boolean pause) {
        paused = pause;
    }

    synchronized int lengthMs(String key) {
        Sound sound = find(key);
        return sound == null ? 0 : (int) Math.round(sound.seconds * 1000.0);
    }

    synchronized int positionMs(String key) {
        Sound sound = find(key);
        return sound == null ? 0 : (int) Math.round(sound.elapsed * 1000.0);
    }

    synchronized boolean seek(String key, int ms) {
        Sound sound = find(key);
        if (sound != null) {
            sound.elapsed = Math.max(0.0, Math.min(ms / 1000.0, sound.seconds));
        }
        return sound != null;
    }

    synchronized float volume(String key) {
        Sound sound = find(key);
        return sound == null ? 0.0f : sound.volume;
    }

    synchronized boolean setVolume(String key, float volume) {
        Sound sound = find(key);
        if (sound != null) {
            sound.volume = volume;
        }
        return sound != null;
    }

    /** Keys of the sounds playing now, oldest first. */
    public synchronized List<String> playingKeys() {
        return playing.stream().map(sound -> sound.key).toList();
    }

    /**
     * One frame of {@code seconds} has passed: answers the keys of the sounds that ended with it, which have left
     * the player already (a listener told of the end may start the same key again).
     */
    synchronized List<String> advance(double seconds) {
        List<String> ended = new ArrayList<>();
        if (paused) {
            return ended;
        }
        playing.removeIf(sound -> {
            sound.elapsed += seconds;
            if (sound.elapsed >= sound.seconds) {
                ended.add(sound.key);
                return true;
            }
            return false;
        });
        return ended;
    }

    private Sound find(String key) {
        for (Sound sound : playing) {
            if (sound.key.equals(key)) {
                return sound;
            }
        }
        return null;
    }
}
