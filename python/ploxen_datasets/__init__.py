"""Prepares the source data of knowledge graphs in a local working directory.

The functions live in the native extension module ``ploxen_datasets.ploxen_datasets``;
this package re-exports its public names.
"""

from .ploxen_datasets import *  # noqa: F401,F403
