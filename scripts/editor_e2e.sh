#!/usr/bin/env bash
# The parameter editor in the real window, driven as a user would under a
# virtual X display: `QEL --editor`, an image opened through the file dialog
# (Ctrl+O), saved through Save As as a binary image and, with the CSV file
# type chosen in the dialog, as a CSV listing. The saved image must equal the
# opened one byte for byte, and the listing must equal qeltool's for it.
#
#   scripts/editor_e2e.sh [PROGRAM_DIR]      (default build/ci/program)
#
# Runs on its own display (xvfb-run -a) and leaves the program folder alone.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(cd "${1:-build/ci/program}" && pwd)
if [ "${QEL_E2E_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
  done
  QEL_E2E_INNER=1 exec timeout 180 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$program"
fi

work=$(mktemp -d)
qel_pid=""
cleanup() {
  [ -n "$qel_pid" ] && kill "$qel_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$program" "$work/program"
files=$work/files
mkdir -p "$files"
bash scripts/sample_image.sh "$files/SAMPLE-TYPE_bench.bin"

fail() { echo "editor_e2e: $*" >&2; exit 1; }
# Waits until a window with exactly this name exists.
wait_window() {
  for _ in $(seq 1 100); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "no window named \"$1\""
}
# Waits until no window of this program has a name starting with $1.
wait_gone() {
  for _ in $(seq 1 100); do
    xdotool search --pid "$qel_pid" --name "^$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "window \"$1\" still open"
}
keys() { xdotool key --delay 80 "$@"; sleep 0.5; }
# QEL_E2E_SHOTS=DIR keeps a picture of each step there.
shot() { [ -z "${QEL_E2E_SHOTS:-}" ] || import -window root "$QEL_E2E_SHOTS/$1.png"; }
type_text() { xdotool type --delay 10 "$1"; sleep 0.3; }
# The file dialog: its name field has the focus and may hold a proposal.
answer_file_dialog() {
  sleep 1
  keys ctrl+a
  type_text "$1"
}

"$work/program/QEL" --editor &
qel_pid=$!
wait_window "KELMO TRQ"
window=$(xdotool search --name "^KELMO TRQ\$" | head -1)
# No window manager runs here: give the main window the keyboard each time.
focus_main() { xdotool windowfocus --sync "$window"; sleep 0.3; }
focus_main

# Open (Ctrl+O): no image yet, so no question; the dialog comes at once.
keys ctrl+o
answer_file_dialog "$files/SAMPLE-TYPE_bench.bin"
keys Return
wait_window "QEL - $files/SAMPLE-TYPE_bench.bin"

# Save As, binary (the first file type).
shot 1-opened
focus_main
keys alt+f a
shot 2-save-dialog
answer_file_dialog "$files/SAMPLE-TYPE_saved.bin"
shot 3-typed
keys Return
wait_window "QEL - $files/SAMPLE-TYPE_saved.bin"

# Save As, with the CSV file type picked in the dialog's type box.
focus_main
keys alt+f a
answer_file_dialog "$files/listing.csv"
keys Tab Down   # from the name field to the file-type box, then its second entry
shot 4-csv-type
keys Return
for _ in $(seq 1 50); do [ -s "$files/listing.csv" ] && break; sleep 0.2; done

# Exit through the File menu.
focus_main
keys alt+f x
for _ in $(seq 1 50); do kill -0 "$qel_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$qel_pid" 2>/dev/null && fail "QEL did not exit"
qel_pid=""

cmp "$files/SAMPLE-TYPE_bench.bin" "$files/SAMPLE-TYPE_saved.bin" ||
  fail "the saved image differs from the opened one"
"$work/program/qeltool" csv --ini "$work/program/Config.ini" --type SAMPLE-TYPE \
  "$files/SAMPLE-TYPE_bench.bin" -o "$work/expected.csv"
[ -f "$files/listing.csv" ] || fail "no CSV listing was written"
cmp "$work/expected.csv" "$files/listing.csv" || fail "the CSV listing differs from qeltool's"
echo "editor_e2e: opened, saved as binary (identical) and as CSV (identical to qeltool csv)"
