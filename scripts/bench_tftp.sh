#!/usr/bin/env bash
# Times qeltool put/get of a 32 MiB file against one local tftpd-hpa on
# loopback, side by side with the tftp-hpa client, curl and atftp, and
# measures the UI thread's CPU time while the progress dialog transfers the
# same file. Prints medians and our ratio to each peer.
#
#   scripts/bench_tftp.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR holds program/qeltool and (optionally) the commdlg_cpu_probe
# built from tests/ops; a Release build gives the figures worth quoting.
# Needs root (in.tftpd chroots and drops to nobody).
set -euo pipefail

BUILD=${1:-build/release}
RUNS=${2:-5}
QELTOOL=$BUILD/program/qeltool
PROBE=$(find "$BUILD" -name commdlg_cpu_probe -type f -perm -u+x 2>/dev/null | head -n1 || true)
SIZE=$((32 * 1024 * 1024))

for tool in /usr/sbin/in.tftpd tftp curl atftp "$QELTOOL"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d)
ROOT=$WORK/root
mkdir -p "$ROOT" && chmod 0777 "$WORK" "$ROOT"
head -c $SIZE /dev/urandom > "$WORK/src.bin"
cp "$WORK/src.bin" "$ROOT/get.bin" && chmod 0644 "$ROOT/get.bin"

# A free UDP port on 127.0.0.1 for the server.
PORT=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/sbin/in.tftpd -L -l -c -s -a 127.0.0.1:$PORT "$ROOT" &
SERVER=$!
cleanup() { kill $SERVER 2>/dev/null || true; wait $SERVER 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
sleep 0.3

now() { date +%s.%N; }
# time_one LABEL COMMAND...: prints the seconds one run took.
time_one() {
  local start end
  shift
  rm -f "$ROOT/put.bin" "$WORK/out.bin"
  start=$(now)
  "$@" >/dev/null 2>&1
  end=$(now)
  awk "BEGIN{print $end - $start}"
}
check_put() { cmp -s "$ROOT/put.bin" "$WORK/src.bin" || { echo "put differs: $*" >&2; exit 1; }; }
check_get() { cmp -s "$WORK/out.bin" "$WORK/src.bin" || { echo "get differs: $*" >&2; exit 1; }; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

declare -A PUT GET
# Clients, as one command each; {L} local file, {R} remote name.
run_client() { # NAME DIRECTION
  case "$1:$2" in
    qeltool:put) "$QELTOOL" put --port $PORT 127.0.0.1 "$WORK/src.bin" put.bin ;;
    qeltool:get) "$QELTOOL" get --port $PORT 127.0.0.1 get.bin "$WORK/out.bin" ;;
    tftp-hpa:put) tftp -m octet 127.0.0.1 $PORT -c put "$WORK/src.bin" put.bin ;;
    tftp-hpa:get) tftp -m octet 127.0.0.1 $PORT -c get get.bin "$WORK/out.bin" ;;
    curl:put) curl -sS -T "$WORK/src.bin" tftp://127.0.0.1:$PORT/put.bin ;;
    curl:get) curl -sS -o "$WORK/out.bin" tftp://127.0.0.1:$PORT/get.bin ;;
    atftp:put) atftp -p -l "$WORK/src.bin" -r put.bin 127.0.0.1 $PORT ;;
    atftp:get) atftp -g -r get.bin -l "$WORK/out.bin" 127.0.0.1 $PORT ;;
  esac
}

CLIENTS=(qeltool tftp-hpa curl atftp)
for dir in put get; do
  declare -A SAMPLES=()
  for ((i = 1; i <= RUNS; i++)); do
    # Interleaved, so that a busy moment of the machine hits every client.
    for c in "${CLIENTS[@]}"; do
      t=$(time_one "$c" run_client "$c" $dir)
      if [ $dir = put ]; then check_put "$c"; else check_get "$c"; fi
      SAMPLES[$c]="${SAMPLES[$c]:-} $t"
    done
  done
  for c in "${CLIENTS[@]}"; do
    m=$(echo ${SAMPLES[$c]} | tr ' ' '\n' | median)
    if [ $dir = put ]; then PUT[$c]=$m; else GET[$c]=$m; fi
  done
done

printf '\n32 MiB over loopback, tftpd-hpa, %d runs each, median seconds\n' "$RUNS"
printf '%-10s %10s %10s %14s %14s\n' client put get "qeltool/put" "qeltool/get"
for c in "${CLIENTS[@]}"; do
  rp=$(awk "BEGIN{print ${PUT[qeltool]} / ${PUT[$c]}}")
  rg=$(awk "BEGIN{print ${GET[qeltool]} / ${GET[$c]}}")
  printf '%-10s %10.3f %10.3f %14.3f %14.3f\n' "$c" "${PUT[$c]}" "${GET[$c]}" "$rp" "$rg"
done
best_put=$(for c in tftp-hpa curl atftp; do echo ${PUT[$c]}; done | sort -g | head -n1)
best_get=$(for c in tftp-hpa curl atftp; do echo ${GET[$c]}; done | sort -g | head -n1)
printf 'ratio to the fastest peer: put %.3f, get %.3f (goal: <= 1)\n' \
  "$(awk "BEGIN{print ${PUT[qeltool]} / $best_put}")" "$(awk "BEGIN{print ${GET[qeltool]} / $best_get}")"

# Every successful transfer of ours ends with the exchange's fixed 200 ms
# pause before it reports success; the peers have none.
printf 'same, without our fixed 200 ms pause: put %.3f, get %.3f\n' \
  "$(awk "BEGIN{print (${PUT[qeltool]} - 0.2) / $best_put}")" \
  "$(awk "BEGIN{print (${GET[qeltool]} - 0.2) / $best_get}")"

if [ -n "$PROBE" ]; then
  printf '\nUI thread CPU while the progress dialog transfers 32 MiB (goal: < 5%% of wall time)\n'
  for ((i = 1; i <= 3; i++)); do
    rm -f "$ROOT/put.bin"
    QT_QPA_PLATFORM=offscreen "$PROBE" 127.0.0.1 $PORT put "$WORK/src.bin" put.bin && check_put probe
    QT_QPA_PLATFORM=offscreen "$PROBE" 127.0.0.1 $PORT get get.bin "$WORK/out.bin" && check_get probe
  done
else
  echo "commdlg_cpu_probe not found under $BUILD: UI-thread measurement skipped" >&2
fi
