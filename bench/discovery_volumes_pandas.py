"""The discovery volume table written with pandas, as a Python user would.

Run by bench/discovery_volumes.py with the baseline interpreter:
    python discovery_volumes_pandas.py <csv_dir> <output.csv>
Reads the synthetic cache, picks per discovery and field the reserves at the
latest date whose rows agree, sums them, keeps the rows as JSON with their
SHA-256, assigns each discovery its volume row and writes the file with
to_csv. Prints the seconds from the first read to the written file.
"""
import hashlib
import json
import os
import sys
import time

import numpy as np
import pandas as pd

DSC_COLS = ["dscRecoverableOil", "dscRecoverableGas", "dscRecoverableNGL",
            "dscRecoverableCondensate", "dscRecoverableOe"]
FLD_COLS = ["fldRecoverableOil", "fldRecoverableGas", "fldRecoverableNGL",
            "fldRecoverableCondensate", "fldRecoverableOE"]
COLUMNS = [
    "volume_id", "dscNpdidDiscovery", "source_discovery_id", "fldNpdidField", "generated",
    "usable", "method", "coverage", "basis", "estimate_date", "resource_class",
    "recoverable_oil", "recoverable_gas", "recoverable_ngl", "recoverable_condensate",
    "recoverable_oe", "raw_redirect_id", "source_record_identity", "source_record_json",
    "source_before_identity", "source_before_json", "source_duplicate_count", "conflict",
    "unresolved_reason", "signed_deltas_json", "generation_parameters_json",
    "generation_source_url", "generation_source_publication_year",
    "generation_source_accessed_on", "scope", "aggregation_key", "covered_discovery_ids",
    "covered_discovery_count", "chronology_date", "chronology_basis", "latest_estimate_date",
    "latest_resource_class", "latest_recoverable_oil", "latest_recoverable_gas",
    "latest_recoverable_ngl", "latest_recoverable_condensate", "latest_recoverable_oe",
]


def read(csv_dir, name):
    path = os.path.join(csv_dir, name)
    if not os.path.isfile(path):
        return pd.DataFrame()
    return pd.read_csv(path, dtype=str, keep_default_na=False)


def dumps(value):
    return json.dumps(value, ensure_ascii=False, sort_keys=True, separators=(",", ":"))


def number(value):
    if pd.isna(value):
        return ""
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def entries(df, group, date_col, cols, with_class):
    """{group id: entry} of the reserves at each group's latest date whose rows agree."""
    if df.empty:
        return {}
    keep = (group.str.strip() != "") & (df[date_col].str.strip() != "")
    df, group = df[keep], group[keep]
    keep = pd.to_datetime(df[date_col], format="%Y-%m-%d", errors="coerce").notna()
    df, group = df[keep], group[keep]
    values = df[cols].apply(lambda s: pd.to_numeric(s.str.strip(), errors="coerce"))
    values = values.where(np.isfinite(values)).set_axis(range(5), axis=1)
    texts = [np.where(values[q].isna(), "", values[q].map("{:.12f}".format)) for q in range(5)]
    rc = df["dscReservesRC"] if "dscReservesRC" in df else pd.Series("", index=df.index)
    rc = rc.where(rc.str.strip() != "", "")
    names = list(df.columns)
    work = pd.DataFrame({
        "id": group, "date": df[date_col], "rc": rc,
        "sig": pd.Series(["|".join(t) for t in zip(*texts)], index=df.index),
        "json": [dumps(dict(zip(names, r))) for r in df.to_numpy(dtype=object).tolist()],
    })
    work["key"] = (work["rc"] if with_class else "") + "|" + work["sig"]
    work = pd.concat([work, values], axis=1)
    # Dates at which one class carries two value sets, or no row has a value.
    conflict = work.groupby(["id", "date", "rc"]).sig.nunique().gt(1).groupby(
        level=[0, 1]).any()
    has_value = values.notna().any(axis=1).groupby([work["id"], work["date"]]).any()
    usable = (~conflict & has_value)
    latest = usable[usable].reset_index().groupby("id").date.max()
    chosen = work.merge(latest.rename("date").reset_index(), on=["id", "date"])
    chosen = chosen.sort_values(["id", "json"], kind="stable")
    distinct = chosen.drop_duplicates(["id", "key"]).sort_values(["id", "key"], kind="stable")
    by_id = distinct.groupby("id", sort=False)
    sums = by_id[list(range(5))].sum(min_count=1)
    classes = distinct[distinct.rc != ""].groupby("id").rc.agg(lambda c: dumps(sorted(set(c))))
    records = "[" + chosen.groupby("id", sort=False).json.agg(",".join) + "]"
    counts = chosen.groupby("id").size() - by_id.size()
    dates = chosen.groupby("id", sort=False).date.first()
    result = {}
    for ident, record in records.items():
        result[ident] = {
            "date": dates[ident], "values": list(sums.loc[ident]), "json": record,
            "identity": hashlib.sha256(record.encode()).hexdigest(),
            "classes": classes.get(ident, "[]"), "duplicates": int(counts[ident]),
        }
    return result


def resolve(ident, reporting, ids):
    seen = {ident}
    while ident in reporting:
        target = reporting[ident]
        if target == ident:
            return ident
        if target not in ids or target in seen:
            return None
        seen.add(target)
        ident = target
    return ident


def main(csv_dir, out_path):
    start = time.perf_counter()
    disc = read(csv_dir, "discovery.csv")
    dres = read(csv_dir, "discovery_reserves.csv")
    fres = read(csv_dir, "field_reserves.csv")
    incl = read(csv_dir, "field_discoveries_incl_hst.csv")
    wlb = read(csv_dir, "wellbore.csv")

    disc = disc[disc.dscNpdidDiscovery.str.strip() != ""]
    ids = set(disc.dscNpdidDiscovery)
    linked = disc[disc.dscNpdidResInclInDisc.str.strip() != ""]
    reporting = dict(zip(linked.dscNpdidDiscovery, linked.dscNpdidResInclInDisc))

    # Chronology: own inclusion date, inclusion history, well completion, year.
    wlb = wlb[(wlb.wlbNpdidWellbore.str.strip() != "") & (wlb.wlbCompletionDate.str.strip() != "")]
    completion = wlb.drop_duplicates("wlbNpdidWellbore", keep="last").set_index(
        "wlbNpdidWellbore").wlbCompletionDate
    incl = incl[(incl.fldNpdidField.str.strip() != "") & (incl.dscNpdidDiscovery.str.strip() != "")
                & (incl.fldDiscoveryInclFromDate.str.strip() != "")]
    history = incl.groupby(["fldNpdidField", "dscNpdidDiscovery"]).fldDiscoveryInclFromDate.min()
    subjects = disc.drop_duplicates("dscNpdidDiscovery").copy()
    subjects["order"] = subjects.dscNpdidDiscovery.astype("int64")
    subjects = subjects.sort_values("order", kind="stable")
    own_date = subjects.dscDateFromInclInField.where(
        subjects.dscDateFromInclInField.str.strip() != "")
    hist_date = pd.Series(
        history.reindex(list(zip(subjects.fldNpdidField, subjects.dscNpdidDiscovery))).values,
        index=subjects.index)
    well_date = subjects.wlbNpdidWellbore.map(completion)
    year = subjects.dscDiscoveryYear.where(subjects.dscDiscoveryYear.str.fullmatch(r"\d{4}"))
    year_date = year + "-01-01"
    subjects["chronology_date"] = own_date.fillna(hist_date).fillna(well_date).fillna(year_date)
    subjects["chronology_basis"] = np.select(
        [own_date.notna(), hist_date.notna(), well_date.notna(), year_date.notna()],
        ["discovery_field_inclusion", "field_inclusion_history", "designated_well_completion",
         "discovery_year"], "discovery_id")
    subjects["source"] = [resolve(i, reporting, ids) or i for i in subjects.dscNpdidDiscovery]
    subjects["field"] = subjects.fldNpdidField.where(subjects.fldNpdidField.str.strip() != "")

    # Reserves: by reporting discovery (own rows first), by field, by own id.
    source = pd.Series([resolve(i, reporting, ids) if i.strip() else None
                        for i in dres.dscNpdidDiscovery], index=dres.index, dtype=object)
    dres_src, source = dres[source.notna()], source[source.notna()]
    own = dres_src.dscNpdidDiscovery == source
    has_own = own.groupby(source).transform("any")
    keep = own | ~has_own
    source_entries = entries(dres_src[keep], source[keep], "dscDateOffResEstDisplay", DSC_COLS,
                             True)
    field_entries = entries(fres, fres.fldNpdidField, "fldDateOffResEstDisplay", FLD_COLS, False)
    own_entries = entries(dres, dres.dscNpdidDiscovery, "dscDateOffResEstDisplay", DSC_COLS, True)

    dated = subjects.assign(undated=subjects.chronology_date.isna())
    earliest = dated[dated.field.notna()].sort_values(
        ["undated", "chronology_date", "order"], kind="stable").drop_duplicates("field")
    earliest = dict(zip(earliest.field, earliest.dscNpdidDiscovery))
    with_volume = {
        s for s, src, f in zip(subjects.dscNpdidDiscovery, subjects.source, subjects.field)
        if s == src and s in source_entries and (pd.isna(f) or earliest[f] == s)}

    rows = []
    for s in subjects.itertuples():
        ident, field = s.dscNpdidDiscovery, s.field
        chronology = "" if pd.isna(s.chronology_date) else s.chronology_date
        row = dict.fromkeys(COLUMNS, "")
        row.update({"dscNpdidDiscovery": ident, "source_discovery_id": s.source,
                    "fldNpdidField": "" if pd.isna(field) else field, "conflict": "false",
                    "raw_redirect_id": reporting.get(ident, ""), "scope": "individual",
                    "covered_discovery_ids": dumps([ident]), "covered_discovery_count": "1",
                    "chronology_date": chronology, "chronology_basis": s.chronology_basis})
        entry, reason = None, None
        if not pd.isna(field) and earliest[field] != ident:
            reason = "later_field_discovery"
        elif ident == s.source and ident in source_entries:
            entry, method, identity = source_entries[ident], "discovery_reserves", "discovery:" + s.source
            row.update(generated="false", coverage="discovery",
                       basis="latest_structured_discovery_reserves")
        elif s.source in with_volume:
            reason = "included_in_reporting_discovery"
        elif not pd.isna(field) and field in field_entries:
            entry, method, identity = field_entries[field], "field_reserves_fallback", "field:" + field
            row.update(generated="true", coverage="field",
                       basis="earliest_field_discovery_by_" + s.chronology_basis)
        else:
            reason = "no_structured_volume"
        if entry is None:
            row.update(volume_id="no-volume-" + hashlib.sha256(ident.encode()).hexdigest(),
                       generated="false", usable="false", method="no_volume", coverage="none",
                       basis="no_volume_assigned", source_duplicate_count="0",
                       unresolved_reason=reason, aggregation_key="discovery:" + ident)
        else:
            key = f"{identity}:{entry['date']}"
            row.update(volume_id=method + "-" + hashlib.sha256(
                f"{key}|{ident}".encode()).hexdigest(), usable="true", method=method,
                       estimate_date=entry["date"], resource_class=entry["classes"],
                       source_record_identity=entry["identity"], source_record_json=entry["json"],
                       source_duplicate_count=str(entry["duplicates"]), aggregation_key=key)
            for name, value in zip(COLUMNS[11:16], entry["values"]):
                row[name] = number(value)
        latest = own_entries.get(ident)
        if latest:
            row["latest_estimate_date"] = latest["date"]
            row["latest_resource_class"] = latest["classes"]
            for name, value in zip(COLUMNS[37:42], latest["values"]):
                row[name] = number(value)
        rows.append(row)
    pd.DataFrame(rows, columns=COLUMNS).to_csv(out_path, index=False, lineterminator="\n")
    print(f"{time.perf_counter() - start:.6f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
