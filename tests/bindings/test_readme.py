"""The Python examples of README.md, run as written, and the docstrings they lean on.

Each fenced python block of the README runs on its own, in a fresh namespace
with a temporary directory as the current directory, so that an example that
leans on a name another one defines, or on a file nobody wrote, fails here.

The module takes the addresses of the SEC, Sodir and Wikidata services from
no argument, so no call can be pointed at a server on this machine. Where an
example reaches a service, the test serves the files itself:

- The Sodir refresh runs for real on a cache whose index lists every dataset
  the blueprint needs as fetched a moment ago, so it asks the service nothing.
- The SEC and Wikidata functions that would send a request are replaced on
  their submodule, for the run of one example only, by stand-ins that check
  the call against the real function's signature, store the files the
  service would have sent where the real function stores them, and answer as
  it does. Four SEC batch functions then run for real over their batch: they
  find every file stored and skip it without a request. `fetch_exhibit21_batch`,
  whose fetcher always asks for the filing's index first, runs for real on an
  empty batch only; `fetch_raw` serves the bulk archive and the ticker list,
  not the master indexes, which nothing in the README reads.

Everything else runs for real: the extractions, the dispatch plan, the
blueprint functions and the freshness decision.
"""

import csv
import datetime
import inspect
import io
import json
import os
import pathlib
import re
import time
import zipfile

import pytest

from ploxen_datasets import ploxen_datasets as native

sec = native._sec_internal
wikidata = native._wikidata_internal

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = REPOSITORY / "tests" / "fixtures"


# Each example is known by a function that only it calls.
EXAMPLE_OF_SIDE = {"_sec_internal": "fetch_raw", "_sodir_internal": "merge_blueprint",
                   "_wikidata_internal": "decide_cache_freshness"}


def readme_examples():
    """The README's python blocks, keyed by the submodule whose example each is."""
    text = (REPOSITORY / "README.md").read_text(encoding="utf-8")
    blocks = re.findall(r"^```python\n(.*?)^```$", text, re.MULTILINE | re.DOTALL)
    examples = {}
    for block in blocks:
        [side] = [side for side, function in EXAMPLE_OF_SIDE.items()
                  if re.search(rf"\.{function}\(", block)]
        examples[side] = block
    assert len(examples) == len(blocks)
    return examples


def run_example(side):
    """Runs the README's example of `side` in a fresh namespace; returns it."""
    namespace = {"__name__": "__readme__"}
    code = compile(readme_examples()[side], f"README.md ({side})", "exec")
    exec(code, namespace)  # noqa: S102 - the README's own example
    return namespace


def test_the_readme_has_one_example_per_side_importing_its_submodule():
    examples = readme_examples()
    assert sorted(examples) == sorted(EXAMPLE_OF_SIDE)
    for side, block in examples.items():
        imported = re.findall(r"^from ploxen_datasets import (.*)$", block, re.MULTILINE)
        assert [name.split(" as ")[0] for name in imported] == [side]


def bind(real, args, kwargs):
    """The arguments of a call of `real`, checked against its signature."""
    bound = inspect.signature(real).bind(*args, **kwargs)
    bound.apply_defaults()
    return bound.arguments


# The SEC side. The imitation serves a bulk submissions archive that lists one
# filing of each form the README fetches, all filed in 2025, and the documents
# of those filings, taken from the test fixtures.

UA_WORDS = re.compile(r"\S.* \S+@\S+")  # a name and an e-mail address


class Filing:
    def __init__(self, cik, accession, form, primary, fixture=None, text=None,
                 filed="2025-03-14"):
        self.cik, self.accession, self.form, self.primary = cik, accession, form, primary
        self.filed = filed
        self.body = (FIXTURES / "sec" / fixture).read_bytes() if fixture else text.encode()

    @property
    def folder(self):
        return pathlib.Path("raw", "filings", str(self.cik), self.accession.replace("-", ""))


FILINGS = [
    Filing(1640147, "0001402349-25-000003", "4", "xslF345X03/wf-form4_167097.xml",
           "form4-snowflake-2022.xml"),
    Filing(1118676, "0001161286-25-000001", "144", "xsl144X01/primary_doc.xml",
           "form144-sec-sample.xml"),
    Filing(1961089, "0001961089-25-000002", "D", "xslFormDX01/primary_doc.xml",
           "formd-1685reit.xml"),
    Filing(1234567, "0001234567-25-000005", "13F-HR", "xslForm13F_X02/primary_doc.xml",
           "13f-infotable-sec-sample.xml"),
    Filing(1084869, "0001437749-25-000011", "8-K", "flws20250102_8k.htm",
           "8k-1800flowers.html"),
    Filing(320193, "0000320193-25-000079", "10-K", "aapl-20250927.htm",
           text="<html><body><p>Annual report.</p></body></html>"),
    # Outside the README's years: neither planned nor fetched.
    Filing(320193, "0000320193-19-000119", "10-K", "a10-k20190928.htm", text="<html></html>",
           filed="2019-11-01"),
]
EXHIBIT21 = {"0000320193-25-000079": ("a10-kexhibit21109272025.htm", "ex21-apple.html")}
COMPANY_FACTS = {"cik": 320193, "entityName": "Apple Inc.", "facts": {"us-gaap": {"Revenues": {
    "units": {"USD": [{"start": "2024-09-29", "end": "2025-09-27", "val": 416161000000,
                       "fy": 2025, "fp": "FY", "form": "10-K",
                       "accn": "0000320193-25-000079", "frame": "CY2025"}]}}}}}


def submissions_archive():
    """The bulk archive's bytes: one submissions document per company."""
    by_cik = {}
    for filing in FILINGS:
        by_cik.setdefault(filing.cik, []).append(filing)
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for cik, filings in by_cik.items():
            recent = {"accessionNumber": [f.accession for f in filings],
                      "form": [f.form for f in filings],
                      "filingDate": [f.filed for f in filings],
                      "reportDate": [""] * len(filings),
                      "primaryDocument": [f.primary for f in filings]}
            out.writestr(f"CIK{cik:010}.json", json.dumps(
                {"cik": str(cik), "name": f"Company {cik}", "sic": "7372",
                 "sicDescription": "Services-Prepackaged Software",
                 "filings": {"recent": recent}}))
    return archive.getvalue()


def put(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def served(cik, accession):
    matches = [f for f in FILINGS if (f.cik, f.accession) == (cik, accession)]
    assert len(matches) == 1, f"the imitation does not serve {cik} {accession}"
    return matches[0]


def check_filing_items(items, length):
    """Batch items as the real functions take them: tuples of an int and texts."""
    for item in items:
        assert type(item) is tuple and len(item) == length, item
        assert type(item[0]) is int and all(type(text) is str for text in item[1:]), item


class SecImitation:
    """Stand-ins for the SEC functions that send requests; `calls` records
    each call as (function name, its bound arguments)."""

    def __init__(self, monkeypatch):
        self.calls = []
        self.real = {}
        for name in ["fetch_raw", "fetch_form4_batch", "fetch_13f_batch", "fetch_filing_batch",
                     "fetch_exhibit21_batch", "fetch_company_facts_batch"]:
            self.real[name] = getattr(sec, name)
            monkeypatch.setattr(sec, name, self._stand_in(name))

    def _stand_in(self, name):
        def stand_in(*args, **kwargs):
            arguments = bind(self.real[name], args, kwargs)
            self.calls.append((name, arguments))
            assert UA_WORDS.fullmatch(arguments["user_agent"])
            return getattr(self, name)(pathlib.Path(arguments["workdir"]), args, kwargs,
                                       arguments)
        return stand_in

    def fetch_raw(self, workdir, args, kwargs, arguments):
        # The master indexes are not served: nothing in the README reads them.
        for key in ["years", "current_year", "current_quarter", "staleness_hours"]:
            assert type(arguments[key]) is int and arguments[key] >= 0
        put(workdir / "raw" / "submissions" / "submissions.zip", submissions_archive())
        put(workdir / "raw" / "company_tickers.json",
            (FIXTURES / "sec" / "company_tickers.json").read_bytes())
        return {"master_idx_downloaded": 0, "master_idx_cached": 0,
                "submissions_downloaded": True, "company_tickers_downloaded": True}

    def _then_for_real(self, name, args, kwargs, stored):
        """The real function, once every file its batch asks for is stored, so
        that it skips them all without a request."""
        assert all(path.is_file() for path in stored)
        return self.real[name](*args, **kwargs)

    def fetch_form4_batch(self, workdir, args, kwargs, arguments):
        check_filing_items(arguments["batch"], 3)
        stored = []
        for cik, accession, primary in arguments["batch"]:
            filing = served(cik, accession)
            assert primary == filing.primary
            stored.append(workdir / filing.folder / "form4.xml")
            put(stored[-1], filing.body)
        return self._then_for_real("fetch_form4_batch", args, kwargs, stored)

    def fetch_13f_batch(self, workdir, args, kwargs, arguments):
        check_filing_items(arguments["batch"], 2)
        stored = []
        for cik, accession in arguments["batch"]:
            filing = served(cik, accession)
            stored.append(workdir / filing.folder / "13f-infotable.xml")
            put(stored[-1], filing.body)
        return self._then_for_real("fetch_13f_batch", args, kwargs, stored)

    def fetch_filing_batch(self, workdir, args, kwargs, arguments):
        check_filing_items(arguments["batch"], 3)
        stored = []
        for cik, accession, primary in arguments["batch"]:
            filing = served(cik, accession)
            assert primary == filing.primary
            stored.append(workdir / filing.folder / primary)
            put(stored[-1], filing.body)
        return self._then_for_real("fetch_filing_batch", args, kwargs, stored)

    def fetch_exhibit21_batch(self, workdir, args, kwargs, arguments):
        # The real fetcher always reads the filing's index.json from the SEC
        # first, so this one cannot run for real over the batch: it checks the
        # other arguments on an empty batch and counts as the real one does.
        check_filing_items(arguments["batch"], 2)
        empty = {**kwargs, "batch": []}
        assert self.real["fetch_exhibit21_batch"](*args, **empty) == (0, 0)
        downloaded = skipped = 0
        for cik, accession in arguments["batch"]:
            if accession in EXHIBIT21:
                name, fixture = EXHIBIT21[accession]
                put(workdir / served(cik, accession).folder / name,
                    (FIXTURES / "sec" / fixture).read_bytes())
                downloaded += 1
            else:
                skipped += 1
        return downloaded, skipped

    def fetch_company_facts_batch(self, workdir, args, kwargs, arguments):
        stored = []
        for cik in arguments["ciks"]:
            assert type(cik) is int and cik == COMPANY_FACTS["cik"], cik
            stored.append(workdir / "raw" / "financials" / f"companyfacts_CIK{cik:010}.json")
            put(stored[-1], json.dumps(COMPANY_FACTS).encode())
        return self._then_for_real("fetch_company_facts_batch", args, kwargs, stored)


def read_rows(table):
    with open(pathlib.Path("work", "processed", f"{table}.csv"), newline="",
              encoding="utf-8") as f:
        return list(csv.DictReader(f))


def test_the_sec_example(tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    imitation = SecImitation(monkeypatch)
    namespace = run_example("_sec_internal")

    # The plan came from the catalogue of the first extraction, 2025 only.
    current = [f for f in FILINGS if f.filed.startswith("2025")]
    assert {row["accession_number"] for row in read_rows("filing_index")} == {
        f.accession for f in current}
    plan = namespace["plan"]
    assert {bucket: [entry[1] for entry in entries] for bucket, entries in plan.items()} == {
        "form4": ["0001402349-25-000003"], "form144": ["0001161286-25-000001"],
        "form13f": ["0001234567-25-000005"], "form8k": ["0001437749-25-000011"],
        "form10k": ["0000320193-25-000079"]}
    assert namespace["form_d"] == [(1961089, "0001961089-25-000002",
                                    "xslFormDX01/primary_doc.xml")]

    # Each download was asked for once, with the items of its kind.
    called = [name for name, _ in imitation.calls]
    assert called == ["fetch_raw", "fetch_form4_batch", "fetch_13f_batch", "fetch_filing_batch",
                      "fetch_exhibit21_batch", "fetch_company_facts_batch"]
    batches = {name: arguments.get("batch", arguments.get("ciks"))
               for name, arguments in imitation.calls[1:]}
    assert [entry[1] for entry in batches["fetch_form4_batch"]] == [
        "0001402349-25-000003", "0001161286-25-000001", "0001961089-25-000002"]
    assert [entry[1] for entry in batches["fetch_filing_batch"]] == [
        "0001437749-25-000011", "0000320193-25-000079"]
    assert batches["fetch_company_facts_batch"] == [320193]
    assert (namespace["downloaded"], namespace["skipped"]) == (0, 3)

    # The second extraction read every served document.
    telemetry = namespace["telemetry"]
    assert telemetry["total_rows"] > 0
    assert str(telemetry["total_rows"]) in capsys.readouterr().out.splitlines()
    assert read_rows("insider_transaction") and read_rows("holding")
    assert read_rows("planned_sale") and read_rows("offering")
    assert read_rows("institutional_holding") and read_rows("metric_fact")
    subsidiaries = {row["name"] for row in read_rows("subsidiary")}
    assert "Apple Operations International Limited" in subsidiaries
    assert telemetry["eightk"]["files_read"] == 1


def test_the_docstrings_of_the_sec_example(tmp_path, monkeypatch):
    # The tables that extract_all_py's docstring names are tables it writes.
    listed = re.findall(r"tables \(([^)]*)\)", sec.extract_all_py.__doc__)
    named = [name for group in listed for name in re.split(r", | and more$", group) if name]
    assert len(listed) == 2 and len(named) == 13
    monkeypatch.chdir(tmp_path)
    put(pathlib.Path("raw", "submissions", "submissions.zip"), submissions_archive())
    sec.extract_all_py(".")
    written = {path.name for path in pathlib.Path("processed").iterdir()}
    assert {f"{name}.csv" for name in named + ["filing_index", "sic"]} <= written

    # prepare_dispatch_plan_py says what it reads and which buckets it gives.
    doc = sec.prepare_dispatch_plan_py.__doc__
    assert "processed/filing_index.csv" in doc
    buckets = {name for name, _ in sec.all_buckets_py()}
    assert set(re.findall(r'"(\w+)"', doc)) <= buckets


# The Sodir side: a cache that holds every dataset the README's blueprint
# needs, fetched a moment ago.

SODIR_BASE = "https://factmaps.sodir.no/api/rest/services/DataService/Data/FeatureServer"
SODIR_CACHE = {
    "wellbore": "wlbNpdidWellbore,wlbWellboreName,wlbEntryDate,wlbCompletionDate,wlbStatus\n"
                "398,15/9-1,1970-02-01,1970-05-20,P&A\n",
    "field": "fldNpdidField,fldName\n43506,SLEIPNER VEST\n",
    "field_reserves": "fldNpdidField,fldRecoverableOil\n43506,0.0\n",
    "field_licensee_hst": "fldNpdidField,fldLicenseeFrom,fldLicenseeTo,cmpLongName\n"
                          "43506,1990-01-01,2000-12-31,Statoil\n",
    "discovery": "dscNpdidDiscovery,dscName\n43506,15/9-1 SLEIPNER\n",
    "play": "plyNPDID,plyName\n1,\"NRU,JM-1\"\n",
}


def sodir_cache(workdir):
    now = datetime.datetime.now(datetime.timezone.utc).isoformat()
    datasets = {}
    for name, text in SODIR_CACHE.items():
        put(workdir / "csv" / f"{name}.csv", text.encode())
        datasets[name] = {"kind": "layer", "layer_id": 1, "base_url": SODIR_BASE,
                          "csv_path": f"csv/{name}.csv", "row_count": 1,
                          "fetched_at_iso": now, "count_checked_at_iso": now,
                          "fetch_duration_secs": 0.5}
    index = {"schema_version": 1, "endpoint": SODIR_BASE, "last_full_check_iso": now,
             "datasets": datasets}
    (workdir / "sodir_index.json").write_text(json.dumps(index))


def test_the_sodir_example(tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    sodir_cache(tmp_path / "work")
    example = readme_examples()["_sodir_internal"]
    namespace = run_example("_sodir_internal")

    # What the example prints is what its comment says.
    printed = capsys.readouterr().out.splitlines()
    shown = re.search(r"^print\(sodir\.datasets_for_blueprint\(blueprint\)\)\n# (.*)$",
                      example, re.MULTILINE)
    assert shown is not None and printed[0] == shown.group(1)
    assert printed[0] == str(sorted(SODIR_CACHE))
    assert printed[1] == "[] []"

    blueprint = json.loads(namespace["blueprint"])
    assert set(blueprint["nodes"]) == {"Wellbore", "Field", "Discovery", "Play"}
    assert set(blueprint["nodes"]["Field"]["connections"]["junction_edges"]) == {"LICENSEE"}
    report = namespace["report"]
    assert report["cached"] == sorted(SODIR_CACHE) and report["errors"] == []
    assert report["preprocess"]["temporal_tables"] == 1
    csv_dir = tmp_path / "work" / "csv"
    assert (csv_dir / "_derived_temporal_field_licensee_hst.csv").read_text().count("\n") == 2
    assert (csv_dir / "_derived_wellbore_status_hst.csv").read_text().count("\n") > 1
    assert (csv_dir / "_derived_discovery_play.csv").is_file()


# The Wikidata side: the dump server's answers, and graphs built before.

REMOTE = "2026-12-01T06:00:00+00:00"
OLDER = "2026-11-01T06:00:00+00:00"


class WikidataImitation:
    def __init__(self, monkeypatch):
        self.calls = []
        self.real = {name: getattr(wikidata, name)
                     for name in ["remote_last_modified", "ensure_dump"]}
        monkeypatch.setattr(wikidata, "remote_last_modified", self.remote_last_modified)
        monkeypatch.setattr(wikidata, "ensure_dump", self.ensure_dump)

    def remote_last_modified(self, *args, **kwargs):
        self.calls.append(("remote_last_modified", bind(self.real["remote_last_modified"],
                                                        args, kwargs)))
        return REMOTE

    def ensure_dump(self, *args, **kwargs):
        arguments = bind(self.real["ensure_dump"], args, kwargs)
        self.calls.append(("ensure_dump", arguments))
        dump = pathlib.Path(arguments["workdir"]) / "latest-truthy.nt.bz2"
        put(dump, b"BZh9")
        return str(dump), REMOTE


def built_graph(workdir, age_days, dump_last_modified):
    """A disk-mode graph as the graph engine and the graph builder leave it."""
    meta = workdir / "graph" / "disk_graph_meta.json"
    put(meta, b"{}")
    when = time.time() - age_days * 86400
    os.utime(meta, (when, when))
    (workdir / "source_meta.json").write_text(
        json.dumps({"remote_last_modified_iso": dump_last_modified}))


@pytest.mark.parametrize("graph, decision, downloads", [
    (None, ("build", "no_cache"), True),
    ((2, OLDER), ("load", "within_cooldown (2.0d < 7d)"), False),
    ((10, REMOTE), ("load", "remote_unchanged"), False),
    ((10, OLDER), ("rebuild", f"remote_newer (remote={REMOTE} > embedded={OLDER})"), True),
])
def test_the_wikidata_example(tmp_path, monkeypatch, graph, decision, downloads):
    monkeypatch.chdir(tmp_path)
    if graph is not None:
        built_graph(tmp_path / "wikidata", *graph)
    imitation = WikidataImitation(monkeypatch)
    namespace = run_example("_wikidata_internal")
    assert (namespace["action"], namespace["reason"]) == decision
    called = [name for name, _ in imitation.calls]
    assert called == ["remote_last_modified"] + (["ensure_dump"] if downloads else [])
    if downloads:
        assert namespace["dump_path"] == os.path.join("wikidata", "latest-truthy.nt.bz2")
        assert namespace["dump_last_modified"] == REMOTE
