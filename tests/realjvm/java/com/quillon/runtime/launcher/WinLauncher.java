package com.quillon.runtime.launcher;

public final class WinLauncher {
    public static void main(String[] args) {
        qlntest.Recorder.main("quillon", args);
    }
}
