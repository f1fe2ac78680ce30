"""Module calls in child processes, for races between two runs on one workdir.

A Worker imports the module, calls nothing until go() and then makes one call,
reporting how it ended; a lock holder stands in for another run that holds a
workdir's lock file until it is killed; a call as another user stands for a
second user of a shared workdir.
"""

import contextlib
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import pytest

# One call of a module function, which the JSON on the script's command line
# names with its arguments; its outcome is printed as JSON. With _READY put
# in, the script says "ready" and waits for a line on standard input first.
_CALL = r"""
import json, sys
from ploxen_datasets import ploxen_datasets as native
call = json.loads(sys.argv[1])
function = getattr(getattr(native, call["submodule"]), call["function"])
{ready}
try:
    function(*call["args"], **call["kwargs"])
    result = {{"ok": True}}
except Exception as error:
    result = {{"ok": False, "type": type(error).__name__, "message": str(error)}}
print(json.dumps(result), flush=True)
"""
_READY = """print("ready", flush=True)
sys.stdin.readline()"""

_WORKER = _CALL.format(ready=_READY)

_HOLDER = r"""
import fcntl, sys
lock = open(sys.argv[1], "a")
fcntl.flock(lock, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""

_AS_USER = _CALL.format(ready="")

NOBODY = 65534

_TEMPORARY = re.compile(r".+\.tmp\.[A-Za-z0-9]{8}")


def _start(script, *args):
    process = subprocess.Popen([sys.executable, "-c", script, *args], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True,
                               env={"PYTHONPATH": ":".join(sys.path)})
    process.stdout.readline()  # "ready" or "held"
    return process


class Worker:
    """One call of `submodule.function(*args, **kwargs)` in a child process."""

    def __init__(self, submodule, function, *args, **kwargs):
        call = {"submodule": submodule, "function": function, "args": args, "kwargs": kwargs}
        self.process = _start(_WORKER, json.dumps(call))

    def go(self):
        self.process.stdin.write("go\n")
        self.process.stdin.flush()

    def result(self):
        """{"ok": True}, or {"ok": False, "type": ..., "message": ...}."""
        out, _ = self.process.communicate(timeout=300)
        return json.loads(out)


@contextlib.contextmanager
def held_until_killed(path):
    """Another process holds the flock of `path` for the block and is then
    killed with SIGKILL, as a run that dies."""
    holder = _start(_HOLDER, str(path))
    try:
        yield
    finally:
        holder.send_signal(signal.SIGKILL)
        holder.wait()


def temporaries(directory):
    """The names of the run temporaries in `directory`."""
    return sorted(path.name for path in directory.iterdir() if _TEMPORARY.fullmatch(path.name))


def _wait_until(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.001)
    return False


def temporary_appears(directory):
    """A condition: a run temporary stands in `directory`."""
    return lambda: directory.is_dir() and bool(temporaries(directory))


def lock_is_held(path):
    """A condition: some process holds the flock of `path`, as the kernel's
    lock table shows (looking takes no lock, so it never stands in a run's way)."""
    def held():
        try:
            info = os.stat(path)
        except FileNotFoundError:
            return False
        key = f"{os.major(info.st_dev):02x}:{os.minor(info.st_dev):02x}:{info.st_ino} "
        with open("/proc/locks") as locks:
            return any(" FLOCK " in line and key in line for line in locks)
    return held


def race(submodule, function, *args, second_after=None, **kwargs):
    """Makes one call twice, in two child processes started together or, given
    the condition `second_after`, the second once it holds; returns the two
    results."""
    first, second = (Worker(submodule, function, *args, **kwargs) for _ in range(2))
    first.go()
    if second_after is not None:
        assert _wait_until(second_after)
    second.go()
    return [first.result(), second.result()]


def check_one_won(results, busy_message):
    """At least one run succeeded; any other failed with the busy error."""
    assert any(result["ok"] for result in results), results
    for result in results:
        if not result["ok"]:
            assert result == {"ok": False, "type": "RuntimeError", "message": busy_message}


@contextlib.contextmanager
def shared_directory():
    """A fresh directory that every user may enter (pytest's own are the
    owner's alone), removed afterwards."""
    path = tempfile.mkdtemp(prefix="ploxen-shared-")
    os.chmod(path, 0o755)
    try:
        yield pathlib.Path(path)
    finally:
        shutil.rmtree(path, ignore_errors=True)


def open_to_all(directory):
    """Makes `directory` and every folder below it writable by every user, as a
    workdir a team shares; files keep their owner and mode."""
    for folder, _, _ in os.walk(directory):
        os.chmod(folder, 0o777)


def _runs_as_nobody(command):
    try:
        done = subprocess.run(command, user=NOBODY, group=NOBODY, extra_groups=[], cwd="/",
                              capture_output=True, text=True, timeout=60)
    except OSError:
        return False
    return done.returncode == 0


def call_as_another_user(shared, submodule, function, *args, **kwargs):
    """Makes one call as the user nobody in a child interpreter and returns how
    it ended, as Worker.result() does. The installed package is copied into
    the directory `shared` (which nobody may enter), since this interpreter's
    own folders may be closed to other users; the interpreter is this one, or
    a system one of a version the module supports. Skips the test where this
    process cannot switch users, or no interpreter runs as nobody."""
    if os.geteuid() != 0:
        pytest.skip("switching to another user needs root")
    import ploxen_datasets
    site = shared / "site"
    shutil.copytree(os.path.dirname(ploxen_datasets.__file__), site / "ploxen_datasets")
    open_to_all(site)
    check = [f"import sys; sys.path.insert(0, {str(site)!r}); import ploxen_datasets"]
    candidates = [sys.executable, shutil.which("python3"),
                  f"/usr/bin/python3.{sys.version_info.minor}"]
    interpreter = next((path for path in candidates
                        if path and _runs_as_nobody([path, "-c", *check])), None)
    if interpreter is None:
        pytest.skip("no Python interpreter that runs the module is open to the user nobody")
    call = {"submodule": submodule, "function": function, "args": args, "kwargs": kwargs}
    done = subprocess.run([interpreter, "-c", _AS_USER, json.dumps(call)], user=NOBODY,
                          group=NOBODY, extra_groups=[], cwd="/",
                          env={"PYTHONPATH": str(site)}, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def forked_while_held(lock_path, run):
    """Starts `run` on a thread, and once some process holds the flock of
    `lock_path` forks a child that idles until killed, as a worker process
    started with the fork method from another thread. Waits for `run` and
    returns (its result or the exception it raised, the child's pid, whether
    the child has the lock file open): the child inherited the run's open lock
    file when it was forked while the run held it."""
    outcome = {}

    def target():
        try:
            outcome["result"] = run()
        except Exception as error:  # handed back to the test
            outcome["result"] = error

    runner = threading.Thread(target=target)
    runner.start()
    assert _wait_until(lock_is_held(lock_path))
    child = os.fork()
    if child == 0:
        try:
            time.sleep(300)
        finally:
            os._exit(0)
    lock_file = os.path.realpath(lock_path)
    shares_lock_file = any(os.path.realpath(f"/proc/{child}/fd/{fd}") == lock_file
                           for fd in os.listdir(f"/proc/{child}/fd"))
    runner.join()
    return outcome.get("result"), child, shares_lock_file
