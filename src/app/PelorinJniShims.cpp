// The host's entry points of com.pelorin.main.Pelorin: thin JNI shims over the plain functions of
// app/HostEntryPoints.h (the sound entries are in SoundJniShims.cpp). Each may be declared as an instance or a
// static method on the Java side; the calling object is not used.

#include "app/HostEntryPoints.h"
#include "host/JniSupport.h"

namespace {

// Keeps a Java null apart from an empty string: null becomes std::nullopt, while "" becomes a
// HostText that holds an empty text. The entries decide by this difference, so a shim must not
// replace one with the other.
HostEntry::HostText fromJava(JNIEnv* env, jstring text) {
    if (text == nullptr) {
        // Answered before toUtf8, so the conversion below is reached with a real string only.
        return std::nullopt;
    }
    return host::jni::toUtf8(env, text);
}

// The way back, with the same rule: std::nullopt becomes a Java null and an empty text becomes an
// empty Java string.
jstring toJava(JNIEnv* env, const HostEntry::HostText& text) {
    return text ? host::jni::toJString(env, *text) : nullptr;
}

} // namespace

extern "C" {

// With extern "C" the function keeps exactly this name, by which the Java runtime finds the native
// method. Renaming the Java class, its package or the method therefore means renaming the export
// too.
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_replaceScenes(JNIEnv* env, jobject, jstring text) {
    HostEntry::replaceScenes(fromJava(env, text));
}

// Key and value are converted separately, so either may arrive as std::nullopt while the other
// holds text.
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setKeyValue(JNIEnv* env, jobject, jstring key, jstring value) {
    HostEntry::setKeyValue(fromJava(env, key), fromJava(env, value));
}

// A jint is a signed 32-bit integer, so it fits the entry's int32_t without a cast or loss.
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setKeyValueInt(JNIEnv* env, jobject, jstring key, jint value) {
    HostEntry::setKeyValueInt(fromJava(env, key), value);
}

// The number goes back to Java within this call, so the read cannot be queued; the host has to be
// on the engine thread already.
JNIEXPORT jint JNICALL Java_com_pelorin_main_Pelorin_getBeamNumber(JNIEnv*, jobject) {
    return HostEntry::getBeamNumber();
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setBeamNumber(JNIEnv*, jobject, jint beans) {
    HostEntry::setBeamNumber(beans);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setFirstInstall(JNIEnv*, jobject, jint flag) {
    HostEntry::setFirstInstall(flag);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_resetPeltoMainView(JNIEnv*, jobject, jint value) {
    HostEntry::resetPeltoMainView(value);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_downloadMenuListEnd(JNIEnv*, jobject) {
    HostEntry::downloadMenuListEnd();
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_getUserInfoEnd(JNIEnv*, jobject) {
    HostEntry::getUserInfoEnd();
}

// Null passes through both helpers: a null argument becomes std::nullopt, the entry answers
// std::nullopt, and Java gets null back.
JNIEXPORT jstring JNICALL Java_com_pelorin_main_Pelorin_strSimpleEncrypt(JNIEnv* env, jobject, jstring text) {
    return toJava(env, HostEntry::strSimpleEncrypt(fromJava(env, text)));
}

JNIEXPORT jstring JNICALL Java_com_pelorin_main_Pelorin_strSimpleDecrypt(JNIEnv* env, jobject, jstring text) {
    return toJava(env, HostEntry::strSimpleDecrypt(fromJava(env, text)));
}

// jboolean is an 8-bit integer type of its own, so the bool is mapped to the JNI constants
// explicitly.
JNIEXPORT jboolean JNICALL Java_com_pelorin_main_Pelorin_isEnBtnOn(JNIEnv*, jobject) {
    return HostEntry::isEnBtnOn() ? JNI_TRUE : JNI_FALSE;
}

// Takes a jint and not a jboolean, so a value such as 2 reaches the entry unchanged and counts as
// off there.
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setEnBtnOn(JNIEnv*, jobject, jint on) {
    HostEntry::setEnBtnOn(on);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_enBtnTouchStat(JNIEnv*, jobject) {
    HostEntry::enBtnTouchStat();
}

JNIEXPORT jboolean JNICALL Java_com_pelorin_main_Pelorin_isDebugMode(JNIEnv*, jobject) {
    return HostEntry::isDebugMode() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_pelorin_main_Pelorin_isLiveNow(JNIEnv*, jobject) {
    return HostEntry::isLiveNow() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_com_pelorin_main_Pelorin_transValueToNative(JNIEnv* env, jobject, jint code,
                                                                           jstring value) {
    // The entry returns a plain std::string, so toJava is not needed and Java gets a string even
    // for a refused call: an unknown code gives "", not null.
    return host::jni::toJString(env, HostEntry::transValueToNative(code, fromJava(env, value)));
}

// The JSON is handed on as text; nothing is parsed here, so a malformed document is noticed by the
// receiver and not by the shim.
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setStartConfig(JNIEnv* env, jobject, jstring json) {
    HostEntry::setStartConfig(fromJava(env, json));
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setRecommendInfo(JNIEnv* env, jobject, jstring json) {
    HostEntry::setRecommendInfo(fromJava(env, json));
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setNewCourseInfo(JNIEnv* env, jobject, jstring json) {
    HostEntry::setNewCourseInfo(fromJava(env, json));
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setNewChannelInfo(JNIEnv* env, jobject, jstring json) {
    HostEntry::setNewChannelInfo(fromJava(env, json));
}

// The three that any host thread may call: the texts are read here, on the calling thread, and travel on as
// copies.

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setUrlCallBack(JNIEnv* env, jobject, jstring key, jstring answer) {
    // Both texts must be converted before anything is queued: a JNIEnv is valid only on its own
    // thread, and the jstring references end when this native method returns, so a task running
    // later could use neither.
    HostEntry::setUrlCallBack(fromJava(env, key), fromJava(env, answer));
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_closeUserRegistered(JNIEnv*, jobject) {
    HostEntry::closeUserRegistered();
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_transSignalToNative(JNIEnv* env, jobject, jint code,
                                                                         jstring text) {
    // Part of the signal's work runs at once on the calling thread, so what is reached from here
    // must not assume the engine thread.
    HostEntry::transSignalToNative(code, fromJava(env, text));
}

// Entry points the host still calls that have nothing left to do; each ignores its argument.

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setVisiblesettingItemMenu(JNIEnv*, jobject, jint) {}
// The empty exports have to stay as long as the Java side calls them, because a native method
// without a matching function throws UnsatisfiedLinkError when called.
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_playXianzhi(JNIEnv*, jobject, jint) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_updateMsgNum(JNIEnv*, jobject, jint) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_closeErjiMenu(JNIEnv*, jobject, jint) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_updateActivityMsgNum(JNIEnv*, jobject, jint) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setLoadProgress(JNIEnv*, jobject, jint) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setNetState(JNIEnv*, jobject, jint) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_callDelEnd(JNIEnv*, jobject, jint) {}
// The argument is a jstring from here on. The exported name does not carry the parameter type, so
// the compiler cannot notice a mismatch with the Java declaration.
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_coverThemePatchEnd(JNIEnv*, jobject, jstring) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setNewMenuInfoAll(JNIEnv*, jobject, jstring) {}
JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_setLineCourseInfo(JNIEnv*, jobject, jstring) {}

} // extern "C"
