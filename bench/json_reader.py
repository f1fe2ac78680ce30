#!/usr/bin/env python3
"""Compares json::parse with nlohmann-json's parser and Python's json.loads.

Builds bench/json_reader_bench in Release mode (build/bench), runs it over the
real SEC documents in tests/fixtures/sec, times json.loads on the same bytes in
this process, and prints the median time per parse with the ratios. Then the
pull reader on the submissions document against json.loads: every event read,
and the document read into a typed record (the filing-index columns).

Usage: python3 bench/json_reader.py [rounds]
"""
import json
import os
import statistics
import subprocess
import sys
import time

from native_bench import ROOT, build_native


def native_times(program, rounds):
    """{(document, parser): (bytes, median ns to parse, median ns to free)} from the C++ run."""
    out = subprocess.run([program, str(rounds)],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for line in out.splitlines():
        fields = line.split()
        if fields[1] != "ratio":
            times[(fields[0], fields[1])] = (int(fields[2]), float(fields[3]), float(fields[4]))
    return times


def python_times(data, rounds):
    """(median ns of json.loads, median ns to free its result) on the decoded text."""
    text = data.decode("utf-8")
    json.loads(text)
    parse_samples, free_samples = [], []
    for _ in range(rounds):
        start = time.perf_counter_ns()
        value = json.loads(text)
        parsed = time.perf_counter_ns()
        del value
        freed = time.perf_counter_ns()
        parse_samples.append(parsed - start)
        free_samples.append(freed - parsed)
    return statistics.median(parse_samples), statistics.median(free_samples)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 50
    times = native_times(build_native("json_reader_bench"), rounds)
    documents = sorted({document for document, parser in times if parser == "json::parse"})
    print("median ms per document; 'parse' builds the tree, 'total' also frees it again")
    print(f"{'document':32} {'bytes':>7} {'step':>5} {'json::parse':>11} {'nlohmann':>9}"
          f" {'json.loads':>10} {'nlohmann/ours':>13} {'json.loads/ours':>15}")
    for document in documents:
        size, ours_parse, ours_free = times[(document, "json::parse")]
        _, reference_parse, reference_free = times[(document, "nlohmann")]
        with open(os.path.join(ROOT, "tests", "fixtures", "sec", document), "rb") as f:
            python_parse, python_free = python_times(f.read(), rounds)
        rows = [("parse", ours_parse, reference_parse, python_parse),
                ("total", ours_parse + ours_free, reference_parse + reference_free,
                 python_parse + python_free)]
        for step, ours, reference, python in rows:
            print(f"{document:32} {size:7d} {step:>5} {ours / 1e6:11.2f} {reference / 1e6:9.2f}"
                  f" {python / 1e6:10.2f} {reference / ours:12.2f}x {python / ours:14.2f}x")
    print()
    print("pull reading, median ms per document (the typed record is freed in the next round's time)")
    print(f"{'document':32} {'reader':18} {'ours':>6} {'json.loads':>10} {'loads/ours':>10}"
          f" {'loads+free/ours':>15}")
    for document, reader in sorted(key for key in times if key[1].startswith("json::")
                                   and key[1] != "json::parse"):
        size, ours, _ = times[(document, reader)]
        with open(os.path.join(ROOT, "tests", "fixtures", "sec", document), "rb") as f:
            python_parse, python_free = python_times(f.read(), rounds)
        print(f"{document:32} {reader:18} {ours / 1e6:6.2f} {python_parse / 1e6:10.2f}"
              f" {python_parse / ours:9.2f}x {(python_parse + python_free) / ours:14.2f}x")


if __name__ == "__main__":
    main()
