#!/usr/bin/env bash
# Runs every test: the C++ suite (plain and under AddressSanitizer with
# UndefinedBehaviorSanitizer) through ctest, then the Python suite.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
bash scripts/install-deps.sh
python3 -m pip install --quiet pytest "cmake>=3.26" ninja
python3 -m pip install --quiet .

cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLOXEN_BUILD_MODULE=OFF -DPLOXEN_BUILD_TESTS=ON -DPLOXEN_BUILD_BENCH=ON
cmake --build build/tests -j "$jobs"
ctest --test-dir build/tests -j "$jobs" --output-on-failure --no-tests=error

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPLOXEN_BUILD_MODULE=OFF -DPLOXEN_BUILD_TESTS=ON -DPLOXEN_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure --no-tests=error

# Run from outside the source tree so that the installed package is imported.
cd tests
python3 -m pytest -q bindings
