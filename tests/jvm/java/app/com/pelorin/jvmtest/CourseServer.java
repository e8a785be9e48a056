package com.pelorin.jvmtest;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Queue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The course server as a Java host reaches it, for the JVM roads: requests and downloads the library hands to the
 * host are answered from the content pack's server folder, and the answers wait in a queue until the host's own
 * thread hands them back through setUrlCallBack (as a real host's network thread does). Documents are found the way
 * the simulator's host model finds them: server/NAME/CHANNEL_COURSE.json, server/NAME/CHANNEL.json,
 * server/NAME.json, server/KEY.json, else an empty result. Names and selectors are plain pieces only, so nothing
 * from a request leads out of the pack; downloads land only inside the sandbox's download folder.
 */
public final class CourseServer {
    /** One answer for setUrlCallBack. */
    public record Answer(String key, String text) {}

    private static final Pattern PLAIN = Pattern.compile("[A-Za-z0-9_.-]+");
    private static final String EMPTY = "{\"result\":{}}";

    private final Path pack;
    private final Path sandbox;
    private final Queue<Answer> answers = new ConcurrentLinkedQueue<>();

    public CourseServer(Path pack, Path sandbox) {
        this.pack = pack;
        this.sandbox = sandbox;
    }

    public Path downloadFolder() {
        return sandbox.resolve("download");
    }

    /** A path request ("channel/list") or a numbered command (its code in decimal). */
    public void request(String name, String params, String key) {
        answers.add(new Answer(key, document(name, params, key)));
    }

    /** A file download: the URL's path names a file of the pack, copied to the local path in the download folder. */
    public void download(String url, String localPath, String key) {
        String answer = "error";
        try {
            String path = url.replaceFirst("^[a-z]+://[^/]*/", "").replaceFirst("[?#].*$", "");
            Path from = pack.resolve(path).normalize();
            Path to = downloadFolder().resolve(localPath).normalize();
            if (from.startsWith(pack) && to.startsWith(downloadFolder()) && Files.isRegularFile(from)) {
                Files.createDirectories(to.getParent());
                Files.copy(from, to, StandardCopyOption.REPLACE_EXISTING);
                answer = to.toString();
            }
        } catch (IOException | RuntimeException e) {
            answer = "error";
        }
        answers.add(new Answer(key, answer));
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

    /** The answers due, oldest first; each is taken once. */
    public List<Answer> takeAnswers() {
        List<Answer> due = new ArrayList<>();
        for (Answer answer; (answer = answers.poll()) != null;) {
            due.add(answer);
        }
        return due;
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
