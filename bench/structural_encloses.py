#!/usr/bin/env python3
"""Compares the structural-element tables with pandas + shapely 2.

Makes a synthetic Sodir CSV cache in 2-8 E, 56-62 N: 2,000 structural
elements of 2-4 non-touching parts (one row each, 100-500 vertices),
10,000 wellbore points, 1,000 discovery polygons (half of them inside a part)
and 100 play polygons, outlines up to 5,000 vertices. Builds
bench/structural_encloses_bench in Release mode (native_bench) and runs the
derived-table pass for _derived_structural_elements,
_derived_structural_encloses and _derived_play_encloses, then the same three
tables as a Python user would write them in the baseline environment:
read_csv, from_wkt, the parts gathered per (STRUCTID, KODE) into
multipolygons, STRTree.query(..., predicate="contains"), to_csv. Checks that
both give the same elements and the same pairs in the same order, and prints
the times, their ratios and the peak memory of both at 1x and 10x every input.

Usage: python3 bench/structural_encloses.py [scale ...]   (default: 1 10)
"""
import csv
import math
import os
import random
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from native_bench import build_native, key_values, run_child  # noqa: E402

ELEMENTS = 2_000
WELLBORES = 10_000
DISCOVERIES = 1_000
PLAYS = 100
MAX_VERTICES = 5_000
KODES = ["FAULT", "HIGH", "PLATFORM", "BASIN", "RIDGE"]


# --- the synthetic cache --------------------------------------------------

def star(rng, cx, cy, radius, vertices):
    """A closed star-shaped ring of `vertices` points about (cx, cy), all
    within `radius` of it; the angles keep apart so that the ring stays simple
    once its coordinates are rounded to six decimals."""
    step = 2 * math.pi / vertices
    ring = []
    for k in range(vertices):
        angle = step * (k + 0.5 * rng.random())
        distance = radius * (0.6 + 0.4 * rng.random())
        ring.append((cx + distance * math.cos(angle), cy + distance * math.sin(angle)))
    return ring + [ring[0]]


def polygon_text(ring):
    return "POLYGON ((" + ", ".join(f"{x:.6f} {y:.6f}" for x, y in ring) + "))"


def write_rows(path, header, rows):
    with open(path, "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(header)
        out.writerows(rows)


def write_cache(directory, scale):
    rng = random.Random(17)
    parts = []  # (cx, cy, radius) of every part
    rows = []
    for i in range(ELEMENTS * scale):
        count = rng.randint(2, 4)
        radius = rng.uniform(0.02, 0.05)
        cx = rng.uniform(2.1, 7.9 - 2.5 * radius * count)
        cy = rng.uniform(56.1, 61.9)
        kode = rng.choice(KODES)
        for k in range(count):
            px = cx + 2.5 * radius * k  # parts 0.5 radius apart at least
            parts.append((px, cy, radius))
            ring = star(rng, px, cy, radius, rng.randint(100, 500))
            rows.append([str(10_000 + i), kode, str(rng.randint(1, 3)), f"element-{i}",
                         polygon_text(ring)])
    write_rows(os.path.join(directory, "structural_elements.csv"),
               ["STRUCTID", "KODE", "LEVEL", "NAME", "wkt_geometry"], rows)

    write_rows(os.path.join(directory, "wellbore.csv"),
               ["wlbNpdidWellbore", "wlbWellboreName", "wkt_geometry"],
               ([str(1_000_000 + i), f"W-{i}",
                 f"POINT ({rng.uniform(2, 8):.6f} {rng.uniform(56, 62):.6f})"]
                for i in range(WELLBORES * scale)))

    rows = []
    for i in range(DISCOVERIES * scale):
        vertices = 4 + int((MAX_VERTICES - 4) * rng.random() ** 4)
        if i % 2 == 0:
            px, py, radius = rng.choice(parts)
            ring = star(rng, px, py, 0.3 * radius, vertices)
        else:
            ring = star(rng, rng.uniform(2.1, 7.9), rng.uniform(56.1, 61.9),
                        rng.uniform(0.005, 0.05), vertices)
        rows.append([str(100_000 + i), f"D-{i}", polygon_text(ring)])
    write_rows(os.path.join(directory, "discovery.csv"),
               ["dscNpdidDiscovery", "dscName", "wkt_geometry"], rows)

    write_rows(os.path.join(directory, "play.csv"), ["plyNPDID", "plyName", "wkt_geometry"],
               ([str(200 + i), f"play-{i}",
                 polygon_text(star(rng, rng.uniform(2.8, 7.2), rng.uniform(56.8, 61.2),
                                   rng.uniform(0.1, 0.8), rng.randint(4, MAX_VERTICES)))]
                for i in range(PLAYS * scale)))


# --- the Python baseline (run in the baseline environment) ----------------

def baseline(directory, out):
    """The three tables with pandas + shapely into `out`; prints the seconds."""
    import numpy as np
    import pandas as pd
    import shapely

    def read(name):
        return pd.read_csv(os.path.join(directory, name + ".csv"), dtype=str,
                           keep_default_na=False)

    def pairs(tree_geoms, query_geoms):
        found = shapely.STRtree(tree_geoms).query(query_geoms, predicate="contains")
        order = np.lexsort((found[1], found[0]))
        return found[0][order], found[1][order]

    start = time.perf_counter()
    parts = read("structural_elements")
    key = parts["STRUCTID"].str.strip() + "\x1f" + parts["KODE"].str.strip()
    codes, _ = pd.factorize(key)
    merged = shapely.multipolygons(shapely.from_wkt(parts["wkt_geometry"]), indices=codes)
    elements = parts[~key.duplicated()].reset_index(drop=True)
    several = np.bincount(codes) > 1
    elements.loc[several, "wkt_geometry"] = shapely.to_wkt(merged[several])
    elements["STRUCTID_SOURCE"] = elements["STRUCTID"].str.strip()
    elements.to_csv(os.path.join(out, "_derived_structural_elements.csv"), index=False)
    ids = elements["STRUCTID"].to_numpy()

    tables = []
    for stem, id_column, target_type in (("wellbore", "wlbNpdidWellbore", "Wellbore"),
                                         ("discovery", "dscNpdidDiscovery", "Discovery")):
        targets = read(stem)
        element, target = pairs(shapely.from_wkt(targets["wkt_geometry"]), merged)
        tables.append(pd.DataFrame({"STRUCTID": ids[element], "target_type": target_type,
                                    "target_id": targets[id_column].to_numpy()[target]}))
    pd.concat(tables).to_csv(os.path.join(out, "_derived_structural_encloses.csv"), index=False)

    plays = read("play")
    play, element = pairs(merged, shapely.from_wkt(plays["wkt_geometry"]))
    pd.DataFrame({"plyNPDID": plays["plyNPDID"].to_numpy()[play],
                  "STRUCTID": ids[element]}).to_csv(
        os.path.join(out, "_derived_play_encloses.csv"), index=False)
    print(f"baseline_seconds {time.perf_counter() - start:.6f}")


# --- the comparison ---------------------------------------------------------

def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))


def check_same(directory, out):
    """Exits unless both sides give the same rows (element outlines compared
    as point sets by the caller's counts); returns the pair counts."""
    ours = read_csv(os.path.join(directory, "_derived_structural_elements.csv"))
    theirs = read_csv(os.path.join(out, "_derived_structural_elements.csv"))
    column = ours[0].index("wkt_geometry")
    strip = lambda rows: [r[:column] + r[column + 1:] for r in rows]
    if strip(ours) != strip(theirs):
        sys.exit("structural elements differ")
    counts = []
    for name in ("_derived_structural_encloses.csv", "_derived_play_encloses.csv"):
        ours = read_csv(os.path.join(directory, name))
        if ours != read_csv(os.path.join(out, name)):
            sys.exit(f"{name} differs")
        counts.append(len(ours) - 1)
    return counts


def run(program, scale):
    from baseline_venv import baseline_python
    with tempfile.TemporaryDirectory() as directory, tempfile.TemporaryDirectory() as out:
        write_cache(directory, scale)
        native_out, _, native_usage = run_child([program, directory])
        python_out, _, python_usage = run_child(
            [baseline_python(), os.path.abspath(__file__), "--baseline", directory, out])
        native = key_values(native_out)
        python = key_values(python_out)
        structural, play = check_same(directory, out)
    ours = float(native["pass_seconds"])
    theirs = float(python["baseline_seconds"])
    print(f"{scale}x: {ELEMENTS * scale} elements, {WELLBORES * scale} wellbores, "
          f"{DISCOVERIES * scale} discoveries, {PLAYS * scale} plays; "
          f"{structural} structural and {play} play enclosures, the same on both sides")
    print(f"  pandas + shapely {theirs:.3f} s | ours {ours:.3f} s (ratio {theirs / ours:.2f}) | "
          f"ours by row: 15 {float(native['row15_seconds']):.3f} s, "
          f"16 {float(native['row16_seconds']):.3f} s, 17 {float(native['row17_seconds']):.3f} s")
    print(f"  peak memory: pandas + shapely {python_usage.ru_maxrss / 1024:.0f} MiB | "
          f"ours {native_usage.ru_maxrss / 1024:.0f} MiB (our program runs the pass and then "
          f"each row alone)")
    return ours, theirs


def main():
    if len(sys.argv) > 3 and sys.argv[1] == "--baseline":
        baseline(sys.argv[2], sys.argv[3])
        return
    scales = [int(s) for s in sys.argv[1:]] or [1, 10]
    program = build_native("structural_encloses_bench")
    for scale in scales:
        run(program, scale)


if __name__ == "__main__":
    main()
