#!/usr/bin/python3
"""Time from process start to the launcher class's main, under Wine, beside a minimal GUI
program that imports the same system libraries and exits.

usage: bench/start_bench.py [RUNS]            (default 9 runs of each, alternating)
env:   QLN_BUILD_WIN32, QLN_BUILD_NATIVE (default build/win32, build/native),
       QLN_WINE_STATE (default build/wine)

The installer is small (one archive, a few configuration entries) and finds its runtime,
the stand-in of tests/standin, through an environment variable; one warm-up run fills the
runtime cache, so the measured runs start no java.exe. Both programs note the wall-clock
moment they reach (the stand-in jvm.dll when main is entered, the reference when WinMain
is entered) as a FILETIME; the bench takes the wall-clock moment just before it starts
`wine <program>`, so both figures include the same cost of starting a Wine process. Each
figure is the median of RUNS runs.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import harness  # noqa: E402
import standin  # noqa: E402

FILETIME_UNIX_EPOCH = 116444736000000000  # 1970-01-01 in 100 ns units since 1601

INSTALLER_TOML = """
[entries]
101 = "Start Bench"
122 = "com.example.Main"
126 = "1.5"
128 = "EQLN_SEARCH_JAVA"
2001 = "i"
[[files]]
name = "app.jar"
content = "classes of the installer"
"""


def unix_ns(filetime):
    return (int(filetime) - FILETIME_UNIX_EPOCH) * 100


def unix_path(wine, windows_path):
    """The Linux path behind a C: or Z: path of the session's prefix."""
    drive, rest = windows_path[:2].upper(), windows_path[3:].replace("\\", "/")
    if drive == "Z:":
        return Path("/") / rest
    return Path(wine.env["WINEPREFIX"]) / "drive_c" / rest


def temp_dir_of_run(record_path):
    for line in Path(record_path).read_text(encoding="utf-8").splitlines():
        if line.startswith("option -Dtarrow.tempDir="):
            return line[len("option -Dtarrow.tempDir="):]
    return None


def main_moment(record_path):
    for line in Path(record_path).read_text(encoding="utf-8").splitlines():
        if line.startswith("main-time "):
            return unix_ns(line.split()[1])
    raise SystemExit("the launcher did not reach main; record:\n" + Path(record_path).read_text())


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    win32 = Path(os.environ.get("QLN_BUILD_WIN32") or REPO / "build" / "win32").resolve()
    native = Path(os.environ.get("QLN_BUILD_NATIVE") or REPO / "build" / "native").resolve()
    stub = win32 / "bin" / "qlnlauncher.exe"
    builder = native / "builder" / "qlnbuild"
    for needed in (stub, builder, win32 / "tests" / "standin" / "jvm.dll"):
        if not needed.is_file():
            raise SystemExit("missing %s (build first)" % needed)

    wine = harness.WineSession().start()
    try:
        with tempfile.TemporaryDirectory(prefix="qln_start_bench.") as scratch:
            work = Path(scratch)
            home = standin.make_java_home(work / "jre", version="1.6.0_20",
                                          standin_dir_path=win32 / "tests" / "standin")
            setup = harness.build_installer(builder, stub, work / "installer", INSTALLER_TOML)
            reference = work / "minimal_gui.exe"
            compiled = subprocess.run(
                ["i686-w64-mingw32-gcc", "-O2", "-mwindows", "-o", str(reference),
                 str(REPO / "bench" / "minimal_gui.c"), "-lcomctl32", "-ladvapi32", "-luser32"],
                stdin=subprocess.DEVNULL, capture_output=True, text=True)
            if compiled.returncode != 0:
                raise SystemExit("could not build the reference program:\n" + compiled.stderr)

            record = work / "record.log"
            env = dict(harness.NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=harness.winpath(home),
                       QUILLON_LOG=None, TARROW_LOG=None)
            env.update(standin.record_env(record))

            def launcher_run():
                if record.exists():
                    record.unlink()
                start = time.time_ns()
                result = wine.run(setup, ["-q"], env=env)
                if result.returncode != 0:
                    raise SystemExit("launcher run failed (%d):\n%s" % (result.returncode,
                                                                        result.stderr))
                elapsed = main_moment(record) - start
                # A normal end leaves the temporary directory to the Java side; the bench
                # removes it so that runs do not pile up in the prefix.
                left = temp_dir_of_run(record)
                if left:
                    shutil.rmtree(unix_path(wine, left), ignore_errors=True)
                return elapsed

            def reference_run():
                moment = work / "moment.txt"
                start = time.time_ns()
                result = wine.run(reference, [harness.winpath(moment)])
                if result.returncode != 0:
                    raise SystemExit("reference run failed (%d)" % result.returncode)
                return unix_ns(moment.read_text().strip()) - start

            launcher_run()  # warm-up: fills the runtime cache and the page cache
            reference_run()
            java_runs_before = len(standin.read_runs(home))
            launcher, minimal = [], []
            for _ in range(runs):
                launcher.append(launcher_run())
                minimal.append(reference_run())
            java_runs = len(standin.read_runs(home)) - java_runs_before

            launcher_ms = statistics.median(launcher) / 1e6
            minimal_ms = statistics.median(minimal) / 1e6
            print("start-up to main, median of %d runs under Wine:" % runs)
            print("  launcher, process start -> launcher class main : %8.1f ms  (min %.1f, max %.1f)"
                  % (launcher_ms, min(launcher) / 1e6, max(launcher) / 1e6))
            print("  minimal GUI program, process start -> WinMain  : %8.1f ms  (min %.1f, max %.1f)"
                  % (minimal_ms, min(minimal) / 1e6, max(minimal) / 1e6))
            print("  ratio launcher / minimal                       : %8.2f x  (goal: at most 3 x)"
                  % (launcher_ms / minimal_ms))
            print("  java.exe runs during the measured runs         : %8d    (cached runtime: 0)"
                  % java_runs)
    finally:
        wine.stop()


if __name__ == "__main__":
    main()
