package com.pelorin.jvmtest;

import java.util.ArrayList;
import java.util.List;

/** What the Java host classes received, as "method(arg, arg)" lines in call order. */
public final class HostRecorder {
    private static final List<String> CALLS = new ArrayList<>();

    private HostRecorder() {}

    public static synchronized void record(String method, Object... args) {
        StringBuilder line = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; i++) {
            line.append(i == 0 ? "" : ", ").append(args[i]);
        }
        CALLS.add(line.append(')').toString());
    }

    public static synchronized List<String> take() {
        List<String> calls = new ArrayList<>(CALLS);
        CALLS.clear();
        return calls;
    }
}
