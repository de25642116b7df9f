"""Whole-program runs of the JVM start under Wine: VM options, options files, system
properties, the launcher parameters and every fatal path, with the stand-in jvm.dll."""

import pytest

import harness
from harness import winpath

standin = pytest.importorskip("standin")

LAUNCHER_MAIN = "([Ljava/lang/String;)V"
INSTALLER_CLASS = "com/quillon/runtime/launcher/WinLauncher"
FIRST_RUN_CLASS = "com/quillon/runtime/launcher/FirstRun"

MESSAGES = {
    1005: "The JVM could not be started.",
    1009: "An internal error occurred (error code: {0})",
    1010: "Couldn't load main class.",
    1011: "Main method not found.",
}

# Quiet runs with the log kept; UTF-8 command lines reach Wine intact, and its ANSI code
# page stays 1252.
BASE_ENV = dict(
    harness.NO_JAVA_ENVIRONMENT,
    QLN_SEARCH_JAVA=None,
    QUILLON_LOG="yes",
    TARROW_LOG=None,
    MANPATH=None,
    LC_ALL="C.UTF-8",
)


def toml_text(entries, files=()):
    lines = ["[entries]"]
    base = {
        101: "JVM Start Demo",
        122: "com.example.Main",
        126: "1.5",
        128: "EQLN_SEARCH_JAVA",
        2001: "i",
        10003: ".",
    }
    base.update({key: value for key, value in MESSAGES.items()})
    base.update(entries)
    for key, value in base.items():
        if value is not None:
            lines.append('%d = "%s"' % (key, value.replace("\\", "\\\\").replace('"', '\\"')))
    for name, content in files:
        lines += ["[[files]]", 'name = "%s"' % name.replace("\\", "\\\\"), 'content = "%s"' % content]
    return "\n".join(lines) + "\n"


def launch_temp_dirs(win_temp):
    return sorted(p for p in win_temp.glob("trw*.tmp_dir*") if p.is_dir())


class Run:
    """One quiet installer run against a stand-in runtime, with its record and log."""

    def __init__(self, result, record, win_temp):
        self.result = result
        self.record = record
        logs = sorted(win_temp.glob("qln_nlog_*"))
        self.log = logs[-1].read_text(encoding="latin-1").splitlines() if logs else []
        self.temp_dirs = launch_temp_dirs(win_temp)

    def logged(self, line):
        return line in self.log

    def middle_options(self):
        """Options after the launcher's system properties, without the class path."""
        options = self.record.options
        start = next(i for i, o in enumerate(options) if not is_system_property(o))
        return options[start:-1]


SYSTEM_PROPERTIES = (
    "tarrow.semaphoreName",
    "tarrow.manualJre",
    "tarrow.isQuillon",
    "tarrow.moduleName",
    "sun.java.command",
    "tarrow.processCommFile",
    "tarrow.tempDir",
    "tarrow.unextractedPosition",
    "java.library.path",
    "tarrow.consoleCodepage",
)


def is_system_property(option):
    return any(option.startswith("-D%s=" % name) for name in SYSTEM_PROPERTIES)


@pytest.fixture
def launch(wine, win_temp, make_installer, tmp_path):
    """launch(entries, args, script=..., files=..., beside=..., env=..., cwd=...) -> Run."""
    home = standin.make_java_home(tmp_path / "jre", version="1.6.0_20")
    installer_dir = tmp_path / "installer"
    record_path = tmp_path / "record.log"

    def run(entries=None, args=("-q",), script="", files=(), beside=None, env=None, cwd=None):
        setup = make_installer(installer_dir, toml_text(entries or {}, files))
        for relative, content in (beside or {}).items():
            target = installer_dir / relative
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(content, encoding="latin-1")
        script_path = tmp_path / "script.txt"
        script_path.write_text(script)
        if record_path.exists():
            record_path.unlink()
        for old_log in win_temp.glob("qln_nlog_*"):
            old_log.unlink()  # each Run reads the log of its own run
        run_env = dict(BASE_ENV, QLN_SEARCH_JAVA=winpath(home))
        run_env.update(standin.record_env(record_path, script_path))
        run_env.update(env or {})
        result = wine.run(setup, list(args), env=run_env, cwd=cwd)
        return Run(result, standin.read_record(record_path), win_temp)

    run.home = home
    run.installer_dir = installer_dir
    return run


def test_option_sources_in_order_and_a_quiet_run_to_its_end(launch):
    run = launch(
        {123: '-Xmx64m "-Dconfigured=two words"', 125: "1"},
        args=["-q", "-J-Dfrom.j=1"],
        files=[("app.jar", "classes")],
        beside={"setup.vmoptions": "  -Dfrom.file=1  \n# comment\n"},
    )
    assert run.result.returncode == 0, run.result.stderr
    temp_dir = run.record.option_value("tarrow.tempDir")
    assert run.record.options[-1] == "-Djava.class.path=%s\\app.jar;" % temp_dir
    assert run.middle_options() == [
        "-Xmx64m",
        "-Dconfigured=two words",
        "-Dfrom.j=1",
        "-Dsun.locale.formatasdefault=true",
        "-Dfrom.file=1",
    ]
    assert run.record.version == 0x10002 and run.record.ignore_unrecognized
    assert run.record.has("DestroyJavaVM")
    # The log ends with the JVM destroyed and the launch done.
    position = run.log.index("dest JVM")
    assert run.log[position - 1] == "main returned"
    assert run.log[position + 1] == "launch done"
    assert not any(line.startswith("ERROR") for line in run.log[position:])


def test_nested_includes_resolve_against_the_including_file_and_cycles_end(launch):
    run = launch(
        beside={
            "setup.vmoptions": "-include-options conf\\a.vmoptions\n"
            "-include-options missing.vmoptions\n"
            "-include-options setup.vmoptions\n"
            "-Dend=1\n",
            "conf/a.vmoptions": "-Da=1\n-include-options sub\\b.vmoptions\n",
            "conf/sub/b.vmoptions": "-Db=1\n-include-options ..\\a.vmoptions\n-Db=2\n",
        }
    )
    assert run.result.returncode == 0, run.result.stderr
    middle = run.middle_options()
    assert middle[1:] == ["-Da=1", "-Db=1", "-Db=2", "-Dend=1"], middle
    skipped = [line for line in run.log if "skipped: the file is already being read" in line]
    assert len(skipped) == 2, run.log
    assert any(line.endswith("\\conf\\sub\\..\\a.vmoptions> skipped: the file is already being read")
               for line in skipped)
    missing = [line for line in run.log if "(missing.vmoptions)" in line]
    assert len(missing) == 1 and missing[0].startswith("adding vmoptions from <")
    assert missing[0].endswith("(00000000)") or missing[0].endswith("((null))"), missing


def test_system_properties_follow_their_conditions(launch, tmp_path):
    run = launch({10005: "1", 10004: "natives"}, files=[("a.txt", "x")])
    assert run.result.returncode == 0, run.result.stderr
    names = [o[2:].split("=", 1)[0] for o in run.record.options if is_system_property(o)]
    assert names == [
        "tarrow.semaphoreName",
        "tarrow.isQuillon",
        "tarrow.moduleName",
        "sun.java.command",
        "tarrow.processCommFile",
        "tarrow.tempDir",
        "tarrow.unextractedPosition",
        "java.library.path",
        "tarrow.consoleCodepage",
    ]
    record = run.record
    module = record.option_value("tarrow.moduleName")
    assert module.lower() == (winpath(launch.installer_dir) + "\\setup.exe").lower()
    assert record.option_value("tarrow.semaphoreName").endswith("_installer_setup.exe")
    assert record.option_value("sun.java.command") == module
    assert record.option_value("tarrow.processCommFile").endswith("\\trw_p%d.tmp" % record.pid)
    assert int(record.option_value("tarrow.unextractedPosition")) > 0
    library_path = record.option_value("java.library.path").lower()
    assert library_path.startswith((winpath(launch.installer_dir) + "\\natives;").lower())
    assert (winpath(launch.home) + "\\bin").lower() in library_path
    assert record.option_value("tarrow.consoleCodepage").startswith("cp")

    # MANPATH drops the code page; another launcher kind the installer flag; id 10005 off.
    run = launch({2001: "e"}, env={"MANPATH": "x"})
    assert run.result.returncode == 0, run.result.stderr
    names = [o[2:].split("=", 1)[0] for o in run.record.options if is_system_property(o)]
    assert names == [
        "tarrow.semaphoreName",
        "tarrow.moduleName",
        "sun.java.command",
        "tarrow.tempDir",
        "tarrow.unextractedPosition",
        "java.library.path",
    ]


def test_language_restart_runs_in_the_current_directory(launch, tmp_path):
    first_run = tmp_path / "first run"
    first_run.mkdir()
    (first_run / "lib.jar").write_text("classes")
    run = launch(args=["__qln_lang_restart", "-q"], cwd=first_run)
    assert run.result.returncode == 0, run.result.stderr
    record = run.record
    assert record.option_value("tarrow.tempDir") == winpath(first_run)
    assert record.option_value("tarrow.unextractedPosition") == "-1"
    assert record.option_value("tarrow.semaphoreName") is None
    assert record.options[-1] == "-Djava.class.path=%s\\lib.jar;" % winpath(first_run)
    assert run.temp_dirs == []  # nothing new was created
    assert record.main_args[-2:] == ["__qln_lang_restart", "-q"]


def test_language_restart_reuses_the_extracted_jre(launch, tmp_path):
    first_run = tmp_path / "first run"
    runtime = standin.make_java_home(first_run / "jre", version="1.6.0_20")
    # No installed runtime can be found: only the first run's "jre" can serve.
    run = launch(args=["__qln_lang_restart"], cwd=first_run, env={"QLN_SEARCH_JAVA": None})
    assert run.result.returncode == 0, run.result.stderr
    assert run.logged("Checking extracted JRE: %s\\jre" % winpath(first_run))
    assert run.logged("JRE included")
    record = run.record
    assert record.option_value("tarrow.tempDir") == winpath(first_run)
    assert record.option_value("tarrow.unextractedPosition") == "-1"
    assert record.option_value("tarrow.semaphoreName") is None
    assert (winpath(runtime) + "\\bin").lower() in record.option_value("java.library.path").lower()


@pytest.mark.parametrize("kind, launcher_class", [("i", INSTALLER_CLASS),
                                                  ("e", "com/tarrow/runtime/WinLauncher")])
def test_launcher_parameters_reach_main_intact(launch, kind, launcher_class):
    text = "caf\u00e9 \u4e2d\u6587 \U0001F600"
    run = launch(
        {2001: kind, 107: "1", 102: "1", 103: "logs\\error.log", 104: "1",
         105: "${launcher:unknown}\\out.log", 106: "0", 124: "-configured 'two words'"},
        args=["-q", text, "-J-Xss1m", "-Dsun.locale.formatasdefault=false"],
        beside={".quillon/firstrun": ""},
    )
    assert run.result.returncode == 0, run.result.stderr
    args = run.record.main_args
    assert args[:5] == [
        "true",
        "com.example.Main",
        winpath(launch.installer_dir) + "\\logs\\error.log",
        "${launcher:unknown}\\out.log",
        "false",
    ]
    assert args[5].lower().endswith("setup.exe")
    assert args[6:] == ["-configured", "two words", "-q", text, "-J-Xss1m"]
    assert run.record.has("CallStaticVoidMethod %s main" % launcher_class)
    # Only the installer kind runs the first-run check (the marker is present).
    assert run.record.has("FindClass %s found" % FIRST_RUN_CLASS) == (kind == "i")
    # The log shows "?" for what the file-API code page cannot hold.
    assert "param 9: caf\u00e9 ?? ?" in run.log or "param 9: caf\u00e9 ?? ??" in run.log, [
        line for line in run.log if line.startswith("param 9")]


def test_false_first_run_check_ends_the_start_without_main(launch):
    run = launch(script="firstrun false\n", beside={".quillon/firstrun": ""})
    assert run.result.returncode == 0, run.result.stderr
    assert run.record.main_args is None
    assert run.record.has("DestroyJavaVM")
    assert run.logged("checkFirstRun stopped further execution")
    assert run.logged("launch done")


FATAL_CASES = [
    ("create-result -1\n", False, "The JVM could not be started.", "ERROR: could not initialize JVM"),
    ("main throw\n", False, "The JVM could not be started.", "ERROR: an exception occured"),
    ("no-class %s\n" % INSTALLER_CLASS, False, "Couldn't load main class.",
     "ERROR: could not find main class"),
    ("no-method %s main %s\n" % (INSTALLER_CLASS, LAUNCHER_MAIN), False, "Main method not found.",
     "ERROR: could not find main method"),
    ("no-class %s\n" % FIRST_RUN_CLASS, True, "(error code: 14)", None),
    ("no-method %s firstRun ()Z\n" % FIRST_RUN_CLASS, True, "(error code: 15)", None),
    ("fail NewObjectArray\n", False, "(error code: JavaVMLauncher: paramArray)", None),
    ("fail NewString\n", False, "(error code: JavaVMLauncher: jstr)", None),
]


@pytest.mark.parametrize("script, marker, message, log_line", FATAL_CASES,
                         ids=[case[0].split()[0] + "-" + str(i) for i, case in enumerate(FATAL_CASES)])
def test_fatal_paths_show_their_message_and_remove_the_temp_directory(
    launch, win_temp, script, marker, message, log_line
):
    # Under Wine the console host of a "java.exe -version" run keeps its inherited current
    # directory (the temporary directory) open until the launcher ends, so that no run could
    # remove it; a first run puts the runtime into the cache, and the failing run then starts
    # no java.exe.
    assert launch().result.returncode == 0
    before = launch_temp_dirs(win_temp)
    run = launch(script=script, beside={".quillon/firstrun": ""} if marker else None,
                 files=[("app.jar", "classes")])
    assert run.result.returncode == 1
    assert message in run.result.stderr
    if log_line is not None:
        assert run.logged(log_line), run.log
    assert launch_temp_dirs(win_temp) == before
    assert not run.logged("launch done")
    if script.startswith("main throw"):
        assert run.logged("ERROR: could not call main")
        assert run.logged("ERROR: Could not start JVM")
        assert "Exception in thread \"main\" java/lang/RuntimeException" in run.result.stderr
