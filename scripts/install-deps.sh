#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again.
# CMake (3.26 or later) and Ninja come from PyPI: see scripts/test.sh.
set -euo pipefail

exec bash "$(dirname "$0")/apt-install.sh" \
  build-essential pkg-config \
  libcurl4-openssl-dev libicu-dev nlohmann-json3-dev libzip-dev libgeos-dev \
  libtbb-dev libssl-dev libfmt-dev libxml2-dev zlib1g-dev \
  libgtest-dev libgmock-dev libcpp-httplib-dev
