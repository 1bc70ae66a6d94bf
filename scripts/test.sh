#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   ci    - release build, warnings are errors
#   asan  - AddressSanitizer + UndefinedBehaviorSanitizer build
#   fuzz  - libFuzzer targets, each run for a bounded time
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${QEL_JOBS:-$(nproc)}
for preset in ci asan fuzz; do
  echo "=== $preset ===" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
