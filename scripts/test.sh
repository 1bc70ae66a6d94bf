#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   ci    - release build, warnings are errors
#   asan  - AddressSanitizer + UndefinedBehaviorSanitizer build
#   fuzz  - libFuzzer targets, each run for a bounded time
#   the parameter editor driven through the real window under Xvfb
#   package - the Debian package from the ci build, unpacked and checked
#   demo  - the demo printer driven through the real window
#   geometry - five starts and closes under openbox keep the window's rectangle
#   ansible - ansible/fleet.yml on two local service PCs with loopback printers
#   windows - MinGW-w64 build of the core and qeltool, tested under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${QEL_JOBS:-$(nproc)}
started=$SECONDS
for preset in ci asan fuzz; do
  echo "=== $preset ===" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = ci ]; then
    echo "=== editor end to end ===" >&2
    bash scripts/editor_e2e.sh build/ci/program
    echo "=== package ===" >&2
    rm -rf build/ci/package
    (cd build/ci && cpack -G DEB -B "$PWD/package" >/dev/null)
    bash scripts/check_package.sh build/ci/package/qel_*.deb
    echo "=== demo ===" >&2
    bash scripts/check_demo.sh build/ci/program
    echo "=== geometry ===" >&2
    bash scripts/check_geometry.sh build/ci/program
    echo "=== ansible ===" >&2
    bash scripts/check_ansible.sh build/ci/program
  fi
done
linux_took=$((SECONDS - started))
echo "=== windows ===" >&2
QEL_JOBS=$jobs bash scripts/test_windows.sh
echo "test: ci+asan+fuzz ${linux_took}s, windows $((SECONDS - started - linux_took))s" >&2
