"""The module frame: import, submodules, signatures, argument conversion."""

import importlib.util
import inspect
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

import ploxen_datasets
from ploxen_datasets import ploxen_datasets as native

SUBMODULE_FUNCTIONS = {
    "_disk_graph": ["commit_marker", "exists"],
    "_sec_internal": [
        "fetch_raw", "fetch_form4_batch", "fetch_13f_batch", "fetch_filing_batch",
        "fetch_exhibit21_batch", "fetch_company_facts_batch",
        "fetch_company_submissions_batch", "extract_all_py", "predict_graph_size_gb",
        "pick_storage_mode", "graph_dir", "graph_exists", "resolve_fetch_buckets_py",
        "parse_tickers_json_py", "all_buckets_py", "prepare_dispatch_plan_py",
    ],
    "_sodir_internal": [
        "refresh", "merge_blueprint", "datasets_for_blueprint", "graph_dir", "graph_exists",
        "disk_graph_age_days", "enhancement_version",
    ],
    "_wikidata_internal": ["ensure_dump", "remote_last_modified", "decide_cache_freshness"],
}

SIGNATURES = {
    ("_disk_graph", "commit_marker"): "(graph_dir)",
    ("_disk_graph", "exists"): "(graph_dir)",
    ("_sec_internal", "fetch_raw"):
        "(workdir, *, user_agent, years, current_year, current_quarter, force_refetch=False, "
        "staleness_hours=24)",
    ("_sec_internal", "fetch_form4_batch"): "(workdir, *, user_agent, batch, progress=None)",
    ("_sec_internal", "fetch_13f_batch"): "(workdir, *, user_agent, batch, progress=None)",
    ("_sec_internal", "fetch_filing_batch"):
        "(workdir, *, user_agent, batch, phase='filings', label='Filings', progress=None)",
    ("_sec_internal", "fetch_exhibit21_batch"): "(workdir, *, user_agent, batch, progress=None)",
    ("_sec_internal", "fetch_company_facts_batch"):
        "(workdir, *, user_agent, ciks, force_refetch=False, progress=None)",
    ("_sec_internal", "fetch_company_submissions_batch"):
        "(workdir, *, user_agent, ciks, force_refetch=False, progress=None)",
    ("_sec_internal", "extract_all_py"):
        "(workdir, *, force=False, cik_list=None, form_types=None, year_range=None)",
    ("_sec_internal", "predict_graph_size_gb"):
        "(years, detailed, cik_count=None, include_subsidiaries=True, "
        "include_xbrl_metrics=True, include_8k_events=True)",
    ("_sec_internal", "pick_storage_mode"): "(predicted_gb)",
    ("_sec_internal", "graph_dir"): "(workdir, mode)",
    ("_sec_internal", "graph_exists"): "(workdir, mode)",
    ("_sec_internal", "resolve_fetch_buckets_py"): "(form_types=None)",
    ("_sec_internal", "parse_tickers_json_py"): "(json)",
    ("_sec_internal", "all_buckets_py"): "()",
    ("_sec_internal", "prepare_dispatch_plan_py"):
        "(workdir, *, companies=None, year_lo, year_hi)",
    ("_sodir_internal", "refresh"):
        "(workdir, blueprint_json, *, index_cooldown_days=14, dataset_cooldown_days=30, "
        "concurrency=10, enhance_discovery_play=False)",
    ("_sodir_internal", "merge_blueprint"):
        "(base_json, complement_json=None, complement_overrides=False)",
    ("_sodir_internal", "datasets_for_blueprint"): "(blueprint_json)",
    ("_sodir_internal", "graph_dir"): "(workdir)",
    ("_sodir_internal", "graph_exists"): "(workdir)",
    ("_sodir_internal", "disk_graph_age_days"): "(workdir)",
    ("_sodir_internal", "enhancement_version"): "()",
    ("_wikidata_internal", "ensure_dump"): "(workdir, *, cooldown_days=31, verbose=True)",
    ("_wikidata_internal", "remote_last_modified"): "()",
    ("_wikidata_internal", "decide_cache_freshness"):
        "(*, force_rebuild, graph_meta_path, source_meta_path, cooldown_days, "
        "remote_mtime_iso=None)",
}

sec = native._sec_internal


def test_root_module_attributes():
    assert native.__version__ == "0.1.28"
    assert ploxen_datasets.__version__ == "0.1.28"
    assert native.__all__ == [
        "__version__", "_disk_graph", "_sec_internal", "_sodir_internal", "_wikidata_internal",
    ]
    for name in SUBMODULE_FUNCTIONS:
        submodule = getattr(native, name)
        assert getattr(ploxen_datasets, name) is submodule
        assert sys.modules["ploxen_datasets." + name] is submodule
        assert submodule.__name__ == name


def test_package_exposes_the_native_all_and_version():
    # The package itself, not only the native module inside it.
    assert ploxen_datasets.__all__ == native.__all__
    assert ploxen_datasets.__all__ is not native.__all__
    assert ploxen_datasets.__version__ == "0.1.28"
    for name in ploxen_datasets.__all__:
        assert getattr(ploxen_datasets, name) is getattr(native, name)


def test_set_up_script_shows_the_module():
    # The Python step of the README's set-up command, run on the package
    # under test in a fresh interpreter.
    script = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "setup.sh"
    shown = re.search(r"<<'PY'\n(.*?)\nPY\n", script.read_text(), re.DOTALL)
    assert shown is not None
    package_root = pathlib.Path(ploxen_datasets.__file__).resolve().parents[1]
    result = subprocess.run(
        [sys.executable, "-c", shown.group(1)], capture_output=True, text=True,
        env={**os.environ, "PYTHONPATH": str(package_root)},
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "ploxen_datasets 0.1.28 submodules: _disk_graph, _sec_internal, _sodir_internal, "
        "_wikidata_internal\n"
    )


def test_submodule_function_tables():
    for name, functions in SUBMODULE_FUNCTIONS.items():
        submodule = getattr(native, name)
        assert submodule.__all__ == functions
        for function in functions:
            assert getattr(submodule, function).__module__ == name
    assert len(sum(SUBMODULE_FUNCTIONS.values(), [])) == 28


def test_text_signatures():
    for (submodule, function), expected in SIGNATURES.items():
        assert str(inspect.signature(getattr(getattr(native, submodule), function))) == expected


def test_fetch_raw_parameter_kinds():
    parameters = inspect.signature(sec.fetch_raw).parameters
    kinds = {name: parameter.kind for name, parameter in parameters.items()}
    assert kinds.pop("workdir") is inspect.Parameter.POSITIONAL_OR_KEYWORD
    assert set(kinds.values()) == {inspect.Parameter.KEYWORD_ONLY}


@pytest.mark.parametrize(
    "call, exception, message",
    [
        (lambda: sec.fetch_raw("w", "x"), TypeError,
         "fetch_raw() takes 1 positional arguments but 2 were given"),
        (lambda: sec.predict_graph_size_gb(1, 2, 3, True, True, True, 7), TypeError,
         "predict_graph_size_gb() takes from 2 to 6 positional arguments but 7 were given"),
        (lambda: native._wikidata_internal.decide_cache_freshness(True), TypeError,
         "decide_cache_freshness() takes 0 positional arguments but 1 was given"),
        (lambda: sec.predict_graph_size_gb(), TypeError,
         "predict_graph_size_gb() missing 2 required positional arguments: 'years' and "
         "'detailed'"),
        (lambda: sec.predict_graph_size_gb(1), TypeError,
         "predict_graph_size_gb() missing 1 required positional argument: 'detailed'"),
        (lambda: native._wikidata_internal.decide_cache_freshness(), TypeError,
         "decide_cache_freshness() missing 4 required keyword arguments: 'force_rebuild', "
         "'graph_meta_path', 'source_meta_path', and 'cooldown_days'"),
        (lambda: sec.fetch_raw("w", bogus=1), TypeError,
         "fetch_raw() got an unexpected keyword argument 'bogus'"),
        (lambda: sec.fetch_raw("w", workdir="w"), TypeError,
         "fetch_raw() got multiple values for argument 'workdir'"),
        (lambda: sec.all_buckets_py(1), TypeError, None),
    ],
)
def test_argument_binding_errors(call, exception, message):
    with pytest.raises(exception) as raised:
        call()
    if message is not None:
        assert str(raised.value) == message
    assert not getattr(raised.value, "__notes__", None)


def fetch_raw_with(**overrides):
    arguments = dict(user_agent="a b@c.d", years=1, current_year=2025, current_quarter=1)
    arguments.update(overrides)
    return sec.fetch_raw("w", **arguments)


@pytest.mark.parametrize(
    "call, exception, message, parameter",
    [
        (lambda: native._disk_graph.exists(pathlib.PurePosixPath("x")), TypeError,
         "'PurePosixPath' object is not an instance of 'str'", "graph_dir"),
        (lambda: native._disk_graph.exists(None), TypeError,
         "'None' is not an instance of 'str'", "graph_dir"),
        (lambda: sec.predict_graph_size_gb(1, 1, include_xbrl_metrics=1), TypeError,
         "'int' object is not an instance of 'bool'", "include_xbrl_metrics"),
        (lambda: sec.predict_graph_size_gb(1, 1, include_subsidiaries=None), TypeError,
         "'None' is not an instance of 'bool'", "include_subsidiaries"),
        (lambda: sec.predict_graph_size_gb(-1, 1), OverflowError, None, "years"),
        (lambda: sec.predict_graph_size_gb(2**32, 1), OverflowError,
         "out of range integral type conversion attempted", "years"),
        (lambda: sec.predict_graph_size_gb("1", 1), TypeError, None, "years"),
        (lambda: fetch_raw_with(current_year=65536), OverflowError,
         "out of range integral type conversion attempted", "current_year"),
        (lambda: fetch_raw_with(current_quarter=-1), OverflowError,
         "out of range integral type conversion attempted", "current_quarter"),
        (lambda: fetch_raw_with(staleness_hours=-1), OverflowError, None, "staleness_hours"),
        (lambda: fetch_raw_with(force_refetch=None), TypeError,
         "'None' is not an instance of 'bool'", "force_refetch"),
        (lambda: sec.pick_storage_mode("big"), TypeError, None, "predicted_gb"),
        (lambda: sec.resolve_fetch_buckets_py("4"), TypeError, None, "form_types"),
        (lambda: sec.resolve_fetch_buckets_py(4), TypeError,
         "'int' object is not an instance of 'Sequence'", "form_types"),
        (lambda: sec.resolve_fetch_buckets_py(["4", 4]), TypeError,
         "'int' object is not an instance of 'str'", "form_types"),
        (lambda: sec.fetch_form4_batch("w", user_agent="a", batch=[[1, "a", "b"]]), TypeError,
         "'list' object is not an instance of 'tuple'", "batch"),
        (lambda: sec.fetch_form4_batch("w", user_agent="a", batch=[(1, "a")]), ValueError,
         "expected tuple of length 3, but got tuple of length 2", "batch"),
        (lambda: sec.fetch_13f_batch("w", user_agent="a", batch=[(-1, "a")]), OverflowError,
         None, "batch"),
        (lambda: sec.fetch_company_facts_batch("w", user_agent="a", ciks="123"), TypeError,
         None, "ciks"),
        (lambda: sec.extract_all_py("w", year_range=(2020, 2021, 2022)), ValueError,
         "expected tuple of length 2, but got tuple of length 3", "year_range"),
        (lambda: sec.fetch_filing_batch("w", user_agent="a", batch=[], phase=None), TypeError,
         "'None' is not an instance of 'str'", "phase"),
    ],
)
def test_conversion_errors_carry_a_note(call, exception, message, parameter):
    with pytest.raises(exception) as raised:
        call()
    if message is not None:
        assert str(raised.value) == message
    assert raised.value.__notes__ == [f"while processing '{parameter}'"]


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: native._disk_graph.exists("graph\0x"), "graph_dir"),
        (lambda: native._disk_graph.commit_marker("graph\0x"), "graph_dir"),
        (lambda: sec.graph_exists("w\0x", "disk"), "workdir"),
        (lambda: native._sodir_internal.disk_graph_age_days("w\0x"), "workdir"),
        (lambda: fetch_raw_with_workdir("w\0x"), "workdir"),
        (lambda: sec.fetch_form4_batch("w\0x", user_agent="a b@c.d", batch=[]), "workdir"),
        (lambda: sec.prepare_dispatch_plan_py("w\0x", year_lo=1, year_hi=2), "workdir"),
        (lambda: native._wikidata_internal.ensure_dump("w\0x"), "workdir"),
        (lambda: native._wikidata_internal.decide_cache_freshness(
            force_rebuild=False, graph_meta_path="m", source_meta_path="s\0x",
            cooldown_days=1), "source_meta_path"),
    ],
)
def test_paths_with_a_nul_are_refused(call, parameter):
    # The operating system would cut such a path at the NUL and act on another file.
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == "embedded null byte"
    assert raised.value.__notes__ == [f"while processing '{parameter}'"]


LIST_PARAMETERS = [
    (lambda items: sec.fetch_form4_batch("w", user_agent="a b@c.d", batch=items), "batch"),
    (lambda items: sec.fetch_13f_batch("w", user_agent="a b@c.d", batch=items), "batch"),
    (lambda items: sec.fetch_filing_batch("w", user_agent="a b@c.d", batch=items), "batch"),
    (lambda items: sec.fetch_exhibit21_batch("w", user_agent="a b@c.d", batch=items), "batch"),
    (lambda items: sec.fetch_company_facts_batch("w", user_agent="a b@c.d", ciks=items), "ciks"),
    (lambda items: sec.fetch_company_submissions_batch("w", user_agent="a b@c.d", ciks=items),
     "ciks"),
    (lambda items: sec.prepare_dispatch_plan_py("w", companies=items, year_lo=1, year_hi=2),
     "companies"),
    (lambda items: sec.extract_all_py("w", cik_list=items), "cik_list"),
    (lambda items: sec.extract_all_py("w", form_types=items), "form_types"),
    (lambda items: sec.resolve_fetch_buckets_py(items), "form_types"),
]


PHYSICAL_MEMORY = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGESIZE")


class Announces:
    """A sequence whose length promises far more items than it has: its first item is
    not an item of any list argument, and it records the items asked for."""

    def __init__(self, length):
        self.length = length
        self.asked = []

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        self.asked.append(index)
        if index > 0:
            raise IndexError(index)
        return object()


@pytest.mark.parametrize("call, parameter", LIST_PARAMETERS)
@pytest.mark.parametrize("length", [2**40, 2**62, PHYSICAL_MEMORY])
def test_a_sequence_too_large_to_hold_is_a_memory_error_at_once(call, parameter, length):
    # Even one byte per item would be more than the machine's memory: no item is
    # asked for, and the call returns at once instead of converting item after item.
    items = Announces(length + 1)
    with pytest.raises(BaseException) as raised:
        call(items)
    assert type(raised.value) is MemoryError
    assert str(raised.value) == f"sequence of {length + 1} items is too large to hold"
    assert raised.value.__notes__ == [f"while processing '{parameter}'"]
    assert items.asked == []


def test_a_range_too_large_to_hold_is_a_memory_error():
    with pytest.raises(MemoryError) as raised:
        sec.extract_all_py("w", cik_list=range(2**40))
    assert str(raised.value) == f"sequence of {2**40} items is too large to hold"
    assert raised.value.__notes__ == ["while processing 'cik_list'"]


@pytest.mark.parametrize("call, parameter", LIST_PARAMETERS)
def test_items_are_converted_one_by_one_whatever_the_announced_length(call, parameter):
    # A length that memory could hold (for items of up to 4 KiB) is taken on trust
    # but nothing is reserved for it: the first item fails on its own.
    items = Announces(PHYSICAL_MEMORY // 4096)
    with pytest.raises(TypeError) as raised:
        call(items)
    assert raised.value.__notes__ == [f"while processing '{parameter}'"]
    assert items.asked == [0]


def fetch_raw_with_workdir(workdir):
    return sec.fetch_raw(workdir, user_agent="a b@c.d", years=1, current_year=2025,
                         current_quarter=1)


def test_conversions_stop_at_the_first_failing_parameter():
    with pytest.raises(TypeError) as raised:
        sec.fetch_raw(1, user_agent=2, years=3, current_year=4, current_quarter=5)
    assert raised.value.__notes__ == ["while processing 'workdir'"]


def test_numpy_booleans_are_flags():
    numpy = pytest.importorskip("numpy")
    assert sec.predict_graph_size_gb(1, 1, include_xbrl_metrics=numpy.bool_(False)) == (
        sec.predict_graph_size_gb(1, 1, include_xbrl_metrics=False))
    with pytest.raises(TypeError):
        sec.predict_graph_size_gb(1, 1, include_xbrl_metrics=numpy.int64(1))


def test_blueprint_argument_is_strict_json():
    sodir = native._sodir_internal
    with pytest.raises(ValueError) as raised:
        sodir.refresh("w", "")
    assert str(raised.value) == "blueprint: EOF while parsing a value at line 1 column 0"
    with pytest.raises(ValueError) as raised:
        sodir.datasets_for_blueprint("{} x")
    assert str(raised.value) == "blueprint: trailing characters at line 1 column 4"


def test_extension_is_abi3_and_exports_only_its_init():
    origin = importlib.util.find_spec("ploxen_datasets.ploxen_datasets").origin
    assert origin.endswith(".abi3.so")
    if shutil.which("nm") is None:
        pytest.skip("nm is not installed")
    listing = subprocess.run(
        ["nm", "-D", "--defined-only", origin], capture_output=True, text=True, check=True
    ).stdout
    assert [line.split()[-1] for line in listing.splitlines() if line.strip()] == [
        "PyInit_ploxen_datasets"
    ]
