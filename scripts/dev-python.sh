#!/usr/bin/env bash
# Builds the extension in build/dev and stages it as an importable package in
# build/dev/pkg, without touching site-packages. Usage:
#   bash scripts/dev-python.sh && PYTHONPATH=build/dev/pkg python3 -m pytest tests/bindings
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/dev -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLOXEN_BUILD_MODULE=ON -DPLOXEN_BUILD_TESTS=OFF >/dev/null
cmake --build build/dev -j "${JOBS:-4}"
mkdir -p build/dev/pkg/ploxen_datasets
cp python/ploxen_datasets/*.py build/dev/pkg/ploxen_datasets/
cp build/dev/ploxen_datasets*.so build/dev/pkg/ploxen_datasets/
