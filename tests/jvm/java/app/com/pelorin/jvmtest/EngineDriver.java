package com.pelorin.jvmtest;

import com.pelorin.main.Pelorin;
import com.pelorin.main.PelorinRenderer;
import com.pelorin.main.util.JavaUtil;
import com.pelorin.main.util.SoundUtil;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.stream.Stream;

/**
 * Runs the real libpelorin.so through the engine's native surface, as an Android host's GL thread does: folders,
 * context attributes, surface start on an EGL context current on this thread, frames (read back from the surface),
 * touches, resize, pause and resume. Returns the number of failed checks; each check prints one line. Where EGL
 * gives no context, the drawing checks are skipped with the reason and the rest runs without drawing.
 */
public final class EngineDriver {
    private static final int WIDTH = 1280;
    private static final int HEIGHT = 720;
    private static final int OPAQUE_BLACK = 0x000000ff;
    private static final int MARKER = 0xff00ffff;
    private static int failures;
    private static boolean drawing;

    private EngineDriver() {}

    public static int run(String library) throws IOException {
        Path base = Files.createTempDirectory("pelorin-engine-");
        try {
            drive(library, base);
        } finally {
            try (Stream<Path> paths = Files.walk(base)) {
                paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
        System.out.println(failures == 0 ? "all JVM engine surface checks passed" : failures + " checks failed");
        return failures;
    }

    private static void drive(String library, Path base) throws IOException {
        Path resources = Files.createDirectories(base.resolve("package"));
        Files.writeString(resources.resolve("dirCache.cfg"), "common/\n", StandardCharsets.UTF_8);
        // The writable folder's name carries Chinese and 4-byte characters through the library and its file calls.
        Path writable = Files.createDirectories(base.resolve(HostBridgeDriver.TEXT));
        Path settings = writable.resolve("UserDefault.xml");
        Files.writeString(settings, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", StandardCharsets.UTF_8);

        System.load(library);
        HostRecorder.take();

        String inUse = PelorinRenderer.nativeSetFolders(resources.toString(), writable.toString());
        check("UTF-8 folder name crosses Java -> native -> Java unchanged", (writable + "/").equals(inUse),
              "got " + inUse);

        int[] attrs = PelorinRenderer.nativeGetGLContextAttrs();
        expect("the application asks for 8-bit RGBA, 24-bit depth and 8-bit stencil", List.of("8", "8", "8", "8", "24", "8"),
               toList(attrs));
        makeHostSurface(attrs);

        check("the surface starts the engine", PelorinRenderer.nativeInit(WIDTH, HEIGHT), "nativeInit answered false");
        expect("the launch asks the host for its sandbox folder with the host's signature",
               List.of("getSdcardPath()"), HostRecorder.take());
        check("the launch deletes a settings file without a root element, found by its UTF-8 path",
              !Files.exists(settings), settings + " is still there");

        for (int i = 0; i < 3; i++) {
            PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        }
        PelorinRenderer.nativeRender();
        expectPixels("the frames clear the host's surface to the first scene's clear colour", WIDTH, HEIGHT);
        PelorinRenderer.nativeTouchesBegin(1, 100.0f, 200.0f);
        PelorinRenderer.nativeTouchesMove(new int[] {1}, new float[] {120.0f}, new float[] {210.0f});
        PelorinRenderer.nativeTouchesEnd(1, 120.0f, 210.0f);
        PelorinRenderer.nativeTouchesBegin(2, 10.0f, 20.0f);
        // Arrays of unequal length are cut to the shortest.
        PelorinRenderer.nativeTouchesCancel(new int[] {2, 3}, new float[] {10.0f}, new float[] {20.0f, 30.0f});
        PelorinRenderer.nativeTouchesMove(null, null, null);
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        check("a surface made again keeps the running application", PelorinRenderer.nativeInit(WIDTH, HEIGHT),
              "nativeInit answered false");
        resizeHostSurface(HEIGHT, WIDTH);
        PelorinRenderer.nativeResize(0, WIDTH);
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        expectPixels("after a resize the frames cover the resized surface", HEIGHT, WIDTH);
        expect("frames, touches, a resize and a second start call no host operation", List.of(),
               HostRecorder.take());

        awaitMainViewReady();
        reportSoundEvents();
        callEntryPoints();
        callFromAHostThread();

        PelorinRenderer.nativeOnPause();
        PelorinRenderer.nativeOnPause();
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        expect("a pause pauses the host's sounds once", List.of("pauseAll()"), HostRecorder.take());
        PelorinRenderer.nativeOnResume();
        PelorinRenderer.nativeRender();
        expect("a resume resumes them", List.of("resumAll()"), HostRecorder.take());
    }

    /**
     * The host's three sound entry points, as the host calls them on the GL thread: sound ends (both classes) and
     * listening results. The running application waits for none of these keys and has no listener, so each report
     * must be taken and dropped: no exception, no -Xcheck:jni warning, no host call back. Keys carry Chinese and
     * 4-byte characters, and null and empty keys are reported too.
     */
    private static void reportSoundEvents() {
        SoundUtil sounds = SoundUtil.getInstance();
        Pelorin pelorin = (Pelorin) Pelorin.help();
        String key = "allaudios/13/" + HostBridgeDriver.TEXT + ".mp3";
        for (String reported : new String[] {key, HostBridgeDriver.TEXT, "", null}) {
            sounds.playSoundFinish(reported);
            pelorin.playSoundFinish(reported);
            PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        }
        for (int code : new int[] {0, 1, 3, -1, Integer.MIN_VALUE, Integer.MAX_VALUE}) {
            pelorin.acceptedVoice(code);
        }
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        expect("sound ends and listening results nobody waits for are dropped without a host call", List.of(),
               HostRecorder.take());
    }

    /**
     * The host protocol's entry points on the GL thread, null texts included: values come back as the settings
     * store and the switches hold them, the scramblers undo each other and match the XOR with the built-in key, the
     * phone code matches the one computed at authoring time (Python's hashlib, see HostEntryPointsTest.cpp).
     */
    private static void callEntryPoints() {
        Pelorin pelorin = (Pelorin) Pelorin.help();
        pelorin.replaceScenes(null);
        pelorin.setKeyValueInt("BEAN_TOTAL_NUM", 88);
        expect("setKeyValueInt stores what getBeamNumber reads", List.of("88"), List.of("" + pelorin.getBeamNumber()));
        pelorin.setKeyValue("BEAN_TOTAL_NUM", "77");
        pelorin.setKeyValue("BEAN_TOTAL_NUM", null);
        pelorin.setKeyValue(null, "5");
        expect("setKeyValue stores a text; a null key or value changes nothing", List.of("77"),
               List.of("" + pelorin.getBeamNumber()));
        pelorin.setBeamNumber(12);
        expect("setBeamNumber", List.of("12"), List.of("" + pelorin.getBeamNumber()));

        pelorin.setEnBtnOn(1);
        boolean on = pelorin.isEnBtnOn();
        pelorin.setEnBtnOn(2);
        check("setEnBtnOn: 1 is on, 2 is off", on && !pelorin.isEnBtnOn(), "on=" + on);
        check("not a debug build, no live lesson", !pelorin.isDebugMode() && !pelorin.isLiveNow(), "");

        String plain = "13800138000|uid=7";
        String scrambled = pelorin.strSimpleEncrypt(plain);
        expect("strSimpleEncrypt is the XOR with the built-in key", List.of(xor(plain, "qwmtzrhk7392nxcv")),
               Collections.singletonList(scrambled));
        expect("strSimpleDecrypt undoes it; null gives null", List.of(plain, "null", "null"),
               List.of(pelorin.strSimpleDecrypt(scrambled), "" + pelorin.strSimpleEncrypt(null),
                       "" + pelorin.strSimpleDecrypt(null)));
        expect("transValueToNative: phone code, relax time, unknown code, null value",
               List.of("cc2d8ec4cd21ee9bc4b9b20a6593d839", "", "", ""),
               List.of(pelorin.transValueToNative(1001, "13800138000"), pelorin.transValueToNative(1000, "240"),
                       pelorin.transValueToNative(1002, "240"), pelorin.transValueToNative(1001, null)));

        pelorin.setFirstInstall(0);
        pelorin.resetPeltoMainView(1);
        pelorin.downloadMenuListEnd();
        pelorin.getUserInfoEnd();
        pelorin.setStartConfig("{\"list\":[{\"info\":[{\"groupID\":1,\"groupName\":\"" + HostBridgeDriver.TEXT + "\"}]}]}");
        pelorin.setRecommendInfo("{\"list\":[]}");
        pelorin.setNewChannelInfo("{\"list\":[{\"channelId\":3,\"channel\":\"" + HostBridgeDriver.TEXT + "\"}]}");
        pelorin.setNewCourseInfo("{\"list\":[]}");
        pelorin.setStartConfig(null);
        pelorin.setRecommendInfo(null);
        pelorin.setNewChannelInfo(null);
        pelorin.setNewCourseInfo(null);
        pelorin.coverThemePatchEnd(null);
        pelorin.setNewMenuInfoAll(null);
        pelorin.setLineCourseInfo(null);
        pelorin.setVisiblesettingItemMenu(1);
        pelorin.playXianzhi(1);
        pelorin.updateMsgNum(3);
        pelorin.closeErjiMenu(0);
        pelorin.updateActivityMsgNum(2);
        pelorin.setLoadProgress(50);
        pelorin.setNetState(1);
        pelorin.callDelEnd(0);
        pelorin.coverThemePatchEnd(HostBridgeDriver.TEXT);
        pelorin.setNewMenuInfoAll("{}");
        pelorin.setLineCourseInfo("{}");
        pelorin.enBtnTouchStat();
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        expect("of these only the statistics entry calls the host with an operation it records",
               List.of("statisticsBaidu(enbtntouch, touch)"), HostRecorder.take());
        expect("the schedule's user-data refresh asks on this (the GL) thread",
               List.of(Thread.currentThread().getName()), List.copyOf(JavaUtil.ANALYSIS_THREADS));
    }

    /**
     * The first loading scene runs on an empty package: nothing to load and no welcome to show, so within a few
     * seconds of frames it tells the host that the main view is ready, once.
     */
    private static void awaitMainViewReady() {
        List<String> calls = new ArrayList<>();
        for (int frame = 0; frame < 600 && !calls.contains("setAllReady()"); frame++) {
            PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
            calls.addAll(HostRecorder.take());
        }
        check("the first launch tells the host the main view is ready, once",
              Collections.frequency(calls, "setAllReady()") == 1, "host calls " + calls);
    }

    /**
     * The three entry points a host may call from any thread, called from a second Java thread while this one runs
     * frames: each 1002 signal makes the library ask for the user data, and it must ask on the GL thread.
     */
    private static void callFromAHostThread() {
        Pelorin pelorin = (Pelorin) Pelorin.help();
        JavaUtil.ANALYSIS_THREADS.clear();
        final int rounds = 30;
        AtomicInteger frames = new AtomicInteger();
        Thread other = new Thread(() -> {
            for (int i = 0; i < rounds; i++) {
                pelorin.setUrlCallBack("key" + i, HostBridgeDriver.TEXT);
                pelorin.setUrlCallBack(null, null);
                pelorin.transSignalToNative(1016, "{\"channelId\":" + i + "}");
                pelorin.transSignalToNative(1002, "");
                pelorin.transSignalToNative(1000, HostBridgeDriver.TEXT);
                pelorin.transSignalToNative(1017, null);
                pelorin.closeUserRegistered();
                // Spread the calls over frames whatever the machine's speed.
                while (frames.get() < i / 3) {
                    Thread.onSpinWait();
                }
            }
        }, "pelorin-host-thread");
        other.start();
        while (other.isAlive()) {
            PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
            frames.incrementAndGet();
        }
        try {
            other.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        expect("every signal from the other thread ran its engine part on the GL thread",
               Collections.nCopies(rounds, Thread.currentThread().getName()), List.copyOf(JavaUtil.ANALYSIS_THREADS));
        expect("answers nobody waits for and signals without a course scene call no recorded host operation",
               List.of(), HostRecorder.take());
    }

    private static String xor(String text, String key) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            char mixed = (char) (text.charAt(i) ^ key.charAt(i % key.length()));
            out.append(mixed == 0 ? text.charAt(i) : mixed);
        }
        return out.toString();
    }

    /** Plays the host: an EGL context with the requested sizes, current here, filled with a marker colour. */
    private static void makeHostSurface(int[] attrs) {
        String helper = System.getProperty("pelorin.jvmtest.egl");
        String reason = "no EGL helper library given (-Dpelorin.jvmtest.egl)";
        if (helper != null) {
            System.load(helper);
            reason = TestEglContext.makeCurrent(attrs, WIDTH, HEIGHT);
        }
        drawing = reason == null;
        if (!drawing) {
            System.out.println("skip drawing checks: " + reason);
            return;
        }
        int[] sizes = TestEglContext.configSizes();
        boolean enough = true;
        for (int i = 0; i < attrs.length; i++) {
            enough &= sizes[i] >= attrs[i];
        }
        check("the host's surface has at least the bits the application asks for", enough,
              "config " + toList(sizes));
        TestEglContext.fill(1.0f, 0.0f, 1.0f);
    }

    private static void resizeHostSurface(int width, int height) {
        if (drawing) {
            String reason = TestEglContext.resizeSurface(width, height);
            check("the host's surface takes the new size", reason == null, reason);
            TestEglContext.fill(1.0f, 0.0f, 1.0f);
        }
        PelorinRenderer.nativeResize(width, height);
    }

    /** The middle and the corners of a width x height surface show the clear colour, not the marker. */
    private static void expectPixels(String name, int width, int height) {
        if (!drawing) {
            System.out.println("skip " + name);
            return;
        }
        int[][] points = {{width / 2, height / 2}, {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
        StringBuilder wrong = new StringBuilder();
        for (int[] point : points) {
            int pixel = TestEglContext.readPixel(point[0], point[1]);
            if (pixel != OPAQUE_BLACK) {
                wrong.append(String.format(" (%d, %d) is %08x%s", point[0], point[1], pixel,
                                           pixel == MARKER ? " (never drawn)" : ""));
            }
        }
        check(name, wrong.length() == 0, wrong.toString());
    }

    private static List<String> toList(int[] values) {
        return values == null ? List.of() : Arrays.stream(values).mapToObj(String::valueOf).toList();
    }

    private static void expect(String name, List<String> expected, List<String> actual) {
        check(name, expected.equals(actual), "\n  expected " + expected + "\n  actual   " + actual);
    }

    private static void check(String name, boolean ok, String detail) {
        if (ok) {
            System.out.println("ok   " + name);
        } else {
            failures++;
            System.out.println("FAIL " + name + ": " + detail);
        }
    }
}
