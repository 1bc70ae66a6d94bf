#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   bash scripts/run.sh [QEL OPTIONS]   the program from build/default/program
#   bash scripts/run.sh --demo          the program against a bench printer (scripts/demo.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target QEL qeltool
if [ "${1:-}" = --demo ]; then
  exec bash scripts/demo.sh build/default/program
fi
exec build/default/program/QEL "$@"
