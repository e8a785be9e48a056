// The host's sound entry points: thin JNI shims over the plain functions of scenes/SoundUtil.h.

#include "host/JniSupport.h"
#include "scenes/SoundUtil.h"

extern "C" {

JNIEXPORT void JNICALL Java_com_pelorin_main_util_SoundUtil_playSoundFinish(JNIEnv* env, jobject, jstring key) {
    if (key != nullptr) {
        playSoundFinish(host::jni::toUtf8(env, key));
    }
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_playSoundFinish(JNIEnv* env, jobject, jstring key) {
    if (key != nullptr) {
        playSoundFinish(host::jni::toUtf8(env, key));
    }
}

JNIEXPORT void JNICALL Java_com_pelorin_main_Pelorin_acceptedVoice(JNIEnv*, jobject, jint code) {
    acceptedVoice(static_cast<int>(code));
}

} // extern "C"
