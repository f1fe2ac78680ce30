#!/usr/bin/env python3
"""The Sodir preprocessing as a pandas user would write it: the baseline of bench/preprocess.py.

Usage: python preprocess_pandas.py <csv_dir>
Rewrites the foreign-key tables in place, writes every valid-time copy and the rejects file,
and prints "seconds <s>" (the work, without the imports) and one line per counter.
"""
import json
import os
import sys
import time

import numpy as np
import pandas as pd

from preprocess import TEMPORAL
from sodir_pandas import parse_dates, path, read, write

NAME_COLUMNS = {"nmaName", "fldMainArea", "prlMainArea", "blcMainArea"}
GEOMETRY_COLUMNS = {"SHAPE", "_geometry", "wkt_geometry"}


def lookup(frame, key, value):
    if key not in frame.columns or value not in frame.columns:
        return {}
    pairs = frame[(frame[key] != "") & (frame[value] != "")]
    return dict(zip(pairs[key], pairs[value]))


def join(child, key, mapping, target):
    keys = child[key] if key in child.columns else pd.Series("", index=child.index)
    values = keys.map(mapping)
    misses = int(values.isna().sum())
    child[target] = values.fillna("")
    return misses


def has_value(frame, column):
    return column in frame.columns and bool((frame[column] != "").any())


def petreg_pass(csv_dir):
    if not os.path.isfile(path(csv_dir, "petreg_licence")):
        return None
    parent = read(csv_dir, "petreg_licence")
    numbered = "ptl_id" not in parent.columns
    if numbered:
        parent["ptl_id"] = [str(i) for i in range(1, len(parent) + 1)]
        write(parent, csv_dir, "petreg_licence")
    mapping = lookup(parent, "ptlPetregLicenceID", "ptl_id")
    misses = 0
    for name in ("petreg_licence_message", "petreg_licence_licensee", "petreg_licence_operator"):
        if not os.path.isfile(path(csv_dir, name)):
            continue
        child = read(csv_dir, name)
        if not numbered and "ptl_id" in child.columns:
            continue
        misses += join(child, "ptlPetregLicenceID", mapping, "ptl_id")
        write(child, csv_dir, name)
    return misses


def name_join_pass(csv_dir, parent_name, child_name, parent_key, parent_value, child_key, target):
    if not (os.path.isfile(path(csv_dir, parent_name)) and os.path.isfile(path(csv_dir, child_name))):
        return None
    parent = read(csv_dir, parent_name)
    child = read(csv_dir, child_name)
    if has_value(child, target):
        return 0
    misses = join(child, child_key, lookup(parent, parent_key, parent_value), target)
    write(child, csv_dir, child_name)
    return misses


def chrono_pass(csv_dir):
    if not os.path.isfile(path(csv_dir, "strat_chrono")):
        return None
    units = read(csv_dir, "strat_chrono")
    if (len(units.columns) == 0 or has_value(units, "strat_chrono_parent_npdid")
            or "strat_chrono_name" not in units.columns
            or "strat_chrono_parent_name" not in units.columns):
        return 0
    mapping = lookup(units, "strat_chrono_name", "NPDID_strat_chrono")
    misses = join(units, "strat_chrono_parent_name", mapping, "strat_chrono_parent_npdid")
    write(units, csv_dir, "strat_chrono")
    return misses


def record_json(row):
    cells = {name: cell for name, cell in row.items() if name not in GEOMETRY_COLUMNS}
    return json.dumps(dict(sorted(cells.items())), ensure_ascii=False, separators=(",", ":"))


def temporal_copies(csv_dir):
    tables = kept = empty = dropped = 0
    rejects = []
    for table, from_column, to_column, id_column, *_ in TEMPORAL:
        copy = "_derived_temporal_" + table
        if not os.path.isfile(path(csv_dir, table)):
            if os.path.isfile(path(csv_dir, copy)):
                os.remove(path(csv_dir, copy))
            continue
        frame = read(csv_dir, table)
        if from_column in frame.columns and to_column in frame.columns:
            start = parse_dates(frame[from_column])
            end = parse_dates(frame[to_column])
            day_before = start - pd.Timedelta(days=1)
            inverted = (end < day_before).to_numpy()
            empty += int((end == day_before).sum())
            for position in np.flatnonzero(inverted):
                row = frame.iloc[position]
                rejects.append([table, str(position + 1), "inverted",
                                row[id_column] if id_column in frame.columns else "",
                                row[from_column], row[to_column], record_json(row)])
            dropped += int(inverted.sum())
            frame = frame[~inverted]
        for column in frame.columns:
            if column in NAME_COLUMNS:
                frame[column] = frame[column].str.upper()
        write(frame, csv_dir, copy)
        tables += 1
        kept += len(frame)
    write(pd.DataFrame(rejects, columns=["table", "row", "reason", "entity", "from", "to",
                                         "record"]), csv_dir, "_derived_temporal_rejects")
    return tables, kept, empty, dropped


def main():
    csv_dir = sys.argv[1]
    start = time.perf_counter()
    petreg = petreg_pass(csv_dir)
    seismic = name_join_pass(csv_dir, "seismic_acquisition", "seismic_acquisition_progress",
                             "seaName", "seaNpdidSurvey", "seaSurveyName", "seaNpdidSurvey")
    chrono = chrono_pass(csv_dir)
    announced = name_join_pass(csv_dir, "block", "announced_history", "blcName",
                               "blcNpdidBlock", "block", "blcNpdidBlock")
    tables, kept, empty, dropped = temporal_copies(csv_dir)
    seconds = time.perf_counter() - start
    print(f"seconds {seconds:.6f}")
    for name, value in [("petreg_licence_pk", petreg), ("seismic_progress_fk", seismic),
                        ("chrono_parent_fk", chrono), ("announced_block_fk", announced),
                        ("temporal_tables", tables), ("temporal_rows_kept", kept),
                        ("temporal_empty_kept", empty), ("temporal_inverted_dropped", dropped)]:
        print(name, value)


if __name__ == "__main__":
    main()
