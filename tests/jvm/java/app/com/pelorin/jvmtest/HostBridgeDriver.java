package com.pelorin.jvmtest;

import java.util.Arrays;
import java.util.List;

/**
 * Drives the native side of the host bridge inside a real JVM and checks what crossed in both directions.
 * Returns the number of failed checks; each check prints one line.
 */
public final class HostBridgeDriver {
    /** Chinese and two 4-byte characters: modified UTF-8 would split the emoji into surrogates. */
    public static final String TEXT = "\u4e2d\u6587 \ud83d\ude00 Pelorin \ud83d\udc3c";

    private static int failures;

    private HostBridgeDriver() {}

    static native String[] callEveryOperation();

    static native String echoText(String text);

    static native String checkFailures();

    static native String[] callFromNativeThread();

    public static int run(String library) {
        System.load(library);

        String[] results = callEveryOperation();
        expect("results of every operation", List.of(
            "getUserId=1234567890123", "getSvrtime=1767225600", "getIsfirst=1", "getTrainId=42",
            "getMaxPubTimeGS=11", "getMaxPubTimeGW=12", "getMaxPubTimeTM=13", "getMaxPubTimeXG=14",
            "getMaxPubTimeXT=15", "getAndroidId=android-id", "getDeviceId=device-id",
            "getAnalysisBaseData={\"uid\":7}", "getDownloadDirectory=/sdcard/pelorin/download/",
            "getTaskuniturlPath=/sdcard/pelorin/taskunit.json", "getChannelLineFilePath=/line/3",
            "getChannelTaskFilePath=/task/-4", "startRecord=true", "stopRecord=false", "versionName=6.7.0",
            "getPathDirs=[/sd/x/a|\u4e2d\u6587|\ud83d\ude00]", "getSdcardPath=/sdcard/pelorin", "getFileList=[]",
            "getSoundDuration=200", "getCurrentPosition=250", "setCurrentTime=true", "getVolume=0.5",
            "setVolume=false"), Arrays.asList(results));
        expect("calls the host received", List.of(
            "startRecord(1, a, b)", "stopRecord(true)", "getSdcardPath()", "setCurrentTime(k1, 10)", "setVolume(k1, 1.5)",
            "sendRequestCommand(7, {\"a\":1}, key7)", "nativeReqCommand(/course/list, uid=1, k)",
            "startDownloadFile(http://x/a.zip, menuinfo, /d, key)", "refreshUserCoinExp()", "playMusic(s.mp3)",
            "statisticsEvent(ev)", "setAllReady()", "startChangeTrain()", "startSetting()", "onKeyBackPressed()",
            "stopCheckVoice()", "prepareAmrStorage()", "uploadAfterSuccessPlay()", "startChannel(5)",
            "showLoadingAnimation(1)", "setRankState(9)", "startBunchPlanting(1, 2, 3, 4, 5, 1, details)",
            "startIntoStudy(6, 0, 1, 2, 3, 0, )", "startToWeb(1002, )", "startCheckVoice(2, apple, tips.mp3)",
            "statisticsBaidu(enbtntouch, touch)", "changeFileName(a.tmp, a.zip)", "playSound(s/a.mp3, k1)",
            "stop()", "stop(k1)", "pauseAll()", "resumAll()"), HostRecorder.take());

        String back = echoText(TEXT);
        check("UTF-8 text crosses Java -> native -> Java unchanged", TEXT.equals(back), "got " + back);
        expect("UTF-8 text reaches the host unchanged", List.of("statisticsEvent(" + TEXT + ")"),
               HostRecorder.take());

        String problems = checkFailures();
        check("missing and failing operations answer nothing and clear the exception", problems.isEmpty(), problems);
        HostRecorder.take();

        expect("calls from a native thread", List.of(
            "attachedBefore=false", "getUserId=1234567890123", "getPathDirs=[/n/a|\u4e2d\u6587|\ud83d\ude00]",
            "getVolume=0.5", "getSdcardPath=/sdcard/pelorin", "plainFindClass=missing", "ztoper=" + TEXT),
            Arrays.asList(callFromNativeThread()));
        // A detached thread leaves the JVM's thread list shortly after the native join returns; wait for it to
        // terminate (bounded) instead of racing it.
        Thread leftover = Thread.getAllStackTraces().keySet().stream()
            .filter(t -> t.getName().equals("pelorin-native")).findFirst().orElse(null);
        if (leftover != null) {
            try {
                leftover.join(10_000);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        boolean attachedLeft = leftover != null && leftover.isAlive();
        check("the native thread is detached when it ends", !attachedLeft, "a pelorin-native thread is alive");

        System.out.println(failures == 0 ? "all JVM host bridge checks passed" : failures + " checks failed");
        return failures;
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
