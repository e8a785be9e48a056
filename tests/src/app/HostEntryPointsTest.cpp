/*
 * Calls the functions the host uses to enter the app and checks what they change, after a real
 * launch with frames stepped by hand. Part of their work happens at once on the calling thread and
 * part is queued for the engine thread, so many tests check once before step() and once after it.
 * Results are read from the session state, the settings file, the recorded host calls, the log and
 * a probe that takes the course scene's place. The last test makes the calls from a second thread
 * while frames run.
 */
#include "app/HostEntryPoints.h"

#include "AppStateFixture.h"
#include "app/AppStart.h"
#include "app/SceneHooks.h"
#include "course/LineData.h"
#include "course/voraScene.h"
#include "engine/app/AppRunner.h"
#include "engine/app/Application.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "net/DownLoadUtil.h"
#include "resources/ArmatureDataDeal.h"
#include "stats/DataClond.h"
#include "util/ScrambleHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using HostEntry::HostText;
// Both names use the slashed JNI form. Prepared answers and recorded calls are matched by class,
// method and signature, so a wrong name would leave a query without its answer.
const char* const kApplicationClass = "com/pelorin/main/BaseApplication";
const char* const kJavaUtil = "com/pelorin/main/util/JavaUtil";

/// Stands in for the course scene: records what the dispatch sends it.
class CourseSceneProbe : public SceneHooks::CourseScene {
public:
    // Both methods only append, so the lists give the order of arrival and show repeats. Tests
    // that need empty lists make a new probe.
    void updateMsg(const std::string& name) override { messages.push_back(name); }
    void reload(int32_t what) override { reloads.push_back(what); }

    std::vector<std::string> messages;
    std::vector<int32_t> reloads;
};

/// The real launch on a fresh process state (AppStateFixture), then frames stepped by hand.
class HostEntryPointsTest : public statetest::AppStateFixture {
protected:
    // The host's answer comes before the launch that asks for it. One frame then makes the first
    // scene the running one, and the warnings so far are dropped so that tests can count only
    // their own.
    void SetUp() override {
        AppStateFixture::SetUp();
        resetEngine();
        host_.answer(kApplicationClass, "getSdcardPath", "()Ljava/lang/String;", host::Value("/sdcard/pelorin"));
        ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
        step();
        clearWarnings();
    }

    // The request queue goes first because its callbacks point into this fixture. The scene hooks
    // may still hold a probe or lambdas that refer to locals of the finished test body, so they
    // are cleared before the engine and its scenes are destroyed.
    void TearDown() override {
        DownLoadUtil::destoryInstance();
        SceneHooks::reset();
        DataClond::destroyDataClond();
        resetEngine();
        AppStateFixture::TearDown();
    }

    // All of these are process-wide, and a leftover application would turn the next test's launch
    // into a second surface start.
    void resetEngine() {
        engine::AppRunner::reset();
        engine::Application::destroyInstance();
        engine::Director::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
    }

    // Runs one frame on the test's own thread, which therefore acts as the engine thread. Work the
    // entry points have queued is carried out in here.
    void step() { engine::AppRunner::stepFrame(1.0f / 60.0f); }

    // A missing file reads as an empty string, so a before-and-after comparison also works when no
    // settings file has been written yet.
    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string settingsFile() { return readFile(writablePath() + "UserDefault.xml"); }

    /// The entry points' own warnings. The launch's loading goes on meanwhile on the factory's workers, whose
    /// warnings about the test package's missing content may land at any moment.
    std::vector<std::string> appWarnings() const {
        std::vector<std::string> own;
        for (const std::string& line : warnings()) {
            // rfind with position 0 matches only at the start of the line, which makes it a prefix
            // test.
            if (line.rfind("[app]", 0) == 0) {
                own.push_back(line);
            }
        }
        return own;
    }

    // Searches the warnings of all sources since the last clearWarnings(), not just those marked
    // [app].
    bool warned(const std::string& part) {
        for (const std::string& line : warnings()) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    Utils* utils() { return Utils::GetInstance(); }
    pelStaticData* data() { return pelStaticData::shareData(); }

    /// A numbered command for the request queue whose answer is recorded in `answers`.
    DataInfo command(const std::string& key) {
        DataInfo info;
        info.type = DataInfo::kTypeCommand;
        info.key = key;
        // The callback keeps a pointer to the fixture, so a queued request must not outlive it;
        // TearDown destroys the queue for that reason.
        info.callback = [this](const DataInfo& record, const std::string& answer) {
            answers.emplace_back(record.key, answer);
        };
        return info;
    }

    std::vector<std::pair<std::string, std::string>> answers;
};

// --- signals -----------------------------------------------------------------------------------------------------

struct SignalCase {
    // One signal with the text sent along and exactly what the course scene should receive: names
    // through updateMsg, numbers through reload. Two empty lists mean the scene hears nothing.
    int32_t code;
    const char* text;
    std::vector<std::string> messages;
    std::vector<int32_t> reloads;
};

// Signal 1005 is the one that reloads, with 7. Unknown codes such as 0 and -1 must be ignored,
// with or without text. Signals 1001 and 1008 are left to tests of their own, as their effect lies
// outside the scene's messages.
const SignalCase kSignalCases[] = {
    {1000, "", {"watchBack"}, {}},
    {1002, "", {"updateUserInfo"}, {}},
    {1003, "", {}, {}},
    {1005, "", {}, {7}},
    {1006, "", {}, {}},
    {1009, "", {}, {}},
    {1012, "", {}, {}},
    {1013, "", {"updateTrainIcon"}, {}},
    {1016, R"({"channelId":21,"trainingId":2})", {"gotoLineTrainingChannel"}, {}},
    {1017, "", {}, {}},
    {0, "", {}, {}},
    {-1, "x", {}, {}},
};

// The host's entry and a signal raised inside the system take one path.
TEST_F(HostEntryPointsTest, SignalsReachTheCourseSceneTheSameFromTheHostAndFromInside) {
    for (const bool fromHost : {true, false}) {
        for (const SignalCase& c : kSignalCases) {
            SCOPED_TRACE(testing::Message() << c.code << (fromHost ? " from the host" : " from inside"));
            // A new probe for each case, so that a message arriving late from one signal cannot be
            // counted for the next.
            CourseSceneProbe scene;
            SceneHooks::setCourseScene(&scene);
            if (fromHost) {
                HostEntry::transSignalToNative(c.code, std::string(c.text));
                EXPECT_TRUE(scene.messages.empty()) << "the scene's part waits for a frame";
                step();
            } else {
                // Raised from inside, the signal has reached the scene when the call returns, so
                // no frame is stepped here.
                utils()->transSignalToNative(c.code, c.text);
            }
            EXPECT_EQ(scene.messages, c.messages);
            EXPECT_EQ(scene.reloads, c.reloads);
            // The probe dies at the end of this pass, so the hook has to let go of it first.
            SceneHooks::clearCourseScene(&scene);
        }
    }
}

TEST_F(HostEntryPointsTest, SignalsWithoutACourseSceneAreDroppedWithADebugLine) {
    // Signal 1002 in the table makes the app ask the host for user data; an empty object gives it
    // something readable, so no warning arises from the answer.
    host_.answer(kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;", host::Value("{}"));
    for (const SignalCase& c : kSignalCases) {
        SCOPED_TRACE(c.code);
        HostEntry::transSignalToNative(c.code, std::string(c.text));
        step(); // must not fail
    }
    // These two lines belong to signals 1000 and 1005, one for each way of reaching the scene.
    EXPECT_TRUE(log().contains("no course scene for message watchBack"));
    EXPECT_TRUE(log().contains("no course scene to reload with 7"));
    // The launch's loading scene goes on meanwhile and may warn of its own content; the signals warn of nothing.
    for (const std::string& line : warnings()) {
        EXPECT_EQ(line.rfind("[app]", 0), std::string::npos) << line;
    }
}

TEST_F(HostEntryPointsTest, SignalSideEffectsOutsideTheScene) {
    host_.answer(kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;", host::Value(R"({"wiseCoin":77})"));
    std::vector<std::string> userInfo;
    SceneHooks::CoursePlatform platform;
    platform.setCurUserInfo = [&](const std::string& json) { userInfo.push_back(json); };
    SceneHooks::setCoursePlatform(std::move(platform));

    // No frame is stepped until all signals are sent. What the checks in between see was therefore
    // done during the call itself, and what they find missing has to appear after the step.
    HostEntry::transSignalToNative(1016, std::string(R"({"channelId":21,"trainingId":2})"));
    EXPECT_EQ(utils()->curChannelId, 21) << "the channel is set at once, on the calling thread";
    EXPECT_EQ(utils()->curTrainingId, 2);
    HostEntry::transSignalToNative(1017, std::string());
    EXPECT_TRUE(SceneHooks::isChannelEntryEnabled()) << "at once";
    HostEntry::transSignalToNative(1008, std::string());
    EXPECT_EQ(utils()->lastSignal, 0) << "recorded on the engine thread";
    HostEntry::transSignalToNative(1002, std::string());
    EXPECT_TRUE(host_.callsTo("getAnalysisBaseData").empty()) << "the host is asked on the engine thread";
    HostEntry::transSignalToNative(1013, std::string());
    EXPECT_TRUE(log().contains("updatetrain 111"));

    step();
    EXPECT_EQ(utils()->lastSignal, 1008);
    // The host's JSON goes two ways: it is parsed into the session's user data, and the course
    // platform receives the same text unchanged, once.
    EXPECT_EQ(data()->getUserData().wiseCoin, 77);
    EXPECT_EQ(userInfo, (std::vector<std::string>{R"({"wiseCoin":77})"}));
    EXPECT_EQ(utils()->curChannelId, 21) << "the queued part does not set the channel again";
}

TEST_F(HostEntryPointsTest, OpeningTheCourseSceneNeedsTheCoursePlatform) {
    // Without a platform the signal must leave the running scene alone and only write a log line.
    SceneHooks::reset(); // as a process without the course platform
    engine::Scene* first = engine::Director::getInstance()->getRunningScene();
    utils()->transSignalToNative(1001);
    step();
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), first);
    EXPECT_TRUE(log().contains("the course platform is not available"));

    voraScene::registerWithApp();
    HostEntry::transSignalToNative(1001, std::string());
    // Two frames are needed: the first runs the queued signal, which asks for the new scene, and
    // the second makes that scene the running one.
    step();
    step();
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, first);
    voraScene* course = voraScene::getInstance();
    ASSERT_NE(course, nullptr);
    // The course is a child of the running scene, not the scene itself.
    EXPECT_EQ(course->getParent(), running);
    EXPECT_EQ(SceneHooks::getCourseScene(), course) << "the new scene hears the signals";
    // The course data is a separate singleton that TearDown does not drop, so it is destroyed
    // here.
    LineData::destoryLineData();
}

TEST_F(HostEntryPointsTest, CloseUserRegisteredReachesTheCourseSceneOnAFrame) {
    HostEntry::closeUserRegistered();
    step(); // no scene: dropped
    CourseSceneProbe scene;
    SceneHooks::setCourseScene(&scene);
    // The earlier call was dropped, not kept for later: after this one the probe holds a single
    // message.
    HostEntry::closeUserRegistered();
    EXPECT_TRUE(scene.messages.empty());
    step();
    EXPECT_EQ(scene.messages, (std::vector<std::string>{"closeUserRegistered"}));
}

// --- values and settings -----------------------------------------------------------------------------------------

TEST_F(HostEntryPointsTest, FirstInstallFlag) {
    // Zero means an update and any other value, negative ones included, a first install. The
    // update flag is the opposite of the other two, so each call has to set all three.
    struct Case {
        int32_t flag;
        bool first;
        bool update;
        bool turn;
    };
    const Case cases[] = {
        {0, false, true, false}, {5, true, false, true}, {1, true, false, true}, {-1, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        HostEntry::setFirstInstall(c.flag);
        EXPECT_EQ(data()->isFirstLogin(), c.first);
        EXPECT_EQ(data()->isUpdateFirstLogin(), c.update);
        EXPECT_EQ(data()->isFirstLoginTurn(), c.turn);
    }
}

TEST_F(HostEntryPointsTest, EnglishButtonSwitchIsOnOnlyForOne) {
    // A stored value of -1 is the default passed to the read and means the key is absent.
    // Switching off writes 0 only if the switch was set before: a 2 after a 1 stores 0, while a 2
    // on its own leaves no key.
    struct Case {
        bool everSet;
        int32_t value;
        int32_t stored;
        bool on;
    };
    const Case cases[] = {
        {false, 2, -1, false}, {true, 2, 0, false}, {false, 0, -1, false}, {false, 1, 1, true}, {true, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.everSet ? " after on" : " never set"));
        // Removes what the previous case stored, so that "never set" is true for this one.
        store()->deleteValueForKey(Utils::kEnBtnValue);
        if (c.everSet) {
            HostEntry::setEnBtnOn(1);
        }
        HostEntry::setEnBtnOn(c.value);
        EXPECT_EQ(store()->getIntegerForKey(Utils::kEnBtnValue, -1), c.stored);
        EXPECT_EQ(HostEntry::isEnBtnOn(), c.on);
    }
}

// Code 1000 stores the longest rest time, code 1001 answers with a code made from the phone
// number, and other codes do nothing. Empty and null values are ignored under both.
TEST_F(HostEntryPointsTest, TransValueToNative) {
    struct Case {
        int32_t code;
        HostText value;
        const char* answer;
        int32_t relaxMax; // stored afterwards; 210 is the default
    };
    // Phone codes computed with Python's hashlib at authoring time:
    //   h = list(md5(phone[::-1][:30] + b"Pel0rinSalt").hexdigest()); h[5], h[23] = h[23], h[5]
    //   md5("".join(h).encode()).hexdigest()
    const Case cases[] = {
        {1002, std::string("240"), "", 210},
        {1000, std::string(), "", 210},
        {1000, std::nullopt, "", 210},
        {1001, std::string(), "", 210},
        {1001, std::nullopt, "", 210},
        {7, std::string("240"), "", 210},
        {1001, std::string("13800138000"), "cc2d8ec4cd21ee9bc4b9b20a6593d839", 210},
        {1001, std::string("7"), "3e3054dfad7f9fea547354a0ab81f7d0", 210},
        // Only the last 30 bytes count.
        {1001, std::string("1234567890123456789012345678901234567890"), "85a2debe7403e253fcf62e68a5f91084", 210},
        {1000, std::string("240"), "", 240},
    };
    // Taken once before the loop, since no case that expects 210 may change the file.
    const std::string before = settingsFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.value.value_or("(null)"));
        EXPECT_EQ(HostEntry::transValueToNative(c.code, c.value), c.answer);
        EXPECT_EQ(utils()->getReleaxMaxTime(), c.relaxMax);
        if (c.relaxMax == 210) {
            EXPECT_EQ(settingsFile(), before) << "nothing stored";
        }
    }
}

TEST_F(HostEntryPointsTest, PhoneCodeSaltIsASetting) {
    // python3: as above with the salt b"abcdefghijk".
    store()->setStringForKey(Utils::kPhoneCodeSalt, "abcdefghijk");
    EXPECT_EQ(HostEntry::transValueToNative(1001, std::string("13800138000")), "5c0514b9fa12a370d9d432b66fe462e5");
    EXPECT_TRUE(appWarnings().empty());

    // An accepted salt has 11 printable ASCII characters without spaces. The bad ones are empty,
    // one too short, one too long, of the right length but with a space, and of the right length
    // but ending in a non-ASCII byte.
    for (const char* bad : {"", "abcdefghij", "abcdefghijkl", "abcde fghij", "abcdefghij\xC3"}) {
        SCOPED_TRACE(bad);
        // Cleared on each pass, so the count below shows one warning for each use of a bad salt.
        clearWarnings();
        store()->setStringForKey(Utils::kPhoneCodeSalt, bad);
        EXPECT_EQ(HostEntry::transValueToNative(1001, std::string("13800138000")), "cc2d8ec4cd21ee9bc4b9b20a6593d839")
            << "the default salt";
        EXPECT_EQ(appWarnings().size(), 1u);
        EXPECT_TRUE(warned(Utils::kPhoneCodeSalt));
    }
}

TEST_F(HostEntryPointsTest, ScrambleEntriesUseTheConfiguredKey) {
    // Mixes ASCII, a space, three-byte Chinese characters and a four-byte emoji, so the round trip
    // has to keep every byte and not just plain digits.
    const std::string text = "13800138000 中文 \xF0\x9F\x98\x80";
    // The global function takes the key as an argument and supplies the expected text; the
    // HostEntry function of the same name finds its key by itself.
    const std::string scrambled = ::strSimpleEncrypt(text, "qwmtzrhk7392nxcv");
    EXPECT_EQ(HostEntry::strSimpleEncrypt(text), scrambled) << "the built-in key";
    EXPECT_EQ(HostEntry::strSimpleDecrypt(scrambled), text);

    store()->setStringForKey(Utils::kHostScrambleKey, "0123456789abcdef");
    EXPECT_EQ(HostEntry::strSimpleEncrypt(text), ::strSimpleEncrypt(text, "0123456789abcdef"));
    EXPECT_TRUE(appWarnings().empty());

    // Five characters, where the two working keys have sixteen. The entry falls back to the
    // built-in key and gives the first result again, not the one of the key set before.
    store()->setStringForKey(Utils::kHostScrambleKey, "short");
    EXPECT_EQ(HostEntry::strSimpleEncrypt(text), scrambled) << "a key of the wrong length is not used";
    EXPECT_TRUE(warned(Utils::kHostScrambleKey));

    clearWarnings();
    // Null goes in and null comes out, with one warning for each call. The short key is still
    // stored, but the total of two shows that it is not complained about again here.
    EXPECT_EQ(HostEntry::strSimpleEncrypt(std::nullopt), std::nullopt);
    EXPECT_EQ(HostEntry::strSimpleDecrypt(std::nullopt), std::nullopt);
    EXPECT_EQ(appWarnings().size(), 2u);
}

TEST_F(HostEntryPointsTest, KeyValuesAreStoredAndFlushedUnlessAnArgumentIsNull) {
    // Null and empty differ: an empty value is stored like any other, while a null key or value
    // stores nothing.
    struct Case {
        HostText key;
        HostText value;
        bool stored;
    };
    const Case cases[] = {
        {std::string("k"), std::nullopt, false}, {std::nullopt, std::string("v"), false},
        {std::nullopt, std::nullopt, false},     {std::string("k"), std::string("中文"), true},
        {std::string("k"), std::string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key.value_or("(null)") << "=" << c.value.value_or("(null)"));
        // Puts a known value into the file before each case, so that an ignored call can be told
        // from one that wrote an empty string.
        store()->setStringForKey("k", "old");
        store()->flush();
        const std::string before = settingsFile();
        clearWarnings();
        HostEntry::setKeyValue(c.key, c.value);
        if (c.stored) {
            engine::UserDefault::destroyInstance(); // read back from the file: flushed
            EXPECT_EQ(store()->getStringForKey("k", "none"), *c.value);
        } else {
            EXPECT_EQ(store()->getStringForKey("k", "none"), "old");
            EXPECT_EQ(settingsFile(), before);
            // A single warning, even when both key and value are null.
            EXPECT_EQ(appWarnings().size(), 1u);
        }
    }

    // getBeamNumber reads this same key, so a number stored through the general entry shows up
    // there. The null key that follows must leave the 88 in place.
    HostEntry::setKeyValueInt(std::string("BEAN_TOTAL_NUM"), 88);
    engine::UserDefault::destroyInstance();
    EXPECT_EQ(HostEntry::getBeamNumber(), 88);
    HostEntry::setKeyValueInt(std::nullopt, 5);
    EXPECT_EQ(HostEntry::getBeamNumber(), 88);
    HostEntry::setBeamNumber(12);
    EXPECT_EQ(HostEntry::getBeamNumber(), 12);
}

TEST_F(HostEntryPointsTest, NullDocumentsChangeNothing) {
    const std::string channels = R"({"list":[{"channelId":3}]})";
    // Each document is first given readable content, so that a null which cleared the data would
    // be noticed. Where the size depends on how a document is read, it is taken down instead of
    // written out.
    HostEntry::setNewChannelInfo(channels);
    ASSERT_EQ(data()->getNewChannelInfo().size(), 1u);
    HostEntry::setStartConfig(R"({"list":[{"info":[{"groupID":1}]}]})");
    ASSERT_EQ(data()->getSchoolData().size(), 1u);
    HostEntry::setRecommendInfo(R"({"list":[{"id":4}]})");
    const size_t recommended = data()->getRecomendData().size();
    HostEntry::setNewCourseInfo(R"({"list":[]})");
    const size_t days = data()->getDayInfo().size();
    clearWarnings();

    HostEntry::setNewChannelInfo(std::nullopt);
    HostEntry::setStartConfig(std::nullopt);
    HostEntry::setRecommendInfo(std::nullopt);
    HostEntry::setNewCourseInfo(std::nullopt);
    HostEntry::transSignalToNative(1016, std::nullopt);
    HostEntry::setUrlCallBack(std::nullopt, std::nullopt);
    // The signal and the URL answer may leave part of their work to a frame; stepping one lets any
    // effect and any warning appear before the checks.
    step();
    EXPECT_EQ(data()->getNewChannelInfo().size(), 1u);
    EXPECT_EQ(data()->getSchoolData().size(), 1u);
    EXPECT_EQ(data()->getRecomendData().size(), recommended);
    EXPECT_EQ(data()->getDayInfo().size(), days) << "a null schedule is not an unreadable one";
    EXPECT_EQ(utils()->curChannelId, 0);
    // One warning for each of the six calls made with null.
    EXPECT_EQ(appWarnings().size(), 6u) << log().text();
}

TEST_F(HostEntryPointsTest, UserInfoEndAppliesAPositiveServerTime) {
    struct Case {
        int64_t serverTime;
        int32_t offset;
    };
    // The offset is server time minus the wall clock, which is fixed at midnight, so midnight + 90
    // gives 90. Nothing resets the offset between cases, so the positive one comes last.
    const Case cases[] = {{0, 0}, {-5, 0}, {statetest::kWednesdayMidnight + 90, 90}};
    store()->setIntegerForKey(Utils::kIntervalTime, 45);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverTime);
        // Reset on each pass to show that the interval is read from the settings again even when
        // the server time is not used.
        utils()->restInterval = 0;
        host_.answer(kJavaUtil, "getSvrtime", "()J", host::Value(c.serverTime));
        host_.answer(kJavaUtil, "getZtoper", "()Ljava/lang/String;", host::Value("spring_1"));
        HostEntry::getUserInfoEnd();
        EXPECT_EQ(utils()->restInterval, 45);
        EXPECT_EQ(utils()->serverTimeOffset, c.offset);
    }
    // The host's answer "spring_1" is cut to the part before the underscore.
    EXPECT_EQ(utils()->getSelThemeName(), "spring");
}

TEST_F(HostEntryPointsTest, SmallEntries) {
    // An unusual interval, so that the return to 60 frames a second can only come from the call
    // below, even though it gets null.
    engine::Director::getInstance()->setAnimationInterval(0.5f);
    HostEntry::replaceScenes(std::nullopt);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0f / 60.0f);

    HostEntry::resetPeltoMainView(3); // not a first login: the launch's loading scene goes on as it was

    HostEntry::enBtnTouchStat();
    const auto stats = host_.callsTo("statisticsBaidu");
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].args, (std::vector<host::Value>{"enbtntouch", "touch"}));

    EXPECT_FALSE(HostEntry::isDebugMode());
    EXPECT_FALSE(HostEntry::isLiveNow());

    store()->setIntegerForKey(Utils::kIntervalTime, 20);
    HostEntry::downloadMenuListEnd();
    EXPECT_EQ(utils()->restInterval, 20);
}

// --- request queue and channel packages --------------------------------------------------------------------------

TEST_F(HostEntryPointsTest, UrlCallBackAnswersTheRequestOnAFrame) {
    // Three requests wait in line and are answered in that order.
    DownLoadUtil::getInstance()->setRequestDataAndBegin(command("A"));
    DownLoadUtil::getInstance()->setRequestDataAndBegin(command("B"));
    DownLoadUtil::getInstance()->setRequestDataAndBegin(command("C"));
    HostEntry::setUrlCallBack(std::string("A"), std::string("first"));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(DownLoadUtil::getInstance()->getMsgBackKey(), "") << "nothing is stored on the calling thread";
    // Hands over the first answer, so that B is the request now waiting.
    step();
    HostEntry::setUrlCallBack(std::nullopt, std::string("second")); // a null key counts as empty
    // Both answers are queued before a single frame and must be handled in call order. The one
    // with a null key still goes to B, whose turn it is, and the null answer reaches C as empty
    // text.
    HostEntry::setUrlCallBack(std::string("C"), std::nullopt);
    step();
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, std::string>>{{"A", "first"}, {"B", "second"}, {"C", ""}}));
}

TEST_F(HostEntryPointsTest, LaunchInstallsTheChannelPackageDownloader) {
    std::vector<std::string> packageAnswers;
    SceneHooks::CoursePlatform platform;
    // The channel id travels in the record's localPath, which is why the answers below begin with
    // "7:".
    platform.packageDownloaded = [&](const DataInfo& record, const std::string& answer) {
        packageAnswers.push_back(record.localPath + ":" + answer);
    };
    // Replaces the platform after the launch; the downloader the launch installed has to report to
    // the one set now.
    SceneHooks::setCoursePlatform(std::move(platform));
    NewChannelInfo channel;
    channel.channelId = 7;
    channel.sourceUrl = "http://cdn/7/ui_b.zip";

    EXPECT_FALSE(data()->checkAndDownChannelSource(channel, 11)) << "no packaged fallback: the screen waits";
    const auto downloads = host_.callsTo("startDownloadFile");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].className, kJavaUtil);
    EXPECT_EQ(downloads[0].args,
              (std::vector<host::Value>{"http://cdn/7/ui_b.zip", "menuinfo", "7", "channeluisource"}));
    // The address is recorded as soon as the download starts, not when it ends, so a failure has
    // to take it back.
    EXPECT_EQ(data()->channelUiSources["7"], channel.sourceUrl);

    // The first error only starts the download again. The second gives up, empties the record and
    // is the first the platform hears of, so one "7:error" stands for two failures.
    HostEntry::setUrlCallBack(std::string("channeluisource"), std::string("error"));
    step();
    EXPECT_EQ(host_.callsTo("startDownloadFile").size(), 2u) << "one retry";
    HostEntry::setUrlCallBack(std::string("channeluisource"), std::string("error"));
    step();
    EXPECT_EQ(data()->channelUiSources["7"], "") << "a failed package is not recorded as current";
    EXPECT_EQ(packageAnswers, (std::vector<std::string>{"7:error"}));

    // With the record emptied the package counts as missing, so the same check starts a new
    // download, and this time the success puts the address back.
    EXPECT_FALSE(data()->checkAndDownChannelSource(channel, 11));
    HostEntry::setUrlCallBack(std::string("channeluisource"), std::string("ok"));
    step();
    EXPECT_EQ(data()->channelUiSources["7"], channel.sourceUrl);
    EXPECT_EQ(packageAnswers, (std::vector<std::string>{"7:error", "7:ok"}));
}

// --- other threads -----------------------------------------------------------------------------------------------

// The three entries the host may call from its own threads, called from one while frames step: what they hand
// over arrives complete and in order, and nothing they queue runs off the engine thread.
TEST_F(HostEntryPointsTest, HostThreadEntriesWhileFramesStep) {
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        // All requests are queued on the engine thread before the second thread starts, so each
        // answer finds its request waiting.
        DownLoadUtil::getInstance()->setRequestDataAndBegin(command("k" + std::to_string(i)));
    }
    CourseSceneProbe scene;
    SceneHooks::setCourseScene(&scene);

    // Each thread paces itself by the other's progress: the host thread reads frames and the test
    // thread reads rounds. They have to be atomic because both threads touch them at the same
    // time.
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::atomic<int> rounds{0};
    std::thread hostThread([&]() {
        for (int i = 0; i < kCount; ++i) {
            HostEntry::setUrlCallBack(std::string("k") + std::to_string(i), std::string("answer ") + std::to_string(i));
            HostEntry::transSignalToNative(1016, R"({"channelId":)" + std::to_string(i) + R"(,"trainingId":1})");
            HostEntry::transSignalToNative(1000, std::string());
            HostEntry::closeUserRegistered();
            ++rounds;
            // Keeps the calls spread over many frames, whatever the machine's speed.
            while (frames < i / 4) {
                // Round i waits until i / 4 frames have run, so the last one, i = 39, needs 9.
                std::this_thread::yield();
            }
        }
        done = true;
    });
    // Frames follow the host thread within a few frames, so a slow host thread never sees a request time out.
    while (!done) {
        // Frames may run a little ahead but not freely: after 8 rounds they go on while frames is
        // at most 4. The margin of 2 also means the host thread's wait can always be met, so the
        // two loops cannot block each other.
        if (frames <= rounds / 4 + 2) {
            step();
            ++frames;
        } else {
            std::this_thread::yield();
        }
    }
    // The thread uses local variables by reference, so it is joined before the ASSERT below could
    // leave the test.
    hostThread.join();
    // The last calls may have been queued after the final frame of the loop; this one delivers
    // them.
    step();

    ASSERT_EQ(answers.size(), static_cast<size_t>(kCount));
    std::vector<std::string> expectedMessages;
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(answers[i].first, "k" + std::to_string(i));
        EXPECT_EQ(answers[i].second, "answer " + std::to_string(i));
        // The order of the three calls in one round. Comparing the complete list shows that
        // nothing was lost, doubled or moved between rounds.
        expectedMessages.insert(expectedMessages.end(),
                                {"gotoLineTrainingChannel", "watchBack", "closeUserRegistered"});
    }
    EXPECT_EQ(scene.messages, expectedMessages);
    // The channel is set by the calling thread at once, so the last round leaves 39, and no queued
    // part may put an older one back.
    EXPECT_EQ(utils()->curChannelId, kCount - 1);
}

} // namespace
