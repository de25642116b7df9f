package com.tarrow.runtime;

public final class WinLauncher {
    public static void main(String[] args) {
        qlntest.Recorder.main("tarrow", args);
    }
}
