#pragma once

#include "host/Bridge.h"
#include "host/JniSupport.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace host {

/// The JNI backend: real calls into the JVM that loaded the library. Classes resolve through the class loader
/// of the host's classes, kept at load, so calls work from native threads too (their own FindClass would only
/// see the system classes). Class references and method ids are cached; a missing class or method is cached as
/// missing, its exception cleared, and each call to it answers `Value()` with one log line. An exception thrown
/// by the host method is cleared and logged and the call answers `Value()`.
///
/// Thread-safe: any thread may call. A thread the JVM does not know is attached on its first call and detached
/// when it exits.
class JniBridge : public Bridge {
public:
    static JniBridge& instance();

    /// Keeps the VM and a class loader that sees the host's classes (the loader of "com/pelorin/main/Pelorin",
    /// else the loading thread's context loader). Called from JNI_OnLoad on the loading thread.
    void onLoad(JavaVM* vm, JNIEnv* env);

    /// The calling thread's environment, attaching the thread when needed; null before `onLoad`.
    JNIEnv* env();

protected:
    Value invoke(const Call& call, const Signature& signature) override;

private:
    JniBridge() = default;

    void keepClassLoader(JNIEnv* env);
    jclass findClass(JNIEnv* env, const std::string& name);
    jmethodID findMethod(JNIEnv* env, jclass cls, const std::string& className, const std::string& method,
                         const std::string& signature, bool isStatic);
    Value invokeResolved(JNIEnv* env, const Call& call, const Signature& signature);

    std::mutex mutex_;
    JavaVM* vm_ = nullptr;
    jobject classLoader_ = nullptr; ///< global reference, or null: FindClass on the calling thread
    jmethodID loadClass_ = nullptr;
    std::unordered_map<std::string, jclass> classes_;    ///< global references; null = missing
    std::unordered_map<std::string, jmethodID> methods_; ///< null = missing
};

} // namespace host
