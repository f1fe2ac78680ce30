"""The cache-freshness decision and the Wikidata dump functions from Python."""

import json
import os
import re
import subprocess
import sys
import threading
import time

import pytest

from ploxen_datasets import ploxen_datasets as native
from run_workers import held_until_killed

wd = native._wikidata_internal

DAY = 86400.0
STAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$")


def make_file(path, content="{}", age_days=0.0):
    path.write_text(content)
    when = time.time() - age_days * DAY
    os.utime(path, (when, when))
    return str(path)


def decide(tmp_path, *, force_rebuild=False, graph_age=None, source=None, cooldown_days=1,
           remote=None):
    graph = tmp_path / "graph_meta.json"
    meta = tmp_path / "source_meta.json"
    if graph_age is not None:
        make_file(graph, age_days=graph_age)
    if source is not None:
        meta.write_text(source if isinstance(source, str) else json.dumps(source))
    return wd.decide_cache_freshness(force_rebuild=force_rebuild, graph_meta_path=str(graph),
                                     source_meta_path=str(meta), cooldown_days=cooldown_days,
                                     remote_mtime_iso=remote)


EMBEDDED = {"source_mtime_iso": "2024-05-01T12:00:00+02:00"}


@pytest.mark.parametrize("kwargs, expected", [
    (dict(force_rebuild=True), ("build", "force_rebuild")),
    (dict(force_rebuild=True, graph_age=0.1), ("build", "force_rebuild")),
    (dict(remote="2024-05-01T10:00:00Z", cooldown_days=99), ("build", "no_cache")),
    (dict(graph_age=1.5, cooldown_days=2), ("load", "within_cooldown (1.5d < 2d)")),
    (dict(graph_age=-0.5, cooldown_days=7), ("load", "within_cooldown (-0.5d < 7d)")),
    (dict(graph_age=1.5, cooldown_days=1, remote="2024-05-01T10:00:00Z"),
     ("rebuild", "embedded_mtime_missing")),
    (dict(graph_age=2, source=EMBEDDED, remote="2024-05-01T10:00:00+00:00"),
     ("load", "remote_unchanged")),
    (dict(graph_age=2, source=EMBEDDED, remote="2024-05-01T10:59:59.5+01:00"),
     ("load", "remote_unchanged")),
    (dict(graph_age=2, source=EMBEDDED, remote="2024-05-01T10:00:01Z"),
     ("rebuild", "remote_newer (remote=2024-05-01T10:00:01+00:00 > "
                 "embedded=2024-05-01T10:00:00+00:00)")),
    (dict(graph_age=2, source=EMBEDDED, remote="2024-05-01T10:00:00.25Z"),
     ("rebuild", "remote_newer (remote=2024-05-01T10:00:00.250+00:00 > "
                 "embedded=2024-05-01T10:00:00+00:00)")),
    (dict(graph_age=2, source={"remote_last_modified_iso": None,
                               "source_mtime_iso": "2024-05-01T10:00:00Z"},
          remote="2024-05-01T10:00:00Z"),
     ("rebuild", "embedded_mtime_missing")),
    (dict(graph_age=2, source={"remote_last_modified_iso": "2024-05-01T10:00:00.000123Z"}),
     ("load", "remote_unreachable (cache built from 2024-05-01T10:00:00.000123+00:00)")),
    (dict(graph_age=2, source=EMBEDDED),
     ("load", "remote_unreachable (cache built from 2024-05-01T10:00:00+00:00)")),
    (dict(graph_age=2, source="not json"),
     ("load", "remote_unreachable (cache built from unknown)")),
    (dict(graph_age=2), ("load", "remote_unreachable (cache built from unknown)")),
])
def test_decision_tree(tmp_path, kwargs, expected):
    assert decide(tmp_path, **kwargs) == expected


@pytest.mark.parametrize("cooldown", [0, -5])
def test_a_cooldown_of_zero_or_below_never_loads_by_age(tmp_path, cooldown):
    action, reason = decide(tmp_path, graph_age=0, cooldown_days=cooldown)
    assert (action, reason.split(" ")[0]) == ("load", "remote_unreachable")


def test_a_directory_counts_as_a_cache(tmp_path):
    graph = tmp_path / "graph"
    graph.mkdir()
    assert wd.decide_cache_freshness(force_rebuild=False, graph_meta_path=str(graph),
                                     source_meta_path=str(tmp_path / "none"),
                                     cooldown_days=5)[0] == "load"


DECIDE_ON_SPECIAL_SOURCE = """
import sys
from ploxen_datasets import ploxen_datasets as native
from run_workers import held_until_killed
graph, source = sys.argv[1:3]
print(native._wikidata_internal.decide_cache_freshness(
    force_rebuild=False, graph_meta_path=graph, source_meta_path=source, cooldown_days=1,
    remote_mtime_iso="2024-05-01T10:00:00Z"))
"""


@pytest.mark.parametrize("kind", ["fifo", "/dev/zero", "directory", "oversized"])
def test_source_metadata_that_is_no_small_regular_file_has_no_embedded_time(tmp_path, kind):
    # Run in a child interpreter: a reader that blocked on the FIFO would hold
    # the interpreter lock and could not be interrupted from here.
    graph = make_file(tmp_path / "graph_meta.json", age_days=2)
    source = tmp_path / "source"
    if kind == "fifo":
        os.mkfifo(source)
    elif kind == "directory":
        source.mkdir()
    elif kind == "oversized":
        record = json.dumps(EMBEDDED)
        source.write_text(record + " " * (16 * 2**20 + 1 - len(record)))
    else:
        source = kind
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(path for path in sys.path if path))
    finished = subprocess.run([sys.executable, "-c", DECIDE_ON_SPECIAL_SOURCE, graph, str(source)],
                              capture_output=True, text=True, timeout=60, env=environment)
    assert finished.returncode == 0, finished.stderr
    assert finished.stdout.strip() == "('rebuild', 'embedded_mtime_missing')"


@pytest.mark.parametrize("bad", ["", "2024-05-01", "2024-05-01T10:00:00", "yesterday",
                                 "2024-02-30T10:00:00Z"])
def test_a_bad_remote_time_is_a_value_error(tmp_path, bad):
    with pytest.raises(ValueError, match=r"^invalid remote_mtime_iso: .+"):
        decide(tmp_path, graph_age=2, remote=bad)


def test_argument_types_are_checked(tmp_path):
    with pytest.raises(TypeError):
        wd.decide_cache_freshness(force_rebuild=1, graph_meta_path="a", source_meta_path="b",
                                  cooldown_days=1)
    with pytest.raises(TypeError):
        wd.decide_cache_freshness(force_rebuild=False, graph_meta_path=tmp_path,
                                  source_meta_path="b", cooldown_days=1)
    with pytest.raises(OverflowError):
        wd.decide_cache_freshness(force_rebuild=False, graph_meta_path="a",
                                  source_meta_path="b", cooldown_days=2**63)


def call_with_deadline(function, seconds=20):
    """Runs `function` in a thread; skips the test when it does not return in time
    (a resolver that hangs without network)."""
    outcome = {}

    def run():
        try:
            outcome["value"] = function()
        except BaseException as error:  # handed back to the test below
            outcome["error"] = error

    worker = threading.Thread(target=run, daemon=True)
    worker.start()
    worker.join(seconds)
    if worker.is_alive():
        pytest.skip("the dump server's name did not resolve in time")
    if "error" in outcome:
        raise outcome["error"]
    return outcome["value"]


def test_remote_last_modified_is_none_or_a_stamp():
    value = call_with_deadline(wd.remote_last_modified)
    assert value is None or STAMP.match(value)


def test_ensure_dump_uses_a_local_dump_when_the_remote_is_unreachable(tmp_path, capfd):
    dump = tmp_path / "latest-truthy.nt.bz2"
    dump.write_bytes(b"local")
    path, instant = call_with_deadline(lambda: wd.ensure_dump(str(tmp_path), verbose=True))
    if instant is not None:
        pytest.skip("the dump server is reachable")
    assert path == str(dump)
    assert dump.read_bytes() == b"local"
    err = capfd.readouterr().err
    assert err == ("  Local dump present, age 0.0d\n"
                   "  Remote unreachable \u2014 using local copy.\n")


def test_ensure_dump_errors_map_to_os_and_runtime_errors(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("x")
    with pytest.raises(OSError, match=r"^io error: "):
        call_with_deadline(lambda: wd.ensure_dump(str(blocker / "wd"), verbose=False))
    try:
        call_with_deadline(lambda: wd.ensure_dump(str(tmp_path / "wd"), cooldown_days=1,
                                                  verbose=False))
    except RuntimeError as error:
        assert str(error).startswith(("http error: ", "bad response: "))
    else:
        pytest.skip("the dump server is reachable")


def test_ensure_dump_fails_at_once_while_another_call_holds_the_workdir(tmp_path):
    partial = tmp_path / "latest-truthy.nt.bz2.part"
    partial.write_bytes(b"another call's download")
    with held_until_killed(tmp_path / ".dump.lock"):
        with pytest.raises(RuntimeError) as raised:
            call_with_deadline(lambda: wd.ensure_dump(str(tmp_path), verbose=False))
    assert str(raised.value) == f"workdir busy: another dump download holds {tmp_path}"
    assert sorted(path.name for path in tmp_path.iterdir()) == [".dump.lock", partial.name]
    assert partial.read_bytes() == b"another call's download"
