#!/usr/bin/env bash
# Runs scripts/demo.sh as a user would, without root (as nobody when started
# as root), under a virtual X display, and drives the real window with
# xdotool through the five operations. Passes when the demo printer got the
# firmware, the sub-controller firmware, the date and the sent parameters,
# the received parameter file was saved identical to the printer's, and the
# program kept the printer's parameters as a backup before it sent.
#
#   scripts/check_demo.sh [PROGRAM_DIR]      (default build/default/program)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --drive ]; then
  # The driver, run by demo.sh beside the window.
  W=
  for _ in $(seq 1 100); do W=$(xdotool search --name "^KELMO TRQ$" 2>/dev/null | head -1); [ -n "$W" ] && break; sleep 0.2; done
  [ -n "$W" ] || { echo "driver: no main window" >&2; exit 1; }
  sleep 3   # mapped and drawn
  # The demo shows the editor: its tool bar moves the six buttons down.
  dy=40
  click() { xdotool mousemove --window "$W" "$1" $(($2 + dy)) click 1; sleep 1.5; }
  answer_file() { xdotool type --delay 15 "$1"; sleep 0.3; xdotool key Return; sleep 1; }
  # A window that does not come ends the drive: the window is closed and
  # the check fails on what the printer lacks.
  waitfor() {
    for _ in $(seq 1 100); do xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0; sleep 0.2; done
    echo "driver: no window $1" >&2
    [ -n "${DEMO_SHOTS:-}" ] && import -window root "$DEMO_SHOTS/failed.png"
    kill "$DEMO_QEL_PID"; exit 1
  }
  enter() { xdotool key Return; sleep 1; }
  f=$DEMO_FILES
  click 132 50; answer_file "$f/engine-demo.jfl"; waitfor ファームインストール確認 ; enter; waitfor 転送完了 ; enter
  click 132 106; answer_file "$f/subcontroller-demo.mfl"; waitfor ｻﾌﾞｺﾝﾄﾛｰﾗｲﾝｽﾄｰﾙ確認 ; enter; waitfor 転送完了 ; enter
  click 132 162; waitfor 年月日・時刻ｲﾝｽﾄｰﾙ確認 ; enter; waitfor 転送完了 ; enter
  click 132 218; waitfor パラメータ受信確認 ; enter; waitfor パラメータ受信終了確認 ; enter; sleep 1
  xdotool key ctrl+a; answer_file "$f/received.prm"
  click 132 274; answer_file "$f/send-demo.prm"; waitfor パラメータ送信確認 ; enter; waitfor パラメータ送信終了確認 ; enter
  sleep 1
  # The editor's own receive and send, from its Comm menu: the printer's
  # file comes into the list and goes back rebuilt.
  xdotool windowfocus --sync "$W"; sleep 0.3
  xdotool key --delay 80 alt+c r; waitfor パラメータ受信 ; enter; waitfor データ取得 ; enter
  xdotool windowfocus --sync "$W"; sleep 0.3
  xdotool key --delay 80 alt+c t; waitfor パラメータ送信 ; enter; waitfor データ送信 ; enter
  echo "driver: the editor received and sent the parameters"
  sleep 1
  [ -n "${DEMO_SHOTS:-}" ] && import -window root "$DEMO_SHOTS/done.png"
  click 132 330   # 終了
  for _ in $(seq 1 25); do kill -0 "$DEMO_QEL_PID" 2>/dev/null || exit 0; sleep 0.2; done
  kill "$DEMO_QEL_PID"
  exit 0
fi

program=$(realpath "${1:-$here/../build/default/program}")
# The unprivileged run reads nothing of the checkout or the build (they may
# lie where only their owner can read, such as under /root): the scripts and
# the program folder are copied into a folder of its own.
work=$(mktemp -d /tmp/qel-check-demo.XXXXXX); chmod 755 "$work"
mkdir -p "$work/kit/scripts" "$work/kit/program"
cp "$here/check_demo.sh" "$here/demo.sh" "$here/demo_printer.py" "$here/demo_params.py" "$work/kit/scripts/"
cp "$program/QEL" "$program/qeltool" "$program/Config.ini" "$work/kit/program/"
cp "$program"/*.cfg "$work/kit/program/" 2>/dev/null || true
chmod -R a+rX "$work/kit"
kit=$work/kit
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work"
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
else
  as_user() { "$@"; }
fi
# Xvfb picks a free display itself and writes its number once it accepts
# clients, so a slow machine cannot start the program before the server.
xvfb=""
trap '[ -z "$xvfb" ] || kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
exec 3<> <(:)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 & xvfb=$!
n=""; read -r -t 30 n <&3 || true; exec 3<&-
[ -n "$n" ] || { echo "check_demo: Xvfb did not start" >&2; exit 1; }

mkdir -m 700 "$work/run"; [ "$(id -u)" -ne 0 ] || chown nobody "$work/run"
as_user env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work/run" DISPLAY=":$n" \
  DEMO_SHOTS="${DEMO_SHOTS:-}" QEL_DEMO_DRIVER="bash '$kit/scripts/check_demo.sh' --drive" \
  timeout 150 bash "$kit/scripts/demo.sh" "$kit/program" > "$work/out.txt" 2>&1
rc=$?
cat "$work/out.txt"
failures=0
[ "$rc" -eq 0 ] || { echo "FAIL: demo.sh ended with $rc" >&2; failures=1; }
for want in "engine.jfl is identical to engine-demo.jfl" \
            "miscctl.mfl is identical to subcontroller-demo.mfl" \
            "date.tim text: " \
            "is identical to send-demo.prm (parameter send)" \
            "backup kept before a send: backups/127.0.0.1/" \
            "received.prm saved by the program is identical to the printer's" \
            "driver: the editor received and sent the parameters"; do
  grep -qF "$want" "$work/out.txt" || { echo "FAIL: no \"$want\"" >&2; failures=1; }
done
[ "$failures" -eq 0 ] && echo "check_demo: all five operations and the editor's receive and send succeeded without root"
exit "$failures"
