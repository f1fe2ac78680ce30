"""The Sodir functions of _sodir_internal: blueprints and the refresh, without network."""

import json

import pytest

from ploxen_datasets import ploxen_datasets as native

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
