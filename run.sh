#!/usr/bin/env bash
# Installs what is missing, builds the program and the modules it loads (the
# tests, fuzzers and benchmarks are ./test.sh's), and starts Korvane from the
# build tree.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Korvane
exec build/bin/Korvane "$@"
