#!/usr/bin/env python3
"""Times the Sodir preprocessing against the same work in pandas.

Synthesises a CSV cache shaped like the 2013 FactPages exports (tests/fixtures/sodir) at
`scale` times their row counts: the 22 valid-time tables with ISO and epoch-millisecond
dates, about 1% inverted and 0.5% empty intervals, name columns with Norwegian letters and
polygon texts; the petreg licences with their three children, the seismic surveys and their
progress, chronostratigraphic units, blocks and announced blocks. Then, round by round, gives
a fresh copy of it to bench/preprocess_bench (every valid-time copy requested) and one to
bench/preprocess_pandas.py (in the baseline venv), checks that both leave byte-identical
files and the same counters, and prints the median work time of each, the ratio and each
process's peak resident memory.

Usage: python3 bench/preprocess.py [scale] [rounds]   (defaults 10 and 3)
"""
import os
import random
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from baseline_venv import baseline_python  # noqa: E402
from native_bench import ROOT, build_native, run_reporting  # noqa: E402
from sodir_cache import DAY_MS, iso, write_table  # noqa: E402

PANDAS_SCRIPT = os.path.join(ROOT, "bench", "preprocess_pandas.py")

# (table, from, to, id, rows in 2013, name column or None, has polygons)
TEMPORAL = [
    ("field_licensee_hst", "fldLicenseeFrom", "fldLicenseeTo", "fldNpdidField", 1800,
     "fldMainArea", False),
    ("field_operator_hst", "fldOperatorFrom", "fldOperatorTo", "fldNpdidField", 250,
     "fldMainArea", False),
    ("field_discoveries_incl_hst", "fldDiscoveryInclFromDate", "fldDiscoveryInclToDate",
     "fldNpdidField", 250, None, False),
    ("field_activity_status_hst", "fldStatusFromDate", "fldStatusToDate", "fldNpdidField", 207,
     None, False),
    ("field_owner_hst", "fldOwnershipFromDate", "fldOwnershipToDate", "fldNpdidField", 250,
     "fldMainArea", False),
    ("discovery_operator_hst", "dscOperatorFrom", "dscOperatorTo", "dscNpdidDiscovery", 1200,
     "nmaName", False),
    ("discovery_poly_hst", "dscDateValidFrom", "dscDateValidTo", "dscNpdidDiscovery", 1000,
     "nmaName", True),
    ("licence_licensee_hst", "prlLicenseeDateValidFrom", "prlLicenseeDateValidTo",
     "prlNpdidLicence", 12000, "prlMainArea", False),
    ("licence_operator_hst", "prlOperDateValidFrom", "prlOperDateValidTo", "prlNpdidLicence",
     2500, "prlMainArea", False),
    ("licence_phase_hst", "prlDatePhaseValidFrom", "prlDatePhaseValidTo", "prlNpdidLicence",
     3000, "prlMainArea", False),
    ("licence_area_poly_hst", "prlAreaPolyDateValidFrom", "prlAreaPolyDateValidTo",
     "prlNpdidLicence", 3500, "prlMainArea", True),
    ("tuf", "tufDateValidFrom", "tufDateValidTo", "tufNpdidTuf", 300, None, False),
    ("tuf_operator_hst", "tufOperDateValidFrom", "tufOperDateValidTo", "tufNpdidTuf", 400, None,
     False),
    ("tuf_owner_hst", "tufOwnerDateValidFrom", "tufOwnerDateValidTo", "tufNpdidTuf", 6594, None,
     False),
    ("business_arrangement_area", "baaDateValidFrom", "baaDateValidTo", "baaNpdidBsnsArrArea",
     100, None, True),
    ("business_arrangement_history", "baaAreaPolyDateValidFrom", "baaAreaPolyDateValidTo",
     "baaNpdidBsnsArrArea", 150, None, True),
    ("business_arrangement_licensee_hst", "baaLicenseeDateValidFrom", "baaLicenseeDateValidTo",
     "baaNpdidBsnsArrArea", 1300, None, False),
    ("business_arrangement_operator", "baaOperatorDateValidFrom", "baaOperatorDateValidTo",
     "baaNpdidBsnsArrArea", 37, None, False),
    ("afex_area", "afxDateValidFrom", "afxDateValidTo", "afxNpdidAfexArea", 50, None, True),
    ("afex_area_history", "afxAreaPolyDateValidFrom", "afxAreaPolyDateValidTo",
     "afxNpdidAfexArea", 60, None, True),
    ("petreg_licence", "ptlDateValidFrom", "ptlDateValidTo", "ptlPetregLicenceID", 543, None,
     False),
    ("seismic_acquisition_fishery", "seaFisheryExpertFromDate", "seaFisheryExpertToDate",
     "seaNpdidSurvey", 3000, None, False),
]
AREAS = ["Nordsjøen", "Norskehavet", "Barentshavet sør", "straße nord", "Nordsjøen, sør"]
COMPANIES = ["Equinor Energy AS", "Aker BP ASA", "Vår Energi ASA", "ConocoPhillips Skandinavia AS",
             "Wintershall Dea Norge AS", "Petoro AS", "DNO Norge AS", "Lundin Energy Norway AS"]
MESSAGES = ["Tillatelsen er forlenget til 2030.", "Andel overdratt, med virkning fra 1. januar.",
            "Endring av operatør; godkjent av departementet.", "Melding om \"sammenslåing\"",
            "Rettighetshaverne har fått samtykke."]


def date_cell(rng, days):
    """The date `days` after 1970-01-01 as the cache holds it: mostly ISO, else milliseconds."""
    return iso(days) if rng.random() < 0.7 else str(days * DAY_MS)


def interval(rng):
    start = rng.randrange(-1800, 18500)  # 1965 to 2020
    roll = rng.random()
    if roll < 0.01:
        end = date_cell(rng, start - rng.randrange(2, 400))  # inverted
    elif roll < 0.015:
        end = date_cell(rng, start - 1)  # empty
    elif roll < 0.115:
        end = ""
    elif roll < 0.3:
        end = "9999-12-31"
    else:
        end = date_cell(rng, start + rng.randrange(0, 3000))
    return date_cell(rng, start), end


def polygon(rng):
    x, y = rng.uniform(1, 30), rng.uniform(56, 72)
    points = [(x + 0.1 * rng.random(), y + 0.1 * rng.random()) for _ in range(19)]
    points.append(points[0])
    return "POLYGON ((" + ", ".join(f"{px:.6f} {py:.6f}" for px, py in points) + "))"


def temporal_rows(rng, layout, count, ids):
    table, from_column, to_column, id_column, _, name_column, polygons = layout
    header = [table[:3] + "Name", "cmpLongName", from_column, to_column, table[:3] + "Share",
              id_column, "cmpNpdidCompany", table[:3] + "DateUpdated", "dateSyncNPD"]
    if name_column:
        header.append(name_column)
    if polygons:
        header.append("wkt_geometry")
    rows = []
    for _ in range(count):
        entity = rng.choice(ids)
        start, end = interval(rng)
        row = [f"NAME {entity}", rng.choice(COMPANIES), start, end,
               f"{rng.uniform(0, 100):.5f}", entity, str(rng.randrange(1000, 9999999)),
               "9999-12-31", "2013-05-08"]
        if name_column:
            row.append(rng.choice(AREAS))
        if polygons:
            row.append(polygon(rng))
        rows.append(row)
    return header, rows


def generate(csv_dir, scale, seed=15):
    rng = random.Random(seed)
    licences = [f"PL{i:05d}" for i in range(543 * scale)]
    for layout in TEMPORAL:
        table, count = layout[0], layout[4] * scale
        if table == "petreg_licence":
            header, rows = temporal_rows(rng, layout, count, licences)
            for row, licence in zip(rows, licences):
                row[5] = licence
        else:
            ids = [str(rng.randrange(10000, 9000000)) for _ in range(max(1, count // 8))]
            header, rows = temporal_rows(rng, layout, count, ids)
        write_table(csv_dir, table, header, rows)

    def licence_key():
        return "PL-UNKNOWN" if rng.random() < 0.02 else rng.choice(licences)

    write_table(csv_dir, "petreg_licence_message",
                ["ptlPetregLicenceID", "ptlMessageDocumentNo", "ptlMessage",
                 "ptlMessageRegisteredDate", "ptlMessageKindDesc", "dateSyncNPD"],
                [[licence_key(), str(i), rng.choice(MESSAGES), iso(rng.randrange(0, 16000)),
                  "Endring i tillatelse", "2013-05-08"] for i in range(4282 * scale)])
    write_table(csv_dir, "petreg_licence_licensee",
                ["ptlPetregLicenceID", "cmpLongName", "ptlLicenseeInterest", "cmpNpdidCompany"],
                [[licence_key(), rng.choice(COMPANIES), f"{rng.uniform(0, 100):.5f}",
                  str(rng.randrange(1000, 9999999))] for _ in range(1629 * scale)])
    write_table(csv_dir, "petreg_licence_operator",
                ["ptlPetregLicenceID", "cmpLongName", "cmpNpdidCompany"],
                [[licence_key(), rng.choice(COMPANIES), str(rng.randrange(1000, 9999999))]
                 for _ in range(505 * scale)])

    surveys = [f"SURV{i:06d}" for i in range(3359 * scale)]
    write_table(csv_dir, "seismic_acquisition",
                ["seaName", "seaPlanFromDate", "seaNpdidSurvey", "seaStatus",
                 "seaGeographicalArea", "seaCompanyReported"],
                [[name, iso(rng.randrange(0, 16000)), str(1000 + i), "Ferdig",
                  rng.choice(AREAS), rng.choice(COMPANIES)] for i, name in enumerate(surveys)])
    write_table(csv_dir, "seismic_acquisition_progress",
                ["seaProgressDate", "seaSurveyName", "seaProgressText", "seaProgressDescription",
                 "seaNpdidSurvey"],
                [[iso(rng.randrange(0, 16000)),
                  rng.choice(surveys).lower() if rng.random() < 0.01 else rng.choice(surveys),
                  "Melding - ukemelding", rng.choice(MESSAGES), ""]
                 for _ in range(10314 * scale)])

    units = [f"Unit {i}" for i in range(150 * scale)]
    write_table(csv_dir, "strat_chrono",
                ["NPDID_strat_chrono", "strat_chrono_name", "strat_chrono_parent_name"],
                [[str(i + 1), name, rng.choice(units[:i]) if i else ""]
                 for i, name in enumerate(units)])

    blocks = [f"{i // 12 + 1}/{i % 12 + 1}" for i in range(1000 * scale)]
    write_table(csv_dir, "block", ["blcName", "blcNpdidBlock", "blcMainArea"],
                [[name, str(5000 + i), rng.choice(AREAS)] for i, name in enumerate(blocks)])
    write_table(csv_dir, "announced_history", ["block", "round", "announced"],
                [[rng.choice(blocks), f"Round {rng.randrange(1, 25)}",
                  iso(rng.randrange(0, 16000))] for _ in range(1500 * scale)])


def same_files(a, b):
    names = sorted(set(os.listdir(a)) | set(os.listdir(b)))
    differing = []
    for name in names:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if not (os.path.isfile(pa) and os.path.isfile(pb)):
            differing.append(name)
            continue
        with open(pa, "rb") as fa, open(pb, "rb") as fb:
            if fa.read() != fb.read():
                differing.append(name)
    return differing


def main():
    scale = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    program = build_native("preprocess_bench")
    python = baseline_python()
    with tempfile.TemporaryDirectory(prefix="preprocess-bench-") as work:
        cache = os.path.join(work, "cache")
        os.mkdir(cache)
        generate(cache, scale)
        rows = sum(sum(1 for _ in open(os.path.join(cache, n), encoding="utf-8")) - 1
                   for n in os.listdir(cache))
        size = sum(os.path.getsize(os.path.join(cache, n)) for n in os.listdir(cache))
        print(f"cache: {len(os.listdir(cache))} files, {rows} rows, {size / 2**20:.1f} MiB")
        ours, theirs = [], []
        for _ in range(rounds):
            for runs, command, name in (
                    (ours, [program], "ours"),
                    (theirs, [python, PANDAS_SCRIPT], "pandas")):
                target = os.path.join(work, name)
                shutil.rmtree(target, ignore_errors=True)
                shutil.copytree(cache, target)
                runs.append(run_reporting(command + [target]))
            if ours[-1][1] != theirs[-1][1]:
                sys.exit(f"counters differ: {ours[-1][1]} vs {theirs[-1][1]}")
            differing = same_files(os.path.join(work, "ours"), os.path.join(work, "pandas"))
            if differing:
                sys.exit(f"outputs differ: {differing}")
        print("counters:", ", ".join(f"{k}={v}" for k, v in ours[0][1].items()))
        print("outputs byte-identical")
        work_ours = statistics.median(r[0] for r in ours)
        work_theirs = statistics.median(r[0] for r in theirs)
        wall_ours = statistics.median(r[2] for r in ours)
        wall_theirs = statistics.median(r[2] for r in theirs)
        peak_ours = max(r[3] for r in ours)
        peak_theirs = max(r[3] for r in theirs)
        print(f"{'':8} {'work s':>8} {'process s':>10} {'peak MiB':>9}")
        print(f"{'ours':8} {work_ours:8.3f} {wall_ours:10.3f} {peak_ours:9.1f}")
        print(f"{'pandas':8} {work_theirs:8.3f} {wall_theirs:10.3f} {peak_theirs:9.1f}")
        print(f"pandas/ours: work {work_theirs / work_ours:.2f}x, process "
              f"{wall_theirs / wall_ours:.2f}x, peak memory {peak_theirs / peak_ours:.2f}x")


if __name__ == "__main__":
    main()
