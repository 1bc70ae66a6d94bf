#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the core, qeltool.exe
# and the core tests with MinGW-w64 (preset "windows") and runs them under
# Wine in a fresh prefix in a temporary folder, without a display:
#   - the core tests (ctest --preset windows);
#   - qeltool.exe get/put against tftpd-hpa on loopback (0, 512, 513 bytes
#     and 1 MiB, byte-identical); tftpd-hpa serves only as root, so an
#     ordinary user's run uses the project's own server (demo_printer.py);
#   - qeltool.exe's data-format commands on the fixtures of the Linux tests,
#     with the same outputs, byte for byte, as the Linux qeltool.
# Needs the Linux build of the ci preset (qeltool, qeltool_fixtures).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${QEL_JOBS:-$(nproc)}
linux=$root/build/ci

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

work=$(mktemp -d "${TMPDIR:-/tmp}/qel-windows.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads the command line in the locale's encoding: UTF-8, as qeltool
# expects its arguments on every system.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
tftpd_pid=""
cleanup() {
  # The server's end by the signal is no failure (python3's status is 143).
  if [ -n "$tftpd_pid" ]; then kill "$tftpd_pid" 2>/dev/null; wait "$tftpd_pid" 2>/dev/null || true; fi
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --build "$linux" --target qeltool qeltool_fixtures -j "$jobs"

echo "windows: making a Wine prefix in $WINEPREFIX" >&2
"$wine" wineboot -i >/dev/null 2>&1 || true
"$wineserver" -p || true   # one server for every run below, stopped by cleanup

ctest --preset windows -j "$jobs"

tool=$root/build/windows/program/qeltool.exe
fail=0
check() { # NAME: a failed comparison is counted, the stage goes on
  echo "FAIL: $1" >&2
  fail=$((fail + 1))
}

# --- transfers against tftpd-hpa on loopback -------------------------------
srv=$work/tftp
mkdir -p "$srv" "$work/got"
chmod 777 "$srv"
if [ "$(id -u)" -ne 0 ]; then
  echo "windows: tftpd-hpa serves only as root; the project's own loopback server (scripts/demo_printer.py) stands in" >&2
fi
port=""
for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  if [ "$(id -u)" -eq 0 ]; then
    /usr/sbin/in.tftpd -L -l -c -s -a "127.0.0.1:$port" "$srv" &
  else
    python3 scripts/demo_printer.py "$srv" "$port" &
  fi
  tftpd_pid=$!
  for _ in $(seq 100); do
    if ss -uln "sport = :$port" | grep -q ":$port"; then break; fi
    sleep 0.05
  done
  if ss -uln "sport = :$port" | grep -q ":$port"; then break; fi
  kill "$tftpd_pid" 2>/dev/null || true; tftpd_pid=""
done
[ -n "$tftpd_pid" ] || { echo "the TFTP server did not start" >&2; exit 1; }

for size in 0 512 513 1048576; do
  head -c "$size" /dev/urandom >"$srv/get$size.bin"
  chmod 644 "$srv/get$size.bin"
  # Relative local names: an argument starting with "/" is an option on Windows.
  if (cd "$work" && "$wine" "$tool" get --port "$port" 127.0.0.1 "get$size.bin" "got/get$size.bin" >/dev/null 2>"$work/err") &&
     cmp -s "$srv/get$size.bin" "$work/got/get$size.bin"; then :; else check "get $size bytes: $(cat "$work/err")"; fi
  head -c "$size" /dev/urandom >"$work/put$size.bin"
  if (cd "$work" && "$wine" "$tool" put --port "$port" 127.0.0.1 "put$size.bin" "put$size.bin" >/dev/null 2>"$work/err") &&
     cmp -s "$work/put$size.bin" "$srv/put$size.bin"; then :; else check "put $size bytes: $(cat "$work/err")"; fi
done

# --- data-format commands: the same outputs as the Linux qeltool ----------
# Both run in the fixture folder with relative names, so file names in the
# messages are the same text on both systems.
fx=$work/fixtures
"$linux/tests/params/qeltool_fixtures" "$fx"
ini="--ini Config.ini --type TYPEA"
cases=(
  "defs:defs TYPEA.cfg"
  "defs-bad:defs bad.cfg"
  "decode:decode $ini a.prm"
  "decode-missing:decode $ini missing.prm"
  "decode-no-type:decode --ini Config.ini --type TYPEB a.prm"
  "rebuild:rebuild $ini a.prm -o out.bin"
  "rebuild-damaged:rebuild $ini d.prm -o out.bin"
  "csv:csv $ini a.prm -o out.bin"
  "csv-other:csv $ini --cfg other.cfg a.prm -o out.bin"
  "csv-damaged:csv $ini d.prm -o out.bin"
  "diff-same:diff $ini a.prm same.prm"
  "diff:diff $ini a.prm b.prm"
  "usage:decode"
  # Japanese machine types and a Japanese folder: recognised in the file
  # name, named on the command line, and their definitions found.
  "auto-kishu:decode --ini 日本語フォルダ/Config.ini --type auto 日本語フォルダ/機種_1.prm"
  "auto-ql:csv --ini 日本語フォルダ/Config.ini --type auto 日本語フォルダ/ＱＬ型_2.prm -o out.bin"
  "named-ql:list --ini 日本語フォルダ/Config.ini --type ＱＬ型 日本語フォルダ/ＱＬ型_2.prm"
  "set-jp:set --ini 日本語フォルダ/Config.ini --type auto 日本語フォルダ/機種_1.prm 10=7 -o out.bin"
)
for c in "${cases[@]}"; do
  name=${c%%:*}
  read -r -a args <<<"${c#*:}"
  for side in linux windows; do
    out=$work/$side-$name
    rc=0
    if [ $side = linux ]; then
      (cd "$fx" && "$linux/program/qeltool" "${args[@]}" >"$out.out" 2>"$out.err" </dev/null) || rc=$?
    else
      (cd "$fx" && "$wine" "$tool" "${args[@]}" >"$out.out" 2>"$out.err" </dev/null) || rc=$?
    fi
    echo "$rc" >"$out.rc"
    if [ -e "$fx/out.bin" ]; then mv "$fx/out.bin" "$out.file"; else : >"$out.file"; fi
  done
  for part in rc out err file; do
    # The tool names its own path in usage texts; everything else must match.
    if ! cmp -s <(sed "s#$linux/program/qeltool#QELTOOL#" "$work/linux-$name.$part") \
                <(sed 's#Z:\\.*\\qeltool\.exe#QELTOOL#' "$work/windows-$name.$part"); then
      check "$name: $part differs"
      diff <(cat -A "$work/linux-$name.$part") <(cat -A "$work/windows-$name.$part") | head -10 >&2 || true
    fi
  done
done

if [ "$fail" -ne 0 ]; then
  echo "windows: $fail check(s) failed" >&2
  exit 1
fi
echo "windows: core tests, transfers and data-format outputs pass under Wine" >&2
