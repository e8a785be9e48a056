package com.pelorin.jvmtest;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.function.IntSupplier;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The host's side of a lesson, as the real app plays one in its own activity: "startBunchPlanting" starts it;
 * {@code lessonFrames} later the server has marked the lesson's tasks done and granted its reward, and the host sends
 * signal 1000 ("watchBack"), then, {@code profileFrames} after that, signal 1002 (the user data changed).
 *
 * <p>What the server grants: the template's "rewardvalue" coins when its "rewardtype" is 1 (none otherwise) and one
 * level, read from the pack's channel task document (server/course/task/CHANNEL.json); the channel is the
 * "channelId" of the lesson's details. Done tasks are added to that channel's task progress answers with the
 * template's position as their ranking. The pack's documents are flat enough to be read with patterns.
 *
 * <p>Frames are those {@code frames} counts. Lessons start on the GL thread, signals are taken on the host's own
 * thread and the profile and progress are read on either, so every method is synchronized.
 */
public final class LessonPlayer implements CourseServer.Progress {
    private record Done(String taskId, int ranking) {}

    private static final Pattern CHANNEL = Pattern.compile("\"channelId\"\\s*:\\s*\"?([0-9]+)");

    private final Path pack;
    private final IntSupplier frames;
    private final int lessonFrames;
    private final int profileFrames;
    private final Map<String, List<Done>> done = new HashMap<>();
    private String playingChannel;
    private int playingTemplate;
    private int playingPosition;
    private int endsAt = -1;
    private int profileAt = -1;
    private long coins;
    private long levels;
    private int started;
    private int played;

    public LessonPlayer(Path pack, IntSupplier frames, int lessonFrames, int profileFrames) {
        this.pack = pack;
        this.frames = frames;
        this.lessonFrames = lessonFrames;
        this.profileFrames = profileFrames;
    }

    /**
     * The "startBunchPlanting" arguments that matter here: template id, template position, details. A lesson started
     * while another plays is ignored; so is one whose details name no channel.
     */
    public synchronized void start(int templateId, int templatePosition, String details) {
        Matcher channel = CHANNEL.matcher(details == null ? "" : details);
        if (endsAt >= 0 || !channel.find()) {
            System.out.println("[host] lesson " + templateId + " not played: "
                               + (endsAt >= 0 ? "another one plays" : "its details name no channel"));
            return;
        }
        started++;
        playingChannel = channel.group(1);
        playingTemplate = templateId;
        playingPosition = templatePosition;
        endsAt = frames.getAsInt() + lessonFrames;
    }

    /** The signals due by now, in order (1000, then 1002), each once. */
    public synchronized List<Integer> takeDueSignals() {
        int now = frames.getAsInt();
        List<Integer> signals = new ArrayList<>();
        if (endsAt >= 0 && now >= endsAt) {
            finish();
            endsAt = -1;
            profileAt = now + profileFrames;
            signals.add(1000);
        }
        if (profileAt >= 0 && now >= profileAt) {
            profileAt = -1;
            signals.add(1002);
        }
        return signals;
    }

    /** Lessons the host was asked to play and played to their end. */
    public synchronized int started() {
        return started;
    }

    public synchronized int played() {
        return played;
    }

    /** The user profile the host reports: {@code base} with the coins, levels and experience granted so far added. */
    public synchronized String profile(String base) {
        String profile = added(base, "wiseCoin", coins);
        profile = added(profile, "level", levels);
        return added(profile, "expPoint", levels * 100);
    }

    /** The task progress answer with the tasks done in this channel's lessons added to its "info" list. */
    @Override
    public synchronized String withProgress(String channel, String served) {
        List<Done> tasks = done.get(channel);
        int list = served.indexOf("\"info\"");
        int open = list < 0 ? -1 : served.indexOf('[', list);
        int close = open < 0 ? -1 : served.indexOf(']', open);
        if (tasks == null || close < 0) {
            return served;
        }
        StringBuilder entries = new StringBuilder();
        boolean first = served.substring(open + 1, close).isBlank();
        for (Done task : tasks) {
            entries.append(first ? "" : ",").append("{\"taskid\":").append(task.taskId()).append(",\"ranking\":")
                .append(task.ranking()).append('}');
            first = false;
        }
        return served.substring(0, close) + entries + served.substring(close);
    }

    private void finish() {
        played++;
        levels++;
        Path document = pack.resolve("server/course/task/" + playingChannel + ".json");
        String text;
        try {
            text = Files.readString(document);
        } catch (IOException e) {
            System.out.println("[host] no task document " + document + "; the lesson grants only its level");
            return;
        }
        Matcher entry = Pattern.compile("\\{[^{}]*\"id\"\\s*:\\s*" + playingTemplate + "\\b[^{}]*\\}").matcher(text);
        if (!entry.find()) {
            System.out.println("[host] task template " + playingTemplate + " is not in " + document);
            return;
        }
        String template = entry.group();
        if ("1".equals(field(template, "rewardtype"))) {
            String value = field(template, "rewardvalue");
            coins += value == null ? 0 : Long.parseLong(value);
        }
        String tasks = field(template, "tasklist");
        for (String id : tasks == null ? new String[0] : tasks.split("\\|")) {
            if (!id.isEmpty()) {
                done.computeIfAbsent(playingChannel, c -> new ArrayList<>()).add(new Done(id, playingPosition));
            }
        }
    }

    /** A number or text member of a flat object, as its text; null when absent. */
    private static String field(String object, String name) {
        Matcher m = Pattern.compile("\"" + name + "\"\\s*:\\s*(?:\"([^\"]*)\"|(-?[0-9]+))").matcher(object);
        return !m.find() ? null : m.group(1) != null ? m.group(1) : m.group(2);
    }

    /** {@code profile} with {@code amount} added to its number member {@code name} (0 when absent). */
    private static String added(String profile, String name, long amount) {
        Matcher m = Pattern.compile("\"" + name + "\"\\s*:\\s*(-?[0-9]+)").matcher(profile);
        if (m.find()) {
            long value = Long.parseLong(m.group(1)) + amount;
            return profile.substring(0, m.start(1)) + value + profile.substring(m.end(1));
        }
        int end = profile.lastIndexOf('}');
        if (end < 0) {
            return profile;
        }
        String separator = profile.substring(0, end).trim().endsWith("{") ? "" : ",";
        return profile.substring(0, end) + separator + "\"" + name + "\":" + amount + profile.substring(end);
    }
}
