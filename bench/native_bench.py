"""Building and running the native benchmark programs (bench/*_bench.cc).

They are built in Release mode in build/bench. A benchmark script builds the
program it needs and runs it, and its baseline, as child processes:

    from native_bench import build_native, run_child
    program = build_native("json_reader_bench")
    out, seconds, usage = run_child([program, "50"])
"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")


def build_native(target):
    """Configures build/bench in Release mode, builds `target` with $JOBS jobs (default 4)
    and returns the program's path."""
    subprocess.run(
        ["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DPLOXEN_BUILD_MODULE=OFF", "-DPLOXEN_BUILD_BENCH=ON"],
        check=True, stdout=subprocess.DEVNULL)
    subprocess.run(
        ["cmake", "--build", BUILD, "-j", os.environ.get("JOBS", "4"), "--target", target],
        check=True, stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, target)


def run_child(command, env=None):
    """(stdout, wall seconds, resource usage) of a child process run to its end; the
    benchmark stops when it fails. usage.ru_maxrss is the child's peak resident KiB,
    usage.ru_utime + usage.ru_stime its CPU seconds."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, env=env, text=True)
    with child.stdout:
        out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(command[:3])} failed with exit code {code}")
    return out, seconds, usage


def key_values(text):
    """The "<name> <value>" lines a benchmark program prints, as value texts by name."""
    return dict(line.split(" ", 1) for line in text.splitlines() if " " in line)


def run_reporting(command):
    """(work seconds, counters, wall seconds, peak resident MiB) of a child that prints
    "seconds <s>" and one "<counter> <value>" line per counter."""
    output, wall, usage = run_child(command)
    counters = key_values(output)
    return float(counters.pop("seconds")), counters, wall, usage.ru_maxrss / 1024
