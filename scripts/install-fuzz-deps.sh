#!/usr/bin/env bash
# Installs the Debian packages for fuzzing (clang 16 with libFuzzer). Not
# needed to build or test; see fuzz/README.md. Safe to run again.
set -euo pipefail

exec bash "$(dirname "$0")/apt-install.sh" clang-16 libclang-rt-16-dev
