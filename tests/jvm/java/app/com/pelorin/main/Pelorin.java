package com.pelorin.main;

import com.pelorin.jvmtest.HostRecorder;
import com.pelorin.jvmtest.LessonPlayer;

public final class Pelorin {
    private static final Pelorin INSTANCE = new Pelorin();
    private static volatile LessonPlayer lessons;

    /** From now on the lessons the library starts are played by this player (null: recorded only). */
    public static void useLessons(LessonPlayer player) {
        lessons = player;
    }

    public static Object help() {
        return INSTANCE;
    }

    /** The same report as {@code SoundUtil.playSoundFinish}, from this class. */
    public native void playSoundFinish(String key);

    /** Reports a voice-listening result code to the library. */
    public native void acceptedVoice(int code);

    // The entry points of the library's host protocol (docs/host-protocol.md). Only setUrlCallBack,
    // closeUserRegistered and transSignalToNative may be called off the GL thread.
    public native void replaceScenes(String ignored);

    public native void setKeyValue(String key, String value);

    public native void setKeyValueInt(String key, int value);

    public native int getBeamNumber();

    public native void setBeamNumber(int beans);

    public native void setFirstInstall(int flag);

    public native void resetPeltoMainView(int value);

    public native void downloadMenuListEnd();

    public native void getUserInfoEnd();

    public native String strSimpleEncrypt(String text);

    public native String strSimpleDecrypt(String text);

    public native boolean isEnBtnOn();

    public native void setEnBtnOn(int on);

    public native void enBtnTouchStat();

    public native boolean isDebugMode();

    public native boolean isLiveNow();

    public native String transValueToNative(int code, String value);

    public native void setStartConfig(String json);

    public native void setRecommendInfo(String json);

    public native void setNewCourseInfo(String json);

    public native void setNewChannelInfo(String json);

    public native void setUrlCallBack(String key, String answer);

    public native void closeUserRegistered();

    public native void transSignalToNative(int code, String text);

    public native void setVisiblesettingItemMenu(int value);

    public native void playXianzhi(int value);

    public native void updateMsgNum(int value);

    public native void closeErjiMenu(int value);

    public native void updateActivityMsgNum(int value);

    public native void setLoadProgress(int value);

    public native void setNetState(int value);

    public native void callDelEnd(int value);

    public native void coverThemePatchEnd(String value);

    public native void setNewMenuInfoAll(String value);

    public native void setLineCourseInfo(String value);

    public void setAllReady() {
        HostRecorder.record("setAllReady");
    }

    public void startChangeTrain() {
        HostRecorder.record("startChangeTrain");
    }

    public void startSetting() {
        HostRecorder.record("startSetting");
    }

    public void onKeyBackPressed() {
        HostRecorder.record("onKeyBackPressed");
    }

    public void stopCheckVoice() {
        HostRecorder.record("stopCheckVoice");
    }

    public void prepareAmrStorage() {
        HostRecorder.record("prepareAmrStorage");
    }

    public void uploadAfterSuccessPlay() {
        HostRecorder.record("uploadAfterSuccessPlay");
    }

    public void startChannel(int channel) {
        HostRecorder.record("startChannel", channel);
    }

    public void showLoadingAnimation(int show) {
        HostRecorder.record("showLoadingAnimation", show);
    }

    public void setRankState(int channel) {
        HostRecorder.record("setRankState", channel);
    }

    public void startBunchPlanting(int a, int b, int c, int d, int e, int f, String details) {
        HostRecorder.record("startBunchPlanting", a, b, c, d, e, f, details);
        LessonPlayer player = lessons;
        if (player != null) {
            player.start(a, c, details); // template id, its position, details
        }
    }

    public void startIntoStudy(int a, int b, int c, int d, int e, int f, String details) {
        HostRecorder.record("startIntoStudy", a, b, c, d, e, f, details);
    }

    public void startToWeb(int page, String text) {
        HostRecorder.record("startToWeb", page, text);
    }

    public void startCheckVoice(int mode, String text, String tips) {
        HostRecorder.record("startCheckVoice", mode, text, tips);
    }

    public boolean startRecord(int mode, String first, String second) {
        HostRecorder.record("startRecord", mode, first, second);
        return mode == 1;
    }

    public boolean stopRecord(boolean flag) {
        HostRecorder.record("stopRecord", flag);
        return !flag;
    }

    public static String versionName() {
        return "6.7.0";
    }

    public static void statisticsBaidu(String event, String label) {
        HostRecorder.record("statisticsBaidu", event, label);
    }

    public static String[] getPathDirs(String folder) {
        return new String[] {folder + "/a", "\u4e2d\u6587", "\ud83d\ude00"};
    }
}
