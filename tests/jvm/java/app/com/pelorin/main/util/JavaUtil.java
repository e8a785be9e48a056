package com.pelorin.main.util;

import com.pelorin.jvmtest.HostBridgeDriver;
import com.pelorin.jvmtest.HostRecorder;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

public final class JavaUtil {
    private static final JavaUtil INSTANCE = new JavaUtil();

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
        return "{\"uid\":7}";
    }

    public String getZtoper() {
        return HostBridgeDriver.TEXT;
    }

    public String getDownloadDirectory() {
        return "/sdcard/pelorin/download/";
    }

    public String getTaskuniturlPath() {
        return "/sdcard/pelorin/taskunit.json";
    }

    public String getChannelLineFilePath(int channel) {
        return "/line/" + channel;
    }

    public String getChannelTaskFilePath(int channel) {
        return "/task/" + channel;
    }

    public void sendRequestCommand(int code, String params, String key) {
        HostRecorder.record("sendRequestCommand", code, params, key);
    }

    public void nativeReqCommand(String path, String params, String key) {
        HostRecorder.record("nativeReqCommand", path, params, key);
    }

    public void startDownloadFile(String url, String name, String folder, String path) {
        HostRecorder.record("startDownloadFile", url, name, folder, path);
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
