"""Whole-program runs with a runtime carried as "jre.tar.gz" among the included files.

The archives are made by real tar writers from a stand-in runtime; the quiet runs extract
it into "jre" of the temporary directory, load its jvm.dll and leave the directory behind
(an orderly end), so the extracted tree can be compared with its source. Damaged or
hostile archives end the run with exit code 1 and remove the temporary directory.
"""

import io
import os
import shutil
import subprocess
import tarfile
import zlib
from pathlib import Path

import pytest

import harness
from harness import winpath

standin = pytest.importorskip("standin")

NO_JAVA_ENVIRONMENT = dict(harness.NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=None)

CORRUPTED = (
    "The bundled JRE is corrupted. If you downloaded the setup file please download it again."
)
UNUSABLE = "Could not use bundled JRE. Please send this log file to your software vendor:"

# Written by the stand-in runtime itself while the launcher examines it.
RUNTIME_RECORDS = {"runs.log", "record.log"}

# A path longer than the 100-byte name field that ustar can still split into prefix and
# name, and a file name that only a GNU long name or a pax path can hold.
SPLITTABLE = "legal/java.xml.crypto.module-with-a-long-name/and-a-directory-to-make-it-longer/notice-of-the-library.md"
UNSPLITTABLE = "lib/" + "n" * 101 + ".properties"
assert len(SPLITTABLE) > 100 and len(UNSPLITTABLE) > 100


def installer_toml(tar_size, extra_entries=""):
    return """
[entries]
101 = "Included JRE Demo"
122 = "demo.Main"
126 = "1.5"
151 = "%d"
%s
[[files]]
name = "jre.tar.gz"
source = "jre.tar.gz"
""" % (tar_size, extra_entries)


def read_log(directory):
    logs = sorted(directory.glob("qln_nlog_*"))
    assert logs, "no log file in %s" % directory
    return logs[-1].read_text(errors="replace")


def temp_dirs(win_temp):
    return sorted(p for p in win_temp.iterdir() if p.is_dir() and "_dir" in p.name)


def tree_of(root):
    """Relative path -> "<dir>" or (size, CRC-32); the stand-in's own records left out."""
    tree = {}
    for path in sorted(Path(root).rglob("*")):
        if path.is_symlink() or path.name in RUNTIME_RECORDS:
            continue
        relative = path.relative_to(root).as_posix()
        if path.is_dir():
            tree[relative] = "<dir>"
        else:
            data = path.read_bytes()
            tree[relative] = (len(data), zlib.crc32(data))
    return tree


def make_runtime(root, long_leaf=True, **options):
    home = standin.make_java_home(root, **options)
    for relative, text in ((SPLITTABLE, "split into prefix and name"),
                           (UNSPLITTABLE, "by long name only")):
        if relative == UNSPLITTABLE and not long_leaf:
            continue
        target = home / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)
    (home / "lib" / "empty-directory").mkdir()
    os.symlink("java.exe", home / "bin" / "java-link")  # skipped: nothing is created
    return home


def python_tar(archive, source):
    with tarfile.open(archive, "w:gz") as tar:
        for entry in sorted(os.listdir(source)):
            tar.add(os.path.join(source, entry), arcname=entry)


WRITERS = {
    "gnu-tar": (["tar", "--format=gnu", "-czf", "{archive}", "-C", "{source}", "."], True),
    "gnu-tar-ustar": (["tar", "--format=ustar", "-czf", "{archive}", "-C", "{source}", "."], False),
    "bsdtar": (["bsdtar", "-czf", "{archive}", "-C", "{source}", "."], True),
    "python-tarfile": (python_tar, True),
}


def write_archive(writer, archive, source):
    command, _ = WRITERS[writer]
    if callable(command):
        command(archive, source)
        return
    if shutil.which(command[0]) is None:
        pytest.fail("%s is not installed" % command[0])
    argv = [part.format(archive=archive, source=source) for part in command]
    subprocess.run(argv, check=True, stdin=subprocess.DEVNULL)


def uncompressed_size(archive):
    with open(archive, "rb") as file:
        return len(zlib.decompress(file.read(), 16 + zlib.MAX_WBITS))


def build(make_installer, directory, tar_gz_bytes, tar_size, extra_entries=""):
    return make_installer(
        directory, installer_toml(tar_size, extra_entries), {"jre.tar.gz": tar_gz_bytes}
    )


def run_quiet(wine, setup, env=None):
    return wine.run(setup, ["-create-qln-log", "-q"], env=env or NO_JAVA_ENVIRONMENT)


@pytest.mark.parametrize("writer", sorted(WRITERS))
def test_archives_of_every_writer_extract_to_their_tree(
    wine, win_temp, make_installer, tmp_path, writer
):
    source = make_runtime(tmp_path / "runtime", long_leaf=WRITERS[writer][1])
    archive = tmp_path / "jre.tar.gz"
    write_archive(writer, archive, source)
    setup = build(make_installer, tmp_path / "setup", archive.read_bytes(),
                  uncompressed_size(archive))

    result = run_quiet(wine, setup)
    log = read_log(win_temp)
    assert result.returncode == 0, result.stdout + result.stderr + log
    (directory,) = temp_dirs(win_temp)
    assert tree_of(directory / "jre") == tree_of(source)
    assert (directory / "jre" / SPLITTABLE).read_text() == "split into prefix and name"
    if WRITERS[writer][1]:
        assert (directory / "jre" / UNSPLITTABLE).read_text() == "by long name only"
    assert not (directory / "jre.tar.gz").exists(), "the archive is deleted after extraction"
    assert "extracting JRE" in log
    assert "untaring JRE was successful" in log
    assert ("JRE dir: %s\\jre" % winpath(directory)).lower() in log.lower()
    assert "Loading of JVM-DLL successful" in log
    assert "Could not load bundled JRE" not in log


def test_packed_runtime_is_unpacked_after_extraction(wine, win_temp, make_installer, tmp_path):
    source = standin.make_java_home(tmp_path / "runtime", packed=True)
    archive = tmp_path / "jre.tar.gz"
    python_tar(archive, source)
    setup = build(make_installer, tmp_path / "setup", archive.read_bytes(),
                  uncompressed_size(archive), '153 = "1"')
    result = run_quiet(wine, setup)
    log = read_log(win_temp)
    assert result.returncode == 0, result.stdout + result.stderr + log
    (directory,) = temp_dirs(win_temp)
    for relative in standin.PACKABLE_ARCHIVES:
        restored = directory / "jre" / relative
        assert restored.read_bytes() == standin.archive_content(relative), relative
        assert not Path(str(restored) + ".pack").exists(), relative
    assert log.index("untaring JRE was successful") < log.index("JRE is packed")
    assert log.index("JRE is packed") < log.index("Unpacking JRE done") < log.index("JRE dir:")


def tar_bytes(entries):
    """An uncompressed archive of (name, data or None for a directory) pairs."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, data in entries:
            info = tarfile.TarInfo(name)
            if data is None:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


def gz(data):
    compressor = zlib.compressobj(6, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    return compressor.compress(data) + compressor.flush()


def hostile_names(win_temp, sentinel):
    """Each form of a name outside "jre", aimed at the sentinel in the parent of the
    launcher's temporary directory (Wine maps the Linux root to drive Z:)."""
    absolute = winpath(win_temp / sentinel)  # Z:\...\sentinel
    return {
        "parent": "../../" + sentinel,
        "climbing": "a/../../../" + sentinel,
        "rooted": absolute[2:].replace("\\", "/"),
        "drive-relative": "Z:" + sentinel,
        "drive": absolute.replace("\\", "/"),
    }


@pytest.mark.parametrize("form", ["parent", "climbing", "rooted", "drive-relative", "drive"])
def test_names_outside_jre_are_a_corrupted_archive(
    wine, win_temp, make_installer, tmp_path, form
):
    sentinel = "sentinel.txt"
    (win_temp / sentinel).write_text("untouched")
    name = hostile_names(win_temp, sentinel)[form]
    tar = tar_bytes([("bin/", None), ("bin/java.exe", b"MZ"), (name, b"overwritten")])
    setup = build(make_installer, tmp_path / "setup", gz(tar), len(tar))

    result = run_quiet(wine, setup)
    assert result.returncode == 1
    assert CORRUPTED in result.stderr
    assert (win_temp / sentinel).read_text() == "untouched"
    assert temp_dirs(win_temp) == [], "the temporary directory is removed"
    log = read_log(win_temp)
    assert "entry name outside the target directory" in log
    assert "untaring JRE was unsuccessful" in log
    assert "Could not untar JRE" in log


@pytest.mark.parametrize(
    "case",
    ["no-regular-file", "truncated-data", "not-gzip-nor-tar"],
)
def test_damaged_archives_end_with_the_corrupted_message(
    wine, win_temp, make_installer, tmp_path, case
):
    if case == "no-regular-file":
        data = gz(tar_bytes([("bin/", None), ("lib/", None)]))
        logged = "no magic number"
    elif case == "truncated-data":
        tar = tar_bytes([("bin/", None), ("bin/java.exe", b"x" * 5000)])
        data = gz(tar[: 1024 + 3000])  # a whole gzip stream of a cut archive
        logged = "sizes don't match: 3000, 5000"
    else:
        data = b"plain text, read as it is" * 100
        logged = "no magic number"
    setup = build(make_installer, tmp_path / "setup", data, 0)
    result = run_quiet(wine, setup)
    assert result.returncode == 1
    assert CORRUPTED in result.stderr
    assert temp_dirs(win_temp) == []
    log = read_log(win_temp)
    assert logged in log
    assert "Could not untar JRE" in log


def test_file_in_an_unlisted_directory_cannot_be_opened(
    wine, win_temp, make_installer, tmp_path
):
    tar = tar_bytes([("bin/", None), ("bin/java.exe", b"MZ"), ("lib/rt.jar", b"PK")])
    setup = build(make_installer, tmp_path / "setup", gz(tar), len(tar))
    result = run_quiet(wine, setup)
    assert result.returncode == 1
    assert "Could not open file lib\\rt.jar\n" in result.stderr.replace("\r\n", "\n")
    assert temp_dirs(win_temp) == [], "the temporary directory is removed"


def test_unusable_included_runtime_falls_back_to_the_search(
    wine, win_temp, make_installer, tmp_path
):
    installed = standin.make_java_home(tmp_path / "installed", version="1.6.0_20")
    tar = tar_bytes([("bin/", None), ("bin/readme.txt", b"no runtime here")])
    setup = build(make_installer, tmp_path / "setup", gz(tar), len(tar),
                  '128 = "EQLN_SEARCH_JAVA"')
    env = dict(NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=winpath(installed))
    result = run_quiet(wine, setup, env)
    log = read_log(win_temp)
    assert result.returncode == 0, result.stdout + result.stderr + log
    assert "ERROR: Could not load bundled JRE. Trying to find another JRE." in log
    assert "Loading of JVM-DLL successful" in log
    assert any(run.command_line for run in standin.read_runs(installed))


def test_unusable_included_runtime_without_another_is_fatal(
    wine, win_temp, make_installer, tmp_path
):
    tar = tar_bytes([("bin/", None), ("bin/readme.txt", b"no runtime here")])
    setup = build(make_installer, tmp_path / "setup", gz(tar), len(tar), '128 = ""')
    result = run_quiet(wine, setup)
    assert result.returncode == 1
    assert UNUSABLE in result.stderr
    log = read_log(win_temp)
    assert "ERROR: Could not find another JRE." in log
    assert temp_dirs(win_temp) == []
