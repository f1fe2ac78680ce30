#!/usr/bin/env python3
"""Derived Sodir tables as a pandas user would write them: the baseline of bench/derived.py.

Usage: python derived_pandas.py <csv_dir> status|field|reserves
  status:   _derived_wellbore, _derived_wellbore_status_hst, _derived_well_status
  field:    _derived_field
  reserves: _derived_field_reserves, _derived_discovery_reserves,
            _derived_field_reserves_company
Prints "seconds <s>" (the work, without the imports) and one line per counter.
"""
import os
import sys
import time

import numpy as np
import pandas as pd

from sodir_pandas import parse_dates, path, read, write

FLOOR = pd.Timestamp("1960-01-01")
WELLBORE_EVENTS = [
    ("PERMITTED", "wlbDrillPerApprovedPermitDate"), ("PREDRILLING", "wlbEntryPreDrillDate"),
    ("PREDRILLED", "wlbCompPreDrillDate"), ("DRILLING", "wlbEntryDate"),
    ("COMPLETED", "wlbCompletionDate"), ("RE-CLASS", "wlbDateReclass"),
    ("PLUGGED", "wlbPluggedDate"), ("P&A", "wlbPluggedAbandonDate"),
]
KNOWN_STATUSES = [
    "PERMITTED", "PREDRILLING", "PREDRILLED", "DRILLING", "COMPLETED", "RE-CLASS TO DEV",
    "RE-CLASS TO TEST", "ONLINE/OPERATIONAL", "PRODUCING", "INJECTING", "PRODUCING/INJECTING",
    "SUSPENDED", "CLOSED", "PLUGGED", "P&A", "WILL NEVER BE DRILLED",
]
RESERVE_COLUMNS = [
    "fldRecoverableOil", "fldRecoverableGas", "fldRecoverableNGL", "fldRecoverableCondensate",
    "fldRecoverableOE", "fldRemainingOil", "fldRemainingGas", "fldRemainingNGL",
    "fldRemainingCondensate", "fldRemainingOE", "fldInplaceOil", "fldInplaceAssLiquid",
    "fldInplaceAssGas", "fldInplaceFreeGas",
]
FIELD_HISTORIES = [
    ("field_activity_status_hst", "fldStatusFromDate", "fldStatusToDate"),
    ("field_licensee_hst", "fldLicenseeFrom", "fldLicenseeTo"),
    ("field_operator_hst", "fldOperatorFrom", "fldOperatorTo"),
    ("field_owner_hst", "fldOwnershipFromDate", "fldOwnershipToDate"),
    ("field_discoveries_incl_hst", "fldDiscoveryInclFromDate", "fldDiscoveryInclToDate"),
]
RESERVES = [
    ("field_reserves", "fldNpdidField", "fldDateOffResEstDisplay", "fldVersion"),
    ("discovery_reserves", "dscNpdidDiscovery", "dscDateOffResEstDisplay", None),
    ("field_reserves_company", "fldNpdidField", "cmpDateOffResEstDisplay", None),
]


def from_1960(dates):
    return dates.where(dates >= FLOOR)


def date_texts(dates):
    return dates.dt.strftime("%Y-%m-%d").fillna("")


def column(frame, name):
    return frame[name] if name in frame.columns else pd.Series("", index=frame.index)


def wellbore_periods(wellbore):
    """The status periods of every wellbore row: row, status, basis, from, to."""
    status = column(wellbore, "wlbStatus").str.strip()
    current = status.where((status != "") & ~status.isin(["BLOWOUT", "JUNKED"]))
    events = []
    for position, (phase, name) in enumerate(WELLBORE_EVENTS, 1):
        events.append(pd.DataFrame({"row": np.arange(len(wellbore)), "position": position,
                                    "status": phase,
                                    "from": from_1960(parse_dates(column(wellbore, name)))}))
    periods = pd.concat(events, ignore_index=True)  # the melt of the eight date columns
    periods = periods[periods["from"].notna()]
    periods["current"] = current.to_numpy()[periods["row"].to_numpy()]
    reclass = periods["current"].str.startswith("RE-CLASS").fillna(False).astype(bool)
    sixth = periods["position"] == 6
    periods = periods[~sixth | reclass].copy()
    periods.loc[sixth & reclass, "status"] = periods["current"]
    periods["basis"] = "reported"
    periods = periods.sort_values(["row", "from", "position"], kind="stable")

    last = periods.groupby("row").tail(1)
    named = periods[(periods["status"] == periods["current"])
                    & periods["current"].str.startswith("RE-CLASS").fillna(False).astype(bool)]
    keep = (last["current"].isna() | last["row"].isin(named["row"])
            | (last["status"] == last["current"]))
    completed = ~keep & (last["status"] == "COMPLETED")
    periods.loc[last.index[completed], "status"] = last.loc[completed, "current"]
    periods.loc[last.index[completed], "basis"] = "inferred-start"
    appended = last[~keep & ~completed].copy()
    appended["status"] = appended["current"]
    appended["basis"] = "inferred-start"
    appended["position"] = 9
    periods = pd.concat([periods, appended]).sort_values(["row", "from", "position"],
                                                         kind="stable")
    periods["to"] = periods.groupby("row")["from"].shift(-1)
    return periods


def status_tables(csv_dir):
    wellbore = read(csv_dir, "wellbore")
    periods = wellbore_periods(wellbore)
    ids = column(wellbore, "wlbNpdidWellbore").str.strip().to_numpy()

    history = pd.DataFrame({"wlbNpdidWellbore": ids[periods["row"].to_numpy()],
                            "status": periods["status"].to_numpy(),
                            "validFrom": date_texts(periods["from"]).to_numpy(),
                            "validTo": date_texts(periods["to"]).to_numpy(),
                            "basis": periods["basis"].to_numpy()})
    write(history, csv_dir, "_derived_wellbore_status_hst")

    others = sorted(set(periods["status"]) - set(KNOWN_STATUSES))
    vocabulary = pd.DataFrame({"name": KNOWN_STATUSES + others,
                               "phase_order": [str(i) for i in range(1, 17)] + [""] * len(others)})
    write(vocabulary, csv_dir, "_derived_well_status")

    status = column(wellbore, "wlbStatus").str.strip()
    outcome = status.where(status.isin(["BLOWOUT", "JUNKED"]), "")
    wellbore["wlbOutcome"] = outcome
    first = periods.groupby("row")["from"].min()
    start = pd.Series(pd.NaT, index=wellbore.index, dtype="datetime64[s]")
    start[first.index] = first
    never = start.isna()
    updated = parse_dates(column(wellbore, "wlbDateUpdated")).fillna(pd.Timestamp("2000-01-01"))
    wellbore["existsFrom"] = date_texts(start.where(~never, updated))
    wellbore["existsTo"] = date_texts(updated.where(never))
    write(wellbore, csv_dir, "_derived_wellbore")
    return [("well_status_periods", len(history)),
            ("well_status_wells", periods["row"].nunique()),
            ("wellbore_never_active", int(never.sum())),
            ("wellbore_outcomes", int((outcome != "").sum()))]


def earliest_starts(csv_dir, table, id_column, from_column, to_column):
    if not os.path.isfile(path(csv_dir, table)):
        return pd.Series(dtype="datetime64[s]")
    history = read(csv_dir, table)
    start = from_1960(parse_dates(column(history, from_column)))
    end = parse_dates(column(history, to_column))
    ids = column(history, id_column).str.strip()
    accepted = start.notna() & ~(end < start - pd.Timedelta(days=1)) & (ids != "")
    return start[accepted].groupby(ids[accepted]).min()


def field_table(csv_dir):
    field = read(csv_dir, "field")
    field["fldMainArea"] = field["fldMainArea"].str.upper()
    ids = column(field, "fldNpdidField").str.strip()

    starts = pd.concat([earliest_starts(csv_dir, table, "fldNpdidField", begin, end)
                        for table, begin, end in FIELD_HISTORIES])
    starts = starts.groupby(level=0).min()

    reserves = read(csv_dir, "field_reserves")
    reserves["date"] = parse_dates(reserves["fldDateOffResEstDisplay"])
    reserves = reserves[reserves["date"].notna()]
    reserves["version_text"] = reserves["fldVersion"].str.strip()
    reserves["version"] = np.trunc(pd.to_numeric(reserves["version_text"], errors="coerce"))
    reserves["id"] = reserves["fldNpdidField"].str.strip()
    reserves["order"] = np.arange(len(reserves))
    latest = reserves.sort_values(["date", "version", "order"], ascending=[False, False, True],
                                  na_position="last").drop_duplicates("id").set_index("id")
    snapshot = latest.reindex(ids)
    for name in RESERVE_COLUMNS:
        field[name] = snapshot[name].str.strip().fillna("").to_numpy()
    field["fldReservesDate"] = date_texts(snapshot["date"]).to_numpy()
    field["fldReservesVersion"] = snapshot["version_text"].fillna("").to_numpy()
    snapshots = int(snapshot["date"].notna().sum())

    profiles = read(csv_dir, "profiles", usecols=["prfPeriod", "prfInformationCarrierKind",
                                                  "prfNpdidInformationCarrier",
                                                  "prfPrdOeNetMillSm3"])
    monthly = profiles[(profiles["prfPeriod"].str.strip() == "month")
                       & (profiles["prfInformationCarrierKind"].str.strip() == "FIELD")]
    value = pd.to_numeric(monthly["prfPrdOeNetMillSm3"].str.strip(), errors="coerce")
    sums = value.groupby(monthly["prfNpdidInformationCarrier"].str.strip()).sum(min_count=1)
    produced = sums.reindex(ids).to_numpy()
    positive = produced > 0
    field["fldProducedOE"] = [
        np.format_float_positional(np.floor(total * 1e6 + 0.5) / 1e6, trim="-") if ok else ""
        for total, ok in zip(produced, positive)]

    year = np.trunc(pd.to_numeric(column(field, "fldDiscoveryYear").str.strip(), errors="coerce"))
    by_year = pd.Series([f"{int(y):04d}-01-01" if 1960 <= y <= 9999 else "" for y in
                         year.fillna(0)], index=field.index)
    anchored = starts.reindex(ids)
    field["existsFrom"] = np.where(anchored.notna(), date_texts(anchored).to_numpy(), by_year)
    field["existsTo"] = ""
    write(field, csv_dir, "_derived_field")
    return [("field_produced_oe", int(positive.sum())), ("field_reserves_snapshots", snapshots)]


def reserves_tables(csv_dir):
    counters = []
    for table, id_column, date_column, version_column in RESERVES:
        frame = read(csv_dir, table)
        keys = pd.DataFrame({"id": column(frame, id_column).str.strip(),
                             "date": parse_dates(column(frame, date_column))})
        keys["version_text"] = (column(frame, version_column).str.strip()
                                if version_column else "")
        keys["version"] = np.trunc(pd.to_numeric(keys["version_text"], errors="coerce"))
        dated = keys[keys["date"].notna()]
        distinct = dated.drop_duplicates().sort_values(["id", "date", "version", "version_text"],
                                                       na_position="first")
        distinct["next"] = distinct.groupby("id")["date"].shift(-1)
        windows = keys.merge(distinct, how="left", on=["id", "date", "version", "version_text"])
        frame["existsFrom"] = date_texts(windows["date"]).to_numpy()
        frame["existsTo"] = date_texts(windows["next"]).to_numpy()
        same_day = int((windows["date"].notna() & (windows["next"] == windows["date"])).sum())
        counters.append((f"{table}_superseded_same_day", same_day))
        write(frame, csv_dir, "_derived_" + table)
    return sorted(counters)


def main():
    csv_dir, group = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    counters = {"status": status_tables, "field": field_table,
                "reserves": reserves_tables}[group](csv_dir)
    print(f"seconds {time.perf_counter() - start:.6f}")
    for name, value in counters:
        print(name, value)


if __name__ == "__main__":
    main()
