"""The six batch download functions: arguments, events and interrupts.

The functions talk to the real SEC endpoints, so these tests use batches
whose files are all on disk already (no request is sent) or fail before the
client is built; network behaviour is tested in the C++ suite.
"""

import os
import signal
import threading
import time

import pytest

from ploxen_datasets import ploxen_datasets as native

sec = native._sec_internal

UA = "Test Suite test@example.com"
ACC = "0000000320-24-000001"
ACC_KEY = "000000032024000001"


def put(path, text="x"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def filing_dir(workdir, cik=320, acc_key=ACC_KEY):
    return workdir / "raw" / "filings" / str(cik) / acc_key


FUNCTIONS = [
    ("fetch_form4_batch", "batch", [(320, ACC, "doc4.xml")]),
    ("fetch_13f_batch", "batch", [(320, ACC)]),
    ("fetch_filing_batch", "batch", [(320, ACC, "d10k.htm")]),
    ("fetch_exhibit21_batch", "batch", [(320, ACC)]),
    ("fetch_company_facts_batch", "ciks", [320]),
    ("fetch_company_submissions_batch", "ciks", [320]),
]


@pytest.mark.parametrize("name, items_arg, _", FUNCTIONS)
def test_empty_batch_builds_the_client_and_reports_start_and_complete(tmp_path, name, items_arg, _):
    events = []
    result = getattr(sec, name)(str(tmp_path), user_agent=UA, **{items_arg: []},
                                progress=events.append)
    assert result == (0, 0)
    assert [e["kind"] for e in events] == ["start", "complete"]
    start, complete = events
    assert list(start) == ["kind", "phase", "label", "unit", "total"]
    assert start["total"] == 0
    assert list(complete) == ["kind", "phase", "elapsed_s"]
    assert isinstance(complete["elapsed_s"], float) and complete["elapsed_s"] >= 0
    assert complete["phase"] == start["phase"]


@pytest.mark.parametrize("name, items_arg, _", FUNCTIONS)
@pytest.mark.parametrize("agent", ["", "   ", "Jane\r\nX-Evil: 1"])
def test_missing_user_agent_fails_before_any_event(tmp_path, name, items_arg, _, agent):
    events = []
    with pytest.raises(ValueError) as info:
        getattr(sec, name)(str(tmp_path), user_agent=agent, **{items_arg: []},
                           progress=events.append)
    assert str(info.value).startswith(
        "missing or invalid User-Agent \u2014 SEC requires identification, e.g. ")
    assert events == []


@pytest.mark.parametrize("name, phase, label, unit", [
    ("fetch_form4_batch", "ownership", "Form 3/4/5 ownership", "filing"),
    ("fetch_13f_batch", "form13f", "13F info tables", "filing"),
    ("fetch_filing_batch", "filings", "Filings", "filing"),
    ("fetch_exhibit21_batch", "exhibit21", "Exhibit 21", "filing"),
    ("fetch_company_facts_batch", "company_facts", "XBRL company facts", "company"),
    ("fetch_company_submissions_batch", "submissions", "Company submissions", "company"),
])
def test_progress_profiles(tmp_path, name, phase, label, unit):
    events = []
    items_arg = "ciks" if "company" in name else "batch"
    getattr(sec, name)(str(tmp_path), user_agent=UA, **{items_arg: []}, progress=events.append)
    assert events[0] == {"kind": "start", "phase": phase, "label": label, "unit": unit,
                         "total": 0}


def test_filing_batch_reports_its_phase_and_label(tmp_path):
    events = []
    sec.fetch_filing_batch(str(tmp_path), user_agent=UA, batch=[], phase="eightk", label="8-K",
                           progress=events.append)
    assert events[0]["phase"] == "eightk" and events[0]["label"] == "8-K"
    assert events[1]["phase"] == "eightk"


def test_present_files_are_skipped_without_requests_and_events_come_in_order(tmp_path):
    put(filing_dir(tmp_path) / "form4.xml")
    put(filing_dir(tmp_path, 321) / "form4.xml")
    events = []
    batch = [(320, ACC, "xslF345X05/doc4.xml"), (321, ACC, "doc4.xml"), (320, ACC, "")]
    assert sec.fetch_form4_batch(str(tmp_path), user_agent=UA, batch=batch,
                                 progress=events.append) == (0, 3)
    assert [e["kind"] for e in events] == ["start", "update", "update", "update", "complete"]
    assert events[0]["total"] == 3
    assert [e["current"] for e in events[1:4]] == [1, 2, 3]
    assert all(list(e) == ["kind", "phase", "current"] for e in events[1:4])
    assert all(e["phase"] == "ownership" for e in events)


def test_other_present_files_are_skipped(tmp_path):
    put(filing_dir(tmp_path) / "13f-infotable.xml")
    put(filing_dir(tmp_path) / "sub" / "d10k.htm")
    put(tmp_path / "raw" / "financials" / "companyfacts_CIK0000000320.json")
    put(tmp_path / "raw" / "submissions" / "CIK0000000320.json")
    wd = str(tmp_path)
    assert sec.fetch_13f_batch(wd, user_agent=UA, batch=[(320, ACC)]) == (0, 1)
    assert sec.fetch_filing_batch(wd, user_agent=UA, batch=[(320, ACC, "sub/d10k.htm")]) == (0, 1)
    assert sec.fetch_company_facts_batch(wd, user_agent=UA, ciks=[320]) == (0, 1)
    assert sec.fetch_company_submissions_batch(wd, user_agent=UA, ciks=[320]) == (0, 1)


def test_items_refused_before_a_request_count_as_skipped(tmp_path):
    batch = [(320, "not-an-accession", "doc.htm"), (320, ACC, "../../../escape.htm"),
             (320, ACC, "/etc/passwd")]
    assert sec.fetch_filing_batch(str(tmp_path), user_agent=UA, batch=batch) == (0, 3)
    assert sec.fetch_exhibit21_batch(str(tmp_path), user_agent=UA, batch=[(320, "x")]) == (0, 1)
    assert not (tmp_path / "escape.htm").exists()


def test_a_callback_may_call_other_module_functions(tmp_path):
    modes = []

    def callback(event):
        modes.append(sec.pick_storage_mode(1.0))

    batch = [(320, "not-an-accession", "doc.htm"), (320, "x", "doc.htm")]
    assert sec.fetch_filing_batch(str(tmp_path), user_agent=UA, batch=batch,
                                  progress=callback) == (0, 2)
    assert modes == ["memory"] * 4


def test_a_raising_callback_changes_nothing(tmp_path):
    put(filing_dir(tmp_path) / "form4.xml")
    calls = []

    def callback(event):
        calls.append(event["kind"])
        raise RuntimeError("progress bar broke")

    assert sec.fetch_form4_batch(str(tmp_path), user_agent=UA, batch=[(320, ACC, "d.xml")] * 2,
                                 progress=callback) == (0, 2)
    assert calls == ["start", "update", "update", "complete"]
    # Not even a KeyboardInterrupt raised by the callback stops the batch.

    def interrupting(event):
        raise KeyboardInterrupt

    assert sec.fetch_form4_batch(str(tmp_path), user_agent=UA, batch=[(320, ACC, "d.xml")] * 2,
                                 progress=interrupting) == (0, 2)
    # Nor is a callable required.
    assert sec.fetch_form4_batch(str(tmp_path), user_agent=UA, batch=[(320, ACC, "d.xml")],
                                 progress=42) == (0, 1)


def interrupted(call, ready):
    """Runs call() while another thread sends SIGINT to the process as soon as
    ready() holds; returns the KeyboardInterrupt that call() raised."""
    def interrupt():
        while not ready():
            time.sleep(0.001)
        os.kill(os.getpid(), signal.SIGINT)

    killer = threading.Thread(target=interrupt)
    killer.start()
    try:
        with pytest.raises(KeyboardInterrupt) as info:
            call()
    finally:
        killer.join()
    return info.value


# 200 000 present items take about a second, their conversion a small part of
# that, so a signal sent once the loop runs lands in the item loop.
MANY = [(320, ACC, "doc4.xml")] * 200_000


def test_ctrl_c_during_a_batch_stops_it_after_the_current_item(tmp_path):
    """The progress callable is list.append, which runs no Python code, so the
    signal is noticed only by the batch's own check after an item."""
    put(filing_dir(tmp_path) / "form4.xml")
    events = []
    error = interrupted(
        lambda: sec.fetch_form4_batch(str(tmp_path), user_agent=UA, batch=MANY,
                                      progress=events.append),
        ready=lambda: len(events) >= 3)
    assert str(error) == "fetch interrupted"
    kinds = [e["kind"] for e in events]
    assert kinds[0] == "start"
    assert "complete" not in kinds
    assert 2 <= len(kinds) - 1 < len(MANY)
    assert [e["current"] for e in events[1:]] == list(range(1, len(events)))


def test_ctrl_c_without_a_callback_is_still_honoured(tmp_path):
    put(filing_dir(tmp_path) / "form4.xml")
    due = time.monotonic() + 0.3
    error = interrupted(
        lambda: sec.fetch_form4_batch(str(tmp_path), user_agent=UA, batch=MANY),
        ready=lambda: time.monotonic() >= due)
    assert str(error) == "fetch interrupted"


@pytest.mark.parametrize("name, items_arg, good", FUNCTIONS)
def test_argument_errors(tmp_path, name, items_arg, good):
    fn = getattr(sec, name)
    wd = str(tmp_path)

    def fails(error, note, *args, **kwargs):
        with pytest.raises(error) as info:
            fn(*args, **kwargs)
        if note:
            assert f"while processing '{note}'" in getattr(info.value, "__notes__", [])
        return info.value

    fails(TypeError, None, wd)  # required keywords missing
    fails(TypeError, None, wd, UA, good)  # keyword-only given by position
    fails(TypeError, None, wd, user_agent=UA, **{items_arg: good}, extra=1)
    fails(TypeError, "workdir", tmp_path, user_agent=UA, **{items_arg: good})
    fails(TypeError, "user_agent", wd, user_agent=b"ua", **{items_arg: good})
    fails(TypeError, items_arg, wd, user_agent=UA, **{items_arg: "320"})
    fails(TypeError, items_arg, wd, user_agent=UA, **{items_arg: 320})
    if items_arg == "ciks":
        fails(OverflowError, items_arg, wd, user_agent=UA, ciks=[-1])
        fails(OverflowError, items_arg, wd, user_agent=UA, ciks=[2**64])
        fails(TypeError, items_arg, wd, user_agent=UA, ciks=["320"])
        fails(TypeError, "force_refetch", wd, user_agent=UA, ciks=[], force_refetch=1)
        fails(TypeError, "force_refetch", wd, user_agent=UA, ciks=[], force_refetch=None)
    else:
        item = good[0]
        fails(TypeError, items_arg, wd, user_agent=UA, batch=[list(item)])
        err = fails(ValueError, items_arg, wd, user_agent=UA, batch=[item + ("x",)])
        assert str(err) == f"expected tuple of length {len(item)}, but got tuple of length {len(item) + 1}"
        fails(OverflowError, items_arg, wd, user_agent=UA, batch=[(-1,) + item[1:]])
        fails(TypeError, items_arg, wd, user_agent=UA, batch=[(320, 1) + item[2:]])
        if len(item) == 3:
            fails(TypeError, items_arg, wd, user_agent=UA, batch=[(320, ACC, None)])
    if name == "fetch_filing_batch":
        fails(TypeError, "phase", wd, user_agent=UA, batch=[], phase=None)
        fails(TypeError, "label", wd, user_agent=UA, batch=[], label=3)
    # Nothing was fetched and no folder was made by the refused calls.
    assert list(tmp_path.iterdir()) == []
