"""The Python baselines' own virtual environment (pandas, shapely, requests).

Benchmarks compare the module with what a Python user would write; those
libraries are installed here, in build/bench-venv (or $PLOXEN_BENCH_VENV), never as a dependency of
the package. Usage from a benchmark:

    from baseline_venv import baseline_python
    subprocess.run([baseline_python(), "-c", ...])

or run `python3 bench/baseline_venv.py` to create it and print its python.
"""
import os
import subprocess
import sys
import venv

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VENV = os.environ.get("PLOXEN_BENCH_VENV", os.path.join(ROOT, "build", "bench-venv"))
PACKAGES = ["pandas", "shapely>=2", "requests", "numpy"]


def baseline_python():
    """The venv's interpreter, created with the baseline packages on first use."""
    python = os.path.join(VENV, "bin", "python")
    marker = os.path.join(VENV, ".installed")
    if not os.path.exists(marker):
        venv.EnvBuilder(with_pip=True, clear=True).create(VENV)
        subprocess.run([python, "-m", "pip", "install", "--quiet", *PACKAGES], check=True)
        with open(marker, "w") as f:
            f.write("\n".join(PACKAGES) + "\n")
    return python


if __name__ == "__main__":
    print(baseline_python())
