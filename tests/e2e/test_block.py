"""Whole-program runs of reading the appended block.

Every run is quiet ("-q"), so a fatal reader error is one line on standard error with the
log path, exit code 1. An intact installer finds no Java runtime in the test prefix and ends
with "No JRE found. Aborting." and exit code 83: that is the "same result" the signed and
padded variants must reach.
"""

import re
import shutil
import struct
import subprocess
from pathlib import Path

import pytest
from harness import NO_JAVA_ENVIRONMENT, build_installer

RUN_ENVIRONMENT = dict(NO_JAVA_ENVIRONMENT, QUILLON_LOG="yes")

TOML = """
[entries]
101 = "Block Test"
107 = "1"
122 = "demo.Main"
10003 = "base dir with blanks"
[messages]
20013 = "Block Test Wizard"
[[languages]]
code = "de"
[languages.messages]
20013 = "Block Test Assistent"
20012 = "Abbrechen"
[[languages]]
code = "fr_CA"
[languages.messages]
20012 = "Annuler \u00e9"
[[files]]
name = "app.jar"
content = "jar bytes"
[remaining]
content = "data read later by the Java side"
"""

NO_JRE = (83, "No JRE found. Aborting.")

ERROR_LINE = re.compile(r"^(?P<text>[^\n]*)\n\nLog: (?P<log>[^\n]+)\n$")


def block_start(data):
    """Start of the appended block, from the PE headers as the launcher computes it."""
    header = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<h", data, header + 6)[0]
    optional_size = struct.unpack_from("<h", data, header + 20)[0]
    table = header + 24 + optional_size + 40 * (sections - 1)
    raw_size, raw_offset = struct.unpack_from("<II", data, table + 16)
    return raw_offset + raw_size, sections, optional_size, table, raw_size, raw_offset


def block_fields(block):
    """(begin, end, section, fatal text) of every field the configuration reader reads."""
    fields = []
    position = 0

    def take(width, section, text):
        nonlocal position
        fields.append((position, position + width, section, text))
        position += width

    def integer(section):
        take(4, section, "Internal Error: readInt")
        return struct.unpack_from("<i", block, position - 4)[0]

    def string(section, wide=False):
        length = integer(section)
        if length:
            take(length, section, "Internal Error: readWString" if wide else "Internal Error: readString")

    take(4, "header", "Internal Error: magic")
    integer("header")
    integer("header")
    take(8, "header", "Internal Error: readLong")
    for _ in range(integer("entries")):
        integer("entries")
        string("entries")
    for _ in range(integer("messages")):
        integer("messages")
        string("messages", wide=True)
    for _ in range(integer("languages")):
        string("languages")
        for _ in range(integer("languages")):
            integer("languages")
            string("languages", wide=True)
    return fields


def run_quiet(wine, exe, win_temp):
    return wine.run(exe, ["-q"], env=RUN_ENVIRONMENT, cwd=exe.parent, timeout=120)


def outcome(result):
    return result.returncode, result.stdout.strip()


def log_text(wine_log_path):
    """Contents of the log file named on standard error (a Z:\\ path)."""
    assert wine_log_path.startswith("Z:"), wine_log_path
    return Path(wine_log_path[2:].replace("\\", "/")).read_text(errors="replace")


@pytest.fixture(scope="module")
def installer(tmp_path_factory, builder_exe, stub_exe):
    # Built once for the module; every test copies or reads it and never changes it.
    return build_installer(builder_exe, stub_exe, tmp_path_factory.mktemp("block"), TOML)


def test_stub_without_block_ends_with_magic_error(wine, win_temp, stub_exe, tmp_path):
    bare = tmp_path / "bare.exe"
    shutil.copyfile(stub_exe, bare)
    result = run_quiet(wine, bare, win_temp)
    assert result.returncode == 1
    match = ERROR_LINE.match(result.stderr.replace("\r\n", "\n"))
    assert match, repr(result.stderr)
    assert match.group("text") == "Internal Error: magic"
    # The PE walk is logged with the values the headers hold.
    start, sections, optional_size, table, raw_size, raw_offset = block_start(bare.read_bytes())
    assert start == bare.stat().st_size
    log = log_text(match.group("log"))
    for line in (
        "number of sections: %d" % sections,
        "size of optional headers: %d" % optional_size,
        "resSectionTableStart: %d" % table,
        "rawDataSize: %d, rawDataOffset: %d" % (raw_size, raw_offset),
    ):
        assert line in log, log


def test_intact_installer_reaches_the_runtime_search(wine, win_temp, installer):
    result = run_quiet(wine, installer, win_temp)
    assert outcome(result) == NO_JRE, result.stderr


def _cut_points():
    """Named places in the header and tables: (name, section, which field, where in it)."""
    return [
        ("magic missing", "header", 0, "start"),
        ("inside magic", "header", 0, "middle"),
        ("inside integrity flag", "header", 1, "middle"),
        ("inside crc", "header", 2, "middle"),
        ("inside length", "header", 3, "middle"),
        ("entry count", "entries", 0, "middle"),
        ("first entry id", "entries", 1, "middle"),
        ("first entry length", "entries", 2, "middle"),
        ("first entry text", "entries", 3, "middle"),
        ("last entry text", "entries", -1, "middle"),
        ("message count", "messages", 0, "middle"),
        ("first message text", "messages", 3, "middle"),
        ("last message length", "messages", -2, "start"),
        ("language count", "languages", 0, "middle"),
        ("language code", "languages", 2, "middle"),
        ("language entry count", "languages", 3, "middle"),
        ("last language text", "languages", -1, "middle"),
    ]


@pytest.mark.parametrize(
    "name,section,index,where", _cut_points(), ids=[point[0] for point in _cut_points()]
)
def test_truncated_block_ends_with_the_reader_error(
    wine, win_temp, installer, tmp_path, name, section, index, where
):
    data = installer.read_bytes()
    start = block_start(data)[0]
    fields = [field for field in block_fields(data[start:]) if field[2] == section]
    begin, end, _, expected = fields[index]
    cut = begin if where == "start" else (begin + end) // 2
    damaged = tmp_path / "setup.exe"
    damaged.write_bytes(data[: start + cut])

    result = run_quiet(wine, damaged, win_temp)
    assert result.returncode == 1, (result.stdout, result.stderr)
    match = ERROR_LINE.match(result.stderr.replace("\r\n", "\n"))
    assert match, repr(result.stderr)
    assert match.group("text") == expected
    if expected == "Internal Error: readInt":
        # The failed read is logged with the system error code and the bytes it got.
        assert re.search(r"error \d+ %d\n" % (cut - begin), log_text(match.group("log")))


def test_bytes_after_the_covered_region_never_matter(wine, win_temp, installer, tmp_path):
    data = installer.read_bytes()
    start = block_start(data)[0]
    # Padding, then something that looks like another block.
    tail = b"\0" * 7 + bytes.fromhex("D513E4E8") + b"\xff" * 64
    padded = tmp_path / "setup.exe"
    padded.write_bytes(data + tail)
    result = run_quiet(wine, padded, win_temp)
    assert outcome(result) == NO_JRE, result.stderr
    assert padded.read_bytes()[start:start + 4] == bytes.fromhex("D513E4E8")


def test_signed_installer_verifies_and_runs_like_the_unsigned_one(
    wine, win_temp, installer, tmp_path
):
    for tool in ("openssl", "osslsigncode"):
        if not shutil.which(tool):
            pytest.skip("%s is not installed" % tool)
    key, cert = tmp_path / "key.pem", tmp_path / "cert.pem"
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
         "-out", cert, "-days", "2", "-subj", "/CN=Block Test Signer"],
        stdin=subprocess.DEVNULL, capture_output=True, check=True,
    )
    signed = tmp_path / "signed.exe"
    subprocess.run(
        ["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", installer, "-out", signed],
        stdin=subprocess.DEVNULL, capture_output=True, check=True,
    )
    assert signed.stat().st_size > installer.stat().st_size

    # The throw-away certificate is its own root: trust it explicitly for the check.
    verify = subprocess.run(
        ["osslsigncode", "verify", "-CAfile", cert, signed],
        stdin=subprocess.DEVNULL, capture_output=True, text=True,
    )
    assert verify.returncode == 0, verify.stdout + verify.stderr
    assert "Signature verification: ok" in verify.stdout
    digests = re.findall(r"(?:Current|Calculated) message digest\s*:\s*(\w+)", verify.stdout)
    assert len(digests) == 2 and digests[0] == digests[1], verify.stdout

    unsigned_result = run_quiet(wine, installer, win_temp)
    signed_result = run_quiet(wine, signed, win_temp)
    assert outcome(signed_result) == outcome(unsigned_result) == NO_JRE, signed_result.stderr


def test_installer_in_a_directory_outside_the_ansi_code_page(wine, win_temp, installer, tmp_path):
    # The narrow path would hold "?" here; the launcher falls back to the short form.
    directory = tmp_path / "\u4e2d\u6587 \u0416"
    directory.mkdir()
    moved = directory / "setup.exe"
    shutil.copyfile(installer, moved)
    result = run_quiet(wine, moved, win_temp)
    assert outcome(result) == NO_JRE, result.stderr
