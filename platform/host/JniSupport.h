#pragma once

// JNI helpers for the host backend and the exported entry-point shims: the only code that includes jni.h.

#include <jni.h>

#include <string>
#include <vector>

namespace host::jni {

/// Reads a Java string as real UTF-8 (through UTF-16, so 4-byte characters survive); null gives "".
/// Lone surrogates become U+FFFD with a log line.
std::string toUtf8(JNIEnv* env, jstring text);

/// A new local Java string from UTF-8; ill-formed bytes become U+FFFD with a log line. Null only when the JVM
/// is out of memory (the exception is cleared and logged).
jstring toJString(JNIEnv* env, const std::string& utf8);

/// The elements of a String[] as UTF-8 texts, null elements as ""; a null array gives an empty list.
std::vector<std::string> toStringList(JNIEnv* env, jobjectArray array);

/// When an exception is pending: clears it and answers its toString() (or its class name), else "".
std::string takeException(JNIEnv* env);

} // namespace host::jni
