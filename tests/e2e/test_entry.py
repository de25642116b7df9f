"""Start-up of the launcher: special command-line tails, log switch, console and quiet
switches, working directory and the road to the Java runtime, run as a whole under Wine."""

import shutil

import pytest

from harness import winpath

ABORT_LINE = "No JRE found. Aborting."
PAYLOAD = b"UNIQUE-PAYLOAD-1234"

# 107 = 1: a GUI installer, so errors would go to message boxes unless a switch says not.
INSTALLER_TOML = """
[entries]
101 = "Demo App"
2001 = "%(kind)s"
107 = "%(type)s"
146 = "Work"
[[files]]
name = "app.jar"
content = "UNIQUE-PAYLOAD-1234"
"""

# Keeps the log of a run that ends normally, so that it can be read afterwards.
KEEP_LOG = {"QUILLON_LOG": "yes", "TARROW_LOG": None}
NO_LOG_REQUEST = {"QUILLON_LOG": None, "TARROW_LOG": None}


def build(make_installer, directory, kind="i", exe_type="1"):
    (directory / "Work").mkdir(parents=True, exist_ok=True)
    return make_installer(directory, INSTALLER_TOML % {"kind": kind, "type": exe_type})


@pytest.fixture
def installer(tmp_path, make_installer):
    return build(make_installer, tmp_path / "installer")


def log_files(win_temp):
    return sorted(win_temp.glob("qln_nlog_*"))


def read_log(win_temp):
    files = log_files(win_temp)
    assert len(files) == 1, files
    return files[0].read_text(encoding="latin-1").splitlines()


def temp_dirs(win_temp):
    return sorted(p for p in win_temp.glob("trw*.tmp_dir*") if p.is_dir())


def assert_in_order(lines, *expected):
    """Each expected line occurs, in this order."""
    position = -1
    for line in expected:
        assert line in lines[position + 1 :], (line, lines)
        position = lines.index(line, position + 1)


def corrupt_payload(exe):
    """Flips one byte of the included file (stored XORed with 0x88)."""
    data = bytearray(exe.read_bytes())
    where = data.find(bytes(b ^ 0x88 for b in PAYLOAD))
    assert where > 0
    data[where] ^= 0xFF
    exe.write_bytes(bytes(data))


def make_standin_home(build_win32, home):
    standin = build_win32 / "tests" / "standin"
    (home / "bin" / "client").mkdir(parents=True)
    for name in ("java.exe", "javaw.exe", "unpack200.exe"):
        shutil.copy(standin / name, home / "bin" / name)
    shutil.copy(standin / "jvm.dll", home / "bin" / "client" / "jvm.dll")
    return home


def test_quiet_run_without_runtime_ends_with_83(wine, win_temp, installer):
    result = wine.run(installer, ["-q"], env=KEEP_LOG)

    assert result.returncode == 83
    assert result.stdout.splitlines() == [ABORT_LINE]
    work = winpath(installer.parent / "Work")  # relative to the executable, case kept
    assert_in_order(
        read_log(win_temp),
        "change working directory to " + work,
        "Init done",
        "Quiet installer.",
        "Starting work",
        "No JRE included",
        "ERROR: No JRE found",
    )
    # An orderly exit: the extracted files stay for the caller.
    (extracted,) = temp_dirs(win_temp)
    assert (extracted / "app.jar").read_bytes() == PAYLOAD


def test_quiet_run_with_installed_runtime_ends_with_0(
    wine, win_temp, installer, build_win32, tmp_path
):
    home = make_standin_home(build_win32, tmp_path / "runtime")
    env = dict(KEEP_LOG, QUILLON_JAVA_HOME=winpath(home))

    result = wine.run(installer, ["-q"], env=env)

    assert result.returncode == 0, result.stdout + result.stderr
    assert ABORT_LINE not in result.stdout
    assert "Loading of JVM-DLL successful" in read_log(win_temp)


def test_quiet_run_with_unattended_download_does_not_abort(
    wine, win_temp, tmp_path, make_installer
):
    # 157 = 1: a quiet run without a runtime downloads one instead of giving up. The URL
    # points at a closed local port, so a real download fails at once.
    toml = """
[entries]
2001 = "i"
107 = "0"
150 = "http://127.0.0.1:9/jre.tar.gz"
157 = "1"
"""
    exe = make_installer(tmp_path / "installer", toml)

    result = wine.run(exe, ["-q"], env=KEEP_LOG, timeout=60)

    lines = result.stdout.splitlines()
    assert lines[:1] == ["No JRE found. Trying to download."], result.stdout
    assert ABORT_LINE not in lines
    # The closed port makes the download itself fail: exit code 1 and message 20003.
    assert result.returncode == 1, result.stdout + result.stderr
    assert "Error downloading the Java(TM) Runtime Environment." in result.stderr
    log = read_log(win_temp)
    assert "ERROR: No JRE found" not in log
    assert "Downloading JRE" in log


@pytest.mark.parametrize("dialog_on_demand", ["0", "1"])
def test_quiet_splash_run_stays_quiet_but_not_quiet_dispatch(
    wine, win_temp, tmp_path, make_installer, dialog_on_demand
):
    toml = """
[entries]
2001 = "i"
107 = "1"
155 = "%s"
""" % dialog_on_demand
    exe = make_installer(tmp_path / "installer", toml)

    result = wine.run(exe, ["-q", "-splash"], env=KEEP_LOG, timeout=60)

    # Still quiet: no question is asked and the run without a runtime ends with 83.
    assert result.returncode == 83, result.stdout + result.stderr
    assert result.stdout.splitlines() == [ABORT_LINE]
    lines = read_log(win_temp)
    assert "Quiet installer." not in lines
    assert_in_order(lines, "Init done", "Starting work", "ERROR: No JRE found")


# An included runtime archive that is never opened in these runs.
INCLUDED_JRE_TOML = """
[entries]
2001 = "i"
161 = "%s"
[[files]]
name = "jre.tar.gz"
content = "not opened"
"""


def test_manual_switch_ignores_included_runtime_and_search(
    wine, win_temp, tmp_path, make_installer
):
    exe = make_installer(tmp_path / "installer", INCLUDED_JRE_TOML % "0")

    result = wine.run(exe, ["-q", "-manual"], env=KEEP_LOG)

    assert result.returncode == 83
    assert result.stdout.splitlines() == [ABORT_LINE]
    lines = read_log(win_temp)
    assert_in_order(lines, "JRE included", "Included JRE not used because of manual switch")
    assert not any(line.startswith("LoadDLL") for line in lines)


def test_installed_runtime_preferred_over_included_one(
    wine, win_temp, tmp_path, make_installer, build_win32
):
    exe = make_installer(tmp_path / "installer", INCLUDED_JRE_TOML % "1")
    home = make_standin_home(build_win32, tmp_path / "runtime")
    env = dict(KEEP_LOG, QUILLON_JAVA_HOME=winpath(home))

    result = wine.run(exe, ["-q"], env=env)

    assert result.returncode == 0, result.stdout + result.stderr
    assert_in_order(read_log(win_temp), "JRE included", "Loading of JVM-DLL successful")
    (extracted,) = temp_dirs(win_temp)
    assert not (extracted / "jre").exists()  # the included archive was left alone


def test_packed_included_files_are_unpacked_by_name(
    wine, win_temp, tmp_path, make_installer, build_win32
):
    toml = """
[entries]
2001 = "i"
[[files]]
name = "app.jar"
content = "jar"
[[files]]
name = "lib\\\\core.jar.pack"
content = "QLNPACK1core"
[[files]]
name = "upper.jar.PACK"
content = "QLNPACK1upper"
"""
    exe = make_installer(tmp_path / "installer", toml)
    home = make_standin_home(build_win32, tmp_path / "runtime")
    env = dict(KEEP_LOG, QUILLON_JAVA_HOME=winpath(home))

    result = wine.run(exe, ["-q"], env=env)

    assert result.returncode == 0, result.stdout + result.stderr
    (extracted,) = temp_dirs(win_temp)
    assert (extracted / "lib" / "core.jar").read_bytes() == b"core"
    assert not (extracted / "lib" / "core.jar.pack").exists()
    # The suffix is compared case-sensitively.
    assert (extracted / "upper.jar.PACK").read_bytes() == b"QLNPACK1upper"
    lines = read_log(win_temp)
    assert "unpacking lib\\core.jar.pack" in lines
    assert not any(line.startswith("unpacking upper") for line in lines)


def test_quiet_errors_go_to_standard_error(wine, win_temp, tmp_path, make_installer):
    # "lib" is extracted as a file, so "lib\app.jar" cannot be written.
    toml = """
[entries]
2001 = "i"
107 = "1"
[[files]]
name = "lib"
content = "a file where a directory must go"
[[files]]
name = "lib\\\\app.jar"
content = "jar"
"""
    exe = make_installer(tmp_path / "installer", toml)

    result = wine.run(exe, ["-q"], env=NO_LOG_REQUEST, timeout=30)

    assert result.returncode == 1
    (log,) = log_files(win_temp)  # a fatal end keeps the log ...
    assert "Log: " + winpath(log) in result.stderr  # ... and names it in the error text
    assert temp_dirs(win_temp) == []  # removed by the fatal exit


@pytest.mark.parametrize(
    "args, kept",
    [
        (["-create-qln-log", "-q"], True),
        (["/create-trw-log", "-q"], True),
        (["-q", "-create-qln-log"], False),  # only the first argument counts
        (["-q"], False),
    ],
)
def test_log_switch_only_as_first_argument(wine, win_temp, installer, args, kept):
    result = wine.run(installer, args, env=NO_LOG_REQUEST)

    assert result.returncode == 83
    assert bool(log_files(win_temp)) == kept


@pytest.mark.parametrize("kind, caption", [("i", "quillon"), ("e", "tarrow")])
def test_interactive_log_switch_offers_explorer(
    wine, win_temp, tmp_path, make_installer, build_win32, kind, caption
):
    exe = build(make_installer, tmp_path / "installer", kind=kind)
    driver = build_win32 / "tests" / "win_entry_prompt_test.exe"
    env = dict(NO_LOG_REQUEST, QLN_PROMPT_INSTALLER=winpath(exe), QLN_PROMPT_ARGS="-create-qln-log")

    result = wine.run(driver, env=env, timeout=90)

    assert result.returncode == 0, result.stdout
    (log,) = log_files(win_temp)
    assert "prompt caption: " + caption in result.stdout
    expected = (
        "prompt text: The following log file will be created:\n\n%s\n\n"
        "Do you want to open an Explorer window?" % winpath(log)
    )
    assert expected in result.stdout.replace("\r\n", "\n"), result.stdout


def test_language_restart_reuses_current_directory(wine, win_temp, tmp_path, make_installer):
    # 107 = 0: errors on standard error, so nothing can wait for a click.
    exe = build(make_installer, tmp_path / "installer", exe_type="0")
    corrupt_payload(exe)  # proves that the integrity check is skipped
    first_run_dir = tmp_path / "first run"
    first_run_dir.mkdir()

    result = wine.run(exe, ["__qln_lang_restart", "-Dx=1"], env=KEEP_LOG, cwd=first_run_dir)

    assert result.returncode == 83, result.stdout + result.stderr  # quiet, not a damaged file
    assert result.stdout.splitlines() == [ABORT_LINE]
    lines = read_log(win_temp)
    here = winpath(first_run_dir)
    assert_in_order(
        lines,
        "Init done",
        "Quiet installer.",
        "Starting work",
        "Current working dir: " + here,
        "Checking extracted JRE: " + here + "\\jre",
        "No JRE included",
    )
    assert not any(line.startswith("verifying integrity") for line in lines)
    assert not any("working directory" in line for line in lines)
    assert temp_dirs(win_temp) == []  # nothing new was created or extracted


@pytest.mark.parametrize("args", [["-c"], ["-console", "-q"], ["-q", "-c", "-console"]])
def test_console_switches_end_normally(wine, win_temp, installer, args):
    result = wine.run(installer, args, env=NO_LOG_REQUEST, timeout=30)

    assert result.returncode == 83
    # Standard handles that already worked before the console was attached stay in use.
    assert result.stdout.splitlines() == [ABORT_LINE]


def test_reboot_tail_runs_nothing_else(wine, win_temp, installer):
    env = dict(KEEP_LOG, QLN_TEST_NO_REBOOT="1")

    result = wine.run(installer, ["__qln_reboot"], env=env, timeout=60)

    assert result.returncode == 0
    lines = read_log(win_temp)
    assert "reboot not requested: QLN_TEST_NO_REBOOT is set" in lines
    assert "Init done" not in lines
    assert temp_dirs(win_temp) == []


def test_reboot_tail_must_match_exactly(wine, win_temp, installer):
    env = dict(KEEP_LOG, QLN_TEST_NO_REBOOT="1")

    result = wine.run(installer, ["__qln_reboot", "-q"], env=env, timeout=30)

    assert result.returncode == 83
    lines = read_log(win_temp)
    assert "Init done" in lines
    assert not any(line.startswith("reboot") for line in lines)
