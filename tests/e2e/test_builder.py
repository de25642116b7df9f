"""The builder's command line, run natively: what a vendor sees for bad descriptions,
the exit codes of inspect, and the named settings surviving a round trip through
`inspect --json`. No Wine needed."""

import json
import shutil
import subprocess

import pytest

GOOD = """
app_name = "Round Trip"
main_class = "com.example.Main"
"""


def run(builder_exe, *args, cwd=None):
    return subprocess.run(
        [str(builder_exe), *map(str, args)], capture_output=True, text=True, cwd=cwd, timeout=60
    )


def build(builder_exe, stub_exe, directory, toml_text, files=None):
    directory.mkdir(parents=True, exist_ok=True)
    (directory / "installer.toml").write_text(toml_text, encoding="utf-8")
    for name, content in (files or {}).items():
        (directory / name).parent.mkdir(parents=True, exist_ok=True)
        (directory / name).write_bytes(content)
    output = directory / "setup.exe"
    result = run(
        builder_exe, "build", "--stub", stub_exe, "--config", directory / "installer.toml",
        "--output", output,
    )
    return result, output


# (what, description, key words of the message). Every case: exit 1, the key words and the
# file:line on standard error, no output file and no temporary file left.
BAD_DESCRIPTIONS = [
    ("misspelt key", "integrety = false\n", ['installer.toml:1', 'unknown key "integrety"', 'did you mean "integrity"']),
    ("named setting below a table", '[messages]\n20013 = "x"\nmain_class = "a.B"\n', ["installer.toml:3", "named settings go at the top"]),
    ("misspelt table", '[entrys]\n101 = "x"\n', ["installer.toml:1", "unknown table [entrys]"]),
    ("misspelt array of tables", '[[file]]\nname = "a"\ncontent = ""\n', ["unknown table [file]"]),
    ("version as a number", "[entries]\n126 = 1.8\n", ['"126 = 1.8": write the version as a string, "1.8"']),
    ("named version as a number", "min_java = 1.8\n", ["write the version as a string"]),
    ("same id twice", 'main_class = "a.B"\n[entries]\n122 = "a.C"\n', ["installer.toml:3", "already sets at installer.toml:1"]),
    ("file count by hand", '[entries]\n2002 = "3"\n', ["fills ids 2002 and 2003"]),
    ("file names by hand", '[entries]\n2003 = "..\\\\evil.dll;"\n', ["fills ids 2002 and 2003"]),
    ("reserved character", '[[files]]\nname = "a?b.txt"\ncontent = "x"\n', ["'?'", "reserved"]),
    ("control character", '[[files]]\nname = "a\\tb.txt"\ncontent = "x"\n', ["control character 0x09"]),
    ("device name", '[[files]]\nname = "nul.txt"\ncontent = "x"\n', ['device name "nul.txt"']),
    ("device name as directory", '[[files]]\nname = "COM1\\\\x.txt"\ncontent = "x"\n', ["device name"]),
    ("trailing dot", '[[files]]\nname = "readme."\ncontent = "x"\n', ["ending in a dot or blank"]),
    ("trailing blank", '[[files]]\nname = "readme "\ncontent = "x"\n', ["ending in a dot or blank"]),
    ("parent directory", '[[files]]\nname = "..\\\\x.dll"\ncontent = "x"\n', ['contains ".."']),
    ("current directory", '[[files]]\nname = "."\ncontent = "x"\n', ['contains "."']),
    ("empty name", '[[files]]\nname = ""\ncontent = "x"\n', ["is empty"]),
    ("forward slash", '[[files]]\nname = "lib/app.jar"\ncontent = "x"\n', ["contains '/'", '"lib\\\\app.jar"']),
    ("two levels", '[[files]]\nname = "a\\\\b\\\\c.jar"\ncontent = "x"\n', ["more than one directory level"]),
    ("absolute", '[[files]]\nname = "\\\\windows\\\\x.dll"\ncontent = "x"\n', ["starts with '\\'"]),
    ("drive", '[[files]]\nname = "c:x.dll"\ncontent = "x"\n', ["starts with a drive"]),
    ("duplicate ignoring case", '[[files]]\nname = "App.jar"\ncontent = "1"\n[[files]]\nname = "APP.JAR"\ncontent = "2"\n', ["installer.toml:5", 'already used by "App.jar"', "ignores case"]),
    ("character outside code page 1252", '[[files]]\nname = "\u0141\u00f3d\u017a.txt"\ncontent = "x"\n', ['"\u0141" cannot be written in code page 1252']),
    ("printf directive lost", '[[languages]]\ncode = "de"\n[languages.messages]\n20008 = "%.2f MB von %.2f MB"\n', ["printf directives", "%.2f %.2f %.1f %.1f"]),
    ("quote kinds mixed", "arguments = [\"a'b\\\"c\"]\n", ["both a double quote and an apostrophe"]),
    ("missing source", '[[files]]\nname = "a.jar"\nsource = "missing.jar"\n', ["does not exist"]),
    ("checksum not hex", 'download_url = "https://x/jre.tar.gz"\ndownload_sha256 = "abc"\n', ["installer.toml:2", "64 hexadecimal digits"]),
    ("TOML syntax", "[entries\n", ["installer.toml:1"]),
]


@pytest.mark.parametrize(
    "toml_text, key_words", [pytest.param(t, k, id=w) for w, t, k in BAD_DESCRIPTIONS]
)
def test_bad_description_is_refused_and_nothing_is_written(
    builder_exe, stub_exe, tmp_path, toml_text, key_words
):
    result, output = build(builder_exe, stub_exe, tmp_path, toml_text)
    assert result.returncode == 1, result.stdout + result.stderr
    for words in key_words:
        assert words in result.stderr, result.stderr
    assert "nothing written" in result.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["installer.toml"]


def test_failed_build_keeps_the_previous_installer(builder_exe, stub_exe, tmp_path):
    result, output = build(builder_exe, stub_exe, tmp_path, GOOD)
    assert result.returncode == 0, result.stderr
    good = output.read_bytes()
    result, _ = build(builder_exe, stub_exe, tmp_path, GOOD + "[[files]]\nname = 'CON'\ncontent = 'x'\n")
    assert result.returncode == 1
    assert output.read_bytes() == good
    # Neither the stub nor the description can be the output.
    config = tmp_path / "installer.toml"
    config.write_text(GOOD)
    before = config.read_bytes()
    result = run(builder_exe, "build", "--stub", stub_exe, "--config", config, "--output", config)
    assert result.returncode == 1 and "is one of the inputs" in result.stderr
    assert config.read_bytes() == before
    # A write that fails says why, in the system's words.
    result = run(builder_exe, "build", "--stub", stub_exe, "--config", config,
                 "--output", tmp_path / "no such dir" / "setup.exe")
    assert result.returncode == 1 and "No such file or directory" in result.stderr
    assert "no such dir/setup.exe" in result.stderr


def test_warnings_do_not_stop_the_build(builder_exe, stub_exe, tmp_path):
    result, output = build(
        builder_exe, stub_exe, tmp_path,
        'download_url = "http://example.com/jre.tar.gz"\n' + GOOD
        + '[entries]\n108 = "x"\n4711 = "y"\n[[files]]\nname = "empty.dat"\ncontent = ""\n',
    )
    assert "installer.toml:1: warning: download_url uses plain http://" in result.stderr
    assert result.returncode == 0, result.stderr
    assert "[entries] 108 means nothing to the launcher" in result.stderr
    assert "[entries] 4711 means nothing to the launcher" in result.stderr
    assert "does not create files of size 0" in result.stderr
    assert output.is_file()


# One value per named setting, as the vendor writes it and as the block stores it.
ROUND_TRIP = {
    "app_name": ('"Round Trip"', "Round Trip"),
    "error_log_flag": ("true", "1"),
    "error_log_file": ('"error.log"', "error.log"),
    "output_log_flag": ("false", "0"),
    "output_log_file": ('"${QUILLON_TEMPDIR}\\\\out.log"', "${QUILLON_TEMPDIR}\\out.log"),
    "fifth_param_flag": ("true", "1"),
    "executable_type": ("1", "1"),
    "classpath": ('[{ archive = "lib\\\\x.jar", mandatory = true }, { env = "CP" }]', "A1lib\\x.jar;E0CP"),
    "main_class": ('"com.example.Main"', "com.example.Main"),
    "vm_options": ('["-Xmx256m", "-Dtitle=A B"]', '-Xmx256m "-Dtitle=A B"'),
    "arguments": ('["--lang", "de"]', "--lang de"),
    "j_args_are_vm_options": ("true", "1"),
    "min_java": ('"1.8"', "1.8"),
    "max_java": ('"21"', "21"),
    "search": ('["registry", "env:JAVA_HOME", "dir:jre", "path"]', "Y;EJAVA_HOME;Ajre;S"),
    "allow_beta": ("false", "0"),
    "require_jdk": ("true", "1"),
    "working_directory": ('".."', ".."),
    "download_url": ('"https://example.com/jre.tar.gz"', "https://example.com/jre.tar.gz"),
    "download_sha256": ('"' + "ab" * 32 + '"', "ab" * 32),
    "included_jre_size": ("37273600", "37273600"),
    "preferred_jvm_dir": ('"client"', "client"),
    "jre_packed": ("true", "1"),
    "dialog_on_demand": ("true", "1"),
    "unattended_download": ("true", "1"),
    "single_instance_global": ("true", "1"),
    "no_startup_timeout": ("true", "1"),
    "earlier_install_value": ('"allinst-1"', "allinst-1"),
    "prefer_installed_jvm": ("true", "1"),
    "launcher_kind": ('"i"', "i"),
    "location_base_dir": ('"."', "."),
    "native_library_dirs": ('["lib\\\\native", "bin"]', "lib\\native;bin"),
    "process_comm_file": ("true", "1"),
}


def test_every_named_setting_round_trips_through_inspect_json(builder_exe, stub_exe, tmp_path):
    reference = run(builder_exe, "settings").stdout
    names = [line.split("`")[1] for line in reference.splitlines() if line.startswith("| `")]
    assert sorted(names) == sorted(ROUND_TRIP), "ROUND_TRIP must cover every named setting"
    toml_text = "".join("%s = %s\n" % (name, written) for name, (written, _) in ROUND_TRIP.items())
    result, output = build(builder_exe, stub_exe, tmp_path, toml_text)
    assert result.returncode == 0, result.stderr

    result = run(builder_exe, "inspect", "--json", output)
    assert result.returncode == 0, result.stdout + result.stderr
    report = json.loads(result.stdout)
    assert report["sound"] and report["crc_ok"]
    assert report["settings"] == {name: stored for name, (_, stored) in ROUND_TRIP.items()}
    by_id = {entry["id"]: entry for entry in report["entries"]}
    ids = {line.split("|")[1].strip("` "): int(line.split("|")[2]) for line in reference.splitlines() if line.startswith("| `")}
    for name, (_, stored) in ROUND_TRIP.items():
        assert by_id[ids[name]]["name"] == name and by_id[ids[name]]["value"] == stored
    assert by_id[1000]["default"] and by_id[1000]["value"] == "Error"
    messages = {m["id"]: m for m in report["messages"]}
    assert messages[20001]["default"]
    assert messages[20001]["value"].startswith("Round Trip is downloading")


def test_inspect_exit_codes_tell_damage_from_no_block(builder_exe, stub_exe, tmp_path):
    result, output = build(builder_exe, stub_exe, tmp_path, GOOD + "[[files]]\nname = 'a.txt'\ncontent = 'payload'\n")
    assert result.returncode == 0, result.stderr
    assert run(builder_exe, "inspect", output).returncode == 0

    damaged = tmp_path / "damaged.exe"
    data = bytearray(output.read_bytes())
    data[-3] ^= 0x01  # inside the included file
    damaged.write_bytes(bytes(data))
    result = run(builder_exe, "inspect", damaged)
    assert result.returncode == 3
    assert "CRC check: MISMATCH" in result.stdout

    cut = tmp_path / "cut.exe"
    cut.write_bytes(output.read_bytes()[:-5])
    result = run(builder_exe, "inspect", "--json", cut)
    assert result.returncode == 3
    assert "cut short" in json.loads(result.stdout)["problem"]

    result = run(builder_exe, "inspect", stub_exe)
    assert result.returncode == 4
    assert "no block appended" in result.stdout
    assert "Internal Error" not in result.stdout


def test_extract_writes_the_included_files(builder_exe, stub_exe, tmp_path):
    files = {"libs/a.jar": b"A" * 3000, "libs/b.jar": b"B", "docs/guide.txt": "Übersicht".encode()}
    toml_text = GOOD + """
[[files]]
name = "lib"
source = "libs/*.jar"
[[files]]
name = "Lizenz-Übersicht.txt"
source = "docs/guide.txt"
"""
    result, output = build(builder_exe, stub_exe, tmp_path / "in", toml_text, files)
    assert result.returncode == 0, result.stderr
    result = run(builder_exe, "extract", output, "--output", tmp_path / "out")
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "out" / "lib" / "a.jar").read_bytes() == b"A" * 3000
    assert (tmp_path / "out" / "lib" / "b.jar").read_bytes() == b"B"
    # Stored in code page 1252 (as the launcher reads it), shown and extracted correctly.
    assert (tmp_path / "out" / "Lizenz-Übersicht.txt").read_bytes() == "Übersicht".encode()
    assert b"Lizenz-\xdcbersicht.txt;" in output.read_bytes()


def test_command_line_conventions(builder_exe, tmp_path):
    result = run(builder_exe, "--help")
    assert result.returncode == 0 and "build" in result.stdout and "inspect" in result.stdout
    result = run(builder_exe, "build", "-h")
    assert result.returncode == 0 and "--stub" in result.stdout
    result = run(builder_exe, "--version")
    assert result.returncode == 0 and result.stdout.startswith("qlnbuild ")
    (tmp_path / "installer.toml").write_text(GOOD)
    result = run(builder_exe, "validate", "--json", tmp_path / "installer.toml")
    assert result.returncode == 0
    assert json.loads(result.stdout)["settings"][0]["name"] == "app_name"
    result = run(builder_exe, "build", "--stub=missing.exe", "--config", tmp_path / "installer.toml", "-o", "x.exe")
    assert result.returncode == 2 and "missing.exe" in result.stderr
    result = run(builder_exe, "inspect", "--jsn", tmp_path / "installer.toml")
    assert result.returncode == 2 and "--jsn" in result.stderr
    result = run(builder_exe, "biuld")
    assert result.returncode == 2 and "biuld" in result.stderr


def test_settings_reference_in_the_docs_is_current(builder_exe):
    from harness import REPO

    text = (REPO / "docs" / "settings.md").read_text(encoding="utf-8")
    begin = text.index("<!-- settings:begin")
    table = text[text.index("\n", begin) + 1 : text.index("<!-- settings:end")]
    assert table == run(builder_exe, "settings").stdout, (
        "docs/settings.md is out of date: replace its table with the output of qlnbuild settings"
    )


def _tar_gz(path, members, fmt):
    """Writes a gzip-compressed tar of (name, data or None for a directory) in `fmt`."""
    import io
    import tarfile

    with tarfile.open(path, "w:gz", format=fmt) as archive:
        for name, data in members:
            info = tarfile.TarInfo(name)
            if data is None:
                info.type = tarfile.DIRTYPE
                archive.addfile(info)
            else:
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))


LONG_DIR = "legal/" + "d" * 60 + "/" + "e" * 50


@pytest.mark.parametrize("fmt", ["ustar", "gnu", "pax"])
def test_runtime_archive_with_long_paths_gets_no_warning(builder_exe, stub_exe, tmp_path, fmt):
    """The launcher follows the ustar prefix, GNU long names and pax paths, so the builder
    must not warn about them, and it judges directory order by the full path."""
    import tarfile

    fmt_code = {"ustar": tarfile.USTAR_FORMAT, "gnu": tarfile.GNU_FORMAT, "pax": tarfile.PAX_FORMAT}[fmt]
    ordered = tmp_path / "ordered"
    ordered.mkdir()
    _tar_gz(ordered / "jre.tar.gz",
            [("legal", None), (LONG_DIR, None), (LONG_DIR + "/notice.md", b"n"), ("bin", None),
             ("bin/java.exe", b"x")], fmt_code)
    result, output = build(builder_exe, stub_exe, ordered,
                           GOOD + '[[files]]\nsource = "jre.tar.gz"\n')
    assert result.returncode == 0, result.stderr
    assert "warning: jre.tar.gz" not in result.stderr

    # The same long file listed before its directory is named by its full path.
    unordered = tmp_path / "unordered"
    unordered.mkdir()
    _tar_gz(unordered / "jre.tar.gz", [(LONG_DIR + "/notice.md", b"n")], fmt_code)
    result, _ = build(builder_exe, stub_exe, unordered,
                      GOOD + '[[files]]\nsource = "jre.tar.gz"\n')
    assert result.returncode == 0, result.stderr
    assert f'entry "{LONG_DIR}/notice.md" comes before its directory' in result.stderr
