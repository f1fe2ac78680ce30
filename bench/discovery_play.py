#!/usr/bin/env python3
"""Compares the discovery-play enhancement with pandas + shapely 2.

Makes a synthetic Sodir CSV cache (100 plays of up to 5,000 vertices in
2-8 E, 56-62 N, wellbores with hydrocarbon ages, half as many discoveries,
each designating its own wellbore), builds bench/discovery_play_bench in
Release mode (build/bench) and runs it, then runs the costly part as a Python
user would write it in the baseline environment: per designated wellbore, the
age-compatible plays projected with shapely.transform about the wellbore and
shapely.distance to the origin. Checks that every distance equals ours within
1 mm and prints the times and ratios at 1x and 10x the wellbores.

Usage: python3 bench/discovery_play.py [scale ...]   (default: 1 10)
"""
import csv
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from native_bench import build_native, key_values  # noqa: E402

WELLBORES = 10_000
DISCOVERIES = 5_000
PLAYS = 100
MAX_VERTICES = 5_000
RADIANS = 0.017453292519943295
EARTH_RADIUS = 6371008.8

# Age texts and their atoms as (first, last) codes, oldest first.
AGES = {
    "PRE-DEVONIAN": (0, 0), "Pre-Triassic": (0, 3), "Pre-Jurassic": (0, 6),
    "DEVONIAN": (1, 1), "CARBONIFEROUS": (2, 2), "Carboniferous": (2, 2),
    "LATE CARBONIFEROUS": (2, 2), "Carboniferous-Permian": (2, 3), "EARLY PERMIAN": (3, 3),
    "LATE PERMIAN": (3, 3), "PERMIAN": (3, 3), "Permian": (3, 3),
    "Permian-Palaeocene": (3, 12), "EARLY TRIASSIC": (4, 4), "Triassic, Lower": (4, 4),
    "Triassic, Lower-Middle": (4, 5), "TRIAS": (4, 6), "TRIASSIC": (4, 6),
    "Triassic, Lower-Middle Jurassic": (4, 8), "JURASSIC/TRIASSIC": (4, 9),
    "MIDDLE TRIASSIC": (5, 5), "LATE TRIASSIC": (6, 6), "RHAETIAN": (6, 6),
    "Triassic, Upper": (6, 6), "EARLY JURASSIC": (7, 7), "EARLY/MID JURASSIC": (7, 8),
    "Lower-Middle Jurassic": (7, 8), "JURASSIC": (7, 9), "CALLOVIAN": (8, 8),
    "MIDDLE JURASSIC": (8, 8), "Middle Jurassic": (8, 8), "Middle-Upper Jurassic": (8, 9),
    "LATE JURASSIC": (9, 9), "OXFORDIAN": (9, 9), "Upper Jurassic": (9, 9),
    "EARLY CRETACEOUS": (10, 10), "Lower Cretaceous": (10, 10), "CRETACEOUS": (10, 11),
    "Cretaceous": (10, 11), "CAMPANIAN": (11, 11), "LATE CRETACEOUS": (11, 11),
    "Upper Cretaceous": (11, 11), "DANIAN": (12, 12), "EARLY PALEOCENE": (12, 12),
    "LATE PALEOCENE": (12, 12), "PALEOCENE": (12, 12), "Paleocene": (12, 12),
    "TERTIARY": (12, 16), "EARLY EOCENE": (13, 13), "EOCENE": (13, 13), "Eocene": (13, 13),
    "Post Palaeocene": (13, 18), "OLIGOCENE": (14, 14), "EARLY MIOCENE": (15, 15),
    "MIOCENE": (15, 15), "Miocen": (15, 15), "PLIOCENE": (16, 16), "PLEISTOCENE": (17, 17),
    "Pleistocene": (17, 17),
}


def atoms_of(text):
    """The atom codes of an age text as a set (empty for an unknown age)."""
    span = AGES.get(text.strip())
    return set(range(span[0], span[1] + 1)) if span else set()


# --- the synthetic cache --------------------------------------------------

def star(rng, cx, cy, radius, vertices):
    """A closed star-shaped ring of `vertices` distinct points about (cx, cy)."""
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(vertices))
    ring = [(cx + radius * (0.6 + 0.4 * rng.random()) * math.cos(a),
             cy + radius * (0.6 + 0.4 * rng.random()) * math.sin(a)) for a in angles]
    return ring + [ring[0]]


def ring_text(ring):
    return "(" + ", ".join(f"{x:.6f} {y:.6f}" for x, y in ring) + ")"


def write_cache(directory, scale):
    rng = random.Random(18)
    texts = list(AGES)
    with open(os.path.join(directory, "play.csv"), "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["plyNPDID", "plyName", "plyAge", "wkt_geometry"])
        for i in range(PLAYS):
            vertices = rng.randint(4, MAX_VERTICES)
            cx, cy = rng.uniform(2.8, 7.2), rng.uniform(56.8, 61.2)
            radius = rng.uniform(0.1, 0.8)
            if i % 10 == 0:
                half = max(3, vertices // 2)
                wkt = "MULTIPOLYGON((" + ring_text(star(rng, cx, cy, radius / 2, half)) + "), (" \
                    + ring_text(star(rng, cx + radius, cy, radius / 2, half)) + "))"
            else:
                wkt = "POLYGON(" + ring_text(star(rng, cx, cy, radius, vertices)) + ")"
            out.writerow([str(200 + i), f"play-{i}", rng.choice(texts), wkt])
    wellbores = WELLBORES * scale
    with open(os.path.join(directory, "wellbore.csv"), "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["wlbNpdidWellbore", "wkt_geometry", "wlbAgeWithHc1", "wlbAgeWithHc2",
                      "wlbAgeWithHc3"])
        for i in range(wellbores):
            ages = [rng.choice(texts) if rng.random() < p else "" for p in (0.9, 0.5, 0.2)]
            point = f"POINT ({rng.uniform(2, 8):.6f} {rng.uniform(56, 62):.6f})"
            out.writerow([str(1_000_000 + i), point] + ages)
    with open(os.path.join(directory, "discovery.csv"), "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["dscNpdidDiscovery", "dscName", "fldNpdidField", "fldName",
                      "wlbNpdidWellbore"])
        for i, wellbore in enumerate(rng.sample(range(wellbores), DISCOVERIES * scale)):
            out.writerow([str(100_000 + i), f"D-{i}", "", "", str(1_000_000 + wellbore)])


# --- the Python baseline (run in the baseline environment) ----------------

def baseline(directory):
    """Times the costly part with pandas + shapely; writes the distances to
    baseline.json and prints the seconds."""
    import numpy as np
    import pandas as pd
    import shapely

    plays = pd.read_csv(os.path.join(directory, "play.csv"), dtype=str, keep_default_na=False)
    wells = pd.read_csv(os.path.join(directory, "wellbore.csv"), dtype=str,
                        keep_default_na=False)
    discoveries = pd.read_csv(os.path.join(directory, "discovery.csv"), dtype=str,
                              keep_default_na=False)
    shapes = shapely.from_wkt(plays["wkt_geometry"].to_numpy())
    play_ids = plays["plyNPDID"].to_numpy()
    play_atoms = [atoms_of(age) for age in plays["plyAge"]]
    points = shapely.from_wkt(wells["wkt_geometry"].to_numpy())
    wells = wells.assign(lon=shapely.get_x(points), lat=shapely.get_y(points))
    joined = discoveries.merge(wells, on="wlbNpdidWellbore", how="inner")
    origin = shapely.Point(0, 0)

    start = time.perf_counter()
    results = []
    for row in joined.itertuples(index=False):
        slots = [atoms_of(row.wlbAgeWithHc1), atoms_of(row.wlbAgeWithHc2),
                 atoms_of(row.wlbAgeWithHc3)]
        compatible = [i for i, atoms in enumerate(play_atoms)
                      if atoms and any(slot & atoms for slot in slots)]
        if not compatible:
            continue
        lon0, lat0 = row.lon * RADIANS, row.lat * RADIANS
        cos0 = math.cos(lat0)

        def project(coords):
            out = np.empty_like(coords)
            out[:, 0] = (coords[:, 0] * RADIANS - lon0) * EARTH_RADIUS * cos0
            out[:, 1] = (coords[:, 1] * RADIANS - lat0) * EARTH_RADIUS
            return out

        projected = shapely.transform(shapes[compatible], project)
        distances = shapely.distance(projected, origin)
        results.append((row.dscNpdidDiscovery, play_ids[compatible].tolist(),
                        distances.tolist()))
    seconds = time.perf_counter() - start
    with open(os.path.join(directory, "baseline.json"), "w") as f:
        json.dump(results, f)
    print(f"baseline_seconds {seconds:.6f}")


# --- the comparison ---------------------------------------------------------

def our_distances(directory):
    """(discovery, play) -> distance_m of our link and candidate rows."""
    found = {}
    for name in ("_derived_discovery_play.csv", "_derived_discovery_play_candidate.csv"):
        with open(os.path.join(directory, name), newline="") as f:
            for row in csv.DictReader(f):
                found[(row["dscNpdidDiscovery"], row["plyNPDID"])] = float(row["distance_m"])
    return found


def check_distances(directory):
    ours = our_distances(directory)
    with open(os.path.join(directory, "baseline.json")) as f:
        theirs = {(dsc, ply): d for dsc, plys, ds in json.load(f) for ply, d in zip(plys, ds)}
    if ours.keys() != theirs.keys():
        sys.exit(f"pairs differ: ours {len(ours)}, shapely {len(theirs)}")
    worst = max((abs(ours[k] - theirs[k]) for k in ours), default=0.0)
    if worst > 0.001:
        sys.exit(f"distances differ by {worst} m")
    return len(ours), worst


def run(program, scale):
    from baseline_venv import baseline_python
    with tempfile.TemporaryDirectory() as directory:
        write_cache(directory, scale)
        native = key_values(subprocess.run([program, directory], check=True,
                                           capture_output=True, text=True).stdout)
        python = key_values(subprocess.run(
            [baseline_python(), os.path.abspath(__file__), "--baseline", directory],
            check=True, capture_output=True, text=True).stdout)
        pairs, worst = check_distances(directory)
    pass_s = float(native["pass_seconds"])
    ours_s = float(native["candidates_seconds"])
    theirs_s = float(python["baseline_seconds"])
    print(f"{scale}x: {WELLBORES * scale} wellbores, {DISCOVERIES * scale} discoveries, "
          f"{pairs} candidate pairs (max difference {worst:.2e} m)")
    print(f"  shapely costly part {theirs_s:.3f} s | ours costly part {ours_s:.3f} s "
          f"(ratio {theirs_s / ours_s:.2f}) | our whole pass {pass_s:.3f} s "
          f"(ratio {theirs_s / pass_s:.2f})")
    return ours_s, theirs_s


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--baseline":
        baseline(sys.argv[2])
        return
    scales = [int(s) for s in sys.argv[1:]] or [1, 10]
    program = build_native("discovery_play_bench")
    for scale in scales:
        run(program, scale)


if __name__ == "__main__":
    main()
