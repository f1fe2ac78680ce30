"""Graph directories, commit-marker probes, storage modes and the size estimate from Python."""

import math
import os
import time

import pytest

from ploxen_datasets import ploxen_datasets as native

dg = native._disk_graph
sec = native._sec_internal
sodir = native._sodir_internal

HOUR = 3600.0


def meta(directory):
    directory.mkdir(parents=True, exist_ok=True)
    (directory / "disk_graph_meta.json").write_text("{}")


def current(graph, text):
    graph.mkdir(parents=True, exist_ok=True)
    (graph / "CURRENT").write_text(text)


def set_age(path, hours):
    when = time.time() - hours * HOUR
    os.utime(path, (when, when))


def flat(g):
    meta(g)


def generational(g):
    current(g, "gen-2\n")
    meta(g / "generations" / "gen-2")


def missing_generation(g):
    meta(g)
    current(g, "gen-3\n")
    meta(g / "generations" / "gen-2")


def white_space_only(g):
    meta(g)
    current(g, " \t\u00a0\u2003\n")


def two_components(g):
    current(g, "a/b")
    meta(g / "generations" / "a" / "b")


def current_as_directory(g):
    (g / "CURRENT").mkdir(parents=True)
    meta(g)


def dot_dot(g):
    meta(g)
    current(g, "..")
    (g / "generations").mkdir()


@pytest.mark.parametrize("build, marker", [
    (lambda g: g.mkdir(), None),
    (flat, "disk_graph_meta.json"),
    (generational, "CURRENT"),
    (missing_generation, None),
    (white_space_only, None),
    (two_components, None),
    (current_as_directory, "disk_graph_meta.json"),
    (dot_dot, "CURRENT"),
], ids=["empty", "flat", "generational", "missing generation", "white space only", "a/b",
        "CURRENT as directory", "dot-dot"])
def test_probe_layouts(tmp_path, build, marker):
    graph = tmp_path / "graph"
    build(graph)
    expected = None if marker is None else str(graph) + "/" + marker
    assert dg.commit_marker(str(graph)) == expected
    assert dg.exists(str(graph)) is (marker is not None)


def test_probes_of_a_missing_directory(tmp_path):
    assert dg.commit_marker(str(tmp_path / "nowhere")) is None
    assert dg.exists(str(tmp_path / "nowhere")) is False


def test_marker_path_keeps_the_text_as_passed(tmp_path, monkeypatch):
    meta(tmp_path / "g")
    monkeypatch.chdir(tmp_path)
    assert dg.commit_marker("./g") == "./g/disk_graph_meta.json"
    assert dg.commit_marker("g/") == "g/disk_graph_meta.json"


def test_sec_graph_dir_by_mode():
    assert sec.graph_dir("w", "memory") == "w/graph/memory"
    assert sec.graph_dir("w", "mapped") == "w/graph/mapped"
    assert sec.graph_dir(workdir="/data/w\u00f6", mode="disk") == "/data/w\u00f6/graph/disk"


@pytest.mark.parametrize("function", [sec.graph_dir, sec.graph_exists])
@pytest.mark.parametrize("mode", ["Disk", "memory ", ""])
def test_unknown_mode_raises_value_error_without_note(function, mode):
    with pytest.raises(ValueError) as caught:
        function("w", mode)
    assert str(caught.value) == f"unknown storage mode '{mode}'; expected memory|mapped|disk"
    assert not getattr(caught.value, "__notes__", [])


def test_both_arguments_are_converted_before_the_mode_is_parsed():
    with pytest.raises(TypeError) as caught:
        sec.graph_dir("w", None)
    assert caught.value.__notes__ == ["while processing 'mode'"]
    with pytest.raises(TypeError) as caught:
        sec.graph_exists(7, "Disk")
    assert caught.value.__notes__ == ["while processing 'workdir'"]


def test_sec_graph_exists_disk_probes_markers_and_ignores_sec_plx(tmp_path):
    w = str(tmp_path)
    assert sec.graph_exists(w, "disk") is False
    (tmp_path / "graph" / "disk").mkdir(parents=True)
    (tmp_path / "graph" / "disk" / "sec.plx").write_text("graph")
    assert sec.graph_exists(w, "disk") is False
    generational(tmp_path / "graph" / "disk")
    assert sec.graph_exists(w, "disk") is True


def test_sec_graph_exists_memory_needs_a_regular_sec_plx(tmp_path):
    w = str(tmp_path)
    meta(tmp_path / "graph" / "memory")
    assert sec.graph_exists(w, "memory") is False
    (tmp_path / "graph" / "memory" / "sec.plx").mkdir()
    assert sec.graph_exists(w, "memory") is False
    (tmp_path / "graph" / "mapped").mkdir()
    (tmp_path / "graph" / "mapped" / "sec.plx").write_text("graph")
    assert sec.graph_exists(w, "mapped") is True
    assert sec.graph_exists(w, "memory") is False


def test_sodir_graph_dir_and_exists(tmp_path):
    w = str(tmp_path)
    assert sodir.graph_dir("w") == "w/graph"
    assert sodir.graph_dir(w) == w + "/graph"
    assert sodir.graph_exists(w) is False
    flat(tmp_path / "graph")
    assert sodir.graph_exists(w) is True


def test_disk_graph_age_days(tmp_path):
    w = str(tmp_path)
    assert sodir.disk_graph_age_days(w) is None
    flat(tmp_path / "graph")
    set_age(tmp_path / "graph" / "disk_graph_meta.json", 36)
    age = sodir.disk_graph_age_days(w)
    assert type(age) is float
    assert age == pytest.approx(1.5, abs=1e-4)
    set_age(tmp_path / "graph" / "disk_graph_meta.json", -1)
    assert sodir.disk_graph_age_days(w) is None


def test_generational_age_is_dated_by_the_pointer_file(tmp_path):
    graph = tmp_path / "graph"
    generational(graph)
    set_age(graph / "generations" / "gen-2" / "disk_graph_meta.json", 240)
    set_age(graph / "CURRENT", 12)
    assert sodir.disk_graph_age_days(str(tmp_path)) == pytest.approx(0.5, abs=1e-4)


@pytest.mark.parametrize("predicted_gb, mode", [
    (3.999, "memory"), (4.0, "mapped"), (15.9, "mapped"), (16.0, "disk"),
    (math.nan, "disk"), (math.inf, "disk"), (-1.0, "memory"), (-math.inf, "memory"),
    (8, "mapped"), (0, "memory"),
])
def test_pick_storage_mode(predicted_gb, mode):
    assert sec.pick_storage_mode(predicted_gb) == mode


@pytest.mark.parametrize("args, kwargs, expected", [
    ((10, 0), {}, 1.0),
    ((1, 1), {}, 5.75),
    ((10, 2), {}, 12.299999999999999),
    ((5, 1, 3000), {}, 3.0749999999999997),
    ((5, 1), {"cik_count": 3000}, 3.0749999999999997),
    ((10, 2, 0), {}, 12.299999999999999),
    ((10, 2, 12000), {}, 12.299999999999999),
    ((10, 2, None), {}, 12.299999999999999),
    ((10, 0), {"include_subsidiaries": False, "include_xbrl_metrics": False,
               "include_8k_events": False}, 1.0),
    ((1, 1), {"include_xbrl_metrics": False}, 1.75),
    ((1, 1, None, False, False, False), {}, 0.7),
])
def test_predict_graph_size_gb(args, kwargs, expected):
    result = sec.predict_graph_size_gb(*args, **kwargs)
    assert type(result) is float
    assert result == expected
