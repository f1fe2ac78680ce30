#!/usr/bin/env python3
"""Times the ticker-list parser and the dispatch plan against plain Python.

Side by side in one run:
  - parse_tickers_json_py on the real ticker list (tests/fixtures/sec) against
    json.loads plus the same member filtering written in Python;
  - prepare_dispatch_plan_py on a generated filing_index.csv of one million
    rows against the same selection written with Python's csv module.
Prints the median time of each and the ratio Python / native.

Stages the extension with scripts/dev-python.sh (build/dev/pkg) unless
PLOXEN_NO_BUILD is set. Usage: python3 bench/sec_acquisition.py [rounds]
"""
import csv
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKERS = os.path.join(ROOT, "tests", "fixtures", "sec", "company_tickers.json")
ROWS = 1_000_000

BUCKETS = {
    "form3": ["3", "3/A"], "form4": ["4", "4/A"], "form5": ["5", "5/A"],
    "form144": ["144", "144/A"], "form13f": ["13F-HR", "13F-HR/A"], "form8k": ["8-K", "8-K/A"],
    "sc13d": ["SC 13D", "SC 13D/A", "SCHEDULE 13D", "SCHEDULE 13D/A"],
    "sc13g": ["SC 13G", "SC 13G/A", "SCHEDULE 13G", "SCHEDULE 13G/A"],
    "def14a": ["DEF 14A", "DEFA14A", "PRE 14A"], "form10k": ["10-K", "10-K/A"],
}
BUCKET_OF = {form: name for name, forms in BUCKETS.items() for form in forms}


def load_module():
    if not os.environ.get("PLOXEN_NO_BUILD"):
        env = dict(os.environ, JOBS=os.environ.get("JOBS", "3"))
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "dev-python.sh")], check=True,
                       stdout=subprocess.DEVNULL, env=env)
    sys.path.insert(0, os.path.join(ROOT, "build", "dev", "pkg"))
    from ploxen_datasets import ploxen_datasets as native
    return native._sec_internal


def median_seconds(function, rounds):
    samples = []
    for _ in range(rounds):
        start = time.perf_counter()
        function()
        samples.append(time.perf_counter() - start)
    return statistics.median(samples)


def python_tickers(text):
    root = json.loads(text)
    tickers = {}
    if not isinstance(root, dict):
        return tickers
    for name in sorted(root, key=lambda key: key.encode("utf-8")):
        company = root[name]
        if not isinstance(company, dict):
            continue
        ticker = company.get("ticker")
        if not isinstance(ticker, str) or not ticker:
            continue
        cik = company.get("cik_str")
        if type(cik) is not int or cik < 0 or cik >= 2**64:
            continue
        key = ticker.translate(UPPER)
        tickers[key] = cik
    return tickers


UPPER = str.maketrans("abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")


def parse_decimal(text):
    digits = text[1:] if text.startswith("+") else text
    if not digits or not digits.isascii() or not digits.isdigit():
        return None
    value = int(digits)
    return value if value < 2**64 else None


def python_plan(path, companies, year_lo, year_hi):
    company_set = set(companies) if companies else None
    plan = {}
    with open(path, newline="", encoding="utf-8", errors="strict") as handle:
        rows = csv.reader(handle)
        header = next(rows)
        cik_at = header.index("cik")
        date_at = header.index("filed_date")
        form_at = header.index("form_type")
        accession_at = header.index("accession_number")
        document_at = header.index("primary_document") if "primary_document" in header else None
        width = len(header)
        for row in rows:
            if len(row) != width:
                continue
            cik = parse_decimal(row[cik_at])
            if cik is None or (company_set is not None and cik not in company_set):
                continue
            filed = row[date_at]
            year = parse_decimal(filed[:4]) if len(filed.encode("utf-8")) >= 4 else None
            if year is None or year < year_lo or year > year_hi:
                continue
            accession = row[accession_at]
            if not accession:
                continue
            bucket = BUCKET_OF.get(row[form_at])
            if bucket is None:
                continue
            document = row[document_at] if document_at is not None else ""
            plan.setdefault(bucket, []).append((cik, accession, document))
    return plan


def write_index(path):
    forms = ["4", "4", "4", "8-K", "10-Q", "10-K", "3", "SC 13G/A", "424B2", "DEF 14A",
             "13F-HR", "144", "S-1", "6-K"]
    rng = random.Random(7)
    with open(path, "w", newline="", encoding="utf-8") as handle:
        writer = csv.writer(handle, lineterminator="\n")
        writer.writerow(["accession_number", "cik", "form_type", "filed_date", "report_date",
                         "primary_document"])
        for i in range(ROWS):
            cik = rng.randrange(1, 2_000_000)
            year = rng.randrange(2005, 2025)
            form = rng.choice(forms)
            writer.writerow([f"{cik:010d}-{year % 100:02d}-{i % 1000000:06d}", str(cik), form,
                             f"{year}-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}",
                             f"{year}-03-31" if form == "10-Q" else "",
                             f"doc{i}.htm" if i % 5 else "xslF345X05/wk-form4_1.xml"])


def report(name, native_s, python_s):
    print(f"{name:<34} native {native_s * 1000:9.2f} ms   python {python_s * 1000:9.2f} ms   "
          f"python/native {python_s / native_s:6.1f}x")


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    sec = load_module()

    with open(TICKERS, encoding="utf-8") as handle:
        text = handle.read()
    assert sec.parse_tickers_json_py(text) == python_tickers(text)
    report("parse_tickers_json_py",
           median_seconds(lambda: sec.parse_tickers_json_py(text), rounds * 4),
           median_seconds(lambda: python_tickers(text), rounds * 4))

    with tempfile.TemporaryDirectory() as workdir:
        path = os.path.join(workdir, "processed", "filing_index.csv")
        os.makedirs(os.path.dirname(path))
        write_index(path)
        cases = [
            ("prepare_dispatch_plan_py (all)", None, 2005, 2024),
            ("prepare_dispatch_plan_py (subset)", list(range(1, 2_000_000, 97)), 2018, 2022),
        ]
        for name, companies, lo, hi in cases:
            native = sec.prepare_dispatch_plan_py(workdir, companies=companies, year_lo=lo,
                                                  year_hi=hi)
            assert native == python_plan(path, companies, lo, hi)
            report(name,
                   median_seconds(lambda: sec.prepare_dispatch_plan_py(
                       workdir, companies=companies, year_lo=lo, year_hi=hi), rounds),
                   median_seconds(lambda: python_plan(path, companies, lo, hi), rounds))


if __name__ == "__main__":
    main()
