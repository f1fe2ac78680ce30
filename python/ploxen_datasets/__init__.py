"""Prepares the source data of knowledge graphs in a local working directory.

The functions live in the native extension module ``ploxen_datasets.ploxen_datasets``;
this package re-exports its public names, its ``__all__`` and its ``__version__``.
"""

from .ploxen_datasets import *  # noqa: F401,F403
from .ploxen_datasets import __all__ as _native_all, __version__  # noqa: F401

# A star import copies the names that __all__ lists, never __all__ itself.
__all__ = list(_native_all)
del _native_all
