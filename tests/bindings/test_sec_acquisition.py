"""Fetch buckets, ticker list and dispatch plan from Python."""

import pathlib

import pytest

from ploxen_datasets import ploxen_datasets as native
from run_workers import held_until_killed

sec = native._sec_internal

FIXTURES = pathlib.Path(__file__).resolve().parent.parent / "fixtures"

HEADER = "accession_number,cik,form_type,filed_date,report_date,primary_document\n"


def test_all_buckets_is_the_whole_table_in_order():
    table = sec.all_buckets_py()
    assert len(table) == 10
    assert table[0] == ("form3", ["3", "3/A"])
    assert table[-1] == ("form10k", ["10-K", "10-K/A"])
    assert [name for name, _ in table] == [
        "form3", "form4", "form5", "form144", "form13f", "form8k", "sc13d", "sc13g",
        "def14a", "form10k"]
    assert table[8] == ("def14a", ["DEF 14A", "DEFA14A", "PRE 14A"])
    assert sec.all_buckets_py() is not table


def test_all_buckets_takes_no_arguments():
    with pytest.raises(TypeError):
        sec.all_buckets_py(1)


@pytest.mark.parametrize("form_types, expected", [
    (None, (["form3", "form4", "form5", "form8k"], [])),
    ([], ([], [])),
    (["4", "3", "4/A"], (["form3", "form4"], [])),
    (("10-K", "10-Q", "10-K", "10-Q"), (["form10k"], ["10-Q", "10-Q"])),
    (["SCHEDULE 13G/A", "DEFA14A"], (["sc13g", "def14a"], [])),
    (["8-k", " 4"], ([], ["8-k", " 4"])),
])
def test_resolve_fetch_buckets(form_types, expected):
    assert sec.resolve_fetch_buckets_py(form_types) == expected
    assert sec.resolve_fetch_buckets_py(form_types=form_types) == expected


def test_resolve_fetch_buckets_default_without_argument():
    assert sec.resolve_fetch_buckets_py() == (["form3", "form4", "form5", "form8k"], [])


@pytest.mark.parametrize("bad, error", [
    ("4", TypeError),
    (4, TypeError),
    ([4], TypeError),
])
def test_resolve_fetch_buckets_argument_errors(bad, error):
    with pytest.raises(error) as info:
        sec.resolve_fetch_buckets_py(bad)
    assert "while processing 'form_types'" in getattr(info.value, "__notes__", [])


def test_parse_tickers_on_the_real_list():
    text = (FIXTURES / "sec" / "company_tickers.json").read_text(encoding="utf-8")
    tickers = sec.parse_tickers_json_py(text)
    assert tickers["AAPL"] == 320193
    assert tickers["MSFT"] == 789019
    assert all(key == key.upper() for key in tickers)


def test_parse_tickers_cases():
    text = ('{"9":{"cik_str":9,"ticker":"dup"},"10":{"cik_str":10,"ticker":"DUP"},'
            '"1":{"cik_str":"5","ticker":"x"},"2":{"cik_str":7,"ticker":"brk-b"}}')
    assert sec.parse_tickers_json_py(text) == {"DUP": 9, "BRK-B": 7}
    assert sec.parse_tickers_json_py("[]") == {}


@pytest.mark.parametrize("text", ["{", "", "{} x"])
def test_parse_tickers_invalid_json(text):
    with pytest.raises(ValueError) as info:
        sec.parse_tickers_json_py(text)
    assert str(info.value).startswith("invalid tickers JSON: ")
    assert " at line 1 column " in str(info.value)


def test_parse_tickers_needs_a_str():
    with pytest.raises(TypeError) as info:
        sec.parse_tickers_json_py(b"{}")
    assert info.value.__notes__ == ["while processing 'json'"]


def write_index(workdir, text):
    path = workdir / "processed" / "filing_index.csv"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text.encode("utf-8") if isinstance(text, str) else text)


def test_dispatch_plan_without_index_is_empty(tmp_path):
    assert sec.prepare_dispatch_plan_py(str(tmp_path), year_lo=1993, year_hi=2030) == {}


def test_dispatch_plan_groups_rows_by_bucket(tmp_path):
    write_index(tmp_path, HEADER +
                "0000001234-23-000001,0000001234,4,2023-05-01,,a.xml\n"
                "0000001234-23-000002,1234,8-K,2023-06-01,,b.htm\n"
                "0000001234-23-000003,1234,4,2023-07-01,,c.xml\n"
                "0000005678-23-000001,5678,4,2023-07-01,,d.xml\n"
                "0000001234-23-000004,1234,10-Q,2023-07-01,,e.htm\n"
                "0000001234-22-000001,1234,4,2022-07-01,,f.xml\n")
    plan = sec.prepare_dispatch_plan_py(str(tmp_path), year_lo=2023, year_hi=2023)
    assert plan == {
        "form4": [(1234, "0000001234-23-000001", "a.xml"),
                  (1234, "0000001234-23-000003", "c.xml"),
                  (5678, "0000005678-23-000001", "d.xml")],
        "form8k": [(1234, "0000001234-23-000002", "b.htm")],
    }
    only = sec.prepare_dispatch_plan_py(str(tmp_path), companies=[5678], year_lo=2023,
                                        year_hi=2023)
    assert only == {"form4": [(5678, "0000005678-23-000001", "d.xml")]}
    every = sec.prepare_dispatch_plan_py(str(tmp_path), companies=[], year_lo=2023,
                                         year_hi=2023)
    assert every == plan


def test_dispatch_plan_drops_a_row_that_is_not_utf8(tmp_path):
    write_index(tmp_path, HEADER.encode() +
                b"A-1,1,4,2023-01-01,,bad\xff.xml\n"
                b"A-2,2,4,2023-01-01,,good.xml\n")
    plan = sec.prepare_dispatch_plan_py(str(tmp_path), year_lo=2023, year_hi=2023)
    assert plan == {"form4": [(2, "A-2", "good.xml")]}


@pytest.mark.parametrize("kwargs, error, parameter", [
    ({"year_lo": -1, "year_hi": 2023}, OverflowError, "year_lo"),
    ({"year_lo": 2023, "year_hi": 65536}, OverflowError, "year_hi"),
    ({"year_lo": "2023", "year_hi": 2023}, TypeError, "year_lo"),
    ({"companies": "1234", "year_lo": 2023, "year_hi": 2023}, TypeError, "companies"),
    ({"companies": [-1], "year_lo": 2023, "year_hi": 2023}, OverflowError, "companies"),
    ({"companies": [2**64], "year_lo": 2023, "year_hi": 2023}, OverflowError, "companies"),
])
def test_dispatch_plan_argument_errors(tmp_path, kwargs, error, parameter):
    with pytest.raises(error) as info:
        sec.prepare_dispatch_plan_py(str(tmp_path), **kwargs)
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


def test_dispatch_plan_missing_year_is_a_type_error(tmp_path):
    with pytest.raises(TypeError, match="missing 1 required keyword argument: 'year_hi'"):
        sec.prepare_dispatch_plan_py(str(tmp_path), year_lo=2023)
    with pytest.raises(TypeError, match="'PosixPath' object is not an instance of 'str'"):
        sec.prepare_dispatch_plan_py(tmp_path, year_lo=2023, year_hi=2023)


AGENT = "Jane Analyst jane.analyst@example.com"


def fresh_raw_tier(workdir):
    submissions = workdir / "raw" / "submissions"
    submissions.mkdir(parents=True)
    (submissions / "submissions.zip").write_bytes(b"zip")
    (workdir / "raw" / "company_tickers.json").write_text("{}")


def test_fetch_raw_with_everything_fresh_makes_no_request(tmp_path):
    fresh_raw_tier(tmp_path)
    result = sec.fetch_raw(str(tmp_path), user_agent=AGENT, years=0, current_year=2025,
                           current_quarter=1)
    assert list(result.items()) == [
        ("master_idx_downloaded", 0), ("master_idx_cached", 0),
        ("submissions_downloaded", False), ("company_tickers_downloaded", False)]
    for folder in ["raw/index", "raw/insider", "raw/form13f", "raw/financials", "raw/filings",
                   "processed"]:
        assert (tmp_path / folder).is_dir()
    assert (tmp_path / "raw" / "submissions" / "submissions.zip").read_bytes() == b"zip"


def test_fetch_raw_refuses_an_empty_user_agent_before_anything(tmp_path):
    workdir = tmp_path / "w"
    with pytest.raises(ValueError) as info:
        sec.fetch_raw(str(workdir), user_agent="   ", years=1, current_year=2025,
                      current_quarter=1)
    assert str(info.value).startswith(
        "missing or invalid User-Agent \u2014 SEC requires identification, e.g. ")
    assert not workdir.exists()


def test_fetch_raw_workdir_that_is_a_file_is_an_os_error(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("x")
    with pytest.raises(OSError) as info:
        sec.fetch_raw(str(blocker), user_agent=AGENT, years=0, current_year=2025,
                      current_quarter=1)
    assert info.value.errno is None
    assert str(info.value).startswith("io error: create SEC folders under ")


def test_fetch_raw_takes_only_workdir_by_position(tmp_path):
    with pytest.raises(TypeError, match=r"^fetch_raw\(\) takes 1 positional arguments but 2 "
                                        r"were given$"):
        sec.fetch_raw(str(tmp_path), AGENT)
    with pytest.raises(TypeError, match="missing 1 required keyword argument: 'current_quarter'"):
        sec.fetch_raw(str(tmp_path), user_agent=AGENT, years=0, current_year=2025)


@pytest.mark.parametrize("override, error, parameter, text", [
    ({"years": -1}, OverflowError, "years", "out of range integral type conversion attempted"),
    ({"years": 65536}, OverflowError, "years",
     "out of range integral type conversion attempted"),
    ({"current_year": "2025"}, TypeError, "current_year", None),
    ({"current_quarter": 256}, OverflowError, "current_quarter",
     "out of range integral type conversion attempted"),
    ({"force_refetch": 1}, TypeError, "force_refetch", "'int' object is not an instance of 'bool'"),
    ({"force_refetch": None}, TypeError, "force_refetch", "'None' is not an instance of 'bool'"),
    ({"staleness_hours": -1}, OverflowError, "staleness_hours", None),
    ({"staleness_hours": 2**64}, OverflowError, "staleness_hours", None),
    ({"user_agent": b"x"}, TypeError, "user_agent", "'bytes' object is not an instance of 'str'"),
])
def test_fetch_raw_argument_errors(tmp_path, override, error, parameter, text):
    kwargs = {"user_agent": AGENT, "years": 0, "current_year": 2025, "current_quarter": 1}
    kwargs.update(override)
    with pytest.raises(error) as info:
        sec.fetch_raw(str(tmp_path), **kwargs)
    assert info.value.__notes__ == [f"while processing '{parameter}'"]
    if text is not None:
        assert str(info.value) == text
    assert not (tmp_path / "raw").exists()


def test_fetch_raw_refuses_a_path_object(tmp_path):
    with pytest.raises(TypeError, match="'PosixPath' object is not an instance of 'str'"):
        sec.fetch_raw(tmp_path, user_agent=AGENT, years=0, current_year=2025, current_quarter=1)


def test_fetch_raw_fails_at_once_while_another_holds_the_raw_tier(tmp_path):
    archive_part = tmp_path / "raw" / "submissions" / "submissions.zip.tmp.Ab3dE9xY"
    archive_part.parent.mkdir(parents=True)
    archive_part.write_bytes(b"another run's download")
    with held_until_killed(tmp_path / "raw" / ".fetch.lock"):
        with pytest.raises(RuntimeError) as raised:
            sec.fetch_raw(str(tmp_path), user_agent=AGENT, years=1, current_year=2025,
                          current_quarter=1)
    assert str(raised.value) == f"workdir busy: another fetch_raw run holds {tmp_path}"
    assert archive_part.read_bytes() == b"another run's download"
    assert not any((tmp_path / "raw" / "index").iterdir())
