#!/usr/bin/env python3
"""Times the whole-archive pass of extract_all_py and read_submission against plain Python.

Side by side in one run:
  - extract_all_py over a submissions.zip shaped like the real bulk archive at
    a quarter of its size (no CIK found on disk, so every archive entry is
    read), run with 1, 2, 4 and 8 workers, against a Python script with
    zipfile, json and csv that writes the same company.csv, filing_index.csv
    and sic.csv. Each runs in a fresh process; the worker pool takes one
    worker per processor the process may run on, so a run with n workers is
    held to the first n processors (taskset). Every native run's three files
    must be byte-identical to the script's. Prints wall time and peak RSS of
    each, and the shares of a one-worker native run (bench/sec_extract_bench,
    Release) spent reading the archive's directory and inflating the entries.
  - read_submission on the real submissions document against json.loads plus
    the same member picks (median of the rounds).

The archive (see make_archive) is built once from the real document in
tests/fixtures/sec and kept in build/bench-data (or $PLOXEN_BENCH_DATA). Other
work on the machine distorts the ratios: read the load average printed first.

Stages the extension with scripts/dev-python.sh (build/dev/pkg) unless
PLOXEN_NO_BUILD is set. Usage: python3 bench/sec_extract.py [rounds]
"""
import csv
import json
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

from native_bench import build_native, run_child
from sec_acquisition import ROOT, load_module

DOCUMENT = os.path.join(ROOT, "tests", "fixtures", "sec", "submissions-CIK0001318605.json")
DATA = os.environ.get("PLOXEN_BENCH_DATA", os.path.join(ROOT, "build", "bench-data"))
OUTPUTS = ["company.csv", "filing_index.csv", "sic.csv"]
WORKERS = [1, 2, 4, 8]

# A quarter of the real archive: 128,000 companies, most with a handful of
# recent filings and 250 with 1,000 to 19,000, and 4,000 paged
# "CIK##########-submissions-NNN.json" documents of older filings (1,000 to
# 2,000 each) shared among the large filers: 132,000 entries.
COMPANIES = 128_000
LARGE_FILERS = 250
PAGES = 4_000
SIC_CODES = 440
SEED = 27

COMPANY_HEADER = ["cik", "name", "sic", "sic_description", "state_of_incorporation",
                  "fiscal_year_end", "tickers", "exchanges", "entity_type", "former_names"]
INDEX_HEADER = ["accession_number", "cik", "form_type", "filed_date", "report_date",
                "primary_document"]


def filing_columns(real_recent, cik, count, first, rng):
    """`count` filings taken in turn from the real document's, numbered from `first`."""
    size = len(real_recent["accessionNumber"])
    start = rng.randrange(size)
    columns = {key: [] for key in real_recent}
    for n in range(count):
        row = (start + n) % size
        for key, column in real_recent.items():
            columns[key].append(column[row])
        year = int(real_recent["filingDate"][row][:4]) % 100
        columns["accessionNumber"][-1] = f"{cik:010d}-{year:02d}-{first + n:06d}"
    return columns


def recent_count(rng, large):
    if large:
        return int(math.exp(rng.uniform(math.log(1_000), math.log(19_000))))
    if rng.random() < 0.9:
        return int(rng.expovariate(1 / 6))  # a handful, sometimes none
    return rng.randrange(20, 400)


def page_counts(rng, recent):
    """Paged documents per large filer, PAGES in all, in proportion to its filings."""
    total = sum(recent.values())
    pages = {cik: max(1, round(PAGES * n / total)) for cik, n in recent.items()}
    ciks = sorted(pages)
    while sum(pages.values()) != PAGES:
        cik = rng.choice(ciks)
        if sum(pages.values()) < PAGES:
            pages[cik] += 1
        elif pages[cik] > 1:
            pages[cik] -= 1
    return pages


def make_archive():
    """The cached bench archive, made on first use: entries sorted by name as in the real
    archive, each company with its own cik, name, SIC code, tickers and filings and the
    real document's other members."""
    entries = COMPANIES + PAGES
    path = os.path.join(DATA, f"submissions-realistic-{entries}.zip")
    if os.path.exists(path):
        return path
    os.makedirs(DATA, exist_ok=True)
    with open(DOCUMENT, "rb") as f:
        real = json.loads(f.read())
    real_recent = real["filings"]["recent"]
    rng = random.Random(SEED)
    ciks = sorted(rng.sample(range(1_000, 2_000_000), COMPANIES))
    large = set(rng.sample(ciks, LARGE_FILERS))
    recent = {cik: recent_count(rng, cik in large) for cik in ciks}
    pages = page_counts(rng, {cik: recent[cik] for cik in large})
    sics = [(f"{rng.randrange(100, 9999)}", f"Industry {n}, group {n % 7}")
            for n in range(SIC_CODES)]
    partial = path + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as out:
        def put(name, document):
            out.writestr(name, json.dumps(document, separators=(",", ":")))

        for i, cik in enumerate(ciks):
            doc = dict(real)
            doc["cik"] = f"{cik:010d}"
            doc["name"] = f"Company {i}, Inc."
            doc["sic"], doc["sicDescription"] = sics[rng.randrange(SIC_CODES)]
            doc["tickers"] = [f"T{i}"] if i % 3 else []
            doc["exchanges"] = ["Nasdaq"] if i % 3 else []
            doc["formerNames"] = real["formerNames"] if i % 5 == 0 else []
            older = pages.get(cik, 0)
            page_sizes = [rng.randrange(1_000, 2_001) for _ in range(older)]
            files = []
            first = recent[cik]
            for n, count in enumerate(page_sizes, 1):
                name = f"CIK{cik:010d}-submissions-{n:03d}.json"
                put(name, filing_columns(real_recent, cik, count, first, rng))
                files.append({"name": name, "filingCount": count, "filingFrom": "2001-01-01",
                              "filingTo": "2015-12-31"})
                first += count
            doc["filings"] = {"recent": filing_columns(real_recent, cik, recent[cik], 0, rng),
                              "files": files}
            put(f"CIK{cik:010d}.json", doc)
    os.rename(partial, path)
    return path


# ---- The Python baseline: the same three files with zipfile, json and csv ----

def normalized_cik(value):
    if isinstance(value, bool) or value is None:
        return ""
    if isinstance(value, int):
        return str(value) if 0 <= value < 2**64 else ""
    if isinstance(value, str):
        digits = "".join(c for c in value if "0" <= c <= "9")
        if not digits:
            return ""
        number = int(digits)
        return str(number) if number < 2**64 else "0"
    return ""


def text(doc, key):
    value = doc.get(key, "")
    if not isinstance(value, str):
        raise ValueError(key)
    return value


def texts(doc, key):
    value = doc.get(key, [])
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        raise ValueError(key)
    return value


def former_names(doc):
    rendered = []
    for former in doc.get("formerNames", []):
        item = former.get("name", "")
        start, end = former.get("from", ""), former.get("to", "")
        if start or end:
            parts = ([f"from {start}"] if start else []) + ([f"until {end}"] if end else [])
            item += " (" + ", ".join(parts) + ")"
        rendered.append(item)
    return "; ".join(rendered)


def python_pass(archive, out_dir):
    seen, sic, parse_errors = set(), {}, 0
    with zipfile.ZipFile(archive) as source, \
            open(os.path.join(out_dir, "company.csv"), "w", newline="") as company_file, \
            open(os.path.join(out_dir, "filing_index.csv"), "w", newline="") as index_file:
        company = csv.writer(company_file, lineterminator="\n")
        index = csv.writer(index_file, lineterminator="\n")
        company.writerow(COMPANY_HEADER)
        index.writerow(INDEX_HEADER)
        for info in source.infolist():
            if not (info.filename.startswith("CIK") and info.filename.endswith(".json")):
                continue
            try:
                doc = json.loads(source.read(info))
                cik, name = normalized_cik(doc.get("cik")), text(doc, "name")
                recent = doc.get("filings", {}).get("recent", {})
                columns = [texts(recent, key) for key in
                           ("accessionNumber", "form", "filingDate", "reportDate",
                            "primaryDocument")]
                row = [cik, name, text(doc, "sic"), text(doc, "sicDescription"),
                       text(doc, "stateOfIncorporation"), text(doc, "fiscalYearEnd"),
                       "; ".join(texts(doc, "tickers")), "; ".join(texts(doc, "exchanges")),
                       text(doc, "entityType"), former_names(doc)]
            except (ValueError, AttributeError, zipfile.BadZipFile):
                parse_errors += 1
                continue
            if not cik or not name:
                continue
            cik = cik.lstrip("0") or "0"
            if cik not in seen:
                seen.add(cik)
                company.writerow(row)
            if row[2] and row[2] not in sic:
                sic[row[2]] = row[3]
            accessions, forms, dates, reports, documents = columns
            for i, accession in enumerate(accessions):
                if not accession:
                    continue
                cell = lambda column: column[i] if i < len(column) else ""
                index.writerow([accession, cik, cell(forms), cell(dates), cell(reports),
                                cell(documents)])
    with open(os.path.join(out_dir, "sic.csv"), "w", newline="") as sic_file:
        writer = csv.writer(sic_file, lineterminator="\n")
        writer.writerow(["sic", "description"])
        for code in sorted(sic, key=lambda c: c.encode()):
            writer.writerow([code, sic[code]])
    return parse_errors


# ---- Timed runs in fresh processes ----

def timed_process(argv, env=None, processors=None):
    """(wall seconds, peak RSS in MiB, stdout) of a child process, held to the first
    `processors` processors when given."""
    if processors is not None:
        argv = ["taskset", "-c", f"0-{processors - 1}", *argv]
    out, seconds, usage = run_child(argv, env)
    return seconds, usage.ru_maxrss / 1024, out


def workdir_with(archive):
    workdir = tempfile.mkdtemp(prefix="ploxen-extract-bench-")
    os.makedirs(os.path.join(workdir, "raw", "submissions"))
    os.symlink(archive, os.path.join(workdir, "raw", "submissions", "submissions.zip"))
    return workdir


def same_outputs(native_dir, python_dir, workers):
    for name in OUTPUTS:
        if subprocess.run(["cmp", "-s", os.path.join(native_dir, name),
                           os.path.join(python_dir, name)]).returncode != 0:
            sys.exit(f"{name} differs between the native pass with {workers} workers "
                     "and the Python pass")


# ---- read_submission against json.loads ----

def python_picks(data):
    doc = json.loads(data)
    recent = doc["filings"]["recent"]
    return (normalized_cik(doc.get("cik")), doc.get("name"), doc.get("sic"),
            doc.get("sicDescription"), doc.get("stateOfIncorporation"), doc.get("fiscalYearEnd"),
            doc.get("tickers"), doc.get("exchanges"), doc.get("entityType"), former_names(doc),
            [recent[key] for key in ("accessionNumber", "filingDate", "reportDate", "form",
                                     "primaryDocument")],
            [f["name"] for f in doc["filings"].get("files", [])])


def median_ns(function, rounds):
    function()
    samples = []
    for _ in range(rounds):
        start = time.perf_counter_ns()
        function()
        samples.append(time.perf_counter_ns() - start)
    return statistics.median(samples)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    load_module()
    bench = build_native("sec_extract_bench")
    archive = make_archive()
    workers = [n for n in WORKERS if n <= len(os.sched_getaffinity(0))]
    python = sys.executable
    pkg = os.path.join(ROOT, "build", "dev", "pkg")
    env = dict(os.environ, PYTHONPATH=pkg)
    native_script = ("import sys\nfrom ploxen_datasets import ploxen_datasets as n\n"
                     "print(n._sec_internal.extract_all_py(sys.argv[1], force=True)"
                     "['companies'])\n")
    baseline_script = (f"import sys\nsys.path.insert(0, {os.path.dirname(__file__)!r})\n"
                       "from sec_extract import python_pass\n"
                       "print(python_pass(sys.argv[1], sys.argv[2]))\n")

    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())} "
          f"on {os.cpu_count()} processors")
    workdir = workdir_with(archive)
    python_out = tempfile.mkdtemp(prefix="ploxen-extract-bench-py-")
    try:
        python_runs, share_runs = [], []
        native_runs = {n: [] for n in workers}
        for _ in range(rounds):
            python_runs.append(timed_process([python, "-c", baseline_script, archive,
                                              python_out], env))
            for n in workers:
                native_runs[n].append(timed_process([python, "-c", native_script, workdir],
                                                    env, processors=n))
                same_outputs(os.path.join(workdir, "processed"), python_out, n)
            _, _, inflated = timed_process([bench, "inflate", archive], processors=1)
            _, _, ran = timed_process([bench, "run", workdir], processors=1)
            fields, run_seconds = inflated.split(), float(ran.split()[2])
            share_runs.append((float(fields[3]) / run_seconds, float(fields[4]) / run_seconds))
        python_s = statistics.median(run[0] for run in python_runs)
        python_rss = max(run[1] for run in python_runs)
        entries = COMPANIES + PAGES
        print(f"whole-archive pass over {entries} entries "
              f"({os.path.getsize(archive) / 2**20:.0f} MiB), median of {rounds} rounds; "
              "every native run's three files are byte-identical to Python's")
        print(f"{'run':34} {'seconds':>8} {'peak RSS MiB':>13} {'speed-up':>9}")
        print(f"{'Python zipfile + json + csv':34} {python_s:8.2f} {python_rss:13.0f}")
        for n in workers:
            native_s = statistics.median(run[0] for run in native_runs[n])
            native_rss = max(run[1] for run in native_runs[n])
            label = f"extract_all_py, {n} worker{'s' if n > 1 else ''}"
            print(f"{label:34} {native_s:8.2f} {native_rss:13.0f} {python_s / native_s:8.2f}x")
        print("goal: >= 8x with 8 workers, at no more peak RSS than Python's")
        print("share of a one-worker native run (sec_extract_bench, Release) spent reading the "
              f"archive's directory: {statistics.median(s[0] for s in share_runs):.0%}; "
              f"inflating the entries: {statistics.median(s[1] for s in share_runs):.0%}")
        print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
        shutil.rmtree(python_out, ignore_errors=True)

    out = subprocess.run([bench, "read_submission", DOCUMENT, "200"], check=True,
                         capture_output=True, text=True).stdout.split()
    size, native_ns = int(out[1]), float(out[2])
    with open(DOCUMENT, "rb") as f:
        data = f.read()
    loads_ns = median_ns(lambda: json.loads(data), 200)
    picks_ns = median_ns(lambda: python_picks(data), 200)
    print(f"read_submission on the real document ({size} bytes), median of 200 rounds")
    print(f"{'reader':34} {'ms':>8} {'MB/s':>8}")
    for name, ns in [("read_submission", native_ns), ("json.loads", loads_ns),
                     ("json.loads + picks", picks_ns)]:
        print(f"{name:34} {ns / 1e6:8.3f} {size / ns * 1e3:8.0f}")
    print(f"speed-up over json.loads + picks {picks_ns / native_ns:.2f}x (goal >= 2x)")


if __name__ == "__main__":
    main()
