// Native half of com.pelorin.jvmtest.TestEglContext: plays the host's part of making a GL surface, as an Android
// GLSurfaceView does before it calls the library. An EGL pbuffer of the frame size (on Mesa's surfaceless platform
// where it exists) with a GLES2 context, made current on the calling Java thread, so the library adopts it and draws
// into framebuffer 0.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <jni.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One set of handles for the whole process. create() fills the first three, makeSurfaceCurrent()
// replaces the surface, and the resize and config queries work on what create() left here.
EGLDisplay display = EGL_NO_DISPLAY;
EGLConfig config = nullptr;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;

// Looks for a whole name in a space-separated list; a null list gives false. A plain strstr would
// also accept a prefix: searching "EGL_a" in "EGL_ab EGL_a", the first hit is followed by 'b' and
// rejected, and the search resumes behind it to find the second.
bool hasExtension(const char* list, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* p = list ? std::strstr(list, name) : nullptr; p; p = std::strstr(p + length, name)) {
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) {
            return true;
        }
    }
    return false;
}

EGLDisplay openDisplay() {
    // Client extensions are queried without a display. An EGL that does not support this returns
    // null, which hasExtension takes as "not there".
    if (hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay surfaceless = getPlatformDisplay
                                     ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                     : EGL_NO_DISPLAY;
        // A failure here is not final: the default display below is still tried.
        if (surfaceless != EGL_NO_DISPLAY && eglInitialize(surfaceless, nullptr, nullptr)) {
            return surfaceless;
        }
    }
    EGLDisplay fallback = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return fallback != EGL_NO_DISPLAY && eglInitialize(fallback, nullptr, nullptr) ? fallback : EGL_NO_DISPLAY;
}

// Gives, for example, "no EGL display (EGL error 0x3001)". A 32-bit code needs at most 11
// characters with its prefix and terminator, so 16 are enough.
std::string failure(const char* what) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%x", eglGetError());
    return std::string(what) + " (EGL error " + code + ")";
}

// A pbuffer of the frame size, current with the one context; the context stays, as a host's does across resizes.
std::string makeSurfaceCurrent(int width, int height) {
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface made = eglCreatePbufferSurface(display, config, attributes);
    if (made == EGL_NO_SURFACE) {
        return failure("no pbuffer surface of the frame size");
    }
    if (!eglMakeCurrent(display, made, made, context)) {
        eglDestroySurface(display, made);
        return failure("cannot make the context current");
    }
    // The new surface is already current, so the old one is no longer in use on this thread and
    // can go. On the first call there is none.
    if (surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, surface);
    }
    surface = made;
    return std::string();
}

// Each step needs the one before: the display for the config, the config for the context, and both
// for the surface. Returns an empty string on success, otherwise the reason.
std::string create(const jint attrs[6], int width, int height) {
    display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        return failure("no EGL display");
    }
    const EGLint configAttributes[] = {
        EGL_RED_SIZE,     attrs[0],        EGL_GREEN_SIZE,      attrs[1],           EGL_BLUE_SIZE,    attrs[2],
        EGL_ALPHA_SIZE,   attrs[3],        EGL_DEPTH_SIZE,      attrs[4],           EGL_STENCIL_SIZE, attrs[5],
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLint count = 0;
    // The call can succeed and still find no config, hence the test of count. The colour, depth
    // and stencil sizes are minimums, so the chosen config may have more bits than requested.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
        return failure("no EGL pbuffer config with the requested sizes");
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    // Without this attribute EGL would create a version 1 context.
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        return failure("no GLES2 context");
    }
    return makeSurfaceCurrent(width, height);
}

// Java receives null for success and a text for failure.
jstring answer(JNIEnv* env, const std::string& reason) {
    return reason.empty() ? nullptr : env->NewStringUTF(reason.c_str());
}

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_com_pelorin_jvmtest_TestEglContext_makeCurrent(JNIEnv* env, jclass, jintArray attrs,
                                                                              jint width, jint height) {
    // The length is checked first because the region copy below throws in Java when the array is
    // shorter than six.
    if (!attrs || env->GetArrayLength(attrs) != 6) {
        return env->NewStringUTF("six context attributes expected");
    }
    jint values[6];
    env->GetIntArrayRegion(attrs, 0, 6, values);
    return answer(env, create(values, width, height));
}

JNIEXPORT jstring JNICALL Java_com_pelorin_jvmtest_TestEglContext_resizeSurface(JNIEnv* env, jclass, jint width,
                                                                                jint height) {
    // Works only after a successful creation of the context. GL objects survive the resize because
    // the context is kept, but the picture does not: the new surface has to be drawn again.
    return answer(env, context == EGL_NO_CONTEXT ? "no context" : makeSurfaceCurrent(width, height));
}

JNIEXPORT jintArray JNICALL Java_com_pelorin_jvmtest_TestEglContext_configSizes(JNIEnv* env, jclass) {
    const EGLint names[] = {EGL_RED_SIZE,   EGL_GREEN_SIZE, EGL_BLUE_SIZE,
                            EGL_ALPHA_SIZE, EGL_DEPTH_SIZE, EGL_STENCIL_SIZE};
    // A failed attribute query leaves its entry untouched, so it reads as 0. The order is that of
    // the sizes passed to makeCurrent.
    jint values[6] = {};
    for (int i = 0; i < 6; ++i) {
        eglGetConfigAttrib(display, config, names[i], &values[i]);
    }
    jintArray array = env->NewIntArray(6);
    // On null an OutOfMemoryError is already pending, so the array is not touched and the
    // exception surfaces in Java.
    if (array) {
        env->SetIntArrayRegion(array, 0, 6, values);
    }
    return array;
}

JNIEXPORT void JNICALL Java_com_pelorin_jvmtest_TestEglContext_fill(JNIEnv*, jclass, jfloat r, jfloat g, jfloat b) {
    // The library may have left its own framebuffer bound. Afterwards framebuffer 0 stays bound
    // and the clear colour stays changed.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

// 0xRRGGBBAA of the pixel at (x, y), counted from the bottom-left as GL reads.
JNIEXPORT jint JNICALL Java_com_pelorin_jvmtest_TestEglContext_readPixel(JNIEnv*, jclass, jint x, jint y) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The bytes are widened to unsigned because 255 shifted by 24 does not fit a signed int.
    // Opaque red becomes 0xFF0000FF, which Java sees as the negative int -16776961.
    return static_cast<jint>((static_cast<unsigned>(rgba[0]) << 24) | (static_cast<unsigned>(rgba[1]) << 16) |
                             (static_cast<unsigned>(rgba[2]) << 8) | rgba[3]);
}

// The pixels of row y (from the bottom), x from 0 to width - 1, each as 0xRRGGBBAA.
JNIEXPORT jintArray JNICALL Java_com_pelorin_jvmtest_TestEglContext_readRow(JNIEnv* env, jclass, jint y, jint width) {
    // Checked before the casts to size_t, where a negative width would turn into a huge buffer
    // size.
    if (width <= 0) {
        return nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * 4);
    glReadPixels(0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<jint> pixels(static_cast<size_t>(width));
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Four bytes per pixel: with a width of 3 the buffer has 12 bytes and pixel 2 starts at
        // byte 8.
        const unsigned char* p = &rgba[i * 4];
        pixels[i] = static_cast<jint>((static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
                                      (static_cast<unsigned>(p[2]) << 8) | p[3]);
    }
    jintArray row = env->NewIntArray(width);
    if (row) {
        env->SetIntArrayRegion(row, 0, width, pixels.data());
    }
    return row;
}

} // extern "C"
