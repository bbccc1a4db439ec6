#!/usr/bin/env bash
# Builds the console with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DKARVELON_BUILD_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600
