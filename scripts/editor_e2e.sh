#!/usr/bin/env bash
# The parameter editor in the real window, driven as a user would under a
# virtual X display: the program started plainly, the editor shown through
# View > Parameter editor (Alt+V, E), an image opened through the file dialog
# (Ctrl+O), saved through Save As as a binary image and, with the CSV file
# type chosen in the dialog, as a CSV listing. The saved image must equal the
# opened one byte for byte, and the listing must equal qeltool's for it.
# Then the choice kept in Config.ini: the next plain start shows the editor,
# and hiding it takes its keys away.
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

# The windows of the program on screen.
shown_windows() { xdotool search --onlyvisible --pid "$qel_pid" --name '' 2>/dev/null | wc -l; }
find_main() {
  wait_window "KELMO TRQ"
  window=$(xdotool search --onlyvisible --pid "$qel_pid" --name "^KELMO TRQ\$" | head -1)
}
start_plain() {
  "$work/program/QEL" &
  qel_pid=$!
  find_main
}
# View > Parameter editor. The window gains or loses its maximise box, for
# which the system gives it a new window: find it again.
toggle_editor() {
  focus_main
  keys alt+v e
  sleep 0.5
  find_main
}
# No window manager runs here: give the main window the keyboard each time.
focus_main() { xdotool windowfocus --sync "$window"; sleep 0.3; }
exit_and_wait() {
  focus_main
  keys alt+f x
  for _ in $(seq 1 50); do kill -0 "$qel_pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$qel_pid" 2>/dev/null && fail "QEL did not exit"
  qel_pid=""
}
# Ctrl+O opens the editor's file dialog (yes) or does nothing (no).
ctrl_o_opens() {
  local before
  before=$(shown_windows)
  focus_main
  keys ctrl+o
  sleep 1
  if [ "$(shown_windows)" -gt "$before" ]; then
    keys Escape
    return 0
  fi
  return 1
}

# A plain start: six buttons, no editor; View > Parameter editor shows it.
start_plain
shot 0-plain
toggle_editor
shot 0-view-editor

# Open (Ctrl+O): no image yet, so no question; the dialog comes at once.
focus_main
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

# Exit through the File menu; the choice is kept for the next start.
exit_and_wait
grep -q '^ShowEditor=1' "$work/program/Config.ini" || fail "Config.ini does not keep the editor shown"

# The next plain start shows the editor; hidden (Alt+V, E), its Ctrl+O does
# nothing; shown again, it opens the dialog.
start_plain
ctrl_o_opens || fail "the editor is not shown at the next start"
toggle_editor
shot 5-hidden
! ctrl_o_opens || fail "Ctrl+O opened a dialog with the editor hidden"
toggle_editor
ctrl_o_opens || fail "the editor did not come back"
exit_and_wait
grep -q '^ShowEditor=1' "$work/program/Config.ini" || fail "Config.ini lost the editor's choice"

cmp "$files/SAMPLE-TYPE_bench.bin" "$files/SAMPLE-TYPE_saved.bin" ||
  fail "the saved image differs from the opened one"
"$work/program/qeltool" csv --ini "$work/program/Config.ini" --type SAMPLE-TYPE \
  "$files/SAMPLE-TYPE_bench.bin" -o "$work/expected.csv"
[ -f "$files/listing.csv" ] || fail "no CSV listing was written"
cmp "$work/expected.csv" "$files/listing.csv" || fail "the CSV listing differs from qeltool's"
echo "editor_e2e: editor shown from the View menu, opened, saved as binary (identical) and as CSV" \
  "(identical to qeltool csv); the choice kept for the next start, hidden and shown again"
