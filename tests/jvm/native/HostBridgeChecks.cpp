// Native half of the JVM host-bridge test: calls the host through the system's JavaUtil and the bridge, and hands
// what came back to the Java driver, which holds the expectations.

#include "app/JavaUtil.h"
#include "host/JniBridge.h"

#include <functional>
#include <sstream>
#include <thread>

namespace {

// Matches HostBridgeDriver.TEXT.
const std::string kText = "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 Pelorin \xF0\x9F\x90\xBC";

// Gives `name=value`, the text the Java driver compares, so the format is shared with it.
// `boolalpha` makes a bool read `stopRecord=true` instead of `stopRecord=1`.
template <typename T> std::string entry(const char* name, const T& value) {
    std::ostringstream out;
    out << std::boolalpha << name << "=" << value;
    return out.str();
}

// Chosen over the template for string lists, which have no stream operator. The items "a" and "b"
// give `name=[a|b]`, an empty list `name=[]`.
std::string entry(const char* name, const std::vector<std::string>& list) {
    std::string joined;
    for (const std::string& item : list) {
        joined += (joined.empty() ? "" : "|") + item;
    }
    return std::string(name) + "=[" + joined + "]";
}

jobjectArray toJavaArray(JNIEnv* env, const std::vector<std::string>& items) {
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(items.size()), stringClass, nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        jstring item = host::jni::toJString(env, items[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), item);
        // Local references otherwise last until the native method returns, so a long list could
        // fill the reference table. The array itself keeps the string alive.
        env->DeleteLocalRef(item);
    }
    return array;
}

// A braced list is evaluated from left to right, so the host receives these calls in the order
// written, and the entries come back in that same order.
std::vector<std::string> callEveryOperation() {
    JavaUtil& j = *JavaUtil::getInstance();
    std::vector<std::string> r = {
        entry("getUserId", j.getUserId()),
        entry("getSvrtime", j.getSvrtime()),
        entry("getIsfirst", j.getIsfirst()),
        entry("getTrainId", j.getTrainId()),
        entry("getMaxPubTimeGS", j.getMaxPubTimeGS()),
        entry("getMaxPubTimeGW", j.getMaxPubTimeGW()),
        entry("getMaxPubTimeTM", j.getMaxPubTimeTM()),
        entry("getMaxPubTimeXG", j.getMaxPubTimeXG()),
        entry("getMaxPubTimeXT", j.getMaxPubTimeXT()),
        entry("getAndroidId", j.getAndroidId()),
        entry("getDeviceId", j.getDeviceId()),
        entry("getAnalysisBaseData", j.getAnalysisBaseData()),
        entry("getDownloadDirectory", j.getDownloadDirectory()),
        entry("getTaskuniturlPath", j.getTaskuniturlPath()),
        entry("getChannelLineFilePath", j.getChannelLineFilePath(3)),
        entry("getChannelTaskFilePath", j.getChannelTaskFilePath(-4)),
        entry("startRecord", j.startRecord(1, "a", "b")),
        entry("stopRecord", j.stopRecord(true)),
        entry("versionName", j.versionName().value_or("(missing)")),
        entry("getPathDirs", j.getPathDirs("/sd/x")),
        entry("getSdcardPath", j.getSdcardPath()),
        entry("getFileList", j.getFileList("/sd/y")),
        entry("getSoundDuration", j.getSoundDuration("k1")),
        entry("getCurrentPosition", j.getCurrentPosition("k1")),
        entry("setCurrentTime", j.setCurrentTime("k1", 10)),
        entry("getVolume", j.getVolume("k1")),
        entry("setVolume", j.setVolume("k1", 1.5f)),
    };
    // The calls from here on add nothing to the result, so only the host side can tell whether
    // they arrived and with which arguments.
    j.sendRequestCommand(7, "{\"a\":1}", "key7");
    j.nativeReqCommand("/course/list", "uid=1", "k");
    j.startDownloadFile("http://x/a.zip", "menuinfo", "/d", "key");
    j.refreshUserCoinExp();
    j.playMusic("s.mp3");
    j.statisticsEvent("ev");
    j.setAllReady();
    j.startChangeTrain();
    j.startSetting();
    j.onKeyBackPressed();
    j.stopCheckVoice();
    j.prepareAmrStorage();
    j.uploadAfterSuccessPlay();
    j.startChannel(5);
    j.showLoadingAnimation(1);
    j.setRankState(9);
    // The first five numbers all differ, so two of them swapped on the way would show at the host.
    j.startBunchPlanting(1, 2, 3, 4, 5, 1, "details");
    j.startIntoStudy(6, 0, 1, 2, 3, 0, "");
    j.startToWeb(1002, "");
    j.startCheckVoice(2, "apple", "tips.mp3");
    j.statisticsBaidu("enbtntouch", "touch");
    j.changeFileName("a.tmp", "a.zip");
    j.playSound("s/a.mp3", "k1");
    // Both overloads are called, as they must reach the host as separate operations: one without a
    // key, one with it.
    j.stop();
    j.stop("k1");
    j.pauseAll();
    j.resumAll();
    return r;
}

// Collects every problem in one string instead of stopping at the first; an empty string means
// that all cases passed. The cases share one thread and run in order, so each also shows that the
// failure before it did no lasting harm.
std::string checkFailures(JNIEnv* env) {
    std::string problems;
    auto note = [&problems](const std::string& name, const std::string& what) {
        problems += name + ": " + what + "; ";
    };
    // Makes two separate checks per case, the answer and the absence of a pending Java exception,
    // so one case can add two notes.
    auto expect = [&](const std::string& name, const host::Call& call, const host::Value& expected) {
        const host::Value answer = host::call(call);
        if (answer != expected) {
            note(name, "answered " + answer.describe() + " instead of " + expected.describe());
        }
        if (env->ExceptionCheck()) {
            // Most JNI calls are not allowed while an exception is pending; without clearing it
            // here, one bad case would spoil those after it.
            env->ExceptionClear();
            note(name, "left an exception pending");
        }
    };
    const char* pelorin = "com/pelorin/main/Pelorin";
    const char* oddities = "com/pelorin/jvmtest/HostOddities";
    const host::Accessor help{"help", "()Ljava/lang/Object;"};
    // A default-constructed value means "no answer". It must stay distinct from an empty text or
    // an empty list, which the null cases further down expect.
    const host::Value none;

    // With another backend in place, the cases below would say nothing about JNI.
    if (host::currentBridge() != &host::JniBridge::instance()) {
        note("load", "the JNI backend is not the current bridge");
    }
    expect("missing class", {"com/pelorin/main/Missing", "anything", "()I", {}, std::nullopt}, none);
    // The repeat must answer like the first try, whether or not the bridge remembers failed
    // lookups.
    expect("missing class again", {"com/pelorin/main/Missing", "anything", "()I", {}, std::nullopt}, none);
    expect("missing instance class", {"com/pelorin/main/Missing", "anything", "()V", {}, help}, none);
    expect("missing method", {pelorin, "noSuchMethod", "()Z", {}, std::nullopt}, none);
    expect("missing method again", {pelorin, "noSuchMethod", "()Z", {}, std::nullopt}, none);
    // JNI looks methods up by name and full descriptor. `getSdcardPath` answers a text elsewhere
    // in this test, so asking for it with `()I` must find nothing.
    expect("other signature", {"com/pelorin/main/BaseApplication", "getSdcardPath", "()I", {}, std::nullopt}, none);
    expect("static method called on the object", {pelorin, "versionName", "()Ljava/lang/String;", {}, help}, none);
    expect("missing accessor",
           {"com/pelorin/main/BaseApplication",
            "getSdcardPath",
            "()Ljava/lang/String;",
            {},
            host::Accessor{"getInstance", "()Ljava/lang/Object;"}},
           none);
    // The return type is part of the descriptor, so an accessor that differs only there does not
    // match either.
    expect("accessor of another signature",
           {"com/pelorin/main/util/JavaUtil",
            "getTrainId",
            "()I",
            {},
            host::Accessor{"getInstance", "()Lcom/pelorin/main/util/JavaUtil;"}},
           none);
    // Every Java object has `toString`, so the missing answer can only come from the null object,
    // not from a failed method lookup.
    expect("accessor answering null",
           {oddities, "toString", "()Ljava/lang/String;", {}, host::Accessor{"nothing", "()Ljava/lang/Object;"}}, none);
    expect("host method throwing", {oddities, "fail", "()V", {}, std::nullopt}, none);
    // The method was found and ran, so its null becomes an empty text and not "no answer"; the
    // null list below follows the same rule.
    expect("null text", {oddities, "nullText", "()Ljava/lang/String;", {}, std::nullopt}, host::Value(""));
    expect("null list", {oddities, "nullList", "()[Ljava/lang/String;", {}, std::nullopt},
           host::Value(std::vector<std::string>{}));
    // The null element turns into "" and keeps its place, so the list still has three items.
    expect("list with a null element", {oddities, "listWithNull", "()[Ljava/lang/String;", {}, std::nullopt},
           host::Value(std::vector<std::string>{"a", "", "b"}));
    // An ordinary call at the end shows that none of the failures above left the bridge unusable.
    if (JavaUtil::getInstance()->getTrainId() != 42) {
        note("after failures", "a good call no longer answers");
    }
    return problems;
}

// Repeats a few calls on a thread that the JVM did not start. Only the worker writes `r`, and it
// is read after the join, so no lock is needed.
std::vector<std::string> callFromNativeThread(JavaVM* vm) {
    std::vector<std::string> r;
    std::thread worker([vm, &r] {
        JNIEnv* env = nullptr;
        // Must come before the first host call, since using the bridge may attach the thread.
        // `GetEnv` only asks and attaches nothing, so a fresh native thread gives false.
        const bool attached = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK;
        r.push_back(entry("attachedBefore", attached));
        JavaUtil& j = *JavaUtil::getInstance();
        r.push_back(entry("getUserId", j.getUserId()));
        r.push_back(entry("getPathDirs", j.getPathDirs("/n")));
        r.push_back(entry("getVolume", j.getVolume("k")));
        r.push_back(entry("getSdcardPath", j.getSdcardPath()));
        // This thread's own lookup cannot see the host classes, so the answers above came through the kept loader.
        env = host::JniBridge::instance().env();
        jclass direct = env->FindClass("com/pelorin/main/Pelorin");
        if (direct) {
            env->DeleteLocalRef(direct);
        } else {
            // A failed `FindClass` leaves an exception pending, which has to go before `getZtoper`
            // calls the host again.
            env->ExceptionClear();
        }
        // `direct` serves only as a found flag here; its reference may already have been deleted.
        r.push_back(std::string("plainFindClass=") + (direct ? "found" : "missing"));
        r.push_back("ztoper=" + j.getZtoper());
    });
    // The worker uses the local `r` by reference, so the function must not return before it ends.
    worker.join();
    return r;
}

} // namespace

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_com_pelorin_jvmtest_HostBridgeDriver_callEveryOperation(JNIEnv* env, jclass) {
    return toJavaArray(env, callEveryOperation());
}

// Checks the text in both directions: the argument after conversion to UTF-8, and the host's
// answer to `getZtoper`. Characters outside the basic plane take four bytes in UTF-8 but six in
// JNI's modified form, so a conversion that mixed the two would fail the byte comparison. On a
// mismatch the returned message differs from the text, which is how the driver learns of it.
JNIEXPORT jstring JNICALL Java_com_pelorin_jvmtest_HostBridgeDriver_echoText(JNIEnv* env, jclass, jstring text) {
    const std::string utf8 = host::jni::toUtf8(env, text);
    JavaUtil::getInstance()->statisticsEvent(utf8);
    const std::string answer = JavaUtil::getInstance()->getZtoper();
    if (utf8 != kText || answer != kText) {
        return host::jni::toJString(env, "native side saw other bytes: [" + utf8 + "] and [" + answer + "]");
    }
    return host::jni::toJString(env, utf8);
}

JNIEXPORT jstring JNICALL Java_com_pelorin_jvmtest_HostBridgeDriver_checkFailures(JNIEnv* env, jclass) {
    return host::jni::toJString(env, checkFailures(env));
}

// A `JNIEnv` is valid only on its own thread, so the worker gets the `JavaVM`, which threads may
// share. The Java array is built afterwards on the calling thread with that thread's own `env`.
JNIEXPORT jobjectArray JNICALL Java_com_pelorin_jvmtest_HostBridgeDriver_callFromNativeThread(JNIEnv* env, jclass) {
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    return toJavaArray(env, callFromNativeThread(vm));
}

} // extern "C"
