"""Module calls in child processes, for races between two runs on one workdir.

A Worker imports the module, calls nothing until go() and then makes one call,
reporting how it ended; a lock holder stands in for another run that holds a
workdir's lock file until it is killed.
"""

import contextlib
import json
import os
import re
import signal
import subprocess
import sys
import time

_WORKER = r"""
import json, sys
from ploxen_datasets import ploxen_datasets as native
call = json.loads(sys.argv[1])
function = getattr(getattr(native, call["submodule"]), call["function"])
print("ready", flush=True)
sys.stdin.readline()
try:
    function(*call["args"], **call["kwargs"])
    result = {"ok": True}
except Exception as error:
    result = {"ok": False, "type": type(error).__name__, "message": str(error)}
print(json.dumps(result), flush=True)
"""

_HOLDER = r"""
import fcntl, sys
lock = open(sys.argv[1], "a")
fcntl.flock(lock, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""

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
