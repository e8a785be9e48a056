#include "host/JniBridge.h"

// The JVM calls this once when it loads the library: from then on the system's host calls go through it.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return JNI_ERR;
    }
    host::JniBridge::instance().onLoad(vm, env);
    host::setCurrentBridge(&host::JniBridge::instance());
    return JNI_VERSION_1_6;
}
