#!/usr/bin/env bash
# Times qeltool put and get of a 128 KiB file through a lossy link, with the
# fixed 2-second resend waits (the default) and with --resend adaptive, in
# the same run. The link is a proxy of this script on loopback between
# qeltool and a TFTP server: each datagram, either way, is lost with 5 %
# chance and sent twice with 10 %, from a seeded random sequence (each run
# its own seed, the same seeds for both modes). Prints each transfer's
# time, the medians, how many transfers succeeded (byte-identical files),
# and the ratio default / adaptive.
#
#   scripts/bench_lossy.sh [BUILD_DIR] [RUNS] [SEED]
#
# BUILD_DIR holds program/qeltool (build/ci by default); RUNS (default 3)
# puts and gets per mode; SEED (default 1) the first run's seed. The server
# is tftpd-hpa as root (in.tftpd retransmits after 1 s), else the project's
# scripts/demo_printer.py.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/ci}
RUNS=${2:-3}
SEED=${3:-1}
QELTOOL=$BUILD/program/qeltool
[ -x "$QELTOOL" ] || { echo "$0: no $QELTOOL: build the qeltool target first" >&2; exit 2; }

WORK=$(mktemp -d)
ROOT=$WORK/root
mkdir -p "$ROOT" && chmod 0777 "$WORK" "$ROOT"
head -c $((128 * 1024)) /dev/urandom > "$WORK/src.bin"
cp "$WORK/src.bin" "$ROOT/get.bin" && chmod 0644 "$ROOT/get.bin"
PORT=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
if [ "$(id -u)" = 0 ] && [ -x /usr/sbin/in.tftpd ]; then
  SERVER_NAME="tftpd-hpa"
  /usr/sbin/in.tftpd -L -l -c -s -a 127.0.0.1:$PORT "$ROOT" &
else
  SERVER_NAME="demo_printer.py"
  python3 scripts/demo_printer.py "$ROOT" "$PORT" &
fi
SERVER=$!
cleanup() { kill $SERVER 2>/dev/null || true; wait $SERVER 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
sleep 0.3

python3 - "$QELTOOL" "$WORK" "$PORT" "$RUNS" "$SEED" "$SERVER_NAME" <<'EOF'
import filecmp, os, random, select, socket, statistics, subprocess, sys, threading, time

qeltool, work, server_port, runs, first_seed, server_name = sys.argv[1:7]
server_port, runs, first_seed = int(server_port), int(runs), int(first_seed)
LOSS, DUPLICATE = 0.05, 0.10
root = os.path.join(work, "root")

class LossyProxy:
    """One session at a time: the client's request port, then a port of the
    proxy's own towards the client (the client's transfer port) and one
    towards the server, which answers from its transfer port."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        self.listener = self.bound()
        self.port = self.listener.getsockname()[1]
        self.client = None         # the client's address
        self.to_client = None      # our socket the client talks to after the request
        self.to_server = None      # our socket towards the server
        self.server_tid = None     # the server's transfer port
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    @staticmethod
    def bound():
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        return s

    def lossy(self, sock, data, address):
        if self.random.random() < LOSS:
            return
        sock.sendto(data, address)
        if self.random.random() < DUPLICATE:
            sock.sendto(data, address)

    def run(self):
        while not self.stop.is_set():
            sockets = [s for s in (self.listener, self.to_client, self.to_server) if s]
            ready, _, _ = select.select(sockets, [], [], 0.05)
            for s in ready:
                data, source = s.recvfrom(65536)
                if s is self.listener:
                    # A request (or its resend): towards the server's request port.
                    if self.client is None:
                        self.client = source
                        self.to_client, self.to_server = self.bound(), self.bound()
                    if source == self.client:
                        self.lossy(self.to_server, data, ("127.0.0.1", server_port))
                elif s is self.to_server:
                    # A second session the server opened for a resent request
                    # is not passed on: the client talks to the first.
                    if self.server_tid is None:
                        self.server_tid = source
                    if source == self.server_tid:
                        self.lossy(self.to_client, data, self.client)
                elif source == self.client:
                    target = self.server_tid or ("127.0.0.1", server_port)
                    self.lossy(self.to_server, data, target)

    def close(self):
        self.stop.set()
        self.thread.join()
        for s in (self.listener, self.to_client, self.to_server):
            if s:
                s.close()

def transfer(kind, resend, seed):
    proxy = LossyProxy(seed)
    src = os.path.join(work, "src.bin")
    out = os.path.join(work, "out.bin")
    put = os.path.join(root, "put.bin")
    for path in (out, put):
        if os.path.exists(path):
            os.remove(path)
    if kind == "put":
        args = ["put", "127.0.0.1", src, "put.bin"]
    else:
        args = ["get", "127.0.0.1", "get.bin", out]
    start = time.perf_counter()
    done = subprocess.run([qeltool] + args[:1] + ["--port", str(proxy.port), "--resend", resend]
                          + args[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    took = time.perf_counter() - start
    proxy.close()
    time.sleep(0.1)  # the server finishes writing its copy
    result = put if kind == "put" else out
    ok = done.returncode == 0 and os.path.exists(result) and filecmp.cmp(src, result, shallow=False)
    return took, ok

print("128 KiB through a proxy losing 5 %% and doubling 10 %% of the datagrams each way; "
      "server %s; %d runs per mode, seeds %d..%d" % (server_name, runs, first_seed,
                                                     first_seed + runs - 1))
results = {}
for kind in ("put", "get"):
    for resend in ("fixed", "adaptive"):
        times, oks = [], 0
        for i in range(runs):
            took, ok = transfer(kind, resend, first_seed + i)
            times.append(took)
            oks += ok
        results[(kind, resend)] = (times, oks)
        print("  %-3s %-8s median %7.2f s   %d/%d succeeded   [%s]" % (
            kind, resend, statistics.median(times), oks, runs,
            " ".join("%.2f" % t for t in times)))
for kind in ("put", "get"):
    fixed = statistics.median(results[(kind, "fixed")][0])
    adaptive = statistics.median(results[(kind, "adaptive")][0])
    print("%s: fixed / adaptive = %.1fx%s" % (kind, fixed / adaptive,
                                               " (goal: at least 5x)" if kind == "put" else ""))
EOF
