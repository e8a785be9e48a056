package com.pelorin.jvmtest;

/** Host answers a careful bridge must survive. */
public final class HostOddities {
    private HostOddities() {}

    public static Object nothing() {
        return null;
    }

    public static void fail() {
        throw new IllegalStateException("host failure");
    }

    public static String nullText() {
        return null;
    }

    public static String[] nullList() {
        return null;
    }

    public static String[] listWithNull() {
        return new String[] {"a", null, "b"};
    }
}
