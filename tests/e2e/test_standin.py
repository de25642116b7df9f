"""The stand-in runtime as other end-to-end tests use it: homes built by
make_java_home, its programs run under Wine, and the record parser."""

import pytest

from standin import (
    ACCESS_VIOLATION_EXIT_CODE,
    PACKABLE_ARCHIVES,
    archive_content,
    default_banner,
    make_java_home,
    pack,
    read_record,
    read_runs,
)

OPENJDK_BANNER = 'openjdk version "11.0.2" 2019-01-15\n'


@pytest.mark.parametrize(
    "settings, exit_code, banner",
    [
        ({}, 0, default_banner("1.8.0_40")),
        ({"version": "1.6.0_31", "exit_code": 2}, 2, default_banner("1.6.0_31")),
        ({"banner": OPENJDK_BANNER}, 0, OPENJDK_BANNER),
        ({"crash": True}, ACCESS_VIOLATION_EXIT_CODE, ""),
    ],
    ids=["default", "failing", "openjdk", "crashing"],
)
def test_java_exe_answers_version_and_logs_each_run(wine, tmp_path, settings, exit_code, banner):
    home = make_java_home(tmp_path / "home", **settings)
    java = home / "bin" / "java.exe"

    result = wine.run(java, ["-version"])

    assert result.returncode == exit_code & 0xFF  # a Linux exit status keeps the low byte
    assert result.stderr.replace("\r\n", "\n") == banner.replace("\r\n", "\n")
    runs = read_runs(home)
    assert [run.directory for run in runs] == [home / "bin"]
    assert runs[0].command_line.endswith("-version")


def test_jdk_home_runs_its_own_runtime_and_keeps_runs_apart(wine, tmp_path):
    home = make_java_home(tmp_path / "jdk", "1.7.0_80", jdk=True)

    assert (home / "lib" / "tools.jar").is_file()
    assert (home / "jre" / "bin" / "client" / "jvm.dll").is_file()
    assert not (home / "bin" / "client").exists()
    result = wine.run(home / "jre" / "bin" / "java.exe", ["-version"])

    assert result.returncode == 0
    assert result.stderr.startswith('java version "1.7.0_80"')
    assert [run.directory for run in read_runs(home)] == [home / "jre" / "bin"]


def test_unpack200_restores_every_archive_and_refuses_foreign_input(wine, tmp_path):
    home = make_java_home(tmp_path / "home", packed=True)
    assert not (home / "lib" / "jsse.jar").exists()
    tool = home / "bin" / "unpack200.exe"

    for archive in PACKABLE_ARCHIVES:
        packed = home / (archive + ".pack")
        result = wine.run(tool, ["-r", wine.winpath(packed), wine.winpath(home / archive)])
        assert result.returncode == 0, archive
        assert (home / archive).read_bytes() == archive_content(archive)
        assert not packed.exists()

    foreign = tmp_path / "foreign.jar.pack"
    foreign.write_bytes(b"PACK200 but not ours")
    result = wine.run(tool, ["-r", wine.winpath(foreign), wine.winpath(tmp_path / "foreign.jar")])
    assert result.returncode == 1
    assert foreign.exists() and not (tmp_path / "foreign.jar").exists()
    assert len([run for run in read_runs(home) if "unpack200" in run.command_line]) == 8


def test_pack_is_the_header_plus_the_archive():
    assert pack(b"abc") == b"QLNPACK1abc"


def test_record_parser_restores_escaped_texts_and_the_last_main_array(tmp_path):
    path = tmp_path / "record.log"
    path.write_bytes(
        "create pid=42 version=0x00010002 options=2 ignoreUnrecognized=1\n"
        "option -Dtarrow.tempDir=C:\\\\t\\\\x y\n"
        "option -Dtarrow.unextractedPosition=-1\n"
        "create-result 0\n"
        "FindClass com/tarrow/runtime/WinLauncher found\n"
        "args 3\n"
        "arg 0 Gr\u00fc\u00dfe\n"
        "arg 1 a\\\\n\\nb\n"
        "arg 2 \\uD800\n"
        "main-end returned\n".encode("utf-8")
    )

    record = read_record(path)

    assert record.created and record.pid == 42 and record.version == 0x10002
    assert record.ignore_unrecognized and record.create_result == 0
    assert record.option_value("tarrow.tempDir") == "C:\\t\\x y"
    assert record.option_value("tarrow.unextractedPosition") == "-1"
    assert record.main_args == ["Gr\u00fc\u00dfe", "a\\n\nb", "\ud800"]
    assert record.has("main-end returned")
    assert read_record(tmp_path / "missing.log").lines == []
