package com.quillon.runtime.launcher;

public final class FirstRun {
    public static boolean firstRun() {
        boolean result = Boolean.parseBoolean(System.getProperty("qln.firstrun", "true"));
        qlntest.Recorder.line("firstRun " + result);
        return result;
    }
}
