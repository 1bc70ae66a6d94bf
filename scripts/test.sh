#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   ci    - release build, warnings are errors
#   asan  - AddressSanitizer + UndefinedBehaviorSanitizer build
#   fuzz  - libFuzzer targets, each run for a bounded time
#   package - the Debian package from the ci build, unpacked and checked
#   demo  - the demo printer driven through the real window
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${QEL_JOBS:-$(nproc)}
for preset in ci asan fuzz; do
  echo "=== $preset ===" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = ci ]; then
    echo "=== package ===" >&2
    rm -rf build/ci/package
    (cd build/ci && cpack -G DEB -B "$PWD/package" >/dev/null)
    bash scripts/check_package.sh build/ci/package/qel_*.deb
    echo "=== demo ===" >&2
    bash scripts/check_demo.sh build/ci/program
  fi
done
