package com.pelorin.jvmtest;

import java.util.List;

/** The named checks of a driver, each printed as it is made ("ok" or "FAIL" with what was seen). */
final class Checks {
    private int failures;

    void check(String name, boolean ok, String detail) {
        if (ok) {
            System.out.println("ok   " + name);
        } else {
            failures++;
            System.out.println("FAIL " + name + ": " + detail);
        }
    }

    void expect(String name, List<String> expected, List<String> actual) {
        check(name, expected.equals(actual), "\n  expected " + expected + "\n  actual   " + actual);
    }

    int failures() {
        return failures;
    }
}
