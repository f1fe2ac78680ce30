"""extract_all_py: arguments, the telemetry dict and its errors."""

import csv
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

import pytest

from ploxen_datasets import ploxen_datasets as native
from run_workers import (call_as_another_user, check_one_won, held_until_killed, open_to_all,
                         race, shared_directory, temporaries, temporary_appears)

sec = native._sec_internal

FIXTURES = pathlib.Path(__file__).resolve().parent.parent / "fixtures"

FORM_KEYS = ["form3", "form4", "form5", "form144", "form13f", "schedule13", "def14a", "eightk",
             "ten_k", "ten_q", "s1", "s3", "s4", "prospectus", "formd", "npx", "xbrl"]
KEYS = ["extracted_at", "total_rows", "submission_parse_errors", "distinct_sic_codes",
        "total_ms", "identity_ms", "companies", "people", "securities", "managers", *FORM_KEYS,
        "failed_submissions"]
STATS_KEYS = ["files_read", "parse_errors", "rows_written", "duration_ms"]
LOCK = ".extract.lock"


def add_archive(workdir):
    archive = workdir / "raw" / "submissions" / "submissions.zip"
    archive.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        out.write(FIXTURES / "sec" / "submissions-CIK0001318605.json", "CIK0001318605.json")
        out.writestr("CIK0000000042.json",
                     json.dumps({"cik": "42", "name": "Answer", "sic": "7372",
                                 "filings": {"recent": {"accessionNumber": ["0000000042-24-1"],
                                                        "form": ["10-K"],
                                                        "filingDate": ["2024-03-01"]}}}))


def processed_files(workdir):
    """The files under processed/ with their bytes, the run lock's file left out."""
    return {path.name: path.read_bytes() for path in (workdir / "processed").iterdir()
            if path.name != LOCK}


def test_the_telemetry_dict(tmp_path):
    add_archive(tmp_path)
    result = sec.extract_all_py(str(tmp_path))
    assert list(result) == KEYS
    assert result["companies"] == 2
    assert result["distinct_sic_codes"] == 2
    assert result["submission_parse_errors"] == 0
    assert result["failed_submissions"] == []
    assert result["people"] == result["securities"] == result["managers"] == 0
    for key in FORM_KEYS:
        assert list(result[key]) == STATS_KEYS
        assert all(type(value) is int for value in result[key].values())
    assert result["total_rows"] == sum(result[key]["rows_written"] for key in FORM_KEYS)
    for key in ["ten_q", "s3", "s4", "npx"]:
        assert result[key] == dict.fromkeys(STATS_KEYS, 0)
    assert all(result[key]["duration_ms"] == 0 for key in ["form3", "form5", "form144", "formd"])
    assert len(result["extracted_at"]) == 20 and result["extracted_at"].endswith("Z")
    assert len(processed_files(tmp_path)) == 35


def test_a_second_run_without_force_changes_nothing(tmp_path):
    add_archive(tmp_path)
    sec.extract_all_py(str(tmp_path))
    before = processed_files(tmp_path)
    again = sec.extract_all_py(str(tmp_path))
    assert list(again) == KEYS
    assert all(again[key] == 0 for key in KEYS[1:10])
    assert again["failed_submissions"] == []
    assert all(again[key] == dict.fromkeys(STATS_KEYS, 0) for key in FORM_KEYS)
    assert processed_files(tmp_path) == before
    forced = sec.extract_all_py(str(tmp_path), force=True)
    assert forced["companies"] == 2


def test_filters(tmp_path):
    add_archive(tmp_path)
    index = tmp_path / "processed" / "filing_index.csv"
    sec.extract_all_py(str(tmp_path), cik_list=[], form_types=[])
    everything = index.read_text()
    assert everything.count("\n") == 1 + 1001 + 1
    sec.extract_all_py(str(tmp_path), force=True, cik_list=[42, 42], form_types=["10-K"],
                       year_range=(2024, 2024))
    assert index.read_text().splitlines()[1:] == ["0000000042-24-1,42,10-K,2024-03-01,,"]
    result = sec.extract_all_py(str(tmp_path), force=True, year_range=(2024, 2020))
    assert result["companies"] == 2
    assert index.read_text().count("\n") == 1


def add_xml_filings(workdir, filings):
    """Stores each (cik, accession, form, primary document, stored name, fixture)
    under raw/filings and lists it in the company's submissions in the archive."""
    by_cik = {}
    for cik, accession, form, primary, stored, fixture in filings:
        folder = workdir / "raw" / "filings" / cik / accession.replace("-", "")
        folder.mkdir(parents=True, exist_ok=True)
        (folder / stored).write_bytes((FIXTURES / "sec" / fixture).read_bytes())
        by_cik.setdefault(cik, []).append((accession, form, primary))
    archive = workdir / "raw" / "submissions" / "submissions.zip"
    archive.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(archive, "w") as out:
        for cik, listed in by_cik.items():
            recent = {"accessionNumber": [f[0] for f in listed], "form": [f[1] for f in listed],
                      "filingDate": ["2024-01-22"] * len(listed),
                      "primaryDocument": [f[2] for f in listed]}
            out.writestr(f"CIK{int(cik):010}.json",
                         json.dumps({"cik": cik, "name": f"Company {cik}",
                                     "filings": {"recent": recent}}))


def read_table(workdir, table):
    with open(workdir / "processed" / f"{table}.csv", newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def test_real_xml_filings_under_the_fetchers_names(tmp_path):
    add_xml_filings(tmp_path, [
        ("1118676", "0001161286-22-000001", "144", "primary_doc.xml", "form4.xml",
         "form144-sec-sample.xml"),
        ("1640147", "0001402349-22-000003", "4", "xslF345X03/wf-form4_167097.xml", "form4.xml",
         "form4-snowflake-2022.xml"),
        ("1234567", "0001234567-23-000005", "13F-HR", "xslForm13F_X02/primary_doc.xml",
         "13f-infotable.xml", "13f-infotable-sec-sample.xml"),
        ("320193", "0001193125-24-012224", "SC 13G/A", "d123456dsc13ga.htm",
         "us0378331005_012224.txt", "sc13g.html"),
    ])
    sec.extract_all_py(str(tmp_path))

    sales = read_table(tmp_path, "planned_sale")
    assert [(s["broker_name"], s["aggregate_market_value"], s["securities_acquired_date"],
             s["nature_of_acquisition"]) for s in sales] == [
        ("Virtu Financial", "1282000", "08/27/2022", "Employee Stock Award"),
        ("Virtu Financial 1", "126500000", "01/01/1933", "Employee Stock Award -1")]
    assert {s["source_url"] for s in sales} == {
        "/Archives/edgar/data/1161286/000116128622000001/primary_doc.xml"}

    trades = read_table(tmp_path, "insider_transaction")
    exercise = next(t for t in trades if t["transaction_nid"].endswith("-0-purchase"))
    assert exercise["total_value"] == "1776000"
    assert exercise["source_document"] == "form4.xml"
    assert exercise["source_url"] == (
        "/Archives/edgar/data/1402349/000140234922000003/wf-form4_167097.xml")

    holdings = read_table(tmp_path, "institutional_holding")
    assert {h["source_url"] for h in holdings} == {
        "/Archives/edgar/data/1234567/000123456723000005/"}
    assert {row["source_form"] for row in read_table(tmp_path, "activist_filing")} == {
        "SC 13G/A"}


def test_a_missing_archive_is_a_runtime_error(tmp_path):
    with pytest.raises(RuntimeError) as raised:
        sec.extract_all_py(str(tmp_path))
    archive = tmp_path / "raw" / "submissions" / "submissions.zip"
    assert str(raised.value) == (
        f"malformed entry: missing {archive}; run fetch_submissions_bulk first")
    assert [path.name for path in (tmp_path / "processed").iterdir()] == [LOCK]


@pytest.mark.parametrize("archive_bytes, reason", [
    (b"", "Not a zip archive: the file is empty"),
    (b"PK\x05\x06" + bytes(18), "archive lists no entries"),
])
def test_an_empty_archive_is_a_zip_error_and_keeps_the_old_tables(tmp_path, archive_bytes,
                                                                   reason):
    add_archive(tmp_path)
    sec.extract_all_py(str(tmp_path))
    before = processed_files(tmp_path)
    (tmp_path / "raw" / "submissions" / "submissions.zip").write_bytes(archive_bytes)
    with pytest.raises(RuntimeError) as raised:
        sec.extract_all_py(str(tmp_path), force=True)
    assert str(raised.value) == f"zip error: {reason}"
    assert processed_files(tmp_path) == before


def deflated_zeros(size):
    """A raw deflate stream of `size` zero bytes (a multiple of 1 MiB), made without
    compressing them all: after a full flush every MiB compresses alike."""
    chunk = bytes(1 << 20)
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    first = compressor.compress(chunk) + compressor.flush(zlib.Z_FULL_FLUSH)
    repeated = compressor.compress(chunk) + compressor.flush(zlib.Z_FULL_FLUSH)
    return first + repeated * (size // len(chunk) - 1) + compressor.flush(zlib.Z_FINISH)


def raw_zip(members):
    """A ZIP archive of (name, deflated data, declared size, CRC-32) members, whatever
    their data inflate to."""
    archive, directory = b"", b""
    for name, data, declared, crc in members:
        common = struct.pack("<HHHIIIIH", 20, 0, 8, 0, crc, len(data), declared, len(name))
        directory += (b"PK\x01\x02" + struct.pack("<H", 20) + common +
                      struct.pack("<HHHHII", 0, 0, 0, 0, 0, len(archive)) + name)
        archive += b"PK\x03\x04" + common + struct.pack("<H", 0) + name + data
    return (archive + directory + b"PK\x05\x06" +
            struct.pack("<HHHHIIH", 0, 0, len(members), len(members), len(directory),
                        len(archive), 0))


def test_entries_that_inflate_to_a_gibibyte_are_parse_errors_under_a_memory_limit(tmp_path):
    # One declares its 1 GiB, one claims 1000 bytes; the process may not take 1 GiB more.
    add_archive(tmp_path)
    archive = tmp_path / "raw" / "submissions" / "submissions.zip"
    with zipfile.ZipFile(archive) as source:
        good = [(info.filename.encode(), source.read(info)) for info in source.infolist()]
    bomb = deflated_zeros(1 << 30)
    members = [(b"CIK0000000001.json", bomb, 1 << 30, 0), (b"CIK0000000002.json", bomb, 1000, 0)]
    for name, content in good:
        compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
        members.append((name, compressor.compress(content) + compressor.flush(), len(content),
                        zlib.crc32(content)))
    archive.write_bytes(raw_zip(members))
    script = (
        "import resource, sys, json\n"
        "from ploxen_datasets import ploxen_datasets as native\n"
        "soft, hard = resource.getrlimit(resource.RLIMIT_AS)\n"
        "used = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
        "resource.setrlimit(resource.RLIMIT_AS, (used + (1 << 30), hard))\n"
        "result = native._sec_internal.extract_all_py(sys.argv[1], force=True)\n"
        "print(json.dumps([result['submission_parse_errors'], result['failed_submissions'],\n"
        "                  result['companies']]))\n")
    done = subprocess.run([sys.executable, "-c", script, str(tmp_path)], capture_output=True,
                          text=True, env={"PYTHONPATH": ":".join(sys.path)})
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == [2, [
        "CIK0000000001.json: zip error: entry of 1073741824 bytes is past the limit of "
        "268435456 bytes",
        "CIK0000000002.json: zip error: entry goes on past its declared size of 1000 bytes"],
        2]


def test_a_workdir_that_is_a_file_is_an_os_error(tmp_path):
    path = tmp_path / "file"
    path.write_text("x")
    with pytest.raises(OSError) as raised:
        sec.extract_all_py(str(path))
    assert str(raised.value).startswith("io error: ")


@pytest.mark.parametrize("kwargs, exception, message", [
    ({"year_range": [2020, 2021]}, TypeError, None),
    ({"year_range": (2020,)}, ValueError, "expected tuple of length 2, but got tuple of length 1"),
    ({"year_range": (2020, 65536)}, OverflowError,
     "out of range integral type conversion attempted"),
    ({"cik_list": "320"}, TypeError, None),
    ({"cik_list": [-1]}, OverflowError, None),
    ({"form_types": "10-K"}, TypeError, None),
    ({"force": 1}, TypeError, None),
])
def test_argument_errors(tmp_path, kwargs, exception, message):
    with pytest.raises(exception) as raised:
        sec.extract_all_py(str(tmp_path), **kwargs)
    if message is not None:
        assert str(raised.value) == message
    assert not (tmp_path / "processed").exists()


def test_a_failed_final_write_is_an_os_error_and_keeps_the_old_tables(tmp_path):
    add_archive(tmp_path)
    sec.extract_all_py(str(tmp_path))
    before = processed_files(tmp_path)
    script = (
        "import resource, signal, sys\n"
        "from ploxen_datasets import ploxen_datasets as native\n"
        "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))\n"
        "try:\n"
        "    native._sec_internal.extract_all_py(sys.argv[1], force=True)\n"
        "except OSError as error:\n"
        "    print(error)\n")
    done = subprocess.run([sys.executable, "-c", script, str(tmp_path)], capture_output=True,
                          text=True, check=True, env={"PYTHONPATH": ":".join(sys.path)})
    assert done.stdout.startswith("io error: write ")
    assert "File too large" in done.stdout
    assert processed_files(tmp_path) == before


def add_form4_filings(workdir, count):
    """A workdir whose one company has `count` Form 4 filings (copies of one
    document), enough for a forced extraction to take a good part of a second."""
    accessions = [f"0000000042-24-{i:06d}" for i in range(count)]
    recent = {"accessionNumber": accessions, "form": ["4"] * count,
              "filingDate": ["2024-03-01"] * count, "primaryDocument": ["form4.xml"] * count}
    archive = workdir / "raw" / "submissions" / "submissions.zip"
    archive.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        out.writestr("CIK0000000042.json", json.dumps(
            {"cik": "42", "name": "Answer", "sic": "7372", "filings": {"recent": recent}}))
    body = (FIXTURES / "sec" / "form4-snowflake-2022.xml").read_bytes()
    for accession in accessions:
        folder = workdir / "raw" / "filings" / "42" / accession.replace("-", "")
        folder.mkdir(parents=True)
        (folder / "form4.xml").write_bytes(body)


STAMP = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")


def tables_without_stamps(workdir):
    return {name: STAMP.sub(b"<stamp>", data) for name, data in processed_files(workdir).items()}


@pytest.fixture(scope="module")
def busy_workdir(tmp_path_factory):
    """A workdir of 3000 Form 4 filings and the tables a lone forced run makes of it."""
    workdir = tmp_path_factory.mktemp("busy")
    add_form4_filings(workdir, 3000)
    result = sec.extract_all_py(str(workdir), force=True)
    assert result["form4"]["files_read"] == 3000
    return workdir, tables_without_stamps(workdir)


def busy_message(workdir):
    return f"workdir busy: another extraction run holds {workdir}"


@pytest.mark.parametrize("second_starts", ["together", "while the first writes"])
def test_two_forced_extractions_on_one_workdir(busy_workdir, tmp_path, second_starts):
    source, expected = busy_workdir
    workdir = tmp_path / "work"
    shutil.copytree(source / "raw", workdir / "raw")
    writing = temporary_appears(workdir / "processed") if second_starts != "together" else None
    results = race("_sec_internal", "extract_all_py", str(workdir), force=True,
                   second_after=writing)
    check_one_won(results, busy_message(workdir))
    # Whichever run succeeded, every table is complete: never cut, empty or mixed.
    assert tables_without_stamps(workdir) == expected
    assert temporaries(workdir / "processed") == []


def test_a_run_fails_at_once_while_another_holds_the_workdir(busy_workdir, tmp_path):
    source, expected = busy_workdir
    workdir = tmp_path / "work"
    shutil.copytree(source, workdir)
    (workdir / "processed" / "holding.csv.tmp.Ab3dE9xY").write_text("the other run's half")
    before = processed_files(workdir)
    with held_until_killed(workdir / "processed" / LOCK):
        with pytest.raises(RuntimeError) as raised:
            sec.extract_all_py(str(workdir), force=True)
        assert str(raised.value) == busy_message(workdir)
        assert processed_files(workdir) == before
        # Without force a workdir holding complete tables is left alone, lock or not.
        assert sec.extract_all_py(str(workdir))["total_rows"] == 0
    # The killed holder's lock died with it; the next run removes its temporary file.
    result = sec.extract_all_py(str(workdir), force=True)
    assert result["form4"]["files_read"] == 3000
    assert temporaries(workdir / "processed") == []
    assert tables_without_stamps(workdir) == expected


# What an extraction removes: the temporaries of its own tables, filing_index.csv and
# sic.csv, by their exact names. A user's files stay, those shaped like temporaries too.
SWEPT = [
    ("holding.csv.tmp.Ab3dE9xY", True),
    ("company.csv.tmp.00000000", True),
    ("filing_index.csv.tmp.zzzzzzzz", True),
    ("sic.csv.tmp.Ab3dE9xY", True),
    ("export.tmp.20240131", False),
    ("backup-of-company.csv.tmp.20231231", False),
    ("my_table.csv.tmp.Ab3dE9xY", False),
    ("holding.tmp.Ab3dE9xY", False),
]


def test_an_extraction_removes_only_the_temporaries_of_its_own_tables(tmp_path):
    add_form4_filings(tmp_path, 3)
    (tmp_path / "processed").mkdir()
    for name, _ in SWEPT:
        (tmp_path / "processed" / name).write_text("left behind")
    sec.extract_all_py(str(tmp_path), force=True)
    assert {name: (tmp_path / "processed" / name).exists() for name, _ in SWEPT} == {
        name: not removed for name, removed in SWEPT}


# A second user of a shared workdir: the lock file the first user left (0644, theirs) is
# locked read-only, and the extraction runs.
def test_another_user_of_a_shared_workdir_can_extract():
    with shared_directory() as root:
        workdir = root / "work"
        add_form4_filings(workdir, 3)
        mask = os.umask(0o022)
        try:
            sec.extract_all_py(str(workdir), force=True)
        finally:
            os.umask(mask)
        open_to_all(workdir)
        expected = tables_without_stamps(workdir)
        assert oct((workdir / "processed" / LOCK).stat().st_mode & 0o777) == oct(0o644)
        result = call_as_another_user(root, "_sec_internal", "extract_all_py", str(workdir),
                                      force=True)
        assert result == {"ok": True}
        assert tables_without_stamps(workdir) == expected
