#!/usr/bin/env bash
# Times the editor's start with an image: `QEL --editor IMAGE` from its launch
# to the title and the first rows of the list painted, for the sample image
# (16 KiB) and for a 16 MiB image of the sample type (the records of
# params_bench's image, about 140,000), in the same run, under a virtual X
# display. Prints the medians and how much later the big image shows (goal:
# at most 50 ms).
#
#   scripts/bench_editor_start.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a configured build folder (build/ci by default); RUNS (default
# 5) starts with each image, interleaved, after one unmeasured start of each.
# The program reports its first painted rows itself (QEL_SHOWN_PROBE, see
# src/gui/app/ShownProbe.h) and closes; it runs from a copy of its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/ci}
RUNS=${2:-5}
program=$(cd "$BUILD/program" && pwd)
if [ "${QEL_BENCH_INNER:-}" != 1 ]; then
  command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is missing (scripts/setup.sh)" >&2; exit 1; }
  [ -x "$program/QEL" ] || { echo "$0: no $program/QEL: build the QEL target first" >&2; exit 2; }
  QEL_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$BUILD" "$RUNS"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$program" "$work/program"
bash scripts/sample_image.sh "$work/SAMPLE-TYPE_sample.bin"

python3 - "$work" "$RUNS" <<'EOF'
import os, statistics, struct, subprocess, sys, time

work, runs = sys.argv[1], int(sys.argv[2])
qel = os.path.join(work, "program", "QEL")
sample = os.path.join(work, "SAMPLE-TYPE_sample.bin")
big = os.path.join(work, "SAMPLE-TYPE_big.bin")

def record(data_id, data):
    n = len(data)
    size = bytes([n]) if n < 0x80 else bytes([0x80 | (n >> 8), n & 0xFF])
    body = bytearray(struct.pack(">HB", data_id, 0) + size + data)
    body[2] = sum(body) & 0xFF
    return bytes(body)

def big_image(size=16 << 20):
    # The sample type's header and two option counters, then the records of
    # params_bench's 16 MiB image: the same sizes (0 to 1000 bytes) drawn by
    # the same generator, IDs 0 to FEFF in turn (the sample's defined IDs
    # among them), until the image is nearly full; 0xFF after them.
    b = bytearray(b"SMPL" + bytes([0, 0, 0, 1]))
    b += bytes(~c & 0xFF for c in b"QELSAMPLE") + b"SAMPLE" + bytes([0, 2, 0]) + struct.pack(">H", 2)
    b += b"\xff" * ((len(b) // 32 + 1) * 32 - len(b))
    for group in range(3):
        for k in range(2):
            entry = struct.pack(">HII", 0x100 * group + k + 1, 1000 * (group + 1) + k, 0)
            b += entry + bytes(32 - len(entry))
    sizes = [1, 2, 4, 8, 16, 0, 32, 100, 127, 128, 200, 1000, 4, 2]
    seed, data_id, parts = 12345, 0, [bytes(b)]
    used = len(b)
    while True:
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        n = sizes[(seed >> 16) % len(sizes)]
        encoded = 4 + n + (n >= 0x80)
        if used + encoded > size - 64:
            break
        parts.append(record(data_id, bytes((seed >> (i % 24)) & 0xFF for i in range(n))))
        used += encoded
        data_id = (data_id + 1) % 0xFF00
    image = b"".join(parts)
    return image + b"\xff" * (size - len(image))

with open(big, "wb") as f:
    f.write(big_image())

def start(image):
    env = dict(os.environ, QEL_SHOWN_PROBE="1")
    began = time.perf_counter()
    p = subprocess.Popen([qel, "--editor", image], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, env=env, text=True)
    line = p.stdout.readline()
    took = time.perf_counter() - began
    try:
        p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        p.kill()
        sys.exit("QEL did not close after showing %s" % image)
    if line.strip() != "shown":
        sys.exit("QEL did not show the rows of %s (exit %s)" % (image, p.returncode))
    return took

start(sample)
start(big)
times = {sample: [], big: []}
for _ in range(runs):  # interleaved, so that a busy moment touches both
    for image in (sample, big):
        times[image].append(start(image))
a, b = statistics.median(times[sample]), statistics.median(times[big])
print("QEL --editor IMAGE to the title and the first rows, %d starts each (median):" % runs)
print("  sample image (16 KiB)   %7.1f ms   %s" % (a * 1e3, " ".join("%.0f" % (t * 1e3) for t in times[sample])))
print("  16 MiB image            %7.1f ms   %s" % (b * 1e3, " ".join("%.0f" % (t * 1e3) for t in times[big])))
print("the 16 MiB image %+.1f ms later (goal: at most 50 ms)" % ((b - a) * 1e3))
EOF
