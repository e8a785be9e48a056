package com.pelorin.main;

import com.pelorin.jvmtest.HostRecorder;

public final class BaseApplication {
    private BaseApplication() {}

    public static String getSdcardPath() {
        HostRecorder.record("getSdcardPath");
        return "/sdcard/pelorin";
    }

    public static String[] getFileList(String folder) {
        return new String[0];
    }

    public static void changeFileName(String from, String to) {
        HostRecorder.record("changeFileName", from, to);
    }
}
