#!/usr/bin/env python3
"""Times fetch_form4_batch over items whose files all exist against plain Python.

Side by side in one run, over 100,000 Form 4 items (1,000 companies with 100
filings each) whose form4.xml files are already in a scratch workdir, so that
no request is sent:
  - fetch_form4_batch with a progress callable (list.append) and without one;
  - a Python loop that builds each item's path and calls os.path.isfile.
Prints the median items per second of each and the ratio native / Python.

Stages the extension with scripts/dev-python.sh (build/dev/pkg) unless
PLOXEN_NO_BUILD is set. Usage: python3 bench/fetch_batch.py [rounds]
"""
import os
import shutil
import sys
import tempfile

from sec_acquisition import load_module, median_seconds

COMPANIES = 1_000
FILINGS = 100
UA = "Bench Runner bench@example.com"


def make_workdir(root):
    """The batch and the workdir holding every item's form4.xml."""
    batch = []
    for cik in range(1, COMPANIES + 1):
        for n in range(FILINGS):
            accession = f"{cik:010d}-24-{n:06d}"
            folder = os.path.join(root, "raw", "filings", str(cik), accession.replace("-", ""))
            os.makedirs(folder)
            with open(os.path.join(folder, "form4.xml"), "w") as out:
                out.write("<ownershipDocument/>")
            batch.append((cik, accession, "xslF345X05/form4.xml"))
    return batch


def python_loop(workdir, batch):
    present = 0
    for cik, accession, _ in batch:
        path = os.path.join(workdir, "raw", "filings", str(cik), accession.replace("-", ""),
                            "form4.xml")
        if os.path.isfile(path):
            present += 1
    return present


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    sec = load_module()
    workdir = tempfile.mkdtemp(prefix="ploxen-fetch-bench-")
    try:
        batch = make_workdir(workdir)
        items = len(batch)
        assert sec.fetch_form4_batch(workdir, user_agent=UA, batch=batch) == (0, items)
        assert python_loop(workdir, batch) == items
        events = []
        timings = {
            "fetch_form4_batch, progress=list.append": median_seconds(
                lambda: (events.clear(), sec.fetch_form4_batch(
                    workdir, user_agent=UA, batch=batch, progress=events.append)), rounds),
            "fetch_form4_batch, no progress": median_seconds(
                lambda: sec.fetch_form4_batch(workdir, user_agent=UA, batch=batch), rounds),
        }
        python = median_seconds(lambda: python_loop(workdir, batch), rounds)
        print(f"{items} items present, median of {rounds} rounds")
        print(f"{'run':42} {'items/s':>12} {'vs Python':>10}")
        for name, seconds in timings.items():
            print(f"{name:42} {items / seconds:12.0f} {python / seconds:10.2f}")
        print(f"{'Python os.path.isfile loop':42} {items / python:12.0f} {1.0:10.2f}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
