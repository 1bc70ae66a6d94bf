#!/usr/bin/env bash
# The window stays where it was put: under a real window manager (openbox on
# a virtual X display) QEL is started and closed through the window manager
# (Alt+F4) five times, from a temporary copy of the program folder, once as
# the plain window and once with --editor. Each close stores the frame's
# rectangle in Config.ini's [Window]; every close must store exactly what the
# first one stored, and the title bar must stay on the screen. A third round
# starts the editor maximised from a stored rectangle: it must stay
# maximised, and the stored rectangle, its normal one, unchanged.
#
#   scripts/check_geometry.sh [PROGRAM_DIR]      (default build/ci/program)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/ci/program}")
starts=${QEL_GEOMETRY_STARTS:-5}
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "check_geometry: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
[ -x "$program/QEL" ] || { echo "check_geometry: no QEL in $program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qel-geometry.XXXXXX")
xvfb="" wm="" qel=""
cleanup() {
  for pid in $qel $wm $xvfb; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number when it is ready.
exec 3<> <(:)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 & xvfb=$!
n=""; read -r -t 20 n <&3; exec 3<&-
[ -n "$n" ] || { echo "check_geometry: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$n"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run HOME=$work XDG_CONFIG_HOME=$work/config
openbox >/dev/null 2>&1 & wm=$!
# openbox is up when it has claimed the screen's window-manager selection.
for _ in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# Config.ini's [Window] rectangle as "Left Top Width Height".
rectangle() {
  tr -d '\r' < "$1" | awk -F= '
    /^\[/ { inside = ($0 == "[Window]") }
    inside && $1 == "Left" { l = $2 } inside && $1 == "Top" { t = $2 }
    inside && $1 == "Width" { w = $2 } inside && $1 == "Height" { h = $2 }
    inside && $1 == "State" { s = $2 }
    END { print l, t, w, h, s }'
}

failures=0
for mode in plain editor maximised; do
  copy=$work/$mode
  cp -a "$program" "$copy"
  args=(); [ "$mode" = plain ] || args=(--editor)
  first=""
  if [ "$mode" = maximised ]; then
    printf '[Window]\r\nTop=60\r\nLeft=40\r\nWidth=700\r\nHeight=500\r\nState=2\r\n' >> "$copy/Config.ini"
    first="40 60 700 500 2"
  fi
  for i in $(seq 1 "$starts"); do
    "$copy/QEL" "${args[@]}" >"$work/$mode-$i.log" 2>&1 & qel=$!
    window=""
    for _ in $(seq 1 100); do
      window=$(xdotool search --pid "$qel" --onlyvisible --name '^KELMO TRQ$' 2>/dev/null | head -1)
      [ -n "$window" ] && break
      sleep 0.1
    done
    if [ -z "$window" ]; then
      echo "FAIL: $mode start $i: no window" >&2; cat "$work/$mode-$i.log" >&2
      failures=$((failures + 1)); kill "$qel"; wait "$qel" 2>/dev/null; qel=""; break
    fi
    sleep 1.5   # managed, framed and drawn
    # Closed as a user closes it: the window manager's close (Alt+F4).
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 1 50); do kill -0 "$qel" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$qel" 2>/dev/null; then
      echo "FAIL: $mode start $i: QEL did not close" >&2
      failures=$((failures + 1)); kill "$qel"; wait "$qel" 2>/dev/null; qel=""; break
    fi
    wait "$qel" 2>/dev/null; qel=""
    rect=$(rectangle "$copy/Config.ini")
    echo "$mode start $i: Left Top Width Height State = $rect"
    read -r left top width height state <<<"$rect"
    if [ -z "$height" ]; then
      echo "FAIL: $mode start $i: no [Window] rectangle stored" >&2; failures=$((failures + 1)); break
    fi
    [ "$top" -ge 0 ] || { echo "FAIL: $mode start $i: the title bar left the screen (Top=$top)" >&2; failures=$((failures + 1)); }
    if [ -z "$first" ]; then
      first=$rect
    elif [ "$rect" != "$first" ]; then
      echo "FAIL: $mode start $i stored $rect, the first close stored $first" >&2
      failures=$((failures + 1))
    fi
  done
done

if [ "$failures" -ne 0 ]; then
  echo "check_geometry: $failures failure(s)" >&2
  exit 1
fi
echo "check_geometry: $starts starts and closes under openbox keep the stored rectangle (plain, --editor, maximised)"
