package com.pelorin.jvmtest;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Loads the host classes and the driver through a class loader of their own, as an Android app's classes are:
 * the system class loader (which a native thread's FindClass uses) cannot see them.
 * Arguments: the folder of the app classes, the driver class (with a static {@code int run(String library)}
 * answering its failure count), the native library.
 */
public final class Launcher {
    private Launcher() {}

    public static void main(String[] args) throws Exception {
        URL[] urls = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader())) {
            Class<?> driver = Class.forName(args[1], true, loader);
            Method run = driver.getMethod("run", String.class);
            int failures = (Integer) run.invoke(null, args[2]);
            System.exit(failures == 0 ? 0 : 1);
        }
    }
}
