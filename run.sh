#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane from the build tree.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -x build/bin/Korvane ]; then
  exec build/bin/Korvane "$@"
fi
echo "Built everything in build/bin; the main program Korvane is not part of the build yet."
