#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Non-interactive and idempotent: does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ clang-14 libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # runtime look: the metric-compatible Japanese UI font
  fonts-ipafont-gothic fonts-dejavu-core
  # Japanese texts of the standard dialogs and buttons (OK, Cancel, file dialogs)
  qt6-translations-l10n
  # tests: virtual display, screenshots, real TFTP peers
  xvfb xauth imagemagick xdotool tftpd-hpa tftp-hpa atftp dnsmasq-base curl iproute2
  # tests: a real window manager and its root-window properties (check_geometry.sh)
  openbox x11-utils
  # tests: the fleet playbook (ansible/fleet.yml, check_ansible.sh)
  ansible-core
  # benchmarks: peak memory of a command (scripts/bench_get_memory.sh)
  time
  # Windows build of the core and qeltool, run under Wine (scripts/test_windows.sh)
  g++-mingw-w64-x86-64-posix googletest wine64 python3
  # code style tools
  clang-format clang-tidy
  # the Debian package: manual pages from --help, shared-library dependencies,
  # package and desktop-file checks, running the checks as an unprivileged user
  help2man dpkg-dev lintian desktop-file-utils appstream util-linux
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}" >&2
$SUDO apt-get update -q
# tftpd-hpa's package would start system daemons on port 69;
# the tests start their own servers, so keep the packaged ones from starting.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
