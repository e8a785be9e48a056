package com.pelorin.main.util;

import com.pelorin.jvmtest.CourseServer;
import com.pelorin.jvmtest.HostBridgeDriver;
import com.pelorin.jvmtest.HostRecorder;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.function.Supplier;

public final class JavaUtil {
    private static final JavaUtil INSTANCE = new JavaUtil();
    private static volatile CourseServer server;
    private static volatile Supplier<String> profile;

    /** From now on the course documents, requests and downloads go to this server (null: recorded only). */
    public static void useServer(CourseServer courseServer) {
        server = courseServer;
    }

    /** From now on getAnalysisBaseData answers what this gives, on the caller's thread (null: a fixed profile). */
    public static void useProfile(Supplier<String> source) {
        profile = source;
    }

    public static Object getInstance() {
        return INSTANCE;
    }

    public long getUserId() {
        return 1234567890123L;
    }

    public long getSvrtime() {
        return 1767225600L;
    }

    public int getIsfirst() {
        return 1;
    }

    public int getTrainId() {
        return 42;
    }

    public int getMaxPubTimeGS() {
        return 11;
    }

    public int getMaxPubTimeGW() {
        return 12;
    }

    public int getMaxPubTimeTM() {
        return 13;
    }

    public int getMaxPubTimeXG() {
        return 14;
    }

    public int getMaxPubTimeXT() {
        return 15;
    }

    public String getAndroidId() {
        return "android-id";
    }

    public String getDeviceId() {
        return "device-id";
    }

    /** The threads that asked for the user data, oldest first (the library must ask on its engine thread). */
    public static final List<String> ANALYSIS_THREADS = Collections.synchronizedList(new ArrayList<>());

    public String getAnalysisBaseData() {
        ANALYSIS_THREADS.add(Thread.currentThread().getName());
        Supplier<String> source = profile;
        return source == null ? "{\"uid\":7}" : source.get();
    }

    public String getZtoper() {
        return HostBridgeDriver.TEXT;
    }

    public String getDownloadDirectory() {
        CourseServer s = server;
        return s == null ? "/sdcard/pelorin/download/" : s.downloadFolder() + "/";
    }

    public String getTaskuniturlPath() {
        CourseServer s = server;
        return s == null ? "/sdcard/pelorin/taskunit.json" : s.courseDocument("taskunit.json", "taskunit/taskunit.data");
    }

    public String getChannelLineFilePath(int channel) {
        CourseServer s = server;
        return s == null ? "/line/" + channel : s.courseDocument("line/" + channel + ".json", "line/" + channel + ".data");
    }

    public String getChannelTaskFilePath(int channel) {
        CourseServer s = server;
        return s == null ? "/task/" + channel : s.courseDocument("task/" + channel + ".json", "task/" + channel + ".data");
    }

    public void sendRequestCommand(int code, String params, String key) {
        HostRecorder.record("sendRequestCommand", code, params, key);
        CourseServer s = server;
        if (s != null) {
            s.request(Integer.toString(code), params, key);
        }
    }

    public void nativeReqCommand(String path, String params, String key) {
        HostRecorder.record("nativeReqCommand", path, params, key);
        CourseServer s = server;
        if (s != null) {
            s.request(path, params, key);
        }
    }

    public void startDownloadFile(String url, String name, String folder, String path) {
        HostRecorder.record("startDownloadFile", url, name, folder, path);
        CourseServer s = server;
        if (s != null) {
            s.download(url, folder, path); // the folder argument carries the local path, the last one the key
        }
    }

    public void refreshUserCoinExp() {
        HostRecorder.record("refreshUserCoinExp");
    }

    public void playMusic(String path) {
        HostRecorder.record("playMusic", path);
    }

    public void statisticsEvent(String event) {
        HostRecorder.record("statisticsEvent", event);
    }
}
