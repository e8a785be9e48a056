package com.pelorin.main;

import com.pelorin.jvmtest.HostRecorder;

public final class BaseApplication {
    private static volatile String sandbox = "/sdcard/pelorin";

    private BaseApplication() {}

    /** The folder getSdcardPath answers from now on (the launch test gives a real, empty one). */
    public static void useSandbox(String folder) {
        sandbox = folder;
    }

    public static String getSdcardPath() {
        HostRecorder.record("getSdcardPath");
        return sandbox;
    }

    public static String[] getFileList(String folder) {
        return new String[0];
    }

    public static void changeFileName(String from, String to) {
        HostRecorder.record("changeFileName", from, to);
    }
}
