"""Whole-program runs of the runtime search and jvm.dll loading under Wine."""

import pytest

import harness
from harness import winpath

standin = pytest.importorskip("standin")

# Variables that could lead the search to some runtime of the machine.
NO_JAVA_ENVIRONMENT = dict(harness.NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=None)

JAVASOFT_KEYS = (
    r"HKLM\SOFTWARE\JavaSoft\Java Runtime Environment",
    r"HKLM\SOFTWARE\JavaSoft\Java Development Kit",
)


def installer_toml(sequence):
    return """
[entries]
101 = "Search Demo"
122 = "demo.Main"
126 = "1.5"
128 = "%s"
""" % sequence.replace("\\", "\\\\")


def read_log(directory):
    logs = sorted(directory.glob("qln_nlog_*"))
    assert logs, "no log file in %s" % directory
    return logs[-1].read_text(errors="replace")


@pytest.fixture
def no_registered_java(wine):
    for key in JAVASOFT_KEYS:
        assert wine.reg_query(key, "CurrentVersion") is None, "a runtime is registered"


def test_quiet_run_without_any_runtime_exits_83(
    wine, win_temp, make_installer, tmp_path, no_registered_java
):
    setup = make_installer(tmp_path, installer_toml(""))
    result = wine.run(setup, ["-create-qln-log", "-q"], env=NO_JAVA_ENVIRONMENT)
    assert result.returncode == 83
    assert "No JRE found. Aborting." in result.stdout
    log = read_log(win_temp)
    assert "Searching for a JVM" in log
    assert "Search sequence finished" in log
    assert "ERROR: No JVM found" in log


def test_quiet_run_loads_runtime_named_by_environment_entry(
    wine, win_temp, make_installer, tmp_path, no_registered_java
):
    # This jvm.dll loads only when the runtime's bin directory is already on PATH.
    home = standin.make_java_home(
        tmp_path / "jre", version="1.6.0_20", jvm_subdirs=("server",), jvm_needs_bin=True
    )
    setup = make_installer(tmp_path, installer_toml("EQLN_UNSET_VARIABLE;EQLN_SEARCH_JAVA;"))
    env = dict(NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=winpath(home).replace("\\", "/"))
    wine.run(setup, ["-create-qln-log", "-q"], env=env)
    log = read_log(win_temp)
    assert "Testing location QLN_SEARCH_JAVA (type E)" in log
    assert "Loading of JVM-DLL successful" in log
    bin_directory = (winpath(home) + "\\bin").lower()
    assert ("trying %s\\hotspot\\jvm.dll (exists 0)" % bin_directory) in log.lower()
    assert ("trying %s\\server\\jvm.dll (exists 1)" % bin_directory) in log.lower()
    assert "No JRE found" not in log


PACKED_FILE_TOML = """
[[files]]
name = "app.jar.pack"
content = "QLNPACK1classes of the installer"
"""


def test_included_pack_file_is_restored_with_the_chosen_runtime(
    wine, win_temp, make_installer, tmp_path, no_registered_java
):
    home = standin.make_java_home(tmp_path / "jre", version="1.6.0_20")
    setup = make_installer(tmp_path, installer_toml("EQLN_SEARCH_JAVA") + PACKED_FILE_TOML)
    env = dict(NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=winpath(home))
    wine.run(setup, ["-create-qln-log", "-q"], env=env)
    restored = list(win_temp.rglob("app.jar"))
    assert len(restored) == 1, read_log(win_temp)
    assert restored[0].read_text() == "classes of the installer"
    assert not list(win_temp.rglob("app.jar.pack"))
    assert any("app.jar.pack" in run.command_line for run in standin.read_runs(home))


def test_runtime_without_unpack_tool_ends_with_internal_error_20(
    wine, win_temp, make_installer, tmp_path, no_registered_java
):
    home = standin.make_java_home(tmp_path / "jre", version="1.6.0_20", with_unpack200=False)
    toml = installer_toml("EQLN_SEARCH_JAVA").replace(
        "[entries]\n", '[entries]\n1009 = "Internal error {0}"\n'
    )
    setup = make_installer(tmp_path, toml + PACKED_FILE_TOML)
    env = dict(NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=winpath(home))
    result = wine.run(setup, ["-create-qln-log", "-q"], env=env)
    assert result.returncode == 1
    assert "Internal error 20" in result.stderr
    assert "could not create unpack process" in read_log(win_temp)
