// The engine's own JNI surface, as the host's GL thread calls it (static natives of
// com.pelorin.main.PelorinRenderer): thin shims over AppStart and engine::AppRunner.

#include "app/AppStart.h"
#include "engine/app/AppRunner.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "host/JniSupport.h"

#include <algorithm>
#include <vector>

namespace {

// Reads the parallel touch arrays; arrays of unequal length are cut to the shortest, with a log line.
struct TouchArrays {
    // The three vectors keep one common length, so index i names the same touch in each: ids[i] is
    // at (xs[i], ys[i]).
    std::vector<jint> ids;
    std::vector<jfloat> xs;
    std::vector<jfloat> ys;

    TouchArrays(JNIEnv* env, jintArray idArray, jfloatArray xArray, jfloatArray yArray) {
        // A null array leaves the vectors empty, so count() gives 0 and the callers forward
        // nothing. The check comes first because GetArrayLength must not be given a null array.
        if (!idArray || !xArray || !yArray) {
            engine::logWarning("[app] touches without ids or positions; ignored");
            return;
        }
        const jsize idCount = env->GetArrayLength(idArray);
        // With 3 ids, 2 x values and 3 y values the count is 2 and the third touch is dropped.
        // Reading past the shortest array would leave an ArrayIndexOutOfBoundsException pending.
        const jsize count = std::min({idCount, env->GetArrayLength(xArray), env->GetArrayLength(yArray)});
        // Compares with the ids only: 2 ids with 3 positions give a count of 2, and the extra
        // position is dropped without a log line.
        if (count != idCount) {
            engine::logWarning("[app] %d touch ids but fewer positions; %d touches used", idCount, count);
        }
        ids.resize(count);
        xs.resize(count);
        ys.resize(count);
        // The region calls copy straight into the vectors, so no array elements have to be
        // released. The vectors must already have their full size, since count values are written
        // through data().
        env->GetIntArrayRegion(idArray, 0, count, ids.data());
        env->GetFloatArrayRegion(xArray, 0, count, xs.data());
        env->GetFloatArrayRegion(yArray, 0, count, ys.data());
    }

    int count() const { return static_cast<int>(ids.size()); }
};

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_com_pelorin_main_PelorinRenderer_nativeSetFolders(JNIEnv* env, jclass,
                                                                                 jstring resourceRoot,
                                                                                 jstring writablePath) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A null argument skips its setter, so the caller can change one folder and leave the other as
    // it is.
    if (resourceRoot) {
        files->setDefaultResourceRootPath(host::jni::toUtf8(env, resourceRoot));
    }
    if (writablePath) {
        files->setWritablePath(host::jni::toUtf8(env, writablePath));
    }
    // Reads the path back from FileUtils instead of echoing the argument, so a caller that passed
    // null still learns which writable folder is in use.
    return host::jni::toJString(env, files->getWritablePath());
}

JNIEXPORT jboolean JNICALL Java_com_pelorin_main_PelorinRenderer_nativeInit(JNIEnv*, jclass, jint width, jint height) {
    return AppStart::startWithSurface(width, height) ? JNI_TRUE : JNI_FALSE;
}

// The Java side gets six bare ints and can tell them apart only by position: red, green, blue,
// alpha, depth, stencil. Reordering them here changes what the caller reads.
JNIEXPORT jintArray JNICALL Java_com_pelorin_main_PelorinRenderer_nativeGetGLContextAttrs(JNIEnv* env, jclass) {
    const engine::GLContextAttrs attrs = AppStart::requestedGLContextAttrs();
    const jint values[] = {attrs.redBits,   attrs.greenBits, attrs.blueBits,
                           attrs.alphaBits, attrs.depthBits, attrs.stencilBits};
    const jsize count = static_cast<jsize>(sizeof(values) / sizeof(values[0]));
    jintArray array = env->NewIntArray(count);
    // NewIntArray returns null with an OutOfMemoryError pending. No further array call may be made
    // then; the null goes back and Java sees the error.
    if (array) {
        env->SetIntArrayRegion(array, 0, count, values);
    }
    return array;
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeResize(JNIEnv*, jclass, jint width, jint height) {
    engine::AppRunner::resize(width, height);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeRender(JNIEnv*, jclass) {
    engine::AppRunner::stepFrame();
}

// Passes the caller's own step length on, whereas nativeRender uses the overload that takes none.
JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeStepFrame(JNIEnv*, jclass, jfloat dt) {
    engine::AppRunner::stepFrame(dt);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                                jfloat y) {
    engine::AppRunner::touchBegin(id, x, y);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                              jfloat y) {
    engine::AppRunner::touchEnd(id, x, y);
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeTouchesMove(JNIEnv* env, jclass, jintArray ids,
                                                                               jfloatArray xs, jfloatArray ys) {
    TouchArrays touches(env, ids, xs, ys);
    if (touches.count() > 0) {
        // The pointers lead into the local vectors, which are destroyed when this function
        // returns, so they are good only during the call.
        engine::AppRunner::touchesMove(touches.count(), touches.ids.data(), touches.xs.data(), touches.ys.data());
    }
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeTouchesCancel(JNIEnv* env, jclass, jintArray ids,
                                                                                 jfloatArray xs, jfloatArray ys) {
    TouchArrays touches(env, ids, xs, ys);
    // Skips the call for null arrays as well as for empty ones, because both end with a count of
    // 0.
    if (touches.count() > 0) {
        engine::AppRunner::touchesCancel(touches.count(), touches.ids.data(), touches.xs.data(), touches.ys.data());
    }
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeOnPause(JNIEnv*, jclass) {
    engine::AppRunner::pause();
}

JNIEXPORT void JNICALL Java_com_pelorin_main_PelorinRenderer_nativeOnResume(JNIEnv*, jclass) {
    engine::AppRunner::resume();
}

} // extern "C"
