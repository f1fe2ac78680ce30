#!/usr/bin/env python3
"""Times the discovery volume pass against the same table written with pandas.

Generates a synthetic Sodir cache (scale 1: 10,000 discoveries, 100,000
discovery_reserves rows over several estimate dates, 50,000 field_reserves
rows, with wellbores and field inclusion history) and the same ten times
larger, then for each scale runs, side by side:
  - bench/discovery_volumes_bench (Release build in build/bench): the pass;
  - bench/discovery_volumes_pandas.py under the baseline interpreter
    (bench/baseline_venv.py): read_csv, groupby to the latest consistent
    date, sums, json.dumps of the rows, hashlib.sha256, to_csv.
Checks that both give every discovery the same volume id, and prints the
median seconds, the ratio pandas / native and the growth from 1x to 10x.

Usage: python3 bench/discovery_volumes.py [rounds]
"""
import csv
import os
import random
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from baseline_venv import baseline_python  # noqa: E402
from native_bench import ROOT, build_native, key_values  # noqa: E402

CLASSES = ["19A", "19E", "7F", "3A", "4F", "5A", "6"]


def write_csv(path, header, rows):
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)


def date(rng, first_year, last_year):
    return f"{rng.randint(first_year, last_year)}-{rng.randint(1, 12):02}-{rng.randint(1, 28):02}"


def volume(rng, empty_share=0.15):
    return "" if rng.random() < empty_share else f"{rng.uniform(0, 60):.2f}"


def generate(csv_dir, scale, seed=19):
    rng = random.Random(seed)
    n = 10_000 * scale
    ids = rng.sample(range(10_000, 10_000 + 50 * n), n)
    field_ids = rng.sample(range(40_000_000, 40_000_000 + 50 * n), n // 4)

    discoveries, wellbores, history = [], [], []
    for i, ident in enumerate(ids):
        field = str(rng.choice(field_ids)) if rng.random() < 0.6 else ""
        r = rng.random()
        reported = (str(rng.choice(ids)) if r < 0.08 else str(9_000_000_000 + i) if r < 0.09
                    else str(ident) if r < 0.5 else "")
        included = date(rng, 1970, 2020) if field and rng.random() < 0.3 else ""
        wellbore = str(1_000_000 + i) if rng.random() < 0.9 else ""
        discoveries.append([f"DISC {ident}", str(ident), rng.choice(["PRODUCING", "SHUT DOWN"]),
                            rng.choice(["OIL", "GAS", "OIL/GAS"]), field, included,
                            str(rng.randint(1967, 2023)), reported, wellbore,
                            f"https://factpages.example/discovery/{ident}", "2024-05-01"])
        if wellbore and rng.random() < 0.85:
            wellbores.append([f"W {wellbore}", wellbore, date(rng, 1966, 2023),
                              date(rng, 1966, 2023), "EXPLORATION"])
        if field and rng.random() < 0.3:
            for _ in range(rng.randint(1, 2)):
                history.append([f"F {field}", field, f"DISC {ident}", str(ident),
                                date(rng, 1970, 2020), ""])
    rng.shuffle(discoveries)
    write_csv(os.path.join(csv_dir, "discovery.csv"),
              ["dscName", "dscNpdidDiscovery", "dscCurrentActivityStatus", "dscHcType",
               "fldNpdidField", "dscDateFromInclInField", "dscDiscoveryYear",
               "dscNpdidResInclInDisc", "wlbNpdidWellbore", "dscFactPageUrl", "DatesyncNPD"],
              discoveries)
    write_csv(os.path.join(csv_dir, "wellbore.csv"),
              ["wlbWellboreName", "wlbNpdidWellbore", "wlbCompletionDate", "wlbEntryDate",
               "wlbPurpose"], wellbores)
    write_csv(os.path.join(csv_dir, "field_discoveries_incl_hst.csv"),
              ["fldName", "fldNpdidField", "dscName", "dscNpdidDiscovery",
               "fldDiscoveryInclFromDate", "fldDiscoveryInclToDate"], history)

    reserves = []
    with_reserves = rng.sample(ids, int(0.7 * n))
    while len(reserves) < 100_000 * scale:
        for ident in with_reserves:
            dates = sorted({f"{year}-12-31" for year in rng.sample(range(1995, 2024), 5)})
            for k, when in enumerate(dates):
                for rc in rng.sample(CLASSES, rng.randint(2, 4)):
                    row = [f"DISC {ident}", str(ident), rc, volume(rng), volume(rng),
                           volume(rng, 0.5), volume(rng, 0.5), volume(rng), when, "2024-05-01"]
                    reserves.append(row)
                    if rng.random() < 0.02:
                        reserves.append(list(row))  # a repeated row
                    if k == len(dates) - 1 and rng.random() < 0.05:
                        clash = list(row)
                        clash[3] = f"{rng.uniform(60, 90):.2f}"
                        reserves.append(clash)  # the latest date in conflict
            if len(reserves) >= 100_000 * scale:
                break
    write_csv(os.path.join(csv_dir, "discovery_reserves.csv"),
              ["dscName", "dscNpdidDiscovery", "dscReservesRC", "dscRecoverableOil",
               "dscRecoverableGas", "dscRecoverableNGL", "dscRecoverableCondensate",
               "dscRecoverableOe", "dscDateOffResEstDisplay", "DatesyncNPD"],
              reserves[:100_000 * scale])

    field_rows = []
    for field in field_ids:
        for year in range(2004, 2024):
            field_rows.append([f"F {field}", field, volume(rng), volume(rng), volume(rng, 0.5),
                               volume(rng, 0.5), volume(rng), volume(rng), f"{year}-12-31",
                               "2024-05-01"])
    write_csv(os.path.join(csv_dir, "field_reserves.csv"),
              ["fldName", "fldNpdidField", "fldRecoverableOil", "fldRecoverableGas",
               "fldRecoverableNGL", "fldRecoverableCondensate", "fldRecoverableOE",
               "fldRemainingOil", "fldDateOffResEstDisplay", "DatesyncNPD"], field_rows)


def native_seconds(program, csv_dir, rounds):
    out = subprocess.run([program, csv_dir, str(rounds)],
                         check=True, capture_output=True, text=True).stdout
    fields = key_values(out)
    return float(fields["seconds"]), fields["counts"]


def pandas_seconds(csv_dir, out_path, rounds):
    script = os.path.join(ROOT, "bench", "discovery_volumes_pandas.py")
    samples = []
    for _ in range(rounds):
        out = subprocess.run([baseline_python(), script, csv_dir, out_path], check=True,
                             capture_output=True, text=True).stdout
        samples.append(float(out.split()[-1]))
    return statistics.median(samples)


def volume_ids(path):
    with open(path, newline="", encoding="utf-8") as f:
        return {row["dscNpdidDiscovery"]: row["volume_id"] for row in csv.DictReader(f)}


def same_cell(column, ours, theirs):
    """Equal texts, or for a volume column numbers within rounding: pandas sums
    with compensation, the pass in plain order."""
    if ours == theirs:
        return True
    if "recoverable" not in column or not ours or not theirs:
        return False
    a, b = float(ours), float(theirs)
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b))


def cell_differences(native_path, pandas_path):
    """{column: rows where the two files differ}, rows matched by discovery."""
    with open(native_path, newline="", encoding="utf-8") as f:
        ours = {row["dscNpdidDiscovery"]: row for row in csv.DictReader(f)}
    with open(pandas_path, newline="", encoding="utf-8") as f:
        theirs = {row["dscNpdidDiscovery"]: row for row in csv.DictReader(f)}
    differences = {}
    for ident, row in ours.items():
        for column, cell in row.items():
            if not same_cell(column, cell, theirs.get(ident, {}).get(column)):
                differences[column] = differences.get(column, 0) + 1
    return differences


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    program = build_native("discovery_volumes_bench")
    results = {}
    with tempfile.TemporaryDirectory(prefix="volume-bench-") as tmp:
        for scale in (1, 10):
            csv_dir = os.path.join(tmp, f"x{scale}")
            os.makedirs(csv_dir)
            generate(csv_dir, scale)
            native, counts = native_seconds(program, csv_dir, rounds)
            pandas_out = os.path.join(tmp, f"pandas-x{scale}.csv")
            baseline = pandas_seconds(csv_dir, pandas_out, rounds)
            native_out = os.path.join(csv_dir, "_derived_discovery_volume.csv")
            ours, theirs = volume_ids(native_out), volume_ids(pandas_out)
            same = sum(1 for k, v in ours.items() if theirs.get(k) == v)
            print(f"x{scale}: native {native:.3f} s  pandas {baseline:.3f} s  "
                  f"pandas/native {baseline / native:.1f}  counts {counts}  "
                  f"equal volume ids {same}/{len(ours)}"
                  + ("" if len(ours) == len(theirs) else f" (pandas rows {len(theirs)})"))
            differences = cell_differences(native_out, pandas_out)
            if differences:
                print(f"x{scale}: cells that differ, by column: {differences}")
            results[scale] = native
    print(f"native x10 / x1 {results[10] / results[1]:.1f}")


if __name__ == "__main__":
    main()
