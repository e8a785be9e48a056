package com.pelorin.jvmtest;

import com.pelorin.main.PelorinRenderer;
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

        PelorinRenderer.nativeOnPause();
        PelorinRenderer.nativeOnPause();
        PelorinRenderer.nativeStepFrame(1.0f / 60.0f);
        PelorinRenderer.nativeOnResume();
        PelorinRenderer.nativeRender();
        System.out.println("ok   pause and resume (host calls: " + HostRecorder.take() + ")");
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
