package com.pelorin.jvmtest;

import com.pelorin.main.Pelorin;
import com.pelorin.main.PelorinRenderer;
import com.pelorin.main.util.JavaUtil;
import java.io.IOException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Queue;
import java.util.Set;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The road of one lesson on the real libpelorin.so and the sample pack, driven from Java as an Android host drives
 * it. The first launch runs until "setAllReady"; then the host's own thread opens the course platform (signal 1001)
 * and hands the course server's answers back through setUrlCallBack as they fall due; the GL thread taps what a
 * child taps, through the engine's touch entry: channel 12 on the transfer screen, the current lesson and its task
 * panel. {@link LessonPlayer} plays the lesson the library starts and its signals 1000 and 1002 come from the host's
 * thread; the return shows the red flag and the coin dialog, whose button is tapped, the coins count up and the line
 * moves on to the next lesson.
 *
 * <p>The host's thread runs in lockstep with the frames: once frame f is stepped it makes the calls of its round f
 * (due answers, due signals), and the GL thread looks at what happened and steps frame f + 1 only when that round is
 * over. So everything is counted in frames, never in time. Each step waits for what the host sees of the app (its
 * calls and sounds), within a cap of frames; a step that is not reached, or a tap without its effect, ends the road
 * with a line naming the step. Returns the number of failed checks.
 */
public final class LessonDriver {
    /** Frames the launch may take at most: two minutes of frame time. */
    private static final int LAUNCH_CAP = 120 * 60;
    /** Frames any later step may wait for what it needs. */
    private static final int STEP_CAP = 900;
    /** Frames a tap may take to show its effect. */
    private static final int TAP_CAP = 240;
    /** The server's network delay, as the simulator's host model has it (0.2 s). */
    private static final int NETWORK_FRAMES = 12;
    /** The lesson in the host's activity (2 s) and the wait for the refreshed user data after it (0.5 s). */
    private static final int LESSON_FRAMES = 120;
    private static final int PROFILE_FRAMES = 30;
    /** For the channel covers to come in, and for a screen to settle before a tap on it. */
    private static final int SETTLE_FRAMES = 40;
    /** The line scrolls to its current lesson after it is shown. */
    private static final int LINE_FRAMES = 2 * SETTLE_FRAMES;
    /** From the red flag to the coin dialog: the flag's animation (92 frames on the sample pack) and a margin. */
    private static final int RED_FLAG_FRAMES = 120;
    /** Frames run after the line moved on: its scroll and the level-change effect. */
    private static final int ADVANCE_FRAMES = 150;
    /** A finger stays down this many frames. */
    private static final int TAP_FRAMES = 2;

    private static final int CHANNEL = 12;
    private static final String CLICK = "playSound(vora/sounds/btnclick.mp3, vora/sounds/btnclick.mp3)";
    private static final String CHANGE = "playSound(vora/sounds/change.mp3, vora/sounds/change.mp3)";
    /** The mascot's words when the line moves on, one of two picked at random. */
    private static final String MOVED_ON_SPEECH = "playSound\\(vora/audio/zov02[23]/zov02[23]\\.mp3, .*\\)";
    /** The user as the host knows them before the lesson. */
    private static final String USER =
        "{\"uid\":10001,\"name\":\"Pelo\",\"level\":1,\"wiseCoin\":0,\"expPoint\":0,\"isFirst\":0,\"preMinute\":20}";

    // Where the simulator's lesson road found what it taps (sim --road lesson prints each tap), in design points of
    // the 1280 x 720 design size, origin bottom-left: the centres of channel 12's button, of the line's current
    // lesson, of the task panel's item and of the coin dialog's button.
    private static final Target CHANNEL_BUTTON = new Target("channel 12's button", 500, 420);
    private static final Target CURRENT_LESSON = new Target("the current lesson", 640, 180);
    private static final Target TASK_PANEL = new Target("the lesson's task panel", 640, 482);
    private static final Target COIN_BUTTON = new Target("the coin dialog's button", 640, 147);

    private static final Checks CHECKS = new Checks();

    private LessonDriver() {}

    public static int run(String library) throws IOException {
        RoadHost.run("pelorin-lesson-", CHECKS, host -> {
            host.start(library);
            Road road = new Road(host);
            road.run();
            road.check();
        });
        int failures = CHECKS.failures();
        System.out.println(failures == 0 ? "all JVM lesson-road checks passed" : failures + " checks failed");
        return failures;
    }

    /** A point to tap, in design points (origin bottom-left). */
    private record Target(String name, float x, float y) {
        /** Surface pixels, origin top-left: the design size is stretched onto the surface. */
        float surfaceX() {
            return x * RoadHost.WIDTH / 1280.0f;
        }

        float surfaceY() {
            return RoadHost.HEIGHT - y * RoadHost.HEIGHT / 720.0f;
        }
    }

    private enum Step {
        LAUNCH("the launch reaches setAllReady"),
        OPENING("signal 1001 opens the course platform and its channel list is answered"),
        TRANSFER("the transfer screen settles"),
        CHANNEL_TAP("the tap on channel 12 starts the channel"),
        ENTERING("the channel's line screen is shown"),
        LINE("the line settles on its current lesson"),
        LESSON_TAP("the tap on the current lesson opens its task panel"),
        PANEL("the task panel settles"),
        PANEL_TAP("the tap on the task panel starts the lesson"),
        PLAYING("the lesson is played and the line shows its red flag"),
        RED_FLAG("the red flag ends and the coin dialog shows"),
        COIN_TAP("the tap on the coin dialog counts the coins and moves the line on"),
        ADVANCING("the line moves on"),
        DONE("done"),
        FAILED("failed");

        final String what;

        Step(String what) {
            this.what = what;
        }
    }

    /** One run of the road, with what happened in which frame. */
    private static final class Road {
        private final RoadHost host;
        private final Pelorin pelorin = (Pelorin) Pelorin.help();
        private final String glThread = Thread.currentThread().getName();
        private final AtomicInteger frames = new AtomicInteger();
        private final AtomicInteger roundsDone = new AtomicInteger();
        private final CourseServer server;
        private final LessonPlayer lessons;
        /** Signals the GL thread's steps ask the host's thread to send in its next round. */
        private final Queue<Integer> signals = new ConcurrentLinkedQueue<>();
        /** What the host's thread did in a round ("signal(code)", "answer(key: text)"), for the timeline. */
        private final Queue<String> hostThreadCalls = new ConcurrentLinkedQueue<>();
        /** Every answer the host's thread handed back, whole, oldest first. */
        private final List<CourseServer.Answer> handed = Collections.synchronizedList(new ArrayList<>());
        /** Profiles the library asked for, as answered ("getAnalysisBaseData() -> text"). */
        private final Queue<String> profileAsks = new ConcurrentLinkedQueue<>();
        private final List<Throwable> otherThreadFailures = Collections.synchronizedList(new ArrayList<>());
        private final Map<Integer, List<String>> timeline = new LinkedHashMap<>();
        private final List<String> all = new ArrayList<>();
        private volatile boolean over;

        private Step step = Step.LAUNCH;
        private int since; // the frame the step began
        private String failure;
        private Target finger; // the tap under way
        private int fingerDown = -1;
        private String lastTap;
        /** Indices into `all` where the steps began, to look at what came after. */
        private final Map<Step, Integer> marks = new LinkedHashMap<>();
        // The coin counter (top right) as drawn: its white pixels before the dialog and at the end, and the looks
        // it had while the coins counted.
        private int counterBefore = -1;
        private int counterAfter = -1;
        private final Set<Integer> counterLooks = new HashSet<>();
        private boolean buttonSeen;

        Road(RoadHost host) {
            this.host = host;
            server = new CourseServer(host.assets, host.sandbox, frames::get, NETWORK_FRAMES);
            lessons = new LessonPlayer(host.assets, frames::get, LESSON_FRAMES, PROFILE_FRAMES);
            server.useProgress(lessons);
        }

        void run() {
            JavaUtil.useServer(server);
            Pelorin.useLessons(lessons);
            JavaUtil.useProfile(() -> {
                String profile = lessons.profile(USER);
                profileAsks.add("getAnalysisBaseData() -> " + profile);
                return profile;
            });
            JavaUtil.ANALYSIS_THREADS.clear();
            Thread other = new Thread(this::hostThread, "pelorin-host-thread");
            other.setUncaughtExceptionHandler((thread, e) -> otherThreadFailures.add(e));
            other.start();
            try {
                for (int frame = 1; step != Step.DONE && step != Step.FAILED; frame++) {
                    touch(frame);
                    List<String> happened = host.stepFrame();
                    drain(profileAsks, happened);
                    frames.set(frame);
                    // The host's round of this frame; it only makes a few JNI calls, so this waits for those at most.
                    while (other.isAlive() && roundsDone.get() < frame) {
                        Thread.onSpinWait();
                    }
                    drain(hostThreadCalls, happened);
                    if (!happened.isEmpty()) {
                        timeline.put(frame, happened);
                        all.addAll(happened);
                    }
                    take(frame, happened);
                }
            } finally {
                over = true;
                try {
                    other.join();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
                JavaUtil.useServer(null);
                JavaUtil.useProfile(null);
                Pelorin.useLessons(null);
            }
            System.out.println("frames stepped: " + frames.get() + "; host calls, sound ends and the host thread's"
                               + " calls by frame:");
            timeline.forEach((frame, happened) -> System.out.println("  " + frame + ": " + happened));
        }

        /** The host's own thread: round f runs once frame f is stepped; signals first, then the answers due. */
        private void hostThread() {
            for (int round = 1; !over; round++) {
                while (frames.get() < round && !over) {
                    Thread.onSpinWait();
                }
                if (over) {
                    return;
                }
                for (Integer code; (code = signals.poll()) != null;) {
                    send(code);
                }
                for (int code : lessons.takeDueSignals()) {
                    send(code);
                }
                for (CourseServer.Answer answer : server.takeAnswers()) {
                    pelorin.setUrlCallBack(answer.key(), answer.text());
                    handed.add(answer);
                    String text = answer.text().replaceAll("\\s+", " ");
                    hostThreadCalls.add("answer(" + answer.key() + ": "
                                        + (text.length() > 80 ? text.substring(0, 80) + "..." : text) + ")");
                }
                roundsDone.set(round);
            }
        }

        private void send(int code) {
            pelorin.transSignalToNative(code, "");
            hostThreadCalls.add("signal(" + code + ")");
        }

        /** The finger's report before frame `frame` is stepped: down at once, up TAP_FRAMES frames later. */
        private void touch(int frame) {
            if (finger == null) {
                return;
            }
            if (fingerDown < 0) {
                PelorinRenderer.nativeTouchesBegin(0, finger.surfaceX(), finger.surfaceY());
                fingerDown = frame;
            } else if (frame - fingerDown >= TAP_FRAMES) {
                PelorinRenderer.nativeTouchesEnd(0, finger.surfaceX(), finger.surfaceY());
                finger = null;
                fingerDown = -1;
            }
        }

        private void tap(int frame, Target target, Step next) {
            System.out.println("frame " + frame + ": tap " + target.name() + " at design point (" + (int) target.x()
                               + ", " + (int) target.y() + "), surface pixel (" + (int) target.surfaceX() + ", "
                               + (int) target.surfaceY() + ")");
            finger = target;
            lastTap = target.name() + " at surface pixel (" + (int) target.surfaceX() + ", " + (int) target.surfaceY()
                      + ")";
            go(next, frame);
        }

        private void go(Step next, int frame) {
            step = next;
            since = frame;
            marks.put(next, all.size());
        }

        /** Looks at what the frame showed and takes the next step. */
        private void take(int frame, List<String> happened) {
            int waited = frame - since;
            switch (step) {
            case LAUNCH:
                if (happened.contains("setAllReady()")) {
                    signals.add(1001);
                    go(Step.OPENING, frame);
                }
                break;
            case OPENING:
                if (happened.stream().anyMatch(call -> call.startsWith("answer(channellist: "))) {
                    go(Step.TRANSFER, frame);
                }
                break;
            case TRANSFER:
                if (waited >= SETTLE_FRAMES) {
                    tap(frame, CHANNEL_BUTTON, Step.CHANNEL_TAP);
                }
                break;
            case CHANNEL_TAP:
                if (happened.contains("startChannel(" + CHANNEL + ")")) {
                    go(Step.ENTERING, frame);
                }
                break;
            case ENTERING:
                if (happened.contains("statisticsEvent(jr_lj_" + CHANNEL + ")")) {
                    go(Step.LINE, frame);
                }
                break;
            case LINE:
                if (waited >= LINE_FRAMES) {
                    tap(frame, CURRENT_LESSON, Step.LESSON_TAP);
                }
                break;
            case LESSON_TAP:
                if (happened.contains(CLICK)) {
                    go(Step.PANEL, frame);
                }
                break;
            case PANEL:
                if (waited >= SETTLE_FRAMES) {
                    tap(frame, TASK_PANEL, Step.PANEL_TAP);
                }
                break;
            case PANEL_TAP:
                if (happened.stream().anyMatch(call -> call.startsWith("startBunchPlanting("))) {
                    go(Step.PLAYING, frame);
                }
                break;
            case PLAYING:
                if (happened.contains("setRankState(" + CHANNEL + ")")) {
                    counterBefore = counterWhite();
                    System.out.println("frame " + frame + ": the red flag; pixel at the coin dialog's button "
                                       + Integer.toHexString(coinButtonPixel()));
                    go(Step.RED_FLAG, frame);
                }
                break;
            case RED_FLAG:
                // Drawn, the dialog's green button shows where it is tapped; headless, the flag's frames must do.
                if (!buttonSeen && coinButtonShown()) {
                    buttonSeen = true;
                    System.out.println("frame " + frame + ": the coin dialog's button shows, pixel "
                                       + Integer.toHexString(coinButtonPixel()));
                }
                if (waited >= RED_FLAG_FRAMES && (buttonSeen || !host.drawing())) {
                    tap(frame, COIN_BUTTON, Step.COIN_TAP);
                }
                break;
            case COIN_TAP:
                if (host.drawing()) {
                    counterLooks.add(counterLook());
                }
                if (happened.contains(CHANGE)) {
                    go(Step.ADVANCING, frame);
                }
                break;
            case ADVANCING:
                if (waited >= ADVANCE_FRAMES) {
                    counterAfter = counterWhite();
                    go(Step.DONE, frame);
                }
                break;
            default:
                break;
            }
            int cap = step == Step.LAUNCH ? LAUNCH_CAP : tapped(step) ? TAP_CAP : STEP_CAP;
            if (step != Step.DONE && frame - since > cap) {
                failure = "step \"" + step.what + "\" did not come within " + cap + " frames (frame " + frame + ")"
                          + (tapped(step) && lastTap != null ? " of the tap on " + lastTap : "");
                System.out.println("frame " + frame + ": the road stops, " + failure);
                step = Step.FAILED;
            }
        }

        private static boolean tapped(Step step) {
            return step == Step.CHANNEL_TAP || step == Step.LESSON_TAP || step == Step.PANEL_TAP;
        }

        void check() {
            CHECKS.check("every step of the road came within its cap", failure == null, failure);
            CHECKS.check("the host's thread raised nothing", otherThreadFailures.isEmpty(), "" + otherThreadFailures);
            CHECKS.expect("the host is told the main view is ready once", List.of("1"),
                          List.of("" + Collections.frequency(all, "setAllReady()")));
            List<String> opened = after(Step.OPENING);
            CHECKS.check("the course platform asks for the channel list",
                         opened.contains("nativeReqCommand(channel/list, , channellist)"), "" + opened);
            List<String> entered = after(Step.CHANNEL_TAP);
            CHECKS.check("the channel tap reaches the host as startChannel(12)",
                         entered.contains("startChannel(" + CHANNEL + ")"), "" + entered);
            CHECKS.check("the line screen records its statistics event jr_lj_12",
                         entered.contains("statisticsEvent(jr_lj_" + CHANNEL + ")"), "" + entered);
            List<String> starts = new ArrayList<>();
            for (String call : all) {
                if (call.startsWith("startBunchPlanting(")) {
                    starts.add(call);
                }
            }
            CHECKS.check("the task panel starts the current lesson through the host, once, as (12513, 101, 13, 12013,"
                             + " 912013, 0) with details of course 12013",
                         starts.size() == 1 && starts.get(0).startsWith("startBunchPlanting(12513, 101, 13, 12013, "
                                                                        + "912013, 0, ")
                             && starts.get(0).contains("\"courseId\":12013"),
                         "" + starts);
            CHECKS.expect("the host played it to its end", List.of("1 1"),
                          List.of(lessons.started() + " " + lessons.played()));
            checkReturn();
        }

        /** What came after signal 1000 and after 1002, and what the coin dialog's tap brought. */
        private void checkReturn() {
            List<String> played = after(Step.PLAYING);
            int back = played.indexOf("signal(1000)");
            int changed = played.indexOf("signal(1002)");
            CHECKS.check("the host's thread sends 1000 and then 1002", back >= 0 && changed > back, "" + played);
            List<String> afterBack = back < 0 ? List.of() : played.subList(back, played.size());
            List<String> progress = new ArrayList<>();
            synchronized (handed) {
                for (CourseServer.Answer answer : handed) {
                    if (answer.key().equals("taskprogress")) {
                        progress.add(answer.text().replaceAll("\\s+", ""));
                    }
                }
            }
            // Template 12513's tasks, 101 and 102, done at its position on the line.
            String lessonTasks = "{\"taskid\":101,\"ranking\":13},{\"taskid\":102,\"ranking\":13}]";
            CHECKS.check("after 1000 the line asks for the task progress again and gets the lesson's tasks (ranking 13)",
                         afterBack.contains("nativeReqCommand(task/getusertaskinfo, {\"channelId\":\"12\","
                                            + "\"tasktemplateid\":\"120\"}, taskprogress)")
                             && progress.size() == 2 && !progress.get(0).contains("\"ranking\":13")
                             && progress.get(1).contains(lessonTasks),
                         "" + progress);
            CHECKS.check("after 1000 it asks for coins and experience (2003) and the class teacher (2007)",
                         afterBack.contains("sendRequestCommand(2003, , getcoinexp)")
                             && afterBack.contains("sendRequestCommand(2007, {\"channelId\":\"12\"}, banzhureninfo)"),
                         "" + afterBack);
            CHECKS.check("the line shows the red flag of channel 12 (setRankState)",
                         afterBack.contains("setRankState(" + CHANNEL + ")"), "" + afterBack);
            List<String> afterChanged = changed < 0 ? List.of() : played.subList(changed, played.size());
            String rewarded = "getAnalysisBaseData() -> " + lessons.profile(USER);
            CHECKS.check("after 1002 the library asks for the user data and gets the lesson's 10 coins and a level",
                         afterChanged.contains(rewarded) && rewarded.contains("\"wiseCoin\":10")
                             && rewarded.contains("\"level\":2"),
                         rewarded + " in " + afterChanged);
            CHECKS.check("every ask for the user data came on the GL thread",
                         !JavaUtil.ANALYSIS_THREADS.isEmpty()
                             && JavaUtil.ANALYSIS_THREADS.stream().allMatch(glThread::equals),
                         "" + JavaUtil.ANALYSIS_THREADS);
            List<String> moved = after(Step.COIN_TAP);
            CHECKS.check("after the coin dialog the line moves on: the mascot speaks, the change sound plays and the"
                             + " next lesson's cover is fetched",
                         moved.contains(CHANGE) && moved.stream().anyMatch(call -> call.matches(MOVED_ON_SPEECH))
                             && moved.stream().anyMatch(call -> call.startsWith("startDownloadFile(")
                                                                && call.contains("lesson_6.png")),
                         "" + moved);
            if (!host.drawing()) {
                System.out.println("skip the pixel checks: nothing is drawn");
                return;
            }
            CHECKS.check("the coin dialog's green button was on the surface before its tap", buttonSeen,
                         "pixel " + Integer.toHexString(coinButtonPixel()));
            System.out.println("coin counter: " + counterBefore + " white pixels before, " + counterAfter
                               + " after, " + counterLooks.size() + " looks while counting");
            CHECKS.check("the coin counter shows more digits after the lesson than before, and counted through"
                             + " several looks",
                         counterBefore > 0 && counterAfter > counterBefore && counterLooks.size() >= 3,
                         counterBefore + " then " + counterAfter + ", " + counterLooks.size() + " looks");
        }

        /** What the host saw from the start of `from` on (empty when the road never got there). */
        private List<String> after(Step from) {
            Integer mark = marks.get(from);
            return mark == null ? List.of() : all.subList(mark, all.size());
        }

        private int coinButtonPixel() {
            return host.pixel((int) COIN_BUTTON.surfaceX(), (int) COIN_BUTTON.surfaceY());
        }

        /** The coin dialog's button: a clear green where it is tapped. */
        private boolean coinButtonShown() {
            int pixel = coinButtonPixel();
            return host.drawing() && RoadHost.green(pixel) > 150
                && RoadHost.green(pixel) > RoadHost.red(pixel) + 80 && RoadHost.green(pixel) > RoadHost.blue(pixel) + 60;
        }

        // The coin counter's digits: white on the dark pill at the top right of the line screen.
        private static final int COUNTER_LEFT = 1180;
        private static final int COUNTER_RIGHT = 1250;
        private static final int COUNTER_TOP = 36;
        private static final int COUNTER_BOTTOM = 64;

        /** The counter's white pixels; -1 when nothing is drawn. */
        private int counterWhite() {
            if (!host.drawing()) {
                return -1;
            }
            int white = 0;
            for (int y = COUNTER_TOP; y < COUNTER_BOTTOM; y++) {
                int[] row = host.row(y);
                for (int x = COUNTER_LEFT; x < COUNTER_RIGHT; x++) {
                    white += isWhite(row[x]) ? 1 : 0;
                }
            }
            return white;
        }

        /** Which of the counter's pixels are white, as one hash. */
        private int counterLook() {
            int look = 17;
            for (int y = COUNTER_TOP; y < COUNTER_BOTTOM; y++) {
                int[] row = host.row(y);
                for (int x = COUNTER_LEFT; x < COUNTER_RIGHT; x++) {
                    look = look * 31 + (isWhite(row[x]) ? 1 : 0);
                }
            }
            return look;
        }

        private static boolean isWhite(int rgba) {
            return Math.min(RoadHost.red(rgba), Math.min(RoadHost.green(rgba), RoadHost.blue(rgba))) > 200;
        }

        private static void drain(Queue<String> from, List<String> to) {
            for (String call; (call = from.poll()) != null;) {
                to.add(call);
            }
        }
    }
}
