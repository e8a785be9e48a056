package com.pelorin.jvmtest;

import com.pelorin.main.Pelorin;
import com.pelorin.main.util.JavaUtil;
import com.pelorin.main.util.SoundPlayer;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The whole first launch of the real libpelorin.so on the sample content pack, driven from Java as an Android host
 * drives it: the GL thread sets the folders, starts the surface and steps frames; the Java host classes answer the
 * host operations; {@link SoundPlayer} plays each sound for its MP3's length on the stepped frame clock and the GL
 * thread reports its end through {@code playSoundFinish}; meanwhile a second Java thread hands in answers and
 * signals. Everything is counted in frames, never in time, so the checks hold at any machine speed: only the frame
 * the loading finishes in may vary, within a cap far beyond what it needs. Returns the number of failed checks.
 * The host's set-up is {@link RoadHost}'s.
 */
public final class LaunchDriver {
    private static final float DT = RoadHost.DT;
    /** Frames the launch may take at most: two minutes of frame time. */
    private static final int FRAME_CAP = 120 * 60;
    /** Frames run once all is settled, to see that the host is not told again. */
    private static final int FRAMES_AFTER = 120;
    private static final String GREETING = "vora/audio/zov001/zov001.mp3";

    // The second thread's calls come in rounds; round i starts once FIRST_ROUND + i * ROUND_FRAMES frames have been
    // stepped and runs alongside the next ROUND_FRAMES frames. All end by frame 92: the welcome animation alone lasts longer than that
    // on the sample pack, so every round falls into the loading whatever the machine's speed.
    private static final int ROUNDS = 30;
    private static final int FIRST_ROUND = 2;
    private static final int ROUND_FRAMES = 3;

    private static final int WIDTH = RoadHost.WIDTH;
    private static final int HEIGHT = RoadHost.HEIGHT;
    private static final Checks CHECKS = new Checks();
    private static boolean drawing;

    private LaunchDriver() {}

    public static int run(String library) throws IOException {
        RoadHost.run("pelorin-launch-", CHECKS, host -> drive(library, host));
        int failures = CHECKS.failures();
        System.out.println(failures == 0 ? "all JVM first-launch checks passed" : failures + " checks failed");
        return failures;
    }

    private static void drive(String library, RoadHost host) throws IOException {
        SoundPlayer player = host.player;
        Path assets = host.assets;
        double greetingSeconds = player.lengthOf(GREETING);
        Mp3Length greeting = Mp3Length.of(Files.readAllBytes(assets.resolve(GREETING)));
        // The pack's sounds are constant-bit-rate, so the length also follows from the size: bits / bit rate.
        double bySize = Files.size(assets.resolve(GREETING)) * 8.0 / (greeting.first().bitrateKbps() * 1000.0);
        CHECKS.expect("the greeting is 16 kbit/s mono MPEG-2 layer III at 16 kHz", List.of("2 3 16 16000 true"),
               List.of(greeting.first().version() + " " + greeting.first().layer() + " "
                       + greeting.first().bitrateKbps() + " " + greeting.first().sampleRate() + " "
                       + greeting.first().mono()));
        CHECKS.check("its length from the frame headers (" + greetingSeconds + " s) matches the one from its size",
              greetingSeconds > 1.0 && Math.abs(greetingSeconds - bySize) < 1e-9, "by size " + bySize + " s");

        host.start(library);
        drawing = host.drawing();

        Launch launch = new Launch(host);
        launch.run();
        launch.checkGreeting(greetingSeconds);
        launch.checkReady();
        launch.checkProgress();
        launch.checkOtherThread();
    }

    /** One run of frames from the first to a while after "setAllReady", with what happened in which frame. */
    private static final class Launch {
        private final RoadHost host;
        private final SoundPlayer player;
        private final Pelorin pelorin = (Pelorin) Pelorin.help();
        private final String glThread = Thread.currentThread().getName();
        private final AtomicInteger frames = new AtomicInteger();
        private final AtomicInteger roundsDone = new AtomicInteger();
        /** Host calls and reported sound ends ("end(key)"), by the frame (counted from 1) they came in. */
        private final Map<Integer, List<String>> timeline = new LinkedHashMap<>();
        private final List<String> all = new ArrayList<>();
        private final List<Throwable> otherThreadFailures = Collections.synchronizedList(new ArrayList<>());
        private int readyFrame = -1;
        private int lastRoundFrame = -1;
        // The progress bar as the surface shows it (see progressShown): when it first appears, when the host is
        // told, and at the last frame.
        private int barFrame = -1;
        private double barFill = -1;
        private double fillAtReady = -1;
        private double fillAtEnd = -1;

        Launch(RoadHost host) {
            this.host = host;
            this.player = host.player;
        }

        void run() {
            JavaUtil.ANALYSIS_THREADS.clear();
            Thread other = new Thread(this::callFromTheOtherThread, "pelorin-host-thread");
            other.setUncaughtExceptionHandler((thread, e) -> otherThreadFailures.add(e));
            other.start();
            int settledFrame = -1;
            for (int frame = 1; frame <= FRAME_CAP; frame++) {
                // Round i must be over before the frame after its window starts; the other thread does nothing
                // but its calls, so this waits for a few JNI calls at most.
                int due = Math.min(ROUNDS, Math.max(0, (frame - 1 - FIRST_ROUND) / ROUND_FRAMES));
                while (other.isAlive() && roundsDone.get() < due) {
                    Thread.onSpinWait();
                }
                List<String> happened = host.stepFrame();
                frames.set(frame);
                if (barFrame < 0 && drawing && readyFrame < 0) {
                    barFill = progressShown();
                    barFrame = barFill < 0 ? -1 : frame;
                }
                if (!happened.isEmpty()) {
                    timeline.put(frame, happened);
                    all.addAll(happened);
                }
                if (readyFrame < 0 && happened.contains("setAllReady()")) {
                    readyFrame = frame;
                    fillAtReady = progressShown();
                }
                // Settled: the host was told, the other thread is through and no sound plays any more.
                boolean settled = readyFrame > 0 && roundsDone.get() == ROUNDS && player.playingKeys().isEmpty();
                if (settledFrame < 0 && settled) {
                    settledFrame = frame;
                }
                if (settledFrame > 0 && frame >= settledFrame + FRAMES_AFTER) {
                    break;
                }
            }
            fillAtEnd = progressShown();
            try {
                other.join();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            System.out.println("frames stepped: " + frames.get() + "; host calls and sound ends by frame:");
            timeline.forEach((frame, happened) -> System.out.println("  " + frame + ": " + happened));
        }

        /**
         * Answers nobody asked for and the signals of a host whose user data, channel and lessons change while the
         * app loads, from a thread of the host's own. Each 1002 makes the library ask for the user data; the
         * other codes have no course scene to reach yet and must leave the launch alone.
         */
        private void callFromTheOtherThread() {
            for (int i = 0; i < ROUNDS; i++) {
                while (frames.get() < FIRST_ROUND + i * ROUND_FRAMES) {
                    Thread.onSpinWait();
                }
                pelorin.setUrlCallBack("key" + i, i % 2 == 0 ? "{\"code\":0}" : "error");
                pelorin.setUrlCallBack(null, HostBridgeDriver.TEXT);
                pelorin.transSignalToNative(1002, "");
                pelorin.transSignalToNative(1016, "{\"channelId\":" + i + ",\"trainingId\":" + (i + 1) + "}");
                pelorin.transSignalToNative(1017, i % 3 == 0 ? null : "");
                pelorin.transSignalToNative(1000, HostBridgeDriver.TEXT);
                lastRoundFrame = frames.get();
                roundsDone.incrementAndGet();
            }
        }

        void checkGreeting(double greetingSeconds) {
            int started = frameOf("playSound(" + GREETING + ", " + GREETING + ")");
            int ended = frameOf("end(" + GREETING + ")");
            CHECKS.check("the greeting's sound is played by the host in the first frames", started >= 1 && started <= 30,
                  "played in frame " + started + "; " + all);
            // The frame it started in is its first frame of playing. On the sample pack the welcome animation ends
            // before the greeting does, so this end reaches the layer after the host was told: it must be taken
            // quietly.
            int frames = (int) Math.ceil(greetingSeconds / DT - 1e-6);
            CHECKS.check("its end is reported through playSoundFinish after " + frames + " frames of playing (its length)",
                  ended == started + frames - 1, "started in frame " + started + ", ended in frame " + ended);
            CHECKS.expect("it is played and ended once", List.of("1", "1"),
                   List.of("" + Collections.frequency(all, "playSound(" + GREETING + ", " + GREETING + ")"),
                           "" + Collections.frequency(all, "end(" + GREETING + ")")));
            List<String> unended = new ArrayList<>();
            for (String call : all) {
                if (call.startsWith("playSound(")) {
                    String key = call.substring(call.lastIndexOf(", ") + 2, call.length() - 1);
                    if (!all.contains("end(" + key + ")") && !all.contains("stop(" + key + ")")) {
                        unended.add(key);
                    }
                }
            }
            CHECKS.check("every sound the launch played ended or was stopped",
                  unended.isEmpty() && player.playingKeys().isEmpty(),
                  "still playing " + unended + " " + player.playingKeys());
        }

        void checkReady() {
            CHECKS.check("the host is told the main view is ready, once, within " + FRAME_CAP + " frames",
                  readyFrame > 0 && Collections.frequency(all, "setAllReady()") == 1,
                  "setAllReady " + Collections.frequency(all, "setAllReady()") + " times; " + all);
            List<String> unexpected = new ArrayList<>();
            for (String call : all) {
                if (!call.startsWith("playSound(") && !call.startsWith("stop(") && !call.startsWith("end(")
                    && !call.equals("setAllReady()")) {
                    unexpected.add(call);
                }
            }
            CHECKS.expect("besides sounds the launch calls no recorded host operation but setAllReady", List.of(), unexpected);
        }

        void checkProgress() {
            if (!drawing) {
                System.out.println("skip the progress bar checks: nothing is drawn");
                return;
            }
            System.out.println("the progress bar appeared in frame " + barFrame + " at " + barFill);
            CHECKS.check("the progress bar is on the surface before the host is told", barFrame > 0 && barFrame < readyFrame,
                  "bar seen in frame " + barFrame + ", ready in frame " + readyFrame);
            CHECKS.check("it shows 100 % when the host is told, and still at the end",
                  fillAtReady >= 0.99 && fillAtEnd >= 0.99, "filled " + fillAtReady + " then " + fillAtEnd);
        }

        void checkOtherThread() {
            CHECKS.check("the other thread's calls raised nothing", otherThreadFailures.isEmpty(), "" + otherThreadFailures);
            CHECKS.check("all its rounds ran while the launch was still loading",
                  roundsDone.get() == ROUNDS && lastRoundFrame >= 0 && lastRoundFrame < readyFrame,
                  roundsDone.get() + " rounds, the last in frame " + lastRoundFrame + ", ready in frame " + readyFrame);
            CHECKS.expect("every 1002 had the library ask for the user data on the GL thread, one ask each",
                   Collections.nCopies(ROUNDS, glThread), List.copyOf(JavaUtil.ANALYSIS_THREADS));
        }

        private int frameOf(String event) {
            for (Map.Entry<Integer, List<String>> entry : timeline.entrySet()) {
                if (entry.getValue().contains(event)) {
                    return entry.getKey();
                }
            }
            return -1;
        }
    }

    /**
     * How full the progress bar shows, 0 to 1, read back from the host's surface; -1 without a surface or without a
     * bar on it. The bar is the widest stretch of a lower-half row between two of the panel's dark border pixels;
     * what of it still shows the panel's own beige is the part not yet filled.
     */
    private static double progressShown() {
        if (!drawing) {
            return -1;
        }
        int bestWidth = 0;
        double fill = -1;
        for (int y = 0; y < HEIGHT / 2; y++) {
            int[] row = TestEglContext.readRow(y, WIDTH);
            int left = -1;
            int right = -1;
            for (int x = 0; x < WIDTH; x++) {
                if (Math.max(RoadHost.red(row[x]), Math.max(RoadHost.green(row[x]), RoadHost.blue(row[x]))) < 0x70) {
                    left = left < 0 ? x : left;
                    right = x;
                }
            }
            if (right - left <= bestWidth) {
                continue;
            }
            int beige = 0;
            for (int x = left; x <= right; x++) {
                beige += RoadHost.near(row[x], 0xe3, 0xd5, 0xbe) ? 1 : 0;
            }
            bestWidth = right - left;
            fill = 1.0 - (double) beige / bestWidth;
        }
        return bestWidth >= WIDTH / 8 ? fill : -1;
    }
}
