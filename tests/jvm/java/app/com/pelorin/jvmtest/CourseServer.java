package com.pelorin.jvmtest;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Queue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.function.IntSupplier;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * The course server as a Java host reaches it, for the JVM roads: requests and downloads the library hands to the
 * host are answered from the content pack's server folder, and the answers wait in a queue until the host's own
 * thread hands them back through setUrlCallBack (as a real host's network thread does). Documents are found the way
 * the simulator's host model finds them: server/NAME/CHANNEL_COURSE.json, server/NAME/CHANNEL.json,
 * server/NAME.json, server/KEY.json, else an empty result. Names and selectors are plain pieces only, so nothing
 * from a request leads out of the pack; downloads land only inside the sandbox's download folder. A download that
 * names a folder of the pack (a channel package) arrives unpacked, as that folder's copy.
 *
 * With a frame clock the network takes time: an answer becomes due a fixed number of frames after its request.
 * Requests come in on the GL thread, answers are taken on the host's own thread.
 */
public final class CourseServer {
    /** One answer for setUrlCallBack; {@code due} is the frame from which it may be handed back. */
    public record Answer(String key, String text, int due) {}

    /** What the server knows beyond the pack about a channel's task progress (the tasks done in lessons played). */
    public interface Progress {
        /** The task progress answer of {@code channel}, given the one the pack serves. */
        String withProgress(String channel, String served);
    }

    private static final Pattern PLAIN = Pattern.compile("[A-Za-z0-9_.-]+");
    private static final String EMPTY = "{\"result\":{}}";
    private static final String TASK_PROGRESS = "task/getusertaskinfo";

    private final Path pack;
    private final Path sandbox;
    private final IntSupplier frames;
    private final int delayFrames;
    private final Queue<Answer> answers = new ConcurrentLinkedQueue<>();
    private volatile Progress progress;

    /** A server whose answers are due at once. */
    public CourseServer(Path pack, Path sandbox) {
        this(pack, sandbox, () -> 0, 0);
    }

    /** A server whose answers are due {@code delayFrames} frames (as {@code frames} counts them) after the request. */
    public CourseServer(Path pack, Path sandbox, IntSupplier frames, int delayFrames) {
        this.pack = pack;
        this.sandbox = sandbox;
        this.frames = frames;
        this.delayFrames = delayFrames;
    }

    /** Task progress answers go through {@code source} from now on (null: as the pack has them). */
    public void useProgress(Progress source) {
        progress = source;
    }

    public Path downloadFolder() {
        return sandbox.resolve("download");
    }

    /** A path request ("channel/list") or a numbered command (its code in decimal). */
    public void request(String name, String params, String key) {
        String text = document(name, params, key);
        Progress source = progress;
        if (source != null && TASK_PROGRESS.equals(name)) {
            String channel = parameter(params, "channelId");
            text = source.withProgress(channel == null ? "" : channel, text);
        }
        queue(key, text);
    }

    /** A file download: the URL's path names a file of the pack, copied to the local path in the download folder. */
    public void download(String url, String localPath, String key) {
        String answer = "error";
        try {
            String path = url.replaceFirst("^[a-z]+://[^/]*/", "").replaceFirst("[?#].*$", "");
            Path from = pack.resolve(path).normalize();
            Path to = downloadFolder().resolve(localPath).normalize();
            boolean inside = from.startsWith(pack) && to.startsWith(downloadFolder()) && !to.equals(downloadFolder());
            if (inside && Files.isRegularFile(from)) {
                Files.createDirectories(to.getParent());
                Files.copy(from, to, StandardCopyOption.REPLACE_EXISTING);
                answer = to.toString();
            } else if (inside && Files.isDirectory(from)) {
                copyFolder(from, to);
                answer = to.toString();
            }
        } catch (IOException | RuntimeException e) {
            answer = "error";
        }
        queue(key, answer);
    }

    /** The host's copy of a course document (line/ID.json, task/ID.json, taskunit.json), fresh from the pack. */
    public String courseDocument(String document, String stored) {
        Path to = sandbox.resolve(stored);
        try {
            Files.createDirectories(to.getParent());
            Files.copy(pack.resolve("server/course/" + document), to, StandardCopyOption.REPLACE_EXISTING);
        } catch (IOException e) {
            System.out.println("course document " + document + " not served: " + e);
        }
        return to.toString();
    }

    /** The answers due by now, oldest first; each is taken once. */
    public List<Answer> takeAnswers() {
        // Every answer waits as long as any other, so the due ones are at the head of the queue.
        int now = frames.getAsInt();
        List<Answer> due = new ArrayList<>();
        for (Answer answer; (answer = answers.peek()) != null && answer.due() <= now;) {
            due.add(answers.poll());
        }
        return due;
    }

    /** Answers asked for and not yet taken. */
    public int pendingAnswers() {
        return answers.size();
    }

    private void queue(String key, String text) {
        answers.add(new Answer(key, text, frames.getAsInt() + delayFrames));
    }

    private static void copyFolder(Path from, Path to) throws IOException {
        try (Stream<Path> paths = Files.walk(from)) {
            for (Path file : (Iterable<Path>) paths::iterator) {
                Path target = to.resolve(from.relativize(file).toString());
                if (Files.isDirectory(file)) {
                    Files.createDirectories(target);
                } else {
                    Files.copy(file, target, StandardCopyOption.REPLACE_EXISTING);
                }
            }
        }
    }

    private String document(String name, String params, String key) {
        List<String> candidates = new ArrayList<>();
        if (isPlainPath(name)) {
            String channel = parameter(params, "channelId");
            String course = parameter(params, "courseId");
            if (channel != null) {
                if (course != null) {
                    candidates.add(name + "/" + channel + "_" + course);
                }
                candidates.add(name + "/" + channel);
            }
            candidates.add(name);
        }
        if (key != null && PLAIN.matcher(key).matches()) {
            candidates.add(key);
        }
        for (String candidate : candidates) {
            Path file = pack.resolve("server/" + candidate + ".json");
            if (Files.isRegularFile(file)) {
                try {
                    return Files.readString(file);
                } catch (IOException e) {
                    return EMPTY;
                }
            }
        }
        return EMPTY;
    }

    private static boolean isPlainPath(String name) {
        if (name == null || name.isEmpty()) {
            return false;
        }
        for (String piece : name.split("/", -1)) {
            if (!PLAIN.matcher(piece).matches() || piece.equals(".") || piece.equals("..")) {
                return false;
            }
        }
        return true;
    }

    private static String parameter(String params, String name) {
        if (params == null) {
            return null;
        }
        Matcher m = Pattern.compile("\"" + name + "\"\\s*:\\s*\"?([0-9]+)\"?").matcher(params);
        return m.find() ? m.group(1) : null;
    }
}
