#!/usr/bin/env bash
# Tries the program without a printer: starts a bench printer on loopback on
# a free unprivileged port (scripts/demo_printer.py), which serves a
# parameter file of the sample machine type as the printer's "*.prm",
# accepts firmware, sub-controller, date and parameter uploads, and applies a
# parameter file sent to it as a printer does (reading the parameters back
# gives what was sent; the program's send checks exactly that). Then
# starts the program from a temporary copy of the program folder, pointed at
# that printer (--printer, --tftp-port). When the window closes, stops the
# printer and prints what it received.
#
#   bash scripts/demo.sh [PROGRAM_DIR]        (default build/default/program)
#
# QEL_DEMO_DRIVER, when set, is a command run beside the window instead of
# waiting for a person (the test drives the window with it); it sees
# DEMO_FILES (the files to pick) and DEMO_QEL_PID.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/default/program}")
[ -x "$program/QEL" ] || { echo "demo: no program in $program (bash scripts/run.sh --demo builds it)" >&2; exit 1; }
qeltool=$program/qeltool
[ -x "$qeltool" ] || qeltool=$(command -v qeltool)

work=$(mktemp -d "${TMPDIR:-/tmp}/qel-demo.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
printer=$work/printer files=$work/files
mkdir -p "$printer" "$files" "$work/program"

# The program folder, copied: the demo never touches real settings.
cp "$program/QEL" "$program/Config.ini" "$work/program/"
cp "$program"/*.cfg "$work/program/" 2>/dev/null || true
ini=$work/program/Config.ini
type=$(sed -n 's/^FileName=\([^\r]*\)\r\?$/\1/p' "$ini" | head -1)
recv_name=$(sed -n 's/^PRFileName=\([^\r]*\)\r\?$/\1/p' "$ini" | head -1); recv_name=${recv_name:-*.prm}

# The printer's parameter file: built as the program builds images.
python3 "$here/demo_params.py" "$work/raw.prm"
"$qeltool" rebuild --ini "$ini" --type "$type" "$work/raw.prm" -o "$printer/$recv_name"
cp "$printer/$recv_name" "$work/served.prm"
# Files to install and a parameter file to send.
head -c 1048576 /dev/urandom > "$files/engine-demo.jfl"
head -c 70000 /dev/urandom > "$files/subcontroller-demo.mfl"
python3 "$here/demo_params.py" "$work/raw-send.prm" send
"$qeltool" rebuild --ini "$ini" --type "$type" "$work/raw-send.prm" -o "$files/send-demo.prm"

port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$here/demo_printer.py" "$printer" "$port" 127.0.0.1 --params "$recv_name" &
server=$! kind=demo_printer.py
sleep 0.5
kill -0 "$server" 2>/dev/null || { echo "demo: the printer did not start" >&2; exit 1; }

cat <<TEXT
=== Demo printer ($kind) on 127.0.0.1 port $port, serving "$recv_name" ($(stat -c %s "$work/served.prm") bytes)
    Files to pick in the program:
      firmware install:        $files/engine-demo.jfl
      sub-controller install:  $files/subcontroller-demo.mfl
      parameter send:          $files/send-demo.prm
    Close the window to stop the printer and see what it received.
TEXT

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
"$work/program/QEL" --editor --printer 127.0.0.1 --tftp-port "$port" &
qel=$!
if [ -n "${QEL_DEMO_DRIVER:-}" ]; then
  DEMO_FILES=$files DEMO_QEL_PID=$qel bash -c "$QEL_DEMO_DRIVER" || echo "demo: the driver failed" >&2
fi
wait "$qel" || true
kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; server=

echo "=== What the printer received"
for f in "$printer"/*; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  [ "$name" = "$recv_name" ] && cmp -s "$f" "$work/served.prm" && continue
  echo "  $name: $(stat -c %s "$f") bytes"
done
if [ -f "$printer/date.tim" ]; then echo "  date.tim text: $(tr -d '\0' < "$printer/date.tim")"; fi
for pair in "engine.jfl engine-demo.jfl" "miscctl.mfl subcontroller-demo.mfl"; do
  set -- $pair
  [ -f "$printer/$1" ] && cmp -s "$printer/$1" "$files/$2" && echo "  $1 is identical to $2"
done
if ! cmp -s "$printer/$recv_name" "$work/served.prm"; then
  cmp -s "$printer/$recv_name" "$files/send-demo.prm" && echo "  $recv_name is identical to send-demo.prm (parameter send)"
fi
# Every parameter send kept the printer's image first (the copy of the
# program is portable: its backups lie beside it).
for f in "$work/program/backups"/*/*.prm; do
  [ -f "$f" ] || continue
  echo "  backup kept before a send: ${f#"$work/program/"} ($(stat -c %s "$f") bytes)"
done
for f in "$files"/*.prm; do
  case $(basename "$f") in send-demo.prm) continue ;; esac
  cmp -s "$f" "$work/served.prm" && echo "  $(basename "$f") saved by the program is identical to the printer's $recv_name (parameter receive)"
done
exit 0
