import ploxen_datasets


def test_version():
    assert ploxen_datasets.__version__ == "0.1.28"
