"""The Sodir functions of _sodir_internal: blueprints and the refresh, without network."""

import json
import os
import shutil
import signal

import pytest

from ploxen_datasets import ploxen_datasets as native
from run_workers import (call_as_another_user, check_one_won, forked_while_held,
                         held_until_killed, lock_is_held, open_to_all, race, shared_directory,
                         temporaries)

sodir = native._sodir_internal


def blueprint(*csvs, **extra):
    nodes = {f"n{i}": {"csv": csv} for i, csv in enumerate(csvs)}
    return json.dumps({"nodes": nodes, **extra})


def test_enhancement_version():
    assert sodir.enhancement_version() == 15
    with pytest.raises(TypeError):
        sodir.enhancement_version(1)


def test_datasets_for_blueprint_reports_what_each_stem_is_built_from():
    assert sodir.datasets_for_blueprint(
        blueprint("a/_derived_wellbore.csv", "_derived_well_status.csv", "wellbore.csv")
    ) == ["wellbore"]
    assert sodir.datasets_for_blueprint(
        blueprint("_derived_temporal_field_licensee_hst.csv", "field_licensee_hst.csv",
                  "_derived_play_has_formation", "_derived_temporal_wellbore.csv",
                  "_derived_discovery_play.csv", "Field.CSV")
    ) == ["Field.CSV", "_derived_discovery_play", "_derived_temporal_wellbore", "discovery",
          "field_licensee_hst"]
    assert sodir.datasets_for_blueprint('{"nodes": []}') == []
    assert sodir.datasets_for_blueprint("[1]") == []
    assert sodir.datasets_for_blueprint(blueprint_json="{}") == []


def test_merge_blueprint():
    base = '{"b": {"x": 1}, "a": 1, "f": 1.0}'
    complement = '{"a": 2, "b": {"y": [1, 2]}, "c": null}'
    assert sodir.merge_blueprint(base) == '{"a":1,"b":{"x":1},"f":1.0}'
    assert sodir.merge_blueprint(base, None) == '{"a":1,"b":{"x":1},"f":1.0}'
    assert sodir.merge_blueprint(base, complement) == '{"a":1,"b":{"x":1,"y":[1,2]},"c":null,"f":1.0}'
    assert sodir.merge_blueprint(base, complement, True) == (
        '{"a":2,"b":{"x":1,"y":[1,2]},"c":null,"f":1.0}')
    assert sodir.merge_blueprint(
        base_json="[1]", complement_json='{"a": 1}', complement_overrides=True) == "[1]"
    assert sodir.merge_blueprint('{"u": 18446744073709551615, "v": 18446744073709551616}') == (
        '{"u":18446744073709551615,"v":1.8446744073709552e19}')
    assert sodir.merge_blueprint('{"s": "å\\u0000"}') == '{"s":"å\\u0000"}'


@pytest.mark.parametrize(
    "base, complement, message",
    [
        ("{", None, "parse base blueprint: EOF while parsing an object at line 1 column 1"),
        ("{x", "{", "parse base blueprint: key must be a string at line 1 column 2"),
        ("{}", "[1,]", "parse complement blueprint: trailing comma at line 1 column 4"),
        ("[" * 129 + "]" * 129, None,
         "parse base blueprint: recursion limit exceeded at line 1 column 129"),
    ],
)
def test_merge_blueprint_errors(base, complement, message):
    with pytest.raises(RuntimeError) as raised:
        sodir.merge_blueprint(base, complement)
    assert str(raised.value) == message


def test_merge_blueprint_arguments():
    with pytest.raises(TypeError):
        sodir.merge_blueprint("{}", 5)
    with pytest.raises(TypeError):
        sodir.merge_blueprint("{}", None, 1)


# The refresh, with every catalogue dataset it needs fresh in the cache, so that no request
# is sent: index stamps of now, a recent full check and CSVs longer than four bytes.

FRESH = ["wellbore", "field", "field_licensee_hst", "discovery", "petreg_licence"]
ENHANCEMENT_OUTPUTS = ["_derived_field_play", "_derived_discovery_play",
                       "_derived_discovery_volume", "_derived_discovery_play_candidate"]
PREPROCESS_KEYS = [
    "petreg_licence_pk", "seismic_progress_fk", "chrono_parent_fk", "announced_block_fk",
    "discovery_play_links", "discovery_play_contained", "discovery_play_nearest",
    "discovery_play_unmatched", "discovery_play_candidates", "field_play_links",
    "discovery_volume_discovery", "discovery_volume_field_fallback", "discovery_volume_null",
    "temporal_tables", "temporal_empty_kept", "temporal_inverted_dropped",
]


def now_iso():
    import datetime
    return datetime.datetime.now(datetime.timezone.utc).isoformat()


def fresh_workdir(tmp_path, csvs=None):
    """A workdir whose index lists FRESH as fetched now, with their CSVs."""
    csv_dir = tmp_path / "csv"
    csv_dir.mkdir()
    now = now_iso()
    base = "https://factmaps.sodir.no/api/rest/services/DataService/Data/FeatureServer"
    datasets = {}
    for name in FRESH:
        (csv_dir / f"{name}.csv").write_text("OBJECTID\n1\n")
        datasets[name] = {
            "kind": "layer", "layer_id": 1, "base_url": base, "csv_path": f"csv/{name}.csv",
            "row_count": 1, "fetched_at_iso": now, "count_checked_at_iso": now,
            "fetch_duration_secs": 0.5,
        }
    for name, text in (csvs or {}).items():
        (csv_dir / f"{name}.csv").write_text(text)
    index = {"schema_version": 1, "endpoint": base, "last_full_check_iso": now,
             "datasets": datasets}
    (tmp_path / "sodir_index.json").write_text(json.dumps(index))
    return str(tmp_path)


def test_refresh_reports_in_order_without_requests(tmp_path):
    workdir = fresh_workdir(tmp_path, {"mine": "a,b\n1,2\n"})
    report = sodir.refresh(workdir, blueprint(
        "wellbore.csv", "_derived_temporal_field_licensee_hst.csv", "mine.csv", "gone.csv",
        "_derived_temporal_petreg_licence.csv"))
    assert list(report) == ["fetched", "unchanged", "user_supplied", "cached", "unfetchable",
                            "errors", "preprocess"]
    assert report["fetched"] == [] and report["unchanged"] == [] and report["errors"] == []
    assert report["user_supplied"] == ["mine"]
    assert report["cached"] == ["field_licensee_hst", "petreg_licence", "wellbore"]
    assert report["unfetchable"] == ["gone"]
    counts = report["preprocess"]
    assert list(counts) == PREPROCESS_KEYS
    assert "temporal_rows_kept" not in counts
    assert counts["petreg_licence_pk"] == 0  # the licences were numbered, no child
    assert counts["seismic_progress_fk"] is None
    assert counts["chrono_parent_fk"] is None
    assert counts["announced_block_fk"] is None
    assert counts["temporal_tables"] == 2
    assert all(counts[key] == 0 for key in PREPROCESS_KEYS[4:13])
    assert all(type(counts[key]) is int for key in PREPROCESS_KEYS[4:])
    assert (tmp_path / "csv" / "_derived_temporal_petreg_licence.csv").read_text() == (
        "OBJECTID,ptl_id\n1,1\n")
    assert (tmp_path / "graph").is_dir()


def test_refresh_defaults_and_keywords(tmp_path):
    workdir = fresh_workdir(tmp_path)
    first = sodir.refresh(workdir, blueprint("wellbore.csv"))
    second = sodir.refresh(workdir=workdir, blueprint_json=blueprint("wellbore.csv"),
                           index_cooldown_days=14, dataset_cooldown_days=30, concurrency=10,
                           enhance_discovery_play=False)
    assert first == second
    assert second["cached"] == ["wellbore"]
    with pytest.raises(TypeError):
        sodir.refresh(workdir, "{}", 14)
    with pytest.raises(OverflowError):
        sodir.refresh(workdir, "{}", concurrency=-1)
    with pytest.raises(TypeError):
        sodir.refresh(workdir, "{}", enhance_discovery_play=1)


def index_names(tmp_path):
    return set(json.loads((tmp_path / "sodir_index.json").read_text())["datasets"])


def test_enhancement_outputs_are_no_datasets_only_with_the_enhancement(tmp_path):
    names = blueprint(*(f"{name}.csv" for name in ENHANCEMENT_OUTPUTS))
    assert sodir.datasets_for_blueprint(names) == sorted(ENHANCEMENT_OUTPUTS)

    # With the enhancement the names are dropped: the user's CSV of one of them is not
    # recorded in the index.
    with_flag = tmp_path / "with"
    with_flag.mkdir()
    workdir = fresh_workdir(with_flag, {"_derived_discovery_play": "a\n1\n"})
    report = sodir.refresh(workdir, names, enhance_discovery_play=True)
    assert all(report[key] == [] for key in ("user_supplied", "unfetchable", "cached"))
    assert "_derived_discovery_play" not in index_names(with_flag)

    without = tmp_path / "without"
    without.mkdir()
    workdir = fresh_workdir(without, {"_derived_discovery_play": "a\n1\n"})
    report = sodir.refresh(workdir, names)
    assert report["user_supplied"] == ["_derived_discovery_play"]
    assert report["unfetchable"] == sorted(set(ENHANCEMENT_OUTPUTS) - {"_derived_discovery_play"})
    assert "_derived_discovery_play" in index_names(without)


def test_refresh_errors_become_exceptions(tmp_path):
    (tmp_path / "sodir_index.json").write_text("{")
    with pytest.raises(ValueError) as raised:
        sodir.refresh(str(tmp_path), blueprint("wellbore.csv"))
    assert str(raised.value).startswith("decode error: sodir_index.json: ")
    assert (tmp_path / "sodir_index.json").read_text() == "{"

    other = tmp_path / "other"
    other.mkdir()
    (other / "csv").write_text("a file")
    with pytest.raises(OSError) as raised:
        sodir.refresh(str(other), "{}")
    assert str(raised.value).startswith("io error: ")
    assert raised.value.errno is None

    broken = tmp_path / "broken"
    broken.mkdir()
    workdir = fresh_workdir(broken, {"petreg_licence": "ptlPetregLicenceID\nA\nB,extra\n"})
    with pytest.raises(RuntimeError) as raised:
        sodir.refresh(workdir, "{}")
    assert str(raised.value).startswith("csv error: row ")


def test_failed_download_is_listed_as_a_pair(tmp_path):
    # A stale dataset must be fetched from the real service; run only where its name does not
    # resolve, so that the download fails at once without leaving the machine.
    import socket
    try:
        socket.getaddrinfo("factmaps.sodir.no", 443)
        pytest.skip("the FactMaps service resolves here; this test must not reach it")
    except OSError:
        pass
    workdir = fresh_workdir(tmp_path)
    index = json.loads((tmp_path / "sodir_index.json").read_text())
    index["datasets"]["field"]["fetched_at_iso"] = "2000-01-01T00:00:00+00:00"
    (tmp_path / "sodir_index.json").write_text(json.dumps(index))
    report = sodir.refresh(workdir, blueprint("field.csv", "wellbore.csv"), concurrency=0)
    assert report["cached"] == ["wellbore"]
    assert report["fetched"] == []
    [(name, message)] = report["errors"]
    assert name == "field" and message.startswith("http error: ")
    assert type(report["errors"][0]) is tuple
    assert (tmp_path / "csv" / "field.csv").read_text() == "OBJECTID\n1\n"


# Two refresh calls on one cache. The valid-time copy of a large table keeps a run busy for a
# good part of a second without any request.

REFRESH_LOCK = ".refresh.lock"
BUSY_BLUEPRINT = blueprint("_derived_temporal_field_licensee_hst.csv", "wellbore.csv")


def cache_files(workdir):
    """The files of the cache and its index with their bytes, the run lock's file left out."""
    files = {path.relative_to(workdir).as_posix(): path.read_bytes()
             for path in [workdir / "sodir_index.json", *(workdir / "csv").iterdir()]}
    files.pop(f"csv/{REFRESH_LOCK}", None)
    return files


@pytest.fixture(scope="module")
def busy_cache(tmp_path_factory):
    """A fresh cache whose licensee history has a million rows, and the files a lone
    refresh of BUSY_BLUEPRINT leaves."""
    rows = "".join(f"{i},2020-0{1 + i % 9}-10,2020-0{1 + (i + 4) % 9}-09\n"
                   for i in range(1_000_000))
    source = tmp_path_factory.mktemp("cache")
    fresh_workdir(source, {"field_licensee_hst": "fldNpdidField,fldLicenseeFrom,fldLicenseeTo\n"
                                                 + rows})
    done = tmp_path_factory.mktemp("done")
    shutil.copytree(source, done, dirs_exist_ok=True)
    report = sodir.refresh(str(done), BUSY_BLUEPRINT)
    assert report["preprocess"]["temporal_tables"] == 1
    assert report["preprocess"]["temporal_inverted_dropped"] > 0
    return source, cache_files(done)


def busy_refresh_message(workdir):
    return f"workdir busy: another refresh run holds {workdir}"


@pytest.mark.parametrize("second_starts", ["together", "while the first holds the cache"])
def test_two_refreshes_on_one_cache(busy_cache, tmp_path, second_starts):
    source, expected = busy_cache
    workdir = tmp_path / "work"
    shutil.copytree(source, workdir)
    holding = lock_is_held(workdir / "csv" / REFRESH_LOCK) if second_starts != "together" else None
    results = race("_sodir_internal", "refresh", str(workdir), BUSY_BLUEPRINT,
                   second_after=holding)
    check_one_won(results, busy_refresh_message(workdir))
    assert cache_files(workdir) == expected
    assert temporaries(workdir / "csv") == [] and temporaries(workdir) == []


def test_a_refresh_fails_at_once_while_another_holds_the_cache(busy_cache, tmp_path):
    source, expected = busy_cache
    workdir = tmp_path / "work"
    shutil.copytree(source, workdir)
    killed_runs = [workdir / "csv" / "_derived_temporal_field_licensee_hst.csv.tmp.Ab3dE9xY",
                   workdir / "sodir_index.json.tmp.00000000"]
    for path in killed_runs:
        path.write_text("a killed run's half")
    before = cache_files(workdir)
    with held_until_killed(workdir / "csv" / REFRESH_LOCK):
        with pytest.raises(RuntimeError) as raised:
            sodir.refresh(str(workdir), BUSY_BLUEPRINT)
        assert str(raised.value) == busy_refresh_message(workdir)
        assert cache_files(workdir) == before
        assert (workdir / "sodir_index.json.tmp.00000000").exists()
        # The read-only functions take no lock.
        assert sodir.datasets_for_blueprint(BUSY_BLUEPRINT) == ["field_licensee_hst", "wellbore"]
    sodir.refresh(str(workdir), BUSY_BLUEPRINT)
    assert not any(path.exists() for path in killed_runs)
    assert cache_files(workdir) == expected



# What a refresh removes: the temporaries of the files it writes itself, in csv/ and beside
# the index, by their exact names. A killed run's are gone after the next run; a user's
# files stay, those shaped like temporaries too.
SWEPT = [
    ("csv/wellbore.csv.tmp.Ab3dE9xY", True),
    ("csv/_derived_temporal_field_licensee_hst.csv.tmp.00000000", True),
    ("csv/_derived_wellbore.csv.tmp.zzzzzzzz", True),
    ("csv/_derived_discovery_play_candidate.csv.tmp.Ab3dE9xY", True),
    ("sodir_index.json.tmp.00000000", True),
    ("csv/export.tmp.20240131", False),
    ("csv/backup-of-company.csv.tmp.20231231", False),
    ("csv/mine.csv.tmp.Ab3dE9xY", False),
    ("sodir_index.json.bak.tmp.20240131", False),
    ("export.tmp.20240131", False),
]


def test_a_refresh_removes_only_the_temporaries_of_its_own_files(tmp_path):
    workdir = fresh_workdir(tmp_path, {"mine": "a,b\n1,2\n"})
    for name, _ in SWEPT:
        (tmp_path / name).write_text("left behind")
    sodir.refresh(workdir, blueprint("wellbore.csv", "mine.csv"))
    assert {name: (tmp_path / name).exists() for name, _ in SWEPT} == {
        name: not removed for name, removed in SWEPT}


# A process forked while a refresh holds the cache (a worker started with the fork method
# from another thread while the refresh runs without the interpreter lock) shares the open
# lock file; the lock still ends with the refresh.
def test_a_process_forked_during_a_refresh_does_not_keep_the_cache_locked(busy_cache, tmp_path):
    source, expected = busy_cache
    workdir = tmp_path / "work"
    shutil.copytree(source, workdir)
    lock = workdir / "csv" / REFRESH_LOCK
    result, child, shares_lock_file = forked_while_held(
        lock, lambda: sodir.refresh(str(workdir), BUSY_BLUEPRINT))
    try:
        assert isinstance(result, dict), result
        assert shares_lock_file
        assert not lock_is_held(lock)()
        sodir.refresh(str(workdir), BUSY_BLUEPRINT)
        assert cache_files(workdir) == expected
    finally:
        os.kill(child, signal.SIGKILL)
        os.waitpid(child, 0)


# A second user of a shared cache: the lock file the first user left (0644, theirs) is
# locked read-only, and the refresh runs.
def test_another_user_of_a_shared_cache_can_refresh_it():
    with shared_directory() as root:
        workdir = root / "work"
        workdir.mkdir()
        fresh_workdir(workdir)
        mask = os.umask(0o022)
        try:
            sodir.refresh(str(workdir), blueprint("wellbore.csv"))
        finally:
            os.umask(mask)
        open_to_all(workdir)
        lock = workdir / "csv" / REFRESH_LOCK
        assert oct(lock.stat().st_mode & 0o777) == oct(0o644)
        result = call_as_another_user(root, "_sodir_internal", "refresh", str(workdir),
                                      blueprint("wellbore.csv"))
        assert result == {"ok": True}
        assert (workdir / "csv" / "wellbore.csv").read_text() == "OBJECTID\n1\n"
