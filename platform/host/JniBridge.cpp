/*
 * Performs checked host calls on a real JVM. onLoad stores a class loader and then the JavaVM;
 * from then on invoke gets the calling thread's JNIEnv, opens a local reference frame and lets
 * invokeResolved find the class, the optional accessor object and the method, convert the
 * arguments and call. Classes and method ids are cached under mutex_, misses included, so a name
 * that failed once is not looked up again. The lock is released around lookups and calls, as these
 * can run Java code that calls back into the host.
 */
#include "host/JniBridge.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace host {

namespace {
constexpr jint kVersion = JNI_VERSION_1_6;
constexpr const char* kKnownClass = "com/pelorin/main/Pelorin";

// Detaches, at thread exit, a thread that this backend attached; threads the JVM created stay attached.
struct AttachedThread {
    // Set by env() once it has attached the thread; null elsewhere, which leaves the JVM's own
    // threads alone.
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) {
            vm->DetachCurrentThread();
        }
    }
};
thread_local AttachedThread tAttached;

jint attach(JavaVM* vm, JNIEnv** env) {
    JavaVMAttachArgs args{kVersion, const_cast<char*>("pelorin-native"), nullptr};
#ifdef __ANDROID__
    // Android's jni.h declares the first parameter as JNIEnv**, the JDK's as void**, hence the two
    // forms.
    return vm->AttachCurrentThread(env, &args);
#else
    return vm->AttachCurrentThread(reinterpret_cast<void**>(env), &args);
#endif
}

// Calls through the JNI function family that matches the result type; `target` null means a static call.
Value callTyped(JNIEnv* env, ValueType result, jobject target, jclass cls, jmethodID id, const jvalue* args) {
    switch (result) {
    case ValueType::Void:
        target ? env->CallVoidMethodA(target, id, args) : env->CallStaticVoidMethodA(cls, id, args);
        return Value::voidResult();
    case ValueType::Int:
        return Value(static_cast<int32_t>(target ? env->CallIntMethodA(target, id, args)
                                                 : env->CallStaticIntMethodA(cls, id, args)));
    case ValueType::Long:
        return Value(static_cast<int64_t>(target ? env->CallLongMethodA(target, id, args)
                                                 : env->CallStaticLongMethodA(cls, id, args)));
    case ValueType::Float:
        return Value(static_cast<float>(target ? env->CallFloatMethodA(target, id, args)
                                               : env->CallStaticFloatMethodA(cls, id, args)));
    case ValueType::Double:
        return Value(static_cast<double>(target ? env->CallDoubleMethodA(target, id, args)
                                                : env->CallStaticDoubleMethodA(cls, id, args)));
    case ValueType::Boolean:
        return Value((target ? env->CallBooleanMethodA(target, id, args)
                             : env->CallStaticBooleanMethodA(cls, id, args)) == JNI_TRUE);
    case ValueType::String:
    case ValueType::StringArray: {
        jobject object =
            target ? env->CallObjectMethodA(target, id, args) : env->CallStaticObjectMethodA(cls, id, args);
        // A pending exception makes the returned reference meaningless and forbids most JNI calls,
        // so no conversion is tried. It stays pending here for invokeResolved to take and log.
        if (env->ExceptionCheck()) {
            return {};
        }
        if (result == ValueType::String) {
            return Value(jni::toUtf8(env, static_cast<jstring>(object)));
        }
        return Value(jni::toStringList(env, static_cast<jobjectArray>(object)));
    }
    case ValueType::None:
    case ValueType::Object:
        break;
    }
    return {};
}
} // namespace

JniBridge& JniBridge::instance() {
    static JniBridge bridge;
    return bridge;
}

void JniBridge::onLoad(JavaVM* vm, JNIEnv* env) {
    // Holds the local references keepClassLoader makes directly, at most six: two classes from the
    // first attempt, then Thread, the thread, its loader and ClassLoader. If this fails, vm_ is
    // not set here.
    if (env->PushLocalFrame(8) != JNI_OK) {
        engine::logError("[host] cannot start the JNI backend: %s", jni::takeException(env).c_str());
        return;
    }
    keepClassLoader(env);
    env->PopLocalFrame(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    // Set last: until then env() answers null, so no call can cache a class looked up before the
    // class loader was in place.
    vm_ = vm;
}

// On a native thread attached to the JVM, FindClass uses the system class loader, which on Android
// does not know the app's classes. Hence a loader is taken here, on the loading thread, and kept
// for findClass.
void JniBridge::keepClassLoader(JNIEnv* env) {
    jobject loader = nullptr;
    const char* source = kKnownClass;
    if (jclass known = env->FindClass(kKnownClass)) {
        jclass classClass = env->FindClass("java/lang/Class");
        jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        loader = env->CallObjectMethod(known, getLoader);
    }
    // Clears the error of a failed lookup, since the JNI calls that follow may not run with an
    // exception pending.
    jni::takeException(env);
    if (!loader) {
        // No host classes visible from the loading code: the loading thread's context loader is the best guess.
        source = "the loading thread's context";
        jclass threadClass = env->FindClass("java/lang/Thread");
        jmethodID current = env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
        jobject thread = env->CallStaticObjectMethod(threadClass, current);
        jmethodID getContext = env->GetMethodID(threadClass, "getContextClassLoader", "()Ljava/lang/ClassLoader;");
        loader = thread ? env->CallObjectMethod(thread, getContext) : nullptr;
        jni::takeException(env);
    }
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    if (jni::takeException(env).empty() && loader) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The local reference dies with onLoad's frame, so a global one is kept. A method id is no
        // reference and stays valid while its class is loaded.
        classLoader_ = env->NewGlobalRef(loader);
        loadClass_ = loadClass;
        engine::logInfo("[host] host classes resolve through the class loader of %s", source);
    } else {
        engine::logWarning("[host] no class loader for host classes; native threads may not find them");
    }
}

JNIEnv* JniBridge::env() {
    JavaVM* vm = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        vm = vm_;
    }
    if (!vm) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), kVersion);
    if (state == JNI_OK) {
        return env;
    }
    if (state != JNI_EDETACHED || attach(vm, &env) != JNI_OK) {
        engine::logError("[host] cannot attach this thread to the JVM");
        return nullptr;
    }
    // Marks the thread for detaching at its exit, as this backend attached it. Later calls on it
    // take the JNI_OK path above and leave the mark alone.
    tAttached.vm = vm;
    return env;
}

jclass JniBridge::findClass(JNIEnv* env, const std::string& name) {
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto cached = classes_.find(name);
        if (cached != classes_.end()) {
            return cached->second;
        }
        loader = classLoader_;
        loadClass = loadClass_;
    }
    // Resolved without the lock: loading may run a static initialiser that calls back into the host.
    jobject found = nullptr;
    if (loader) {
        // ClassLoader.loadClass wants dots where FindClass wants slashes: com/pelorin/main/Pelorin
        // becomes com.pelorin.main.Pelorin.
        std::string dotted = name;
        std::replace(dotted.begin(), dotted.end(), '/', '.');
        if (jstring javaName = jni::toJString(env, dotted)) {
            found = env->CallObjectMethod(loader, loadClass, javaName);
        }
    } else {
        found = env->FindClass(name.c_str());
    }
    if (!jni::takeException(env).empty()) {
        found = nullptr;
    }
    jclass global = found ? static_cast<jclass>(env->NewGlobalRef(found)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // Two threads can resolve the same name at once. emplace keeps the first entry, and the later
    // thread frees its own global reference and returns the stored one.
    auto [slot, inserted] = classes_.emplace(name, global);
    if (!inserted && global) {
        env->DeleteGlobalRef(global);
    }
    return slot->second;
}

jmethodID JniBridge::findMethod(JNIEnv* env, jclass cls, const std::string& className, const std::string& method,
                                const std::string& signature, bool isStatic) {
    // The separator keeps static and instance lookups of one name apart:
    // com/pelorin/main/Pelorin::help()V is static, com/pelorin/main/Pelorin.help()V is not.
    const std::string key = className + (isStatic ? "::" : ".") + method + signature;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto cached = methods_.find(key);
        if (cached != methods_.end()) {
            return cached->second;
        }
    }
    // Runs unlocked because asking for a method id initialises the class, and a static initialiser
    // calling the host would block on mutex_.
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, method.c_str(), signature.c_str())
                            : env->GetMethodID(cls, method.c_str(), signature.c_str());
    if (!jni::takeException(env).empty()) {
        id = nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return methods_.emplace(key, id).first->second;
}

Value JniBridge::invoke(const Call& call, const Signature& signature) {
    JNIEnv* env = this->env();
    if (!env) {
        engine::logWarning("[host] no JVM: %s skipped", call.describe().c_str());
        return {};
    }
    // JNI calls must not be made with an exception pending, and it would otherwise be blamed on
    // this call.
    const std::string stale = jni::takeException(env);
    if (!stale.empty()) {
        engine::logWarning("[host] cleared an exception left pending before %s: %s", call.describe().c_str(),
                           stale.c_str());
    }
    // A frame of its own, so attached native threads (which never return to Java) do not pile up local refs.
    if (env->PushLocalFrame(static_cast<jint>(8 + call.args.size())) != JNI_OK) {
        engine::logError("[host] no room for local references: %s", jni::takeException(env).c_str());
        return {};
    }
    Value result = invokeResolved(env, call, signature);
    // invokeResolved returns from many places, so its frame is closed here; the result already
    // holds plain C++ data.
    env->PopLocalFrame(nullptr);
    return result;
}

Value JniBridge::invokeResolved(JNIEnv* env, const Call& call, const Signature& signature) {
    jclass cls = findClass(env, call.className);
    if (!cls) {
        engine::logWarning("[host] missing host class: %s skipped", call.describe().c_str());
        return {};
    }
    jobject target = nullptr;
    if (call.accessor) {
        jmethodID accessor =
            findMethod(env, cls, call.className, call.accessor->method, call.accessor->signature, true);
        if (!accessor) {
            engine::logWarning("[host] missing host accessor: %s skipped", call.describe().c_str());
            return {};
        }
        // Called without arguments, as Bridge::call admits only accessors with an empty parameter
        // list. The object is a local reference, good until invoke pops its frame.
        target = env->CallStaticObjectMethod(cls, accessor);
        const std::string thrown = jni::takeException(env);
        if (!thrown.empty() || !target) {
            engine::logWarning("[host] accessor gave no object (%s): %s skipped",
                               thrown.empty() ? "null" : thrown.c_str(), call.describe().c_str());
            return {};
        }
    }
    jmethodID id = findMethod(env, cls, call.className, call.method, call.signature, !call.accessor);
    if (!id) {
        engine::logWarning("[host] missing host method: %s skipped", call.describe().c_str());
        return {};
    }
    // At least one element, so data() is a real pointer for a call without arguments too.
    std::vector<jvalue> args(std::max<size_t>(call.args.size(), 1));
    for (size_t i = 0; i < call.args.size(); ++i) {
        const Value& arg = call.args[i];
        // The union member filled must match the signature, because the JVM reads each slot by its
        // declared type.
        switch (signature.params[i]) {
        case ValueType::Int:
            args[i].i = arg.asInt();
            break;
        case ValueType::Long:
            args[i].j = arg.asLong();
            break;
        case ValueType::Float:
            args[i].f = arg.asFloat();
            break;
        case ValueType::Double:
            args[i].d = arg.asDouble();
            break;
        case ValueType::Boolean:
            args[i].z = arg.asBool() ? JNI_TRUE : JNI_FALSE;
            break;
        case ValueType::String:
            args[i].l = jni::toJString(env, arg.asString());
            if (!args[i].l) {
                return {};
            }
            break;
        default:
            return {}; // Signature::parse admits no other parameter kind
        }
    }
    Value result = callTyped(env, signature.result, target, cls, id, args.data());
    // Checked before the result is used: after a throw callTyped's value means nothing and is
    // dropped for Value().
    const std::string thrown = jni::takeException(env);
    if (!thrown.empty()) {
        engine::logWarning("[host] %s threw %s", call.describe().c_str(), thrown.c_str());
        return {};
    }
    return result;
}

} // namespace host
