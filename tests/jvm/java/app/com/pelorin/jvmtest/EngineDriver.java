package com.pelorin.jvmtest;

import com.pelorin.main.Pelorin;
import com.pelorin.main.PelorinRenderer;
import com.pelorin.main.util.SoundUtil;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * Runs the real libpelorin.so through the engine's native surface, as an Android host's GL thread does: folders,
 * surface start, frames, touches, pause and resume. Returns the number of failed checks; each check prints one line.
 */
public final class EngineDriver {
    private static int failures;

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

        check("the surface starts the engine", PelorinRenderer.nativeInit(1280, 720), "nativeInit answered false");
        expect("the launch asks the host for its sandbox folder with the host's signature",
               List.of("getSdcardPath()"), HostRecorder.take());
        check("the launch deletes a settings file without a root element, found by its UTF-8 path",
              !Files.exists(settings), settings + " is still there");

        for (int i = 0; i < 3; i++) {
            PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        }
        PelorinRenderer.nativeRender();
        PelorinRenderer.nativeTouchesBegin(1, 100.0f, 200.0f);
        PelorinRenderer.nativeTouchesMove(new int[] {1}, new float[] {120.0f}, new float[] {210.0f});
        PelorinRenderer.nativeTouchesEnd(1, 120.0f, 210.0f);
        PelorinRenderer.nativeTouchesBegin(2, 10.0f, 20.0f);
        // Arrays of unequal length are cut to the shortest.
        PelorinRenderer.nativeTouchesCancel(new int[] {2, 3}, new float[] {10.0f}, new float[] {20.0f, 30.0f});
        PelorinRenderer.nativeTouchesMove(null, null, null);
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        check("a surface made again keeps the running application", PelorinRenderer.nativeInit(1280, 720),
              "nativeInit answered false");
        expect("frames, touches and a second start call no host operation", List.of(), HostRecorder.take());

        reportSoundEvents();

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
