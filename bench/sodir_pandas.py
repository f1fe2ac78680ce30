"""The Sodir CSV cache as the pandas baselines read and write it: every cell a
text, dates read the three ways the cache holds them. Imported only under the
baseline interpreter (bench/baseline_venv.py)."""
import os

import numpy as np
import pandas as pd


def path(csv_dir, name):
    return os.path.join(csv_dir, name + ".csv")


def read(csv_dir, name, **options):
    return pd.read_csv(path(csv_dir, name), dtype=str, keep_default_na=False, na_filter=False,
                       **options)


def write(frame, csv_dir, name):
    frame.to_csv(path(csv_dir, name), index=False, lineterminator="\n")


def parse_dates(cells):
    """The date of each cell: an ISO date in its first ten characters, YYYYMMDD, or epoch ms."""
    text = cells.str.strip()
    iso_like = (text.str.len() >= 10) & (text.str[4:5] == "-")
    iso = pd.to_datetime(text[iso_like].str[:10], format="%Y-%m-%d", errors="coerce")
    number = np.trunc(pd.to_numeric(text[~iso_like], errors="coerce"))
    ymd = number[(number >= 1e7) & (number < 1e8)]
    ymd = pd.to_datetime(ymd.astype("int64").astype(str), format="%Y%m%d", errors="coerce")
    millis = number[number.abs() >= 1e8]
    millis = pd.to_datetime(millis, unit="ms", errors="coerce").dt.floor("D")
    dates = pd.Series(pd.NaT, index=cells.index, dtype="datetime64[s]")
    for part in (iso, ymd, millis):
        dates[part.index] = part.astype("datetime64[s]")
    return dates
