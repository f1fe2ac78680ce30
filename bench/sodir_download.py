#!/usr/bin/env python3
"""The Sodir layer download and the GeoJSON-to-WKT conversion against Python.

Builds bench/sodir_download_bench in Release mode (build/bench) and starts it
as a loopback stand-in of the FactMaps service holding one layer (100,000
features by default: 100 pages of 1000; 15 properties with two epoch-millisecond
date columns; polygons of 20 to 200 vertices). Then, one after the other, each
in a fresh process, it downloads the layer to CSV with:
  - sodir::orchestrator::download_layer (C++);
  - a Python script with requests + json + csv + shapely (WKT), paging the same way;
  - pandas (json_normalize, to_csv) + shapely, paging the same way;
and prints wall time and peak resident memory with the ratios. Last it times
sodir::geojson_to_wkt against shapely's wkt.dumps(shape(g)) on the same
geometries (already parsed on both sides).

Usage: python3 bench/sodir_download.py [features] [geometries]
The baselines run in bench/baseline_venv.py's environment (PLOXEN_BENCH_VENV).
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from baseline_venv import baseline_python  # noqa: E402
from native_bench import BUILD, build_native  # noqa: E402

BENCH = os.path.join(BUILD, "sodir_download_bench")
LAYER = "/api/rest/services/DataService/Data/FeatureServer/7000"

COMMON = r'''
import datetime, resource, sys, time
from shapely.geometry import shape
from shapely import wkt

ROOT, OUT = sys.argv[1], sys.argv[2]
LAYER = "%s"
PAGE = ROOT + LAYER + ("/query?where=1%%3D1&outFields=*&returnGeometry=true&outSR=4326"
                       "&resultOffset={}&resultRecordCount=1000&f=geojson")
DATE_SUFFIXES = ("date", "from", "to", "updated")
EPOCH = datetime.datetime(1970, 1, 1)

def to_wkt(geometry):
    return None if geometry is None else wkt.dumps(shape(geometry), trim=True)

def to_date(value):
    return (EPOCH + datetime.timedelta(milliseconds=value)).strftime("%%Y-%%m-%%d")

def is_date_column(name):
    return len(name) > 1 and name.lower().endswith(DATE_SUFFIXES)

def report(rows, start):
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(rows, "%%.3f" %% (time.perf_counter() - start), peak)
''' % LAYER

REQUESTS_SCRIPT = COMMON + r'''
import csv, json, requests

start = time.perf_counter()
session = requests.Session()
rows, offset = [], 0
while True:
    page = json.loads(session.get(PAGE.format(offset)).content)
    features = page.get("features") or []
    for feature in features:
        row = dict(feature.get("properties") or {})
        if feature.get("geometry") is not None:
            row["wkt_geometry"] = to_wkt(feature["geometry"]) or ""
        rows.append(row)
    if len(features) < 1000:
        break
    offset += 1000
names = set()
for row in rows:
    names.update(row)
columns = sorted(names - {"wkt_geometry"}) + (["wkt_geometry"] if "wkt_geometry" in names else [])
for column in filter(is_date_column, columns):
    first = next((row[column] for row in rows if row.get(column) is not None), None)
    if isinstance(first, int) and not isinstance(first, bool) and first >= 946684800000:
        for row in rows:
            value = row.get(column)
            if isinstance(value, int) and not isinstance(value, bool):
                row[column] = to_date(value)
with open(OUT, "w", newline="", encoding="utf-8") as f:
    writer = csv.DictWriter(f, fieldnames=columns, lineterminator="\n")
    writer.writeheader()
    writer.writerows(rows)
report(len(rows), start)
'''

PANDAS_SCRIPT = COMMON + r'''
import pandas as pd, requests

start = time.perf_counter()
session = requests.Session()
features, offset = [], 0
while True:
    page = session.get(PAGE.format(offset)).json()
    batch = page.get("features") or []
    features.extend(batch)
    if len(batch) < 1000:
        break
    offset += 1000
frame = pd.json_normalize([feature.get("properties") or {} for feature in features], max_level=0)
frame["wkt_geometry"] = [to_wkt(feature.get("geometry")) for feature in features]
del features
columns = sorted(c for c in frame.columns if c != "wkt_geometry") + ["wkt_geometry"]
frame = frame[columns]
for column in filter(is_date_column, columns):
    values = frame[column].dropna()
    if len(values) and values.iloc[0] >= 946684800000:
        frame[column] = pd.to_datetime(frame[column], unit="ms").dt.strftime("%Y-%m-%d")
frame.to_csv(OUT, index=False, lineterminator="\n")
report(len(frame), start)
'''

WKT_SCRIPT = r'''
import json, sys, time
from shapely.geometry import shape
from shapely import wkt
with open(sys.argv[1]) as f:
    geometries = json.load(f)
best, size = 1e300, 0
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    texts = [wkt.dumps(shape(g), trim=True) for g in geometries]
    best = min(best, time.perf_counter() - start)
    size = sum(map(len, texts))
print(len(geometries), "%.4f" % best, size)
'''


def run(command):
    """(rows, seconds, peak KiB) printed by a download run."""
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
    return int(out[0]), float(out[1]), int(out[2])


def main():
    features = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    geometries = int(sys.argv[2]) if len(sys.argv) > 2 else 20_000
    build_native("sodir_download_bench")
    python = baseline_python()
    server = subprocess.Popen([BENCH, "serve", str(features)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        root = "http://127.0.0.1:" + server.stdout.readline().strip()
        with tempfile.TemporaryDirectory() as tmp:
            runs = {
                "download_layer": [BENCH, "download", root, os.path.join(tmp, "cpp.csv")],
                "requests+json+csv+shapely": [python, "-c", REQUESTS_SCRIPT, root,
                                              os.path.join(tmp, "requests.csv")],
                "pandas+shapely": [python, "-c", PANDAS_SCRIPT, root,
                                   os.path.join(tmp, "pandas.csv")],
            }
            results = {name: run(command) for name, command in runs.items()}
            sizes = {name: os.path.getsize(command[-1]) for name, command in runs.items()}
            print(f"layer download, {features} features:")
            ours = results["download_layer"]
            for name, (rows, secs, peak) in results.items():
                line = f"  {name:28s} rows {rows:7d}  {secs:8.2f} s  peak {peak / 1024:8.1f} MiB"
                line += f"  csv {sizes[name] / 2**20:7.1f} MiB"
                if name != "download_layer":
                    line += f"  speed-up x{secs / ours[1]:.2f}  memory ratio {ours[2] / peak:.2f}"
                print(line)

            path = os.path.join(tmp, "geometries.json")
            subprocess.run([BENCH, "geometries", str(geometries), path], check=True)
            cpp = subprocess.run([BENCH, "wkt", path, "5"], check=True, capture_output=True,
                                 text=True).stdout.split()
            py = subprocess.run([python, "-c", WKT_SCRIPT, path, "3"], check=True,
                                capture_output=True, text=True).stdout.split()
            print(f"geojson_to_wkt, {cpp[0]} polygons (best of runs):")
            print(f"  sodir::geojson_to_wkt        {float(cpp[1]):8.3f} s  wkt {int(cpp[2])} bytes")
            print(f"  shapely wkt.dumps(shape(g))  {float(py[1]):8.3f} s  wkt {int(py[2])} bytes"
                  f"  speed-up x{float(py[1]) / float(cpp[1]):.2f}")
    finally:
        server.stdin.close()
        server.wait()


if __name__ == "__main__":
    main()
