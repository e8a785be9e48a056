package com.pelorin.jvmtest;

import com.pelorin.main.BaseApplication;
import com.pelorin.main.PelorinRenderer;
import com.pelorin.main.util.SoundPlayer;
import com.pelorin.main.util.SoundUtil;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * The Java host of a road on the shipped libpelorin.so with the sample content pack, as an Android host sets one
 * up: a writable folder whose settings keep the statistics on the device, a sandbox folder for getSdcardPath, a
 * {@link SoundPlayer} on the stepped frame clock, the host's EGL surface when the helper library gives one, and
 * the engine started on it. The calling thread becomes the GL thread; every method but the pixel helpers must be
 * called on it.
 */
final class RoadHost {
    static final float DT = 1.0f / 60.0f;
    static final int WIDTH = 1280;
    static final int HEIGHT = 720;

    /** What a driver does with its host, inside the host's temporary folder. */
    interface Road {
        void drive(RoadHost host) throws IOException;
    }

    final Path assets;
    final Path writable;
    final Path sandbox;
    final SoundPlayer player;
    final Checks checks;
    private boolean drawing;

    private RoadHost(Path base, Checks checks) throws IOException {
        this.checks = checks;
        assets = Path.of(System.getProperty("pelorin.jvmtest.assets", "assets")).toAbsolutePath();
        writable = Files.createDirectories(base.resolve("writable"));
        // Statistics stay on the device: an empty server in the settings turns the upload off.
        Files.writeString(writable.resolve("UserDefault.xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>"
                              + "<entry key=\"KEY_STATS_SERVER_URL\" value=\"\"/></userDefaultRoot>\n",
                          StandardCharsets.UTF_8);
        sandbox = Files.createDirectories(base.resolve("sandbox"));
        BaseApplication.useSandbox(sandbox + "/");
        player = new SoundPlayer(assets);
        SoundUtil.usePlayer(player);
    }

    /** Runs {@code road} on a new host in a temporary folder named after {@code prefix}, removed afterwards. */
    static void run(String prefix, Checks checks, Road road) throws IOException {
        Path base = Files.createTempDirectory(prefix);
        try {
            road.drive(new RoadHost(base, checks));
        } finally {
            try (Stream<Path> paths = Files.walk(base)) {
                paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
    }

    /** Loads the library, hands it the folders and starts the engine on the host's surface of WIDTH x HEIGHT. */
    void start(String library) {
        System.load(library);
        HostRecorder.take();
        String inUse = PelorinRenderer.nativeSetFolders(assets + "/", writable.toString());
        checks.check("the writable folder is taken", (writable + "/").equals(inUse), "got " + inUse);
        makeHostSurface(PelorinRenderer.nativeGetGLContextAttrs());
        checks.check("the surface starts the engine", PelorinRenderer.nativeInit(WIDTH, HEIGHT),
                     "nativeInit answered false");
        checks.expect("the launch asks the host for its sandbox folder", List.of("getSdcardPath()"),
                      HostRecorder.take());
    }

    /** Frames draw into the host's surface, so its pixels can be read back. */
    boolean drawing() {
        return drawing;
    }

    /**
     * Steps one frame and reports the sounds that ended with it through playSoundFinish. Answers what happened: the
     * host calls recorded, the sound ends ("end(key)") and what their listeners asked of the host, in order.
     */
    List<String> stepFrame() {
        PelorinRenderer.nativeStepFrame(DT);
        List<String> happened = new ArrayList<>(HostRecorder.take());
        for (String key : SoundUtil.getInstance().frameStepped(DT)) {
            happened.add("end(" + key + ")");
        }
        happened.addAll(HostRecorder.take());
        return happened;
    }

    /** The host's EGL context, current on this thread, when the helper library gives one; frames draw into it. */
    private void makeHostSurface(int[] attrs) {
        String helper = System.getProperty("pelorin.jvmtest.egl");
        String reason = "no EGL helper library given (-Dpelorin.jvmtest.egl)";
        if (helper != null) {
            System.load(helper);
            reason = TestEglContext.makeCurrent(attrs, WIDTH, HEIGHT);
        }
        drawing = reason == null;
        System.out.println(drawing ? "frames draw into an EGL pbuffer" : "frames run without drawing: " + reason);
    }

    /** The surface pixel at (x, y) counted from the top-left, as 0xRRGGBBAA; 0 when nothing is drawn. */
    int pixel(int x, int y) {
        return drawing ? TestEglContext.readPixel(x, HEIGHT - 1 - y) : 0;
    }

    /** Surface row y counted from the top, pixels 0 to WIDTH - 1 as 0xRRGGBBAA; null when nothing is drawn. */
    int[] row(int y) {
        return drawing ? TestEglContext.readRow(HEIGHT - 1 - y, WIDTH) : null;
    }

    static int red(int rgba) {
        return rgba >>> 24;
    }

    static int green(int rgba) {
        return (rgba >>> 16) & 0xff;
    }

    static int blue(int rgba) {
        return (rgba >>> 8) & 0xff;
    }

    /** Within 16 of (r, g, b) in every channel. */
    static boolean near(int rgba, int r, int g, int b) {
        return Math.abs(red(rgba) - r) <= 16 && Math.abs(green(rgba) - g) <= 16 && Math.abs(blue(rgba) - b) <= 16;
    }
}
