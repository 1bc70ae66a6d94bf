#!/usr/bin/env bash
# Runs the five LAN operations from the real window, as a service engineer
# would, against tftpd-hpa on port 69 of loopback (the program's port is
# always 69, so this needs root), under a virtual X display. Clicks and keys
# come from xdotool; pictures of each step, among them the progress dialog
# during a slow transfer, go to OUTPUT_DIR.
#
#   scripts/lan_demo.sh OUTPUT_DIR [PROGRAM_DIR]     (default build/default/program)
set -u
out=${1:?usage: $0 OUTPUT_DIR [PROGRAM_DIR]}
program=${2:-build/default/program}
mkdir -p "$out"; out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
work=$(mktemp -d)
chmod 755 "$work"
root=$work/tftproot; rm -rf $root; mkdir -p $root; chmod 777 $root
files=$work/files; rm -rf $files; mkdir -p $files
head -c 300000000 /dev/urandom > $files/fw.jfl
head -c 70000 /dev/urandom > $files/sub.mfl
head -c 16372 /dev/urandom > $files/send.prm
python3 - "$work/tftproot/*.prm" <<'PY'
name=b'DEMO'+b'\0'*8
rec=bytes([0,5,(5+12+sum(name))&255,12])+name
import sys; open(sys.argv[1],'wb').write(b'\xff'*512+rec+b'\xff'*200)
PY
chmod 666 "$root/*.prm"; cp "$root/*.prm" $work/orig.prm
/usr/sbin/in.tftpd -L -l -c -s -a 127.0.0.1:69 $root & TFTPD=$!
prog=$work/program; rm -rf $prog; cp -a "$program" $prog
sed -i 's/^IpAddress=.*/IpAddress=127.0.0.1\r/' $prog/Config.ini
Xvfb :77 -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 & XV=$!
export DISPLAY=:77
sleep 1
$prog/QEL & QP=$!
sleep 3
W=$(xdotool search --name "^KELMO TRQ$" | head -1)
echo "window $W"
click() { xdotool mousemove --window $W $1 $2 click 1; sleep 1.5; }
answer_file() { xdotool type --delay 15 "$1"; sleep 0.3; xdotool key Return; sleep 1; }
enter() { xdotool key Return; sleep 1; }
waitfor() { for i in $(seq 1 100); do xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0; sleep 0.2; done; echo "no window $1"; }
gone() { for i in $(seq 1 300); do xdotool search --name "^$1\$" >/dev/null 2>&1 || return 0; sleep 0.2; done; }
shot() { import -window root "$out/$1.png"; }

# 1. Firmware install (400 MB: slow enough for a picture of the progress dialog)
click 132 50; shot 1-filedialog; answer_file $files/fw.jfl; waitfor ファームインストール確認; shot 1-confirm; enter
waitfor 通信ダイアログ; sleep 1; shot progress-firmware
gone 通信ダイアログ; waitfor 転送完了; shot 1-done; enter
# 2. Sub-controller install
click 132 106; answer_file $files/sub.mfl; waitfor ｻﾌﾞｺﾝﾄﾛｰﾗｲﾝｽﾄｰﾙ確認; enter; waitfor 転送完了; shot 2-done; enter
# 3. Date and time
click 132 162; waitfor 年月日・時刻ｲﾝｽﾄｰﾙ確認; enter; waitfor 転送完了; shot 3-done; enter
# 4. Parameter receive, saved into the files folder
click 132 218; waitfor パラメータ受信確認; enter; waitfor パラメータ受信終了確認; shot 4-done; enter; sleep 1.5; shot 4-save
xdotool key ctrl+a; answer_file $files/received.prm; shot 4-after
# 5. Parameter send
click 132 274; answer_file $files/send.prm; waitfor パラメータ送信確認; enter; waitfor パラメータ送信終了確認; shot 5-done; enter
cmp $files/send.prm "$root/*.prm" && echo "*.prm on the server identical to send.prm"
sleep 1
kill $QP; sleep 1; kill $TFTPD $XV
echo "--- results"
cmp $files/fw.jfl $root/engine.jfl && echo "engine.jfl identical ($(stat -c %s $root/engine.jfl) bytes)"
cmp $files/sub.mfl $root/miscctl.mfl && echo "miscctl.mfl identical"
echo "date.tim: $(cat $root/date.tim) ($(stat -c %s $root/date.tim) bytes)"
cmp $work/orig.prm $files/received.prm && echo "received.prm identical to the printer's *.prm"
ls $files
rm -rf "$work"
