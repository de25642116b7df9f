"""Stand-in Java runtime homes for end-to-end tests.

The stand-in programs are built by the Win32 tree into <build>/tests/standin
(java.exe, javaw.exe, jvm.dll, jvm_bindep.dll, qlnstandinrt.dll, unpack200.exe);
the build tree comes from QLN_BUILD_WIN32 (default build/win32), or pass
`standin_dir_path` explicitly. Formats: tests/standin/README.md.

Behaviour files read by the stand-ins (all optional):
  beside java.exe/javaw.exe: banner.txt ("-version" output on standard error),
      exitcode.txt, delay_ms.txt, crash.txt (present: access violation)
  beside unpack200.exe: unpack200_delay_ms.txt
  beside jvm.dll: script.txt (behaviour of the Java side; QLN_STANDIN_SCRIPT
      overrides it) and record.log (the record; QLN_STANDIN_RECORD overrides it)
Every run of java.exe, javaw.exe and unpack200.exe appends "<pid> <command line>"
to runs.log beside the program.
"""

import os
import re
from collections import namedtuple
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]

PACK_HEADER = b"QLNPACK1"

# Archives of a runtime that may be shipped packed, in unpacking order.
PACKABLE_ARCHIVES = (
    "lib/rt.jar",
    "lib/jfxrt.jar",
    "lib/charsets.jar",
    "lib/plugin.jar",
    "lib/deploy.jar",
    "lib/ext/localedata.jar",
    "lib/jsse.jar",
)

# Exit code of a process that the stand-in jvm.dll stopped because its caller
# broke the JNI contract (an unimplemented slot, a reference it never handed out).
ABORT_EXIT_CODE = 86

# Exit code of a process that died of an access violation (crash.txt).
ACCESS_VIOLATION_EXIT_CODE = 0xC0000005

Run = namedtuple("Run", "directory pid command_line")


def standin_dir(build_win32=None):
    build = build_win32 or os.environ.get("QLN_BUILD_WIN32") or REPO / "build" / "win32"
    directory = Path(build).resolve() / "tests" / "standin"
    for name in ("java.exe", "javaw.exe", "jvm.dll", "jvm_bindep.dll", "qlnstandinrt.dll",
                 "unpack200.exe"):
        if not (directory / name).is_file():
            raise FileNotFoundError("stand-in runtime not built: %s" % (directory / name))
    return directory


def pack(data):
    """Our packed form of an archive: the stand-in unpack200.exe strips the header."""
    return PACK_HEADER + bytes(data)


def archive_content(relative):
    """Bytes of the stand-in archive `relative` (e.g. "lib/rt.jar")."""
    return b"PK\x03\x04 stand-in archive " + relative.replace("/", "\\").encode()


def default_banner(version):
    return (
        'java version "%s"\r\n'
        "Stand-in Runtime Environment (build %s-b01)\r\n"
        "Stand-in Client VM (build 25.0-b01, mixed mode)\r\n" % (version, version)
    )


def _copy(source, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(source.read_bytes())


def _write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())


def _make_launcher_bin(bin_dir, source, settings):
    _copy(source / "java.exe", bin_dir / "java.exe")
    if settings["with_javaw"]:
        _copy(source / "javaw.exe", bin_dir / "javaw.exe")
    _write(bin_dir / "banner.txt", settings["banner"])
    if settings["exit_code"]:
        _write(bin_dir / "exitcode.txt", str(settings["exit_code"]))
    if settings["delay_ms"]:
        _write(bin_dir / "delay_ms.txt", str(settings["delay_ms"]))
    if settings["crash"]:
        _write(bin_dir / "crash.txt", "crash")


def _make_runtime_dir(directory, source, settings):
    bin_dir = directory / "bin"
    _make_launcher_bin(bin_dir, source, settings)
    jvm = "jvm.dll"
    if settings["jvm_needs_bin"]:
        jvm = "jvm_bindep.dll"
        _copy(source / "qlnstandinrt.dll", bin_dir / "qlnstandinrt.dll")
    for sub in settings["jvm_subdirs"]:
        _copy(source / jvm, bin_dir / sub / "jvm.dll")
        if settings["jvm_script"] is not None:
            _write(bin_dir / sub / "script.txt", settings["jvm_script"])
    if settings["with_unpack200"]:
        _copy(source / "unpack200.exe", bin_dir / "unpack200.exe")
    packed = settings["packed"]
    packed_set = set(PACKABLE_ARCHIVES if packed is True else (packed or ()))
    for archive in PACKABLE_ARCHIVES:
        if archive in packed_set:
            _write(directory / (archive + ".pack"), pack(archive_content(archive)))
        elif archive in ("lib/rt.jar", "lib/jsse.jar") and not packed_set:
            _write(directory / archive, archive_content(archive))


def make_java_home(
    root,
    version="1.8.0_40",
    *,
    jdk=False,
    jvm_subdirs=("client",),
    with_javaw=True,
    jre_bin=False,
    tools_jar=None,
    packed=False,
    banner=None,
    exit_code=0,
    delay_ms=0,
    crash=False,
    with_unpack200=True,
    jvm_script=None,
    jvm_needs_bin=False,
    standin_dir_path=None,
):
    """Builds a stand-in runtime home at `root` and returns it.

    JRE layout: bin/java.exe, bin/javaw.exe, bin/<sub>/jvm.dll for each of
    `jvm_subdirs`, bin/unpack200.exe, lib/rt.jar and lib/jsse.jar.
    jdk: bin/java.exe and bin/javaw.exe of its own (no jvm.dll), the runtime
        under jre/ as above, and lib/tools.jar.
    jre_bin: a JRE home that also carries a complete runtime under jre/
        (its own runs.log tells which java.exe was run).
    tools_jar: lib/tools.jar in the home (default: only for a JDK).
    packed: True for every packable archive as "<archive>.pack" (and no plain
        archives), or an iterable of archive names such as ("lib/rt.jar",).
    banner: "-version" output (str or bytes); default names `version`.
    jvm_script: text of script.txt beside each jvm.dll.
    jvm_needs_bin: jvm.dll imports bin/qlnstandinrt.dll, so it loads only when
        the runtime's bin directory is on PATH (as the loader arranges).
    """
    source = Path(standin_dir_path) if standin_dir_path else standin_dir()
    home = Path(root)
    home.mkdir(parents=True, exist_ok=True)
    settings = dict(
        jvm_subdirs=tuple(jvm_subdirs),
        with_javaw=with_javaw,
        with_unpack200=with_unpack200,
        packed=packed,
        banner=default_banner(version) if banner is None else banner,
        exit_code=exit_code,
        delay_ms=delay_ms,
        crash=crash,
        jvm_script=jvm_script,
        jvm_needs_bin=jvm_needs_bin,
    )
    if jdk:
        _make_launcher_bin(home / "bin", source, settings)
        _make_runtime_dir(home / "jre", source, settings)
    else:
        _make_runtime_dir(home, source, settings)
        if jre_bin:
            _make_runtime_dir(home / "jre", source, settings)
    if tools_jar or (tools_jar is None and jdk):
        _write(home / "lib" / "tools.jar", b"PK\x03\x04 stand-in tools")
    return home


def jvm_dirs(home):
    """Directories holding a stand-in jvm.dll under `home`."""
    return sorted(path.parent for path in Path(home).rglob("jvm.dll"))


def write_jvm_script(home, text):
    """Writes script.txt beside every jvm.dll of `home`."""
    for directory in jvm_dirs(home):
        _write(directory / "script.txt", text)


def read_runs(home):
    """Runs recorded in every runs.log under `home` (or in the given directory)."""
    runs = []
    for log in sorted(Path(home).rglob("runs.log")):
        for line in log.read_text(encoding="utf-8", errors="replace").splitlines():
            pid, _, command_line = line.partition(" ")
            runs.append(Run(log.parent, int(pid), command_line))
    return runs


_ESCAPE = re.compile(r"\\(\\|n|r|u[0-9A-F]{4})")


def _unescape(text):
    def replace(match):
        code = match.group(1)
        if code == "\\":
            return "\\"
        if code == "n":
            return "\n"
        if code == "r":
            return "\r"
        return chr(int(code[1:], 16))  # an unpaired surrogate, kept as such

    return _ESCAPE.sub(replace, text)


class Record:
    """Parsed record file of the stand-in jvm.dll.

    lines:    every event, unescaped, in order (e.g. "FindClass java/lang/String found")
    created:  whether JNI_CreateJavaVM was called; pid, version, ignore_unrecognized,
              create_result from its header lines (of the last creation)
    options:  the VM option strings, in order
    main_args: the strings main received (None when main was not called)
    calls:    the first word of every event line
    """

    def __init__(self, lines):
        self.lines = lines
        self.created = False
        self.pid = self.version = self.create_result = None
        self.ignore_unrecognized = None
        self.options = []
        self.main_args = None
        for line in lines:
            word, _, rest = line.partition(" ")
            if word == "create" and rest.startswith("pid="):
                fields = dict(item.split("=", 1) for item in rest.split())
                self.created = True
                self.pid = int(fields["pid"])
                self.version = int(fields["version"], 16)
                self.ignore_unrecognized = fields["ignoreUnrecognized"] == "1"
                self.options = []
            elif word == "create-result":
                self.create_result = int(rest)
            elif word == "option":
                self.options.append(rest)
            elif word == "args":
                self.main_args = []
            elif word == "arg" and self.main_args is not None:
                _, _, text = rest.partition(" ")
                self.main_args.append(text)
        self.calls = [line.partition(" ")[0] for line in lines]

    def has(self, line):
        return line in self.lines

    def option_value(self, name):
        """Value of the system property option "-D<name>=value", or None."""
        prefix = "-D%s=" % name
        for option in self.options:
            if option.startswith(prefix):
                return option[len(prefix):]
        return None


def read_record(path):
    """Record of the stand-in jvm.dll at `path`; an absent file gives an empty record."""
    path = Path(path)
    if not path.is_file():
        return Record([])
    text = path.read_bytes().decode("utf-8", errors="surrogateescape")
    return Record([_unescape(line) for line in text.split("\n") if line])


def record_env(record_path, script_path=None):
    """Environment entries that point the stand-in jvm.dll at a record (and script)."""
    from harness import winpath  # the e2e harness; imported late to keep this module light

    env = {"QLN_STANDIN_RECORD": winpath(record_path)}
    if script_path is not None:
        env["QLN_STANDIN_SCRIPT"] = winpath(script_path)
    return env
