"""The diagnostic log of whole runs: where it goes, its header, and whether it survives the
end of the process (orderly exit 83 of a quiet run without runtime, or a fatal error)."""

import re
import shutil

import pytest

from harness import NO_JAVA_ENVIRONMENT, winpath

INSTALLER_TOML = """
[entries]
101 = "Log Test"
2001 = "i"
107 = "1"
[[files]]
name = "app.jar"
content = "jar"
"""

# No runtime may be found, and only the variables of each case may ask for the log.
BASE_ENV = dict(NO_JAVA_ENVIRONMENT, TARROW_LOG=None, QUILLON_LOG=None, LC_ALL="en_US.UTF-8")

HEADER = re.compile(
    r"^Started executable (?P<exe>.+) at "
    r"(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}$"
)


@pytest.fixture
def installer(tmp_path, make_installer):
    return make_installer(tmp_path / "installer", INSTALLER_TOML)


def log_files(directory):
    return sorted(directory.glob("qln_nlog_*"))


@pytest.mark.parametrize(
    "variables, kept",
    [
        ({}, False),
        ({"TARROW_LOG": "yes"}, True),
        ({"QUILLON_LOG": "yes"}, True),
        ({"TARROW_LOG": "Yes"}, False),
        ({"TARROW_LOG": "yes "}, False),
        ({"QUILLON_LOG": "1"}, False),
    ],
    ids=["unset", "tarrow-yes", "quillon-yes", "capital-Yes", "trailing-blank", "one"],
)
def test_orderly_exit_keeps_the_log_only_when_asked(wine, win_temp, installer, variables, kept):
    result = wine.run(installer, ["-q"], env=dict(BASE_ENV, **variables))

    assert result.returncode == 83, result.stderr
    assert len(log_files(win_temp)) == (1 if kept else 0)


def test_log_starts_with_header_and_records_the_run(wine, win_temp, installer):
    result = wine.run(installer, ["-create-qln-log", "-q"], env=BASE_ENV)

    assert result.returncode == 83
    (log,) = log_files(win_temp)
    raw = log.read_bytes()
    assert b"\r\n" in raw and b"\n" not in raw.replace(b"\r\n", b"")  # text-mode lines
    lines = raw.decode("latin-1").split("\r\n")
    match = HEADER.match(lines[0])
    assert match, lines[0]
    assert match.group("exe").lower() == winpath(installer).lower()
    assert lines[1] == ""  # the time text brings its own line end
    assert "language/country is en_US" in lines
    assert "ERROR: No JRE found" in lines


def test_fatal_error_names_the_kept_log_on_standard_error(wine, win_temp, stub_exe, tmp_path):
    bare = tmp_path / "bare.exe"
    shutil.copyfile(stub_exe, bare)

    result = wine.run(bare, ["-q"], env=BASE_ENV)

    assert result.returncode == 1
    (log,) = log_files(win_temp)  # ExitProcess skips the deletion at exit
    assert result.stderr.replace("\r\n", "\n") == "Internal Error: magic\n\nLog: %s\n" % winpath(log)
    assert log.read_text(encoding="latin-1").startswith("Started executable ")
