/*
 * Moves texts and string lists between Java and C++, and turns a pending Java exception into text
 * for a log line. A Java string is copied out as UTF-16 units and then converted to UTF-8; the way
 * back builds the units first and hands them to NewString. When a JNI call in toJString or
 * toStringList throws, takeException clears the exception and describes it, reading that
 * description through toUtf8 in turn.
 */
#include "host/JniSupport.h"

#include "engine/base/Log.h"
#include "host/Utf16.h"

namespace host::jni {

std::string toUtf8(JNIEnv* env, jstring text) {
    if (!text) {
        return {};
    }
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is a UTF-16 unit");
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    bool valid = true;
    std::string utf8 = utf16ToUtf8(units, &valid);
    if (!valid) {
        engine::logWarning("[host] Java text with a lone surrogate; replaced by U+FFFD");
    }
    return utf8;
}

jstring toJString(JNIEnv* env, const std::string& utf8) {
    bool valid = true;
    const std::u16string units = utf8ToUtf16(utf8, &valid);
    if (!valid) {
        engine::logWarning("[host] text is not valid UTF-8; ill-formed bytes replaced by U+FFFD");
    }
    jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (env->ExceptionCheck()) {
        engine::logError("[host] cannot create a Java text: %s", takeException(env).c_str());
        return nullptr;
    }
    return text;
}

std::vector<std::string> toStringList(JNIEnv* env, jobjectArray array) {
    std::vector<std::string> list;
    if (!array) {
        return list;
    }
    const jsize count = env->GetArrayLength(array);
    list.reserve(static_cast<size_t>(count));
    for (jsize i = 0; i < count; ++i) {
        auto item = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        if (env->ExceptionCheck()) {
            engine::logWarning("[host] cannot read a String[] element: %s", takeException(env).c_str());
            // The elements read so far are kept, so a failed read gives a shorter list.
            break;
        }
        list.push_back(toUtf8(env, item));
        // Released in each round: local references otherwise pile up until the native call
        // returns, and a long array could exhaust the table.
        env->DeleteLocalRef(item);
    }
    return list;
}

std::string takeException(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return {};
    }
    jthrowable thrown = env->ExceptionOccurred();
    // Has to come before the lookups below, since JNI forbids most calls while an exception is
    // pending; the local reference keeps the throwable usable.
    env->ExceptionClear();
    std::string text = "(unknown exception)";
    jclass objectClass = env->FindClass("java/lang/Object");
    jmethodID toString = objectClass ? env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (env->ExceptionCheck()) {
            // toString() itself threw: that second exception is dropped and the placeholder text
            // stays.
            env->ExceptionClear();
        } else {
            text = toUtf8(env, described);
            env->DeleteLocalRef(described);
        }
    } else {
        // A failed FindClass or GetMethodID leaves an exception of its own.
        env->ExceptionClear();
    }
    if (objectClass) {
        env->DeleteLocalRef(objectClass);
    }
    env->DeleteLocalRef(thrown);
    return text;
}

} // namespace host::jni
