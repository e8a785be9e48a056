/*
 * Checks that each JavaUtil operation becomes the right Java call: class, method name, JNI
 * signature, arguments and the accessor that supplies the object. A RecordingHost takes the place
 * of the Java side while a ScopedBridge is alive, notes each call and gives the answers registered
 * for it. A table of cases covers the outgoing calls, and separate tests cover what comes back
 * with and without an answer. The strings must match the Java code exactly, because JNI finds
 * methods by name and signature.
 */
#include "app/JavaUtil.h"

#include "host/RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using host::Call;
using host::Value;

// JNI class names use slashes where Java source uses dots.
constexpr const char* kUtil = "com/pelorin/main/util/JavaUtil";
constexpr const char* kPelorin = "com/pelorin/main/Pelorin";
constexpr const char* kSound = "com/pelorin/main/util/SoundUtil";
constexpr const char* kApp = "com/pelorin/main/BaseApplication";
// Static methods that return the object on which an instance method is then called. The declared
// return types differ, the first two giving a plain Object and the sound one its own class, and
// that type is part of the signature JNI looks up.
const host::Accessor kUtilObject{"getInstance", "()Ljava/lang/Object;"};
const host::Accessor kPelorinObject{"help", "()Ljava/lang/Object;"};
const host::Accessor kSoundObject{"getInstance", "()Lcom/pelorin/main/util/SoundUtil;"};

const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";
// Four bytes in UTF-8. JNI's modified UTF-8 writes such a character as two surrogates instead, so
// it reveals text passed on without conversion, which the three-byte characters above would not.
const std::string kEmoji = "\xF0\x9F\x98\x80";

// One table row: the name is shown when the check fails, and the lambda makes the call that should
// be recorded as expected.
struct Case {
    const char* name;
    std::function<void(JavaUtil&)> invoke;
    Call expected;
};

// Builds the expected call for a method on the JavaUtil object. The arguments may be left out for
// operations that take none.
Call util(const char* method, const char* sig, std::vector<Value> args = {}) {
    return {kUtil, method, sig, std::move(args), kUtilObject};
}
// Same as util, but for methods of the main Pelorin class, whose object comes from "help" instead
// of "getInstance".
Call pelorin(const char* method, const char* sig, std::vector<Value> args = {}) {
    return {kPelorin, method, sig, std::move(args), kPelorinObject};
}
// Same again for the sound helper, whose accessor names its own class as the return type.
Call sound(const char* method, const char* sig, std::vector<Value> args = {}) {
    return {kSound, method, sig, std::move(args), kSoundObject};
}
// Expected call of a static Java method. The missing accessor states that no object may be fetched
// first, and the class is a parameter because two classes have such methods.
Call statics(const char* cls, const char* method, const char* sig, std::vector<Value> args = {}) {
    return {cls, method, sig, std::move(args), std::nullopt};
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"getUserId", [](JavaUtil& j) { j.getUserId(); }, util("getUserId", "()J")},
        {"getSvrtime", [](JavaUtil& j) { j.getSvrtime(); }, util("getSvrtime", "()J")},
        {"getIsfirst", [](JavaUtil& j) { j.getIsfirst(); }, util("getIsfirst", "()I")},
        {"getTrainId", [](JavaUtil& j) { j.getTrainId(); }, util("getTrainId", "()I")},
        {"getMaxPubTimeGS", [](JavaUtil& j) { j.getMaxPubTimeGS(); }, util("getMaxPubTimeGS", "()I")},
        {"getMaxPubTimeGW", [](JavaUtil& j) { j.getMaxPubTimeGW(); }, util("getMaxPubTimeGW", "()I")},
        {"getMaxPubTimeTM", [](JavaUtil& j) { j.getMaxPubTimeTM(); }, util("getMaxPubTimeTM", "()I")},
        {"getMaxPubTimeXG", [](JavaUtil& j) { j.getMaxPubTimeXG(); }, util("getMaxPubTimeXG", "()I")},
        {"getMaxPubTimeXT", [](JavaUtil& j) { j.getMaxPubTimeXT(); }, util("getMaxPubTimeXT", "()I")},
        {"getAndroidId", [](JavaUtil& j) { j.getAndroidId(); }, util("getAndroidId", "()Ljava/lang/String;")},
        {"getDeviceId", [](JavaUtil& j) { j.getDeviceId(); }, util("getDeviceId", "()Ljava/lang/String;")},
        {"getAnalysisBaseData", [](JavaUtil& j) { j.getAnalysisBaseData(); },
         util("getAnalysisBaseData", "()Ljava/lang/String;")},
        {"getZtoper", [](JavaUtil& j) { j.getZtoper(); }, util("getZtoper", "()Ljava/lang/String;")},
        {"getDownloadDirectory", [](JavaUtil& j) { j.getDownloadDirectory(); },
         util("getDownloadDirectory", "()Ljava/lang/String;")},
        {"getTaskuniturlPath", [](JavaUtil& j) { j.getTaskuniturlPath(); },
         util("getTaskuniturlPath", "()Ljava/lang/String;")},
        {"getChannelLineFilePath", [](JavaUtil& j) { j.getChannelLineFilePath(12); },
         util("getChannelLineFilePath", "(I)Ljava/lang/String;", {12})},
        {"getChannelTaskFilePath", [](JavaUtil& j) { j.getChannelTaskFilePath(-1); },
         util("getChannelTaskFilePath", "(I)Ljava/lang/String;", {-1})},
        {"sendRequestCommand", [](JavaUtil& j) { j.sendRequestCommand(7, "{\"a\":1}", "key7"); },
         util("sendRequestCommand", "(ILjava/lang/String;Ljava/lang/String;)V", {7, "{\"a\":1}", "key7"})},
        {"nativeReqCommand", [](JavaUtil& j) { j.nativeReqCommand("/course/list", "uid=1&c=2", "k"); },
         util("nativeReqCommand", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
              {"/course/list", "uid=1&c=2", "k"})},
        {"startDownloadFile", [](JavaUtil& j) { j.startDownloadFile("http://x/a.zip", "menuinfo", "/d", "key"); },
         util("startDownloadFile", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
              {"http://x/a.zip", "menuinfo", "/d", "key"})},
        {"refreshUserCoinExp", [](JavaUtil& j) { j.refreshUserCoinExp(); }, util("refreshUserCoinExp", "()V")},
        {"playMusic", [](JavaUtil& j) { j.playMusic("vora/sounds/btnclick.mp3"); },
         util("playMusic", "(Ljava/lang/String;)V", {"vora/sounds/btnclick.mp3"})},
        {"statisticsEvent", [](JavaUtil& j) { j.statisticsEvent(kChinese + kEmoji); },
         util("statisticsEvent", "(Ljava/lang/String;)V", {kChinese + kEmoji})},
        {"setAllReady", [](JavaUtil& j) { j.setAllReady(); }, pelorin("setAllReady", "()V")},
        {"startChangeTrain", [](JavaUtil& j) { j.startChangeTrain(); }, pelorin("startChangeTrain", "()V")},
        {"startSetting", [](JavaUtil& j) { j.startSetting(); }, pelorin("startSetting", "()V")},
        {"onKeyBackPressed", [](JavaUtil& j) { j.onKeyBackPressed(); }, pelorin("onKeyBackPressed", "()V")},
        {"stopCheckVoice", [](JavaUtil& j) { j.stopCheckVoice(); }, pelorin("stopCheckVoice", "()V")},
        {"prepareAmrStorage", [](JavaUtil& j) { j.prepareAmrStorage(); }, pelorin("prepareAmrStorage", "()V")},
        {"uploadAfterSuccessPlay", [](JavaUtil& j) { j.uploadAfterSuccessPlay(); },
         pelorin("uploadAfterSuccessPlay", "()V")},
        {"startChannel", [](JavaUtil& j) { j.startChannel(5); }, pelorin("startChannel", "(I)V", {5})},
        {"showLoadingAnimation", [](JavaUtil& j) { j.showLoadingAnimation(0); },
         pelorin("showLoadingAnimation", "(I)V", {0})},
        {"setRankState", [](JavaUtil& j) { j.setRankState(9); }, pelorin("setRankState", "(I)V", {9})},
        {"startBunchPlanting", [](JavaUtil& j) { j.startBunchPlanting(1, 2, 3, 4, 5, 1, "details"); },
         pelorin("startBunchPlanting", "(IIIIIILjava/lang/String;)V", {1, 2, 3, 4, 5, 1, "details"})},
        {"startIntoStudy", [](JavaUtil& j) { j.startIntoStudy(6, 0, 1, 2, 3, 0, ""); },
         pelorin("startIntoStudy", "(IIIIIILjava/lang/String;)V", {6, 0, 1, 2, 3, 0, ""})},
        {"startToWeb", [](JavaUtil& j) { j.startToWeb(1002, ""); },
         pelorin("startToWeb", "(ILjava/lang/String;)V", {1002, ""})},
        {"startCheckVoice", [](JavaUtil& j) { j.startCheckVoice(2, "apple", "tips.mp3"); },
         pelorin("startCheckVoice", "(ILjava/lang/String;Ljava/lang/String;)V", {2, "apple", "tips.mp3"})},
        {"startRecord", [](JavaUtil& j) { j.startRecord(1, "a", "b"); },
         pelorin("startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", {1, "a", "b"})},
        {"stopRecord", [](JavaUtil& j) { j.stopRecord(true); }, pelorin("stopRecord", "(Z)Z", {true})},
        {"versionName", [](JavaUtil& j) { j.versionName(); }, statics(kPelorin, "versionName", "()Ljava/lang/String;")},
        {"statisticsBaidu", [](JavaUtil& j) { j.statisticsBaidu("enbtntouch", "touch"); },
         statics(kPelorin, "statisticsBaidu", "(Ljava/lang/String;Ljava/lang/String;)V", {"enbtntouch", "touch"})},
        {"getPathDirs", [](JavaUtil& j) { j.getPathDirs("/sdcard/x"); },
         statics(kPelorin, "getPathDirs", "(Ljava/lang/String;)[Ljava/lang/String;", {"/sdcard/x"})},
        {"getSdcardPath", [](JavaUtil& j) { j.getSdcardPath(); },
         statics(kApp, "getSdcardPath", "()Ljava/lang/String;")},
        {"getFileList", [](JavaUtil& j) { j.getFileList("/sdcard/y"); },
         statics(kApp, "getFileList", "(Ljava/lang/String;)[Ljava/lang/String;", {"/sdcard/y"})},
        {"changeFileName", [](JavaUtil& j) { j.changeFileName("a.tmp", "a.zip"); },
         statics(kApp, "changeFileName", "(Ljava/lang/String;Ljava/lang/String;)V", {"a.tmp", "a.zip"})},
        {"playSound", [](JavaUtil& j) { j.playSound("s/a.mp3", "k1"); },
         sound("playSound", "(Ljava/lang/String;Ljava/lang/String;)V", {"s/a.mp3", "k1"})},
        {"getSoundDuration", [](JavaUtil& j) { j.getSoundDuration("k1"); },
         sound("getSoundDuration", "(Ljava/lang/String;)I", {"k1"})},
        {"getCurrentPosition", [](JavaUtil& j) { j.getCurrentPosition("k1"); },
         sound("getCurrentPosition", "(Ljava/lang/String;)I", {"k1"})},
        {"setCurrentTime", [](JavaUtil& j) { j.setCurrentTime("k1", 250); },
         sound("setCurrentTime", "(Ljava/lang/String;I)Z", {"k1", 250})},
        {"getVolume", [](JavaUtil& j) { j.getVolume("k1"); }, sound("getVolume", "(Ljava/lang/String;)F", {"k1"})},
        {"setVolume", [](JavaUtil& j) { j.setVolume("k1", 0.5f); },
         sound("setVolume", "(Ljava/lang/String;F)Z", {"k1", 0.5f})},
        {"stop all", [](JavaUtil& j) { j.stop(); }, sound("stop", "()V")},
        {"stop one", [](JavaUtil& j) { j.stop("k1"); }, sound("stop", "(Ljava/lang/String;)V", {"k1"})},
        {"pauseAll", [](JavaUtil& j) { j.pauseAll(); }, sound("pauseAll", "()V")},
        {"resumAll", [](JavaUtil& j) { j.resumAll(); }, sound("resumAll", "()V")},
    };
    return all;
}

TEST(JavaUtil, ExistsFromLoadWithoutCallingTheHost) {
    // No bridge is installed in this test, so the instance has to exist without any help from the
    // Java side.
    ASSERT_NE(JavaUtil::getInstance(), nullptr);
    EXPECT_EQ(JavaUtil::getInstance(), JavaUtil::instantce);
}

TEST(JavaUtil, EachOperationSendsItsExactTripleAndArguments) {
    host::RecordingHost host;
    // Declared after the host so that it is destroyed first, and the bridge does not outlast the
    // host it refers to.
    host::ScopedBridge scope(host);
    for (const Case& c : cases()) {
        // Cleared for each case, so comparing the whole list also fails when an operation makes an
        // extra call or none at all.
        host.clearCalls();
        c.invoke(*JavaUtil::getInstance());
        EXPECT_EQ(host.calls(), std::vector<Call>{c.expected}) << c.name;
    }
}

// With no handler registered every triple is missing: each operation still runs and logs, and answers empty.
TEST(JavaUtil, MissingHostGivesEmptyResults) {
    host::RecordingHost host;
    host::ScopedBridge scope(host);
    JavaUtil& j = *JavaUtil::getInstance();
    EXPECT_EQ(j.getUserId(), 0);
    EXPECT_EQ(j.getIsfirst(), 0);
    EXPECT_EQ(j.getAnalysisBaseData(), "");
    // Arguments make no difference to the fallback: an operation that takes some answers as empty
    // as one that takes none.
    EXPECT_EQ(j.getChannelLineFilePath(3), "");
    EXPECT_FALSE(j.startRecord(1, "a", "b"));
    EXPECT_FALSE(j.setVolume("k", 1.0f));
    EXPECT_EQ(j.getVolume("k"), 0.0f);
    EXPECT_TRUE(j.getPathDirs("/x").empty());
    EXPECT_TRUE(j.getFileList("/x").empty());
    // This result is optional, so a missing answer can be told apart from an empty version name.
    // The other string getters here return "" in that case.
    EXPECT_FALSE(j.versionName().has_value());
    j.setAllReady();
    // One call for each of the eleven operations above. A call without a handler is still
    // recorded, and it is neither repeated nor skipped.
    EXPECT_EQ(host.calls().size(), 11u);
}

TEST(JavaUtil, ReturnsTheHostsAnswers) {
    host::RecordingHost host;
    host::ScopedBridge scope(host);
    // The J in the signature stands for a 64-bit value, so the answer is stored as int64_t
    // although this number would fit an int.
    host.answer(kUtil, "getSvrtime", "()J", Value(int64_t{1767225600}));
    host.answer(kUtil, "getTrainId", "()I", Value(42));
    host.answer(kUtil, "getZtoper", "()Ljava/lang/String;", Value(kChinese + kEmoji));
    host.answer(kPelorin, "stopRecord", "(Z)Z", Value(true));
    // Registered as an empty string on purpose, to contrast with the missing answer in the test
    // before.
    host.answer(kPelorin, "versionName", "()Ljava/lang/String;", Value(""));
    host.answer(kApp, "getFileList", "(Ljava/lang/String;)[Ljava/lang/String;",
                Value(std::vector<std::string>{"a.xml", kChinese}));
    host.answer(kSound, "getVolume", "(Ljava/lang/String;)F", Value(0.25f));
    // A string where the signature promises an int. The operation must fall back to 0, as it does
    // with no answer, instead of converting or failing.
    host.answer(kSound, "getSoundDuration", "(Ljava/lang/String;)I", Value("long")); // wrongly typed answer

    JavaUtil& j = *JavaUtil::getInstance();
    EXPECT_EQ(j.getSvrtime(), 1767225600);
    EXPECT_EQ(j.getTrainId(), 42);
    EXPECT_EQ(j.getZtoper(), kChinese + kEmoji);
    // Passes false and expects true, which shows that the result is the host's answer and not the
    // argument handed back.
    EXPECT_TRUE(j.stopRecord(false));
    EXPECT_EQ(j.versionName(), std::optional<std::string>("")) << "an empty answer is an answer";
    EXPECT_EQ(j.getFileList("/f"), (std::vector<std::string>{"a.xml", kChinese}));
    // 0.25 has an exact float representation, so comparing with == is reliable here.
    EXPECT_EQ(j.getVolume("k"), 0.25f);
    EXPECT_EQ(j.getSoundDuration("k"), 0);
}

} // namespace
