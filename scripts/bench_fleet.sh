#!/usr/bin/env bash
# Times qeltool fleet put of 256 KiB to 32 scripted printers on loopback
# (127.0.0.2 .. 127.0.0.33, one port, each answering after 2 ms) against one
# printer alone, in the same run; prints medians, the ratio and the CPU
# share of the wall time.
#
#   scripts/bench_fleet.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a configured build folder with tests and benchmarks on (the
# ci preset's build/ci by default); a Release build gives the figures worth
# quoting.
set -euo pipefail

BUILD=${1:-build/ci}
RUNS=${2:-5}
cmake --build "$BUILD" --target fleet_bench qeltool -j2 >/dev/null
"$BUILD/bench/fleet_bench" "$BUILD/program/qeltool" "$RUNS"
