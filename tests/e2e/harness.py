"""Running the launcher and its tools under the project's private Wine session.

The session (Xvfb, a 32-bit prefix, a persistent wineserver) is owned by
scripts/wine-session.sh; this module only starts it when nobody else has, and
stops it again only in that case. Every process is started with /dev/null as
standard input, and the output of a Wine program is collected through files:
Wine's background services keep whatever handles their starter had, so a pipe
could stay open long after the program itself ended.
"""

import os
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
from dataclasses import dataclass
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SCRIPTS = REPO / "scripts"
TOOLS = Path(__file__).resolve().parent / "tools"


# Variables that could lead the runtime search to some Java runtime of the machine.
NO_JAVA_ENVIRONMENT = {
    "JAVA_HOME": None,
    "JDK_HOME": None,
    "TARROW_JAVA_HOME": None,
    "QUILLON_JAVA_HOME": None,
}


def compile_tool(name, libraries, out_dir, output_name=None):
    """tools/<name>.c compiled with mingw into out_dir (rebuilt when the source is newer).

    output_name ending in ".dll" builds a DLL of that name. Returns the output path, or None
    when no mingw compiler is available or the build fails.
    """
    source = TOOLS / (name + ".c")
    exe = Path(out_dir) / (output_name or name + ".exe")
    if exe.is_file() and exe.stat().st_mtime >= source.stat().st_mtime:
        return exe
    compiler = _mingw_compiler()
    if compiler is None:
        return None
    exe.parent.mkdir(parents=True, exist_ok=True)
    built = subprocess.run(
        [compiler, "-O2"]
        + (["-shared"] if exe.suffix == ".dll" else [])
        + ["-o", str(exe), str(source)]
        + list(libraries),
        stdin=subprocess.DEVNULL,
        capture_output=True,
    )
    return exe if built.returncode == 0 else None


def appended_data_start(data):
    """Offset where the appended block begins: the end of the last section's raw data."""
    header = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, header + 6)[0]
    optional_size = struct.unpack_from("<H", data, header + 20)[0]
    last = header + 24 + optional_size + 40 * (sections - 1)
    raw_size, raw_offset = struct.unpack_from("<II", data, last + 16)
    return raw_offset + raw_size


def run_closing_box(wine, click_ok_exe, caption, exe, args, env=None):
    """Runs exe while tools/click_ok.c waits for a message box with caption and closes it.

    Returns (launcher result, driver result); the driver prints the box's caption and text
    and exits non-zero when no box appeared within its wait.
    """
    driver = {}

    def close_box():
        driver["result"] = wine.run(click_ok_exe, [caption, "40"], timeout=60)

    thread = threading.Thread(target=close_box)
    thread.start()
    try:
        result = wine.run(exe, list(args), env=env)
    finally:
        thread.join()
    return result, driver["result"]


def winpath(linux_path):
    """Z:\\... form of a Linux path (made absolute first)."""
    absolute = os.path.abspath(os.fspath(linux_path))
    return "Z:" + absolute.replace("/", "\\")


def _wine_environment():
    """The environment scripts/wine-env.sh exports, as a dict."""
    command = "source %s && env -0" % shlex.quote(str(SCRIPTS / "wine-env.sh"))
    raw = subprocess.run(
        ["bash", "-c", command],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        check=True,
    ).stdout
    env = {}
    for entry in raw.split(b"\0"):
        if b"=" in entry:
            name, _, value = entry.partition(b"=")
            env[name.decode()] = value.decode(errors="replace")
    return env


@dataclass
class RunResult:
    returncode: int
    stdout: str
    stderr: str


class WineTimeout(subprocess.TimeoutExpired):
    """A Wine program that did not end in time; its message shows what it left on screen."""

    def __init__(self, cmd, timeout, output, stderr, windows):
        super().__init__(cmd, timeout, output=output, stderr=stderr)
        self.windows = windows

    def __str__(self):
        def tail(text):
            return "\n".join(text.splitlines()[-20:]) or "(none)"

        return "%s\nwindows on screen at the time-out:\n%s\nstdout:\n%s\nstderr:\n%s" % (
            super().__str__(),
            self.windows or "(unknown)",
            tail(self.output or ""),
            tail(self.stderr or ""),
        )


def _run_to_files(argv, env, cwd=None, timeout=60, on_timeout=None):
    """Runs argv with stdin /dev/null and stdout/stderr in temporary files.

    On timeout on_timeout() is called while the program still runs (its text
    result goes into the exception), then the whole process group is killed
    (never the Wine servers, which live in a session of their own) and
    TimeoutExpired is raised with the output collected so far.
    """
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(
            [os.fspath(a) for a in argv],
            stdin=subprocess.DEVNULL,
            stdout=out,
            stderr=err,
            env=env,
            cwd=os.fspath(cwd) if cwd is not None else None,
            start_new_session=True,
        )
        timed_out = False
        windows = None
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            if on_timeout is not None:
                windows = on_timeout()
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode("utf-8", errors="replace")
        stderr = err.read().decode("utf-8", errors="replace")
    if timed_out:
        raise WineTimeout(argv, timeout, stdout, stderr, windows)
    return RunResult(process.returncode, stdout, stderr)


def _mingw_compiler():
    for name in ("i686-w64-mingw32-gcc", "i686-w64-mingw32-gcc-posix"):
        if shutil.which(name):
            return name
    return None


class WineSession:
    """One private Wine session, selected by QLN_WINE_STATE."""

    def __init__(self, state_dir=None):
        self.state_dir = Path(
            state_dir or os.environ.get("QLN_WINE_STATE") or REPO / "build" / "wine"
        )
        self._started_here = False
        self.env = None

    def _xvfb_alive(self):
        pid_file = self.state_dir / "xvfb.pid"
        try:
            pid = int(pid_file.read_text().strip())
            os.kill(pid, 0)
            return True
        except (OSError, ValueError):
            return False

    def _session_script(self, action):
        env = dict(os.environ, QLN_WINE_STATE=str(self.state_dir))
        self.state_dir.mkdir(parents=True, exist_ok=True)
        with open(self.state_dir / "session.log", "ab") as log:
            subprocess.run(
                ["bash", str(SCRIPTS / "wine-session.sh"), action],
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
                env=env,
                check=True,
                timeout=300,
            )

    def start(self):
        already_running = self._xvfb_alive()
        # Starting is idempotent: it reuses a live Xvfb and a running wineserver.
        self._session_script("start")
        self._started_here = not already_running
        os.environ["QLN_WINE_STATE"] = str(self.state_dir)
        self.env = _wine_environment()
        return self

    def stop(self):
        if self._started_here:
            self._session_script("stop")
            self._started_here = False

    # --- running programs -------------------------------------------------

    winpath = staticmethod(winpath)

    def _env_with(self, overrides):
        env = dict(self.env)
        for name, value in (overrides or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = str(value)
        return env

    def run(self, exe, args=(), env=None, cwd=None, timeout=60):
        """Runs `wine <exe> <args>`; env entries override (None removes).

        Raises WineTimeout (a subprocess.TimeoutExpired) when the program runs
        longer than timeout seconds; its message lists the windows on screen.
        """
        argv = ["wine", os.fspath(exe)] + [os.fspath(a) for a in args]
        return _run_to_files(
            argv, self._env_with(env), cwd=cwd, timeout=timeout, on_timeout=self.list_windows
        )

    def _list_windows_exe(self):
        """tools/list_windows.c built once per session folder (None without a compiler)."""
        return compile_tool("list_windows", ["-luser32"], self.state_dir / "tools")

    def list_windows(self):
        """Text listing of the visible windows of the session (a diagnostic, never raises)."""
        try:
            exe = self._list_windows_exe()
            if exe is None:
                return "(no window lister: mingw-w64 compiler missing)"
            listing = _run_to_files(["wine", str(exe)], self.env, timeout=20)
            return listing.stdout.strip() or listing.stderr.strip()
        except (OSError, subprocess.SubprocessError) as error:
            return "(window listing failed: %s)" % error

    # --- registry ---------------------------------------------------------

    def _reg(self, *args, timeout=60):
        return self.run("reg", args, timeout=timeout)

    def reg_add(self, key, name, type="REG_SZ", data=""):
        """Sets a value (name None: the key's default value); creates the key."""
        args = ["add", key]
        args += ["/ve"] if name is None else ["/v", name]
        args += ["/t", type]
        if isinstance(data, (bytes, bytearray)):
            data = data.hex()
        if data is not None:
            args += ["/d", str(data)]
        args.append("/f")
        result = self._reg(*args)
        if result.returncode != 0:
            raise RuntimeError(
                "reg add %s %s failed: %s%s" % (key, name, result.stdout, result.stderr)
            )

    def reg_delete(self, key, name=None):
        """Deletes a value, or the whole key when name is None.

        Returns whether something was deleted (a missing key is not an error).
        """
        args = ["delete", key] + ([] if name is None else ["/v", name]) + ["/f"]
        return self._reg(*args).returncode == 0

    def reg_query_typed(self, key, name):
        """(type, data) of a value, or None when it does not exist."""
        args = ["query", key] + (["/ve"] if name is None else ["/v", name])
        result = self._reg(*args)
        if result.returncode != 0:
            return None
        wanted = "(Default)" if name is None else name
        for line in result.stdout.splitlines():
            parts = line.strip().split("    ")
            if len(parts) >= 2 and parts[0].lower() == wanted.lower():
                value_type = parts[1]
                data = "    ".join(parts[2:]) if len(parts) > 2 else ""
                return value_type, data
        return None

    def reg_query(self, key, name):
        """Data of a value as reg prints it, or None when it does not exist."""
        found = self.reg_query_typed(key, name)
        return None if found is None else found[1]


def build_installer(builder_exe, stub_exe, directory, toml_text, files=None, name="setup.exe"):
    """Writes installer.toml and its input files into directory and builds name."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    config = directory / "installer.toml"
    config.write_text(toml_text, encoding="utf-8")
    for relative, content in (files or {}).items():
        target = directory / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, str):
            content = content.encode("utf-8")
        target.write_bytes(content)
    output = directory / name
    result = _run_to_files(
        [builder_exe, "build", "--stub", stub_exe, "--config", config, "--output", output],
        env=dict(os.environ),
        cwd=directory,
        timeout=120,
    )
    if result.returncode != 0 or not output.is_file():
        raise AssertionError(
            "qlnbuild failed (exit %d):\n%s%s" % (result.returncode, result.stdout, result.stderr)
        )
    return output
