#!/usr/bin/env bash
# Peak memory of `qeltool get` of a 32 MiB file from a local tftpd-hpa on
# loopback, beside curl's, and beside a second qeltool (an older build, to
# compare) when one is given. Prints the median peak resident set of each
# and the ratios.
#
#   scripts/bench_get_memory.sh [BUILD_DIR] [OTHER_QELTOOL] [RUNS]
#
# Needs root (in.tftpd chroots and drops to nobody) and /usr/bin/time
# (package time).
set -euo pipefail

BUILD=${1:-build/ci}
OTHER=${2:-}
RUNS=${3:-5}
QELTOOL=$BUILD/program/qeltool
SIZE=$((32 * 1024 * 1024))

for tool in /usr/sbin/in.tftpd /usr/bin/time curl "$QELTOOL" ${OTHER:+"$OTHER"}; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d)
ROOT=$WORK/root
mkdir -p "$ROOT" && chmod 0777 "$WORK" "$ROOT"
head -c $SIZE /dev/urandom > "$ROOT/get.bin" && chmod 0644 "$ROOT/get.bin"
PORT=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/sbin/in.tftpd -L -l -c -s -a 127.0.0.1:$PORT "$ROOT" &
SERVER=$!
cleanup() { kill $SERVER 2>/dev/null || true; wait $SERVER 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
sleep 0.3

# peak_kib COMMAND...: the command's maximum resident set in KiB.
peak_kib() {
  rm -f "$WORK/out.bin"
  /usr/bin/time -f '%M' -o "$WORK/rss" "$@" >/dev/null 2>&1
  cmp -s "$WORK/out.bin" "$ROOT/get.bin" || { echo "get differs: $*" >&2; exit 1; }
  cat "$WORK/rss"
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

declare -A CMD=(
  [qeltool]="$QELTOOL get --port $PORT 127.0.0.1 get.bin $WORK/out.bin"
  [curl]="curl -sS -o $WORK/out.bin tftp://127.0.0.1:$PORT/get.bin"
)
CLIENTS=(qeltool curl)
if [ -n "$OTHER" ]; then
  # An older qeltool may lack --max-size; 32 MiB is under the default limit.
  CMD[other]="$OTHER get --port $PORT 127.0.0.1 get.bin $WORK/out.bin"
  CLIENTS+=(other)
fi
declare -A SAMPLES=()
for ((i = 1; i <= RUNS; i++)); do
  for c in "${CLIENTS[@]}"; do
    # shellcheck disable=SC2086 # the commands are word lists
    SAMPLES[$c]="${SAMPLES[$c]:-} $(peak_kib ${CMD[$c]})"
  done
done

printf '\nget of 32 MiB over loopback, tftpd-hpa, %d runs each, median peak RSS\n' "$RUNS"
declare -A MED=()
for c in "${CLIENTS[@]}"; do
  MED[$c]=$(echo ${SAMPLES[$c]} | tr ' ' '\n' | median)
  printf '%-8s %8.1f MiB   runs:%s KiB\n' "$c" "$(awk "BEGIN{print ${MED[$c]} / 1024}")" "${SAMPLES[$c]}"
done
printf 'qeltool/curl %.2f' "$(awk "BEGIN{print ${MED[qeltool]} / ${MED[curl]}}")"
if [ -n "$OTHER" ]; then
  printf ', qeltool/other %.2f' "$(awk "BEGIN{print ${MED[qeltool]} / ${MED[other]}}")"
fi
printf '\n'
