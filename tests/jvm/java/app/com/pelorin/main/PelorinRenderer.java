package com.pelorin.main;

/** The engine's own native surface, as the host's GL thread calls it. Positions are surface pixels, top-left. */
public final class PelorinRenderer {
    private PelorinRenderer() {}

    /** Sets the package root and the writable folder (null keeps one); answers the writable folder in use. */
    public static native String nativeSetFolders(String resourceRoot, String writablePath);

    /** What the library asks of the surface: red, green, blue, alpha, depth and stencil bits. */
    public static native int[] nativeGetGLContextAttrs();

    public static native boolean nativeInit(int width, int height);

    public static native void nativeResize(int width, int height);

    public static native void nativeRender();

    public static native void nativeStepFrame(float dt);

    public static native void nativeTouchesBegin(int id, float x, float y);

    public static native void nativeTouchesEnd(int id, float x, float y);

    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);

    public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);

    public static native void nativeOnPause();

    public static native void nativeOnResume();
}
