/*
 * Pins down the rules of the Utils singleton, from clock times, server offset and theme to bean
 * limits, pet dress keys, channel ids and calls to the Java host. The tests work on it through a
 * fixed wall clock, a key-value store and a recording host with prepared answers. Several check
 * the stored value beside the returned one, and some destroy UserDefault in between, so that the
 * next read has to come from what was saved.
 */
#include "src/app/AppStateFixture.h"

#include <limits>

namespace statetest {
namespace {

const char kJavaUtil[] = "com/pelorin/main/util/JavaUtil";
const char kPelorin[] = "com/pelorin/main/Pelorin";

class UtilsTest : public AppStateFixture {
protected:
    Utils* utils() { return Utils::GetInstance(); }

    /// Fixes the clock at hh:mm of the test's Wednesday (local time).
    void setLocalTime(int hour, int minute, int second = 0) {
        // The fixed UTC offset goes in with the time, so the local reading does not depend on the
        // machine's zone. 10:20:30 becomes midnight + 37230 seconds.
        engine::WallClock::setFixed(kWednesdayMidnight + hour * 3600 + minute * 60 + second, kUtcOffset);
    }
};

// --- time rules --------------------------------------------------------------------------------------------------

TEST_F(UtilsTest, SleepTimeExcludesItsBoundaryMinutes) {
    struct Case {
        const char* sleepHour;
        const char* sleepMinute;
        const char* getupHour;
        const char* getupMinute;
        int hour;
        int minute;
        bool asleep;
    };
    // One period crosses midnight and another stays within a day, since the two need different
    // comparisons. For 23:00 to 6:00 the first sleeping minute is 23:01 and the last is 5:59.
    const Case cases[] = {
        {"23", "0", "6", "0", 23, 0, false},   {"23", "0", "6", "0", 6, 0, false},
        {"23", "0", "6", "0", 23, 1, true},    {"23", "0", "6", "0", 5, 59, true},
        {"23", "0", "6", "0", 0, 0, true},     {"23", "0", "6", "0", 12, 0, false},
        {"13", "0", "15", "0", 14, 0, true},   {"13", "0", "15", "0", 12, 59, false},
        {"13", "0", "15", "0", 13, 0, false},  {"13", "0", "15", "0", 15, 0, false},
        {"21", "30", "7", "15", 21, 31, true}, {"21", "30", "7", "15", 7, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sleepHour) + ":" + c.sleepMinute + "-" + c.getupHour + ":" + c.getupMinute + " at " +
                     std::to_string(c.hour) + ":" + std::to_string(c.minute));
        store()->setStringForKey("sleepHour", c.sleepHour);
        store()->setStringForKey("sleepMinute", c.sleepMinute);
        store()->setStringForKey("getupHour", c.getupHour);
        store()->setStringForKey("getupMinute", c.getupMinute);
        // Half a minute past, so 23:00:30 still has to count as awake: the rule compares whole
        // minutes, not seconds.
        setLocalTime(c.hour, c.minute, 30);
        EXPECT_EQ(utils()->isSleepTime(), c.asleep);
    }
}

TEST_F(UtilsTest, SleepTimeDefaultsToElevenToSix) {
    setLocalTime(23, 30);
    EXPECT_TRUE(utils()->isSleepTime());
    setLocalTime(6, 30);
    EXPECT_FALSE(utils()->isSleepTime());
}

TEST_F(UtilsTest, DayHelpersUseLocalTime) {
    setLocalTime(10, 20, 30);
    EXPECT_EQ(utils()->getCurTimeNum(), 10 * 3600 + 20 * 60 + 30);
    EXPECT_EQ(utils()->getCurServerTime(), kWednesdayMidnight + 37230);
    // tm_wday counts from Sunday as 0, so Wednesday is 3.
    EXPECT_EQ(utils()->getLocalTime().tm_wday, 3);
    EXPECT_EQ(utils()->getTimeOfDayStart(kWednesdayMidnight + 37230), kWednesdayMidnight);

    struct Case {
        int64_t a;
        int64_t b;
        int32_t days;
    };
    // Days are counted by the midnights between the two times, not by spans of 24 hours: one
    // second across midnight is one day, and 86399 seconds within a day are none. The sign follows
    // the first time minus the second.
    const Case cases[] = {
        {kWednesdayMidnight + 86399, kWednesdayMidnight, 0},
        {kWednesdayMidnight + 86400, kWednesdayMidnight + 86399, 1},
        {kWednesdayMidnight + 3 * 86400 + 5, kWednesdayMidnight + 100, 3},
        {kWednesdayMidnight, kWednesdayMidnight + 2 * 86400, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utils()->getTimeOffsetDay(c.a, c.b), c.days) << c.a << " " << c.b;
    }

    // Minute 59 shows that the hour alone decides: 6:59 is not yet day and 18:59 still is.
    const std::pair<int, bool> hours[] = {{6, false}, {7, true}, {18, true}, {19, false}};
    for (const auto& [hour, day] : hours) {
        setLocalTime(hour, 59);
        EXPECT_EQ(utils()->isDayTime(), day) << hour;
    }
}

TEST_F(UtilsTest, RelaxPeriodIsFromOneSecondToBelowTheMaximum) {
    EXPECT_EQ(utils()->getReleaxMaxTime(), 210);
    const int32_t start = static_cast<int32_t>(kWednesdayMidnight);
    utils()->setLastRelaxTime(start);
    // The start second is outside the period and so is the full 210, leaving 1 to 209 inside. A
    // start that lies in the future, here by 5 seconds, does not count either.
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {209, true}, {210, false}, {-5, false}};
    for (const auto& [elapsed, still] : cases) {
        engine::WallClock::setFixed(kWednesdayMidnight + elapsed, kUtcOffset);
        EXPECT_EQ(utils()->isStillLastRelaxTime(), still) << elapsed;
        // Returns the seconds since the start, negative ones included, and not what remains of the
        // period.
        EXPECT_EQ(utils()->getLeftRelaxTime(), elapsed);
    }
    // 230 seconds lie beyond the default 210 but within 240, so the next check passes only if the
    // new maximum is in use.
    utils()->setReleaxMaxTime(240);
    engine::WallClock::setFixed(kWednesdayMidnight + 230, kUtcOffset);
    EXPECT_TRUE(utils()->isStillLastRelaxTime());

    engine::UserDefault::destroyInstance();
    EXPECT_EQ(utils()->getReleaxMaxTime(), 240) << "flushed";
    EXPECT_EQ(utils()->getLastRelaxTime(), start);
}

TEST_F(UtilsTest, RestIntervalIsLoadedFromTheHostsSetting) {
    utils()->doSetRestTime();
    // 30 applies while the key is absent; the stored value is taken up by the next doSetRestTime.
    EXPECT_EQ(utils()->restInterval, 30);
    store()->setIntegerForKey("intervalTime", 45);
    utils()->doSetRestTime();
    EXPECT_EQ(utils()->restInterval, 45);
}

// --- server values -----------------------------------------------------------------------------------------------

TEST_F(UtilsTest, ServerTimeSetsAndStoresTheOffset) {
    struct Case {
        int64_t serverTime;
        int32_t offset;
    };
    // The offset is the server's time minus the local clock, which stands at midnight here. A
    // server time of zero or below sets it back to 0, so the −30 of the row before does not
    // linger.
    const Case cases[] = {
        {kWednesdayMidnight + 120, 120},        {kWednesdayMidnight - 30, -30}, {0, 0}, {-7, 0},
        {kWednesdayMidnight * 1000, INT32_MAX}, // milliseconds by mistake: clamped, never wrapped
    };
    for (const Case& c : cases) {
        utils()->setValueZToperAndSvrtime("", c.serverTime);
        EXPECT_EQ(utils()->serverTimeOffset, c.offset) << c.serverTime;
        EXPECT_EQ(store()->getIntegerForKey("KEY_SERVER_TIME_DELTA", 0), c.offset);
    }
    utils()->setValueZToperAndSvrtime("", kWednesdayMidnight + 55);
    // Wiped by hand, so the 55 found after initUtils can only have come from the store.
    utils()->serverTimeOffset = 0;
    utils()->initUtils();
    EXPECT_EQ(utils()->serverTimeOffset, 55);
}

TEST_F(UtilsTest, ThemeTagSelectsItsThemeOnlyWithAnUnderscore) {
    EXPECT_EQ(utils()->getSelThemeName(), "1");
    // A tag without an underscore is ignored altogether: the theme stays and the tag is not
    // stored.
    utils()->setValueZToperAndSvrtime("winter", 0);
    EXPECT_EQ(utils()->getSelThemeName(), "1");
    EXPECT_EQ(store()->getStringForKey("KEY_THEME_FORCE_INFO", ""), "");

    // The part before the underscore is trimmed and becomes the theme, "3", while the tag is
    // stored exactly as received so that a repeat of it can be recognised.
    utils()->setValueZToperAndSvrtime(" 3_snow", 0);
    EXPECT_EQ(utils()->getSelThemeName(), "3");
    EXPECT_EQ(store()->getStringForKey("KEY_THEME_FORCE_INFO", ""), " 3_snow");

    utils()->setSelThemeName("5");
    utils()->setValueZToperAndSvrtime(" 3_snow", 0);
    EXPECT_EQ(utils()->getSelThemeName(), "5") << "the same tag again keeps the user's later choice";
    // An empty name is refused and the current theme stays.
    utils()->setSelThemeName("");
    EXPECT_EQ(utils()->getSelThemeName(), "5");
}

// --- content modules ---------------------------------------------------------------------------------------------

TEST_F(UtilsTest, FirstMenuListMarksSomeModulesSeenOnce) {
    host_.answer(kJavaUtil, "getMaxPubTimeXG", "()I", host::Value(100));
    host_.answer(kJavaUtil, "getMaxPubTimeGS", "()I", host::Value(200));
    host_.answer(kJavaUtil, "getMaxPubTimeGW", "()I", host::Value(0));
    host_.answer(kJavaUtil, "getMaxPubTimeXT", "()I", host::Value(50));
    host_.answer(kJavaUtil, "getMaxPubTimeTM", "()I", host::Value(300));
    // XG and GS take over the host's time, but XT gets 1 although the host reports 50, and TM gets
    // one less than its 300. A module waits while the host's time is above its mark, so XueTang
    // waits at 50 against 1.
    utils()->downloadMenuListEnd();
    EXPECT_EQ(utils()->getLastOpenTimeXG(), 100);
    EXPECT_EQ(utils()->getLastOpenTimeGS(), 200);
    EXPECT_EQ(utils()->getLastOpenTimeGW(), 0);
    EXPECT_EQ(utils()->getLastOpenTimeXT(), 1);
    EXPECT_EQ(utils()->getLastOpenTimeTM(), 299);
    EXPECT_EQ(store()->getIntegerForKey("KEY_FIRSTDOWN_MENU", 0), 1);
    EXPECT_FALSE(utils()->getWaitDownPlayBox());
    EXPECT_FALSE(utils()->getWaitDownGushi());
    EXPECT_FALSE(utils()->getWaitDownGewu());
    EXPECT_TRUE(utils()->getWaitDownXueTang());

    // The stored first-time flag keeps the second call from raising the mark, so 500 stays above
    // 100 and the module starts to wait.
    host_.answer(kJavaUtil, "getMaxPubTimeXG", "()I", host::Value(500));
    utils()->downloadMenuListEnd();
    EXPECT_EQ(utils()->getLastOpenTimeXG(), 100) << "only the first menu list marks content";
    EXPECT_TRUE(utils()->getWaitDownPlayBox());
}

// --- loading scene support ---------------------------------------------------------------------------------------

TEST_F(UtilsTest, LoadingBackgroundCountBelongsToOneBackground) {
    EXPECT_EQ(utils()->getHadShowLoadingBgTimes(3), -1);
    struct Case {
        const char* stored;
        int32_t id;
        int32_t times;
    };
    // The stored form is the id, a comma and the count. Another id or a missing count gives −1,
    // blanks around the numbers are ignored, and a count that is not a number reads as 0.
    const Case cases[] = {{"4,2", 3, -1}, {"3,2", 3, 2}, {"3", 3, -1}, {" 3 , 7 ", 3, 7}, {"3,x", 3, 0}};
    for (const Case& c : cases) {
        store()->setStringForKey("KEY_LOADING_BG_TIMES", c.stored);
        EXPECT_EQ(utils()->getHadShowLoadingBgTimes(c.id), c.times) << c.stored;
    }
    utils()->setHadShowLoadingBgTimes(-2, 9);
    EXPECT_EQ(store()->getStringForKey("KEY_LOADING_BG_TIMES", ""), "-2,9");
    EXPECT_EQ(utils()->getHadShowLoadingBgTimes(-2), 9);

    EXPECT_FALSE(utils()->getSimCardInfoHadUpload());
    utils()->setSimCardInfoHadUpload();
    EXPECT_TRUE(utils()->getSimCardInfoHadUpload());
    EXPECT_EQ(utils()->getXueTangFolder(), "57/");
}

// --- beans and switches ------------------------------------------------------------------------------------------

TEST_F(UtilsTest, BeansHaveADailyCapAndACeiling) {
    EXPECT_EQ(utils()->getBeanNum(), 50);
    struct Step {
        int32_t add;
        bool accepted;
        int32_t total;
        int32_t today;
    };
    // The cap is tested against what was added earlier in the day, not against the new sum. At 28
    // the next 5 go through in full and bring the day to 33, after which even 1 is refused.
    const Step steps[] = {{28, true, 78, 28}, {5, true, 83, 33}, {1, false, 83, 33}};
    for (const Step& s : steps) {
        EXPECT_EQ(utils()->addBean(s.add), s.accepted) << s.add;
        EXPECT_EQ(utils()->getBeanNum(), s.total);
        EXPECT_EQ(store()->getIntegerForKey("BEAN_TODAY_MAX", 0), s.today);
    }
    EXPECT_EQ(store()->getIntegerForKey("BEAN_TODAY_DAY", 0), 23);

    // The stored day no longer matches the clock, so the day's sum starts again while the total
    // carries on: 83 + 29 + 1 = 113.
    engine::WallClock::setFixed(kWednesdayMidnight + 86400, kUtcOffset);
    EXPECT_TRUE(utils()->addBean(29)) << "a new day resets the cap";
    EXPECT_EQ(store()->getIntegerForKey("BEAN_TODAY_MAX", 0), 29);
    EXPECT_EQ(store()->getIntegerForKey("BEAN_TODAY_DAY", 0), 24);
    EXPECT_TRUE(utils()->addBean(1)) << "29 added is not above the cap";
    EXPECT_FALSE(utils()->addBean(1));
    EXPECT_EQ(utils()->getBeanNum(), 113);

    engine::WallClock::setFixed(kWednesdayMidnight + 2 * 86400, kUtcOffset);
    // 99990 + 20 would be 100010; the total stops at 99999 and the call still reports success.
    utils()->setBeanNum(99990);
    EXPECT_TRUE(utils()->addBean(20));
    EXPECT_EQ(utils()->getBeanNum(), 99999);
    // Passes over the daily cap but not the ceiling, so a full account stays at 99999, while from
    // 10 the whole 500 is added.
    utils()->addBeanNoLimit(500);
    EXPECT_EQ(utils()->getBeanNum(), 99999);
    utils()->setBeanNum(10);
    utils()->addBeanNoLimit(500);
    EXPECT_EQ(utils()->getBeanNum(), 510);
    utils()->decBean(600);
    EXPECT_EQ(utils()->getBeanNum(), 0);
    utils()->setBeanNum(8);
    utils()->decBean(3);
    EXPECT_EQ(utils()->getBeanNum(), 5);
    // Taking away the lowest 32-bit number amounts to adding 2147483648, which does not fit into
    // 32 bits on top of the 5 beans held.
    utils()->decBean(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(utils()->getBeanNum(), std::numeric_limits<int32_t>::max()) << "saturates instead of wrapping";
}

TEST_F(UtilsTest, EnglishButtonOffNeverOverwritesUnset) {
    utils()->setEnBtnOn(false);
    // The default of −1 stands for a key that was never written. Switching off writes 0 only once
    // the button has been on.
    EXPECT_EQ(store()->getIntegerForKey("ENBTN_VALUE", -1), -1);
    EXPECT_FALSE(utils()->isEnBtnOn());
    utils()->setEnBtnOn(true);
    EXPECT_TRUE(utils()->isEnBtnOn());
    utils()->setEnBtnOn(false);
    EXPECT_EQ(store()->getIntegerForKey("ENBTN_VALUE", -1), 0);
    engine::UserDefault::destroyInstance();
    EXPECT_EQ(store()->getIntegerForKey("ENBTN_VALUE", -1), 0) << "flushed";

    utils()->PBenBtnTouchStat();
    const auto calls = host_.callsTo("statisticsBaidu");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, kPelorin);
    EXPECT_EQ(calls[0].signature, "(Ljava/lang/String;Ljava/lang/String;)V");
    EXPECT_EQ(calls[0].args, (std::vector<host::Value>{"enbtntouch", "touch"}));
    EXPECT_FALSE(calls[0].accessor.has_value());
}

// --- pet dress ---------------------------------------------------------------------------------------------------

TEST_F(UtilsTest, PetDressValuesAreKeyedByBodyPart) {
    EXPECT_EQ(utils()->doGetPetBodyRgb(), "255,252,221");
    EXPECT_EQ(utils()->getPetBodyBone("Pet_tail"), "");
    EXPECT_EQ(utils()->doGetPetBodyIdx("body"), 0);
    utils()->doSetPetBodyRgb("10,20,30");
    utils()->setPetBodyBone("Pet_tail", "tail03");
    utils()->doSetPetBodyIdx("body", 4);
    utils()->doSetPetBodyDCount("leg", 6);
    engine::UserDefault::destroyInstance();
    // The keys are a fixed text joined to the body part, such as PET_BODY_BONE with Pet_tail, or
    // Pet, the part and Idx. Saved dress is found only under these spellings, so changing them
    // would lose it.
    EXPECT_EQ(store()->getStringForKey("PetRgb", ""), "10,20,30");
    EXPECT_EQ(store()->getStringForKey("PET_BODY_BONEPet_tail", ""), "tail03");
    EXPECT_EQ(store()->getIntegerForKey("PetbodyIdx", 0), 4);
    EXPECT_EQ(store()->getIntegerForKey("PetlegDCount", 0), 6);
    EXPECT_EQ(utils()->doGetPetBodyDCount("leg"), 6);
    // Setting the leg's count and the body's index leaves the leg's index at its default, so the
    // keys do not overlap.
    EXPECT_EQ(utils()->doGetPetBodyIdx("leg"), 0);
}

// --- course platform support -------------------------------------------------------------------------------------

TEST_F(UtilsTest, ChannelEntryTextSetsTheIds) {
    struct Case {
        const char* json;
        int32_t channel;
        int32_t training;
    };
    utils()->initCurChannelId(5, 6);
    // The rows run on one object and carry over. A missing or wrongly typed value keeps the
    // current id, so the text "15" leaves the channel at 14 while training becomes 4. Broken JSON
    // or an array changes nothing, but empty text sets both to 0.
    const Case cases[] = {
        {R"({"channelId":12,"trainingId":3})", 12, 3},
        {R"({"channelId":14})", 14, 3},
        {R"({"channelId":"15","trainingId":4})", 14, 4},
        {"{\"channelId\":", 14, 4},
        {"[1]", 14, 4},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        utils()->initCurChannelId(c.json);
        EXPECT_EQ(utils()->curChannelId, c.channel) << c.json;
        EXPECT_EQ(utils()->curTrainingId, c.training) << c.json;
    }
}

TEST_F(UtilsTest, SignalsRecordTheirCodeAndReachTheReceiver) {
    std::vector<std::pair<int32_t, std::string>> received;
    utils()->setSignalReceiver([&](int32_t code, const std::string& text) { received.emplace_back(code, text); });
    utils()->transSignalToNative(1008);
    EXPECT_EQ(utils()->lastSignal, 1008);
    // This code is passed on without being recorded: lastSignal keeps 1008, yet the receiver ends
    // up with all three signals.
    utils()->transSignalToNative(1012);
    EXPECT_EQ(utils()->lastSignal, 1008);
    // The text of this signal is also read for channel ids, and the receiver still gets it
    // unchanged.
    utils()->transSignalToNative(1016, R"({"channelId":21,"trainingId":2})");
    EXPECT_EQ(utils()->curChannelId, 21);
    EXPECT_EQ(utils()->curTrainingId, 2);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].second, R"({"channelId":21,"trainingId":2})");
}

TEST_F(UtilsTest, HostWrappersSendTheExactOperations) {
    utils()->startToWeb("page", 1002);
    utils()->startDownLoadFile("http://h/a.png", "a.png", "", "/dl/a.png");
    utils()->startBunchPlanting(1, 2, 3, 4, 5, 0, "details");
    utils()->playEffect("vora/sounds/btnclick.mp3");
    utils()->statisticsEvent("jr_zjm");
    utils()->setAllReady();
    utils()->showSettingViewAndSetName(nullptr);

    const auto web = host_.callsTo("startToWeb");
    ASSERT_EQ(web.size(), 1u);
    EXPECT_EQ(web[0].className, kPelorin);
    EXPECT_EQ(web[0].signature, "(ILjava/lang/String;)V");
    // The host takes the number first and the text second, the reverse of the order in which
    // startToWeb receives them.
    EXPECT_EQ(web[0].args, (std::vector<host::Value>{int32_t{1002}, "page"}));

    const auto download = host_.callsTo("startDownloadFile");
    ASSERT_EQ(download.size(), 1u);
    EXPECT_EQ(download[0].className, kJavaUtil);
    // The empty third argument goes out as "menuinfo".
    EXPECT_EQ(download[0].args, (std::vector<host::Value>{"http://h/a.png", "a.png", "menuinfo", "/dl/a.png"}));

    const auto planting = host_.callsTo("startBunchPlanting");
    ASSERT_EQ(planting.size(), 1u);
    EXPECT_EQ(planting[0].signature, "(IIIIIILjava/lang/String;)V");
    EXPECT_EQ(planting[0].args.size(), 7u);
    // playEffect reaches the host under the name playMusic.
    EXPECT_EQ(host_.callsTo("playMusic").at(0).args, (std::vector<host::Value>{"vora/sounds/btnclick.mp3"}));
    EXPECT_EQ(host_.callsTo("statisticsEvent").size(), 1u);
    EXPECT_EQ(host_.callsTo("setAllReady").size(), 2u);
}

TEST_F(UtilsTest, HostAnswersAndTheirFallbacks) {
    EXPECT_EQ(utils()->getPELVersion(), "6.6.1");
    // This empty answer is not kept: once the host has a path, the next call asks again and gets
    // it. Only then is the path remembered.
    EXPECT_EQ(utils()->getDownLoadFilePath(), "");
    EXPECT_FALSE(utils()->isJustRegistered());
    EXPECT_EQ(utils()->getCurUid(), 0);

    host_.answer(kPelorin, "versionName", "()Ljava/lang/String;", host::Value("7.0.2"));
    host_.answer(kJavaUtil, "getDownloadDirectory", "()Ljava/lang/String;", host::Value("/sdcard/dl/"));
    host_.answer(kJavaUtil, "getIsfirst", "()I", host::Value(1));
    // J is the JNI code for a 64-bit integer. The id is too large for 32 bits, so a narrowing on
    // the way would show.
    host_.answer(kJavaUtil, "getUserId", "()J", host::Value(int64_t{1234567890123}));
    host_.answer(kJavaUtil, "getChannelLineFilePath", "(I)Ljava/lang/String;", host::Value("/line/7"));
    EXPECT_EQ(utils()->getPELVersion(), "7.0.2");
    EXPECT_EQ(utils()->getDownLoadFilePath(), "/sdcard/dl/");
    EXPECT_TRUE(utils()->isJustRegistered());
    EXPECT_EQ(utils()->getCurUid(), 1234567890123);
    EXPECT_EQ(utils()->getCourseFilePath(7), "/line/7");
    EXPECT_EQ(host_.callsTo("getChannelLineFilePath").at(0).args, (std::vector<host::Value>{int32_t{7}}));

    // Forgets the calls made so far, so that the empty list below speaks of the next call alone.
    host_.clearCalls();
    utils()->getDownLoadFilePath();
    EXPECT_TRUE(host_.callsTo("getDownloadDirectory").empty()) << "asked once, then cached";
}

} // namespace
} // namespace statetest
