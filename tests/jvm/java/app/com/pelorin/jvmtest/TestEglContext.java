package com.pelorin.jvmtest;

/**
 * The host's side of the GL surface, as an Android GLSurfaceView makes it before it calls the library: an EGL
 * pbuffer of the frame size with a GLES2 context, current on the calling thread (which then is the GL thread).
 */
final class TestEglContext {
    private TestEglContext() {}

    /**
     * Makes the context current with at least the requested bits (red, green, blue, alpha, depth, stencil).
     * Answers null, or why there is no context here.
     */
    static native String makeCurrent(int[] attrs, int width, int height);

    /** A new pbuffer of this size for the same context, current; null, or why it failed. */
    static native String resizeSurface(int width, int height);

    /** The bits the chosen config has, in the order of {@link #makeCurrent}. */
    static native int[] configSizes();

    /** Clears the surface to an opaque colour, so a later readback shows whether anything drew over it. */
    static native void fill(float r, float g, float b);

    /** The pixel at (x, y), counted from the bottom-left, as 0xRRGGBBAA. */
    static native int readPixel(int x, int y);

    /** Row y (from the bottom), pixels 0 to width - 1 as 0xRRGGBBAA. */
    static native int[] readRow(int y, int width);
}
