#!/usr/bin/env python3
"""Times the derived Sodir tables of the status, anchor, field and reserves builders.

Synthesises a CSV cache shaped like the FactPages exports at `scale` times 100,000 wellbores,
200,000 field_reserves rows and 1,000,000 monthly profiles rows (the months of one field
together, as exported), with facilities, pipelines, fields, their five history tables,
discoveries, their reserves and company reserves, licences, licence tasks, surveys and blocks in
proportion: dates as ISO texts, epoch milliseconds and empty cells, statuses of every kind,
reserves rows shuffled with same-day revisions.

Then, round by round: bench/derived_bench builds the three wellbore tables, the field table and
the three reserves tables, each group in its own run, and bench/derived_pandas.py (in the
baseline venv) builds the same groups as a pandas user would (melt, sort and shift for the
wellbore periods; latest snapshot, groupby sum and merge for the field table; distinct keys,
sort and groupby shift for the reserves windows). The tables must read back equal and the
counters agree. Last, bench/derived_bench runs the fifteen tables in one pass.

Prints per group the median work time of each side and the ratio, the one-pass time and each
process's peak resident memory.

Usage: python3 bench/derived.py [scale ...] [--rounds N]   (defaults: 1 10, 3 rounds)
       python3 bench/derived.py --generate <csv_dir> <scale>   (only the cache)
"""
import csv
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from baseline_venv import baseline_python  # noqa: E402
from native_bench import ROOT, build_native, run_reporting  # noqa: E402
from sodir_cache import DAY_MS, EPOCH_ORDINAL, iso, write_table  # noqa: E402

PANDAS_SCRIPT = os.path.join(ROOT, "bench", "derived_pandas.py")

GROUPS = [
    ("status (rows 0-2)", "status",
     ["_derived_wellbore", "_derived_wellbore_status_hst", "_derived_well_status"]),
    ("field (row 9)", "field", ["_derived_field"]),
    ("reserves (rows 6-8)", "reserves",
     ["_derived_field_reserves", "_derived_discovery_reserves",
      "_derived_field_reserves_company"]),
]
FIRST_FIFTEEN = [
    "_derived_wellbore", "_derived_wellbore_status_hst", "_derived_well_status",
    "_derived_facility_status_hst", "_derived_pipeline_status_hst", "_derived_facility_status",
    "_derived_field_reserves", "_derived_discovery_reserves", "_derived_field_reserves_company",
    "_derived_field", "_derived_licence", "_derived_licence_task", "_derived_discovery",
    "_derived_seismic_acquisition", "_derived_block",
]

AREAS = ["Nordsjøen", "Norskehavet", "Barentshavet sør", "straße nord"]
COMPANIES = ["Equinor Energy AS", "Aker BP ASA", "Vår Energi ASA", "ConocoPhillips Skandinavia AS",
             "Wintershall Dea Norge AS", "Petoro AS", "DNO Norge AS", "OKEA ASA"]
WELL_STATUSES = (["P&A"] * 30 + ["PLUGGED"] * 8 + ["PRODUCING"] * 15 + ["INJECTING"] * 4
                 + ["SUSPENDED"] * 5 + ["COMPLETED"] * 3 + ["DRILLING"] * 2
                 + ["RE-CLASS TO DEV"] * 4 + ["RE-CLASS TO TEST"] * 2 + ["CLOSED"] * 3
                 + ["ONLINE/OPERATIONAL", "PRODUCING/INJECTING", "WILL NEVER BE DRILLED",
                    "PERMITTED", "PREDRILLED", "BLOWOUT", "JUNKED", " JUNKED ", "drilling",
                    "RE-CLASS TO SIDETRACK", "", "Abandoned"])
FACILITY_PHASES = (["IN SERVICE"] * 6 + ["SHUT DOWN"] * 2 + ["REMOVED"] * 2
                   + ["FUTURE", "INSTALLATION", "FABRICATION", "DECOMMISSIONED", "ABANDONED IN PLACE"])


def day_of(year):
    import datetime
    return datetime.date(year, 1, 1).toordinal() - EPOCH_ORDINAL


def date_cell(rng, days):
    """A date as the cache holds it: mostly ISO, else epoch milliseconds."""
    return iso(days) if rng.random() < 0.8 else str(days * DAY_MS)


def maybe(rng, probability, cell):
    return cell if rng.random() < probability else ""


def wellbores(rng, count):
    header = ["wlbWellboreName", "wlbWell", "wlbDrillingOperator", "wlbProductionLicence",
              "wlbPurpose", "wlbStatus", "wlbContent", "wlbWellType", "wlbField", "wlbMainArea",
              "wlbDrillingFacility", "wlbKellyBushElevation", "wlbTotalDepth", "wlbWaterDepth",
              "wlbNsDecDeg", "wlbEwDecDeg", "wlbDrillPerApprovedPermitDate",
              "wlbEntryPreDrillDate", "wlbCompPreDrillDate", "wlbEntryDate",
              "wlbCompletionDate", "wlbDateReclass", "wlbPluggedDate", "wlbPluggedAbandonDate",
              "wlbEntryYear", "wlbCompletionYear", "wlbDateUpdated", "wlbNpdidWellbore",
              "dateSyncNPD"]
    rows = []
    for i in range(count):
        entry = rng.randrange(day_of(1955), day_of(2021))
        completion = entry + rng.randrange(10, 200)
        status = rng.choice(WELL_STATUSES)
        dated = rng.random() < 0.92
        rows.append([
            f"{rng.randrange(1, 36)}/{rng.randrange(1, 12)}-{i % 50 + 1}", f"W{i // 3}",
            rng.choice(COMPANIES), f"PL{rng.randrange(1, 1200):03d}",
            rng.choice(["WILDCAT", "APPRAISAL", "PRODUCTION", "INJECTION"]), status,
            rng.choice(["OIL", "GAS", "DRY", "OIL/GAS", ""]), "EXPLORATION",
            rng.choice(["TROLL", "EKOFISK", "OSEBERG", ""]), rng.choice(AREAS),
            rng.choice(["WEST ALPHA", "DEEPSEA BERGEN", "TRANSOCEAN ARCTIC"]),
            f"{rng.uniform(20, 40):.1f}", str(rng.randrange(1000, 5000)),
            str(rng.randrange(60, 400)), f"{rng.uniform(56, 72):.6f}", f"{rng.uniform(1, 30):.6f}",
            maybe(rng, 0.5 * dated, date_cell(rng, entry - rng.randrange(20, 120))),
            maybe(rng, 0.04 * dated, date_cell(rng, entry - 15)),
            maybe(rng, 0.03 * dated, date_cell(rng, entry - 5)),
            maybe(rng, dated, date_cell(rng, entry)),
            maybe(rng, 0.75 * dated, date_cell(rng, completion)),
            maybe(rng, 0.1 * dated, date_cell(rng, completion + rng.randrange(0, 4000))),
            maybe(rng, 0.2 * dated, date_cell(rng, completion + rng.randrange(1, 9000))),
            maybe(rng, 0.3 * dated, date_cell(rng, completion + rng.randrange(1, 9000))),
            str(1955 + entry // 366 % 60), "", maybe(rng, 0.9, iso(rng.randrange(0, 16000))),
            str(100000 + i), "2024-05-08",
        ])
    return header, rows


def facilities(rng, count):
    header = ["fclName", "fclPhase", "fclSurface", "fclCurrentOperatorName", "fclKind",
              "fclStartupDate", "fclDateShutdown", "fclDateRemoved", "fclNpdidFacility",
              "dateSyncNPD"]
    rows = []
    for i in range(count):
        start = rng.randrange(day_of(1958), day_of(2030))
        rows.append([f"FACILITY {i}", rng.choice(FACILITY_PHASES), rng.choice(["Y", "N"]),
                     rng.choice(COMPANIES), rng.choice(["JACKET", "SUBSEA", "FPSO"]),
                     maybe(rng, 0.85, date_cell(rng, start)),
                     maybe(rng, 0.2, date_cell(rng, start + rng.randrange(1, 9000))),
                     maybe(rng, 0.1, date_cell(rng, start + rng.randrange(1, 12000))),
                     str(200000 + i), "2024-05-08"])
    return header, rows


def pipelines(rng, count):
    header = ["pplName", "pplBelongsToName", "pplMedium", "pplCurrentPhase",
              "pplCurrentPhaseFromDate", "pplNpdidPipeline", "dateSyncNPD"]
    rows = [[f"PIPE {i}", f"FIELD {i % 90}", rng.choice(["Gas", "Oil", "Multiphase"]),
             maybe(rng, 0.95, rng.choice(FACILITY_PHASES)),
             maybe(rng, 0.9, date_cell(rng, rng.randrange(day_of(1958), day_of(2025)))),
             str(300000 + i), "2024-05-08"] for i in range(count)]
    return header, rows


def reserves_rows(rng, ids, count, version):
    """(id, date cell, version cell) for `count` estimates spread over the ids, shuffled."""
    per_id = max(1, count // len(ids))
    rows = []
    for entity in ids:
        day = rng.randrange(day_of(1970), day_of(1980))
        for _ in range(per_id):
            if len(rows) >= count:
                break
            if version and rng.random() < 0.05:
                rows.append((entity, iso(day), "2"))  # revised the same day
                rows.append((entity, iso(day), "1"))
            else:
                rows.append((entity, date_cell(rng, day),
                             rng.choice(["1", "1", "1", "2", ""]) if version else ""))
            day += rng.randrange(30, 200)
    rng.shuffle(rows)
    return rows[:count]


def generate(csv_dir, scale, seed=16):
    rng = random.Random(seed)
    write_table(csv_dir, "wellbore", *wellbores(rng, 100_000 * scale))
    write_table(csv_dir, "facility", *facilities(rng, 1_000 * scale))
    write_table(csv_dir, "pipeline", *pipelines(rng, 500 * scale))

    fields = [str(43000 + i) for i in range(2_000 * scale)]
    discoveries = [str(500000 + i) for i in range(2_500 * scale)]
    write_table(csv_dir, "field",
                ["fldName", "fldCurrentActivitySatus", "fldDiscoveryYear", "fldMainArea",
                 "fldOwnerKind", "fldOwnerName", "fldHcType", "fldNpdidField", "dateSyncNPD"],
                [[f"FIELD {i}", rng.choice(["Producing", "Shut down", "Approved for production"]),
                  maybe(rng, 0.95, str(rng.randrange(1965, 2016))), rng.choice(AREAS),
                  "PRODUCTION LICENCE", f"PL{i:03d}", rng.choice(["OIL", "GAS", "OIL/GAS"]),
                  field, "2024-05-08"] for i, field in enumerate(fields)])
    reserve_header = ["fldName", "fldRecoverableOil", "fldRecoverableGas", "fldRecoverableNGL",
                      "fldRecoverableCondensate", "fldRecoverableOE", "fldRemainingOil",
                      "fldRemainingGas", "fldRemainingNGL", "fldRemainingCondensate",
                      "fldRemainingOE", "fldInplaceOil", "fldInplaceAssLiquid",
                      "fldInplaceAssGas", "fldInplaceFreeGas", "fldDateOffResEstDisplay",
                      "fldNpdidField", "fldVersion", "dateSyncNPD"]
    write_table(csv_dir, "field_reserves", reserve_header,
                [[f"FIELD {entity}"] + [f"{rng.uniform(0, 500):.2f}" for _ in range(14)]
                 + [date, entity, version, "2024-05-08"]
                 for entity, date, version in
                 reserves_rows(rng, fields, 200_000 * scale, version=True)])
    write_table(csv_dir, "discovery_reserves",
                ["dscName", "dscReservesRC", "dscRecoverableOil", "dscRecoverableGas",
                 "dscRecoverableNGL", "dscRecoverableCondensate", "dscDateOffResEstDisplay",
                 "dscNpdidDiscovery", "dateSyncNPD"],
                [[f"DISCOVERY {entity}", "7F"] + [f"{rng.uniform(0, 50):.2f}" for _ in range(4)]
                 + [date, entity, "2024-05-08"]
                 for entity, date, _ in reserves_rows(rng, discoveries, 50_000 * scale, False)])
    company_rows = []
    for entity, date, _ in reserves_rows(rng, fields, 50_000 * scale, False):
        for company in rng.sample(COMPANIES, 2):
            company_rows.append([f"FIELD {entity}", company,
                                 f"{rng.uniform(0, 100):.2f}", f"{rng.uniform(0, 100):.2f}",
                                 date, entity, "2024-05-08"])
    write_table(csv_dir, "field_reserves_company",
                ["fldName", "cmpLongName", "fldRecoverableOil", "fldRecoverableGas",
                 "cmpDateOffResEstDisplay", "fldNpdidField", "dateSyncNPD"], company_rows)

    # As the export orders them: the months of one carrier together, then the next carrier.
    carriers = ([(field, "FIELD") for field in fields]
                + [(d, "DISCOVERY") for d in discoveries[:100 * scale]])
    per_carrier = 1_000_000 * scale // len(carriers) + 1
    profile_rows = []
    for i in range(1_000_000 * scale):
        carrier, kind = carriers[i // per_carrier]
        month = i % per_carrier
        values = [f"{rng.random():.6f}" for _ in range(6)]
        if rng.random() < 0.01:
            values[4] = ""
        profile_rows.append([f"NAME {carrier}", str(1971 + month // 12), str(1 + month % 12),
                             "month" if rng.random() < 0.92 else "year", kind] + values
                            + [carrier])
    write_table(csv_dir, "profiles",
                ["prfInformationCarrier", "prfYear", "prfMonth", "prfPeriod",
                 "prfInformationCarrierKind", "prfPrdOilNetMillSm3", "prfPrdGasNetBillSm3",
                 "prfPrdNGLNetMillSm3", "prfPrdCondensateNetMillSm3", "prfPrdOeNetMillSm3",
                 "prfPrdProducedWaterInFieldMillSm3", "prfNpdidInformationCarrier"],
                profile_rows)
    del profile_rows

    def history(name, from_column, to_column, id_column, count, ids):
        rows = []
        for _ in range(count):
            start = rng.randrange(day_of(1958), day_of(2021))
            roll = rng.random()
            end = ("" if roll < 0.3 else "9999-12-31" if roll < 0.4
                   else iso(start - rng.randrange(2, 300)) if roll < 0.42
                   else date_cell(rng, start + rng.randrange(0, 3000)))
            rows.append([f"NAME {rng.choice(ids)}", date_cell(rng, start), end,
                         rng.choice(COMPANIES), rng.choice(ids), "2024-05-08"])
        write_table(csv_dir, name, ["name", from_column, to_column, "cmpLongName", id_column,
                                    "dateSyncNPD"], rows)

    history("field_activity_status_hst", "fldStatusFromDate", "fldStatusToDate",
            "fldNpdidField", 2_000 * scale, fields)
    history("field_licensee_hst", "fldLicenseeFrom", "fldLicenseeTo", "fldNpdidField",
            6_000 * scale, fields)
    history("field_operator_hst", "fldOperatorFrom", "fldOperatorTo", "fldNpdidField",
            2_500 * scale, fields)
    history("field_owner_hst", "fldOwnershipFromDate", "fldOwnershipToDate", "fldNpdidField",
            2_500 * scale, fields)
    history("field_discoveries_incl_hst", "fldDiscoveryInclFromDate", "fldDiscoveryInclToDate",
            "fldNpdidField", 2_500 * scale, fields)
    history("discovery_operator_hst", "dscOperatorFrom", "dscOperatorTo", "dscNpdidDiscovery",
            3_000 * scale, discoveries)

    write_table(csv_dir, "discovery",
                ["dscName", "dscDiscoveryYear", "nmaName", "wlbNpdidWellbore",
                 "dscNpdidDiscovery", "dateSyncNPD"],
                [[f"DISCOVERY {d}", maybe(rng, 0.95, str(rng.randrange(1958, 2021))),
                  rng.choice(AREAS), str(100000 + rng.randrange(100_000 * scale)), d,
                  "2024-05-08"] for d in discoveries])
    licences = [f"PL{i:04d}" for i in range(1_000 * scale)]
    write_table(csv_dir, "licence",
                ["prlName", "prlMainArea", "prlStatus", "prlDateGranted", "prlDateValidTo",
                 "prlNpdidLicence", "dateSyncNPD"],
                [[name, rng.choice(AREAS), rng.choice(["ACTIVE", "INACTIVE"]),
                  date_cell(rng, start), rng.choice(["9999-12-31", iso(start + rng.randrange(
                      -400, 12000))]), str(20000 + i), "2024-05-08"]
                 for i, name in enumerate(licences)
                 for start in [rng.randrange(day_of(1965), day_of(2021))]])
    write_table(csv_dir, "licence_task",
                ["prlName", "prlMainArea", "prlTaskName", "prlTaskStatus", "prlNpdidLicence"],
                [[rng.choice(licences), rng.choice(AREAS), f"Task {i}", "Open",
                  str(20000 + i % len(licences))] for i in range(5_000 * scale)])
    write_table(csv_dir, "seismic_acquisition",
                ["seaName", "seaPlanFromDate", "seaNpdidSurvey", "seaStatus", "seaDateStarting",
                 "seaDateFinalized"],
                [[f"SURVEY{i}", iso(start), str(7000 + i), "Ferdig",
                  rng.choice(["9999-12-31", iso(start + rng.randrange(-30, 60))]), ""]
                 for i in range(3_400 * scale)
                 for start in [rng.randrange(day_of(1965), day_of(2021))]])
    write_table(csv_dir, "block", ["blcName", "blcMainArea", "blcNpdidBlock"],
                [[f"{i // 12 + 1}/{i % 12 + 1}", rng.choice(AREAS), str(5000 + i)]
                 for i in range(1_000 * scale)])


def rows_digest(path):
    """A digest of the rows of the CSV file at `path` as read back, streamed."""
    digest = hashlib.sha256()
    with open(path, encoding="utf-8", newline="") as f:
        for row in csv.reader(f):
            digest.update(repr(row).encode())
    return digest.hexdigest()


def main():
    args = sys.argv[1:]
    if args[:1] == ["--generate"]:
        generate(args[1], int(args[2]))
        return
    rounds = 3
    if "--rounds" in args:
        at = args.index("--rounds")
        rounds = int(args[at + 1])
        del args[at:at + 2]
    scales = [int(a) for a in args] or [1, 10]
    ours_binary = build_native("derived_bench")
    python = baseline_python()
    for scale in scales:
        with tempfile.TemporaryDirectory(prefix="derived-bench-") as work:
            cache = os.path.join(work, "cache")
            os.mkdir(cache)
            began = time.perf_counter()
            # In a child, so that the processes timed later do not start with its memory.
            subprocess.run([sys.executable, __file__, "--generate", cache, str(scale)], check=True)
            size = sum(os.path.getsize(os.path.join(cache, n)) for n in os.listdir(cache))
            print(f"scale {scale}: {len(os.listdir(cache))} files, {size / 2**20:.0f} MiB "
                  f"(made in {time.perf_counter() - began:.0f} s)")
            print(f"{'':22} {'ours s':>8} {'pandas s':>9} {'ratio':>6} {'ours MiB':>9} "
                  f"{'pandas MiB':>10}")
            for title, group, names in GROUPS:
                ours, theirs = [], []
                for _ in range(rounds):
                    ours.append(run_reporting([ours_binary, cache] + names))
                    kept = {name: rows_digest(os.path.join(cache, name + ".csv")) for name in names}
                    theirs.append(run_reporting([python, PANDAS_SCRIPT, cache, group]))
                    for name in names:
                        if rows_digest(os.path.join(cache, name + ".csv")) != kept[name]:
                            sys.exit(f"{name}: pandas and ours differ")
                    if ours[-1][1] != theirs[-1][1]:
                        sys.exit(f"{group}: counters differ: {ours[-1][1]} vs {theirs[-1][1]}")
                work_ours = statistics.median(r[0] for r in ours)
                work_theirs = statistics.median(r[0] for r in theirs)
                print(f"{title:22} {work_ours:8.3f} {work_theirs:9.3f} "
                      f"{work_theirs / work_ours:5.1f}x {max(r[3] for r in ours):9.0f} "
                      f"{max(r[3] for r in theirs):10.0f}")
            whole = [run_reporting([ours_binary, cache] + FIRST_FIFTEEN) for _ in range(rounds)]
            print(f"{'one pass (rows 0-14)':22} {statistics.median(r[0] for r in whole):8.3f} "
                  f"{'':9} {'':6} {max(r[3] for r in whole):9.0f}")
            print("counters:", ", ".join(f"{k}={v}" for k, v in whole[0][1].items()))


if __name__ == "__main__":
    main()
