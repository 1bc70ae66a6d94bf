#!/usr/bin/env bash
# Times how Config.ini loads with many machine types: `qeltool decode --ini`
# of the sample image with a Config.ini of 2,000 and one of 20,000 machine-type
# sections (the sample type among them, the rest generated), in the same run;
# prints the medians and their ratio. A load in linear time gives about 10x.
#
#   scripts/bench_settings.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a configured build folder (the ci preset's build/ci by
# default); RUNS (default 5) runs of each file, median taken.
set -euo pipefail

BUILD=${1:-build/ci}
RUNS=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
qeltool="$BUILD/program/qeltool"
if [ ! -x "$qeltool" ]; then
  echo "no $qeltool: build the qeltool target first" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/sample_image.sh" "$work/sample.bin"

python3 - "$work" "$qeltool" "$RUNS" <<'EOF'
import os, statistics, subprocess, sys, time

work, qeltool, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def config(sections):
    # What a shop with many machine types keeps: the general sections, then
    # one section per type with its three header values and a comment line;
    # the sample type in the middle, one name in another letter case than
    # its twin further on (read as the same section) every 97th.
    lines = ["; generated for the settings benchmark", "[InitInfo]",
             "FileName=SAMPLE-TYPE", "Language=English", "[Window]", "SortState=2"]
    for i in range(sections - 1):
        if i == sections // 2:
            lines += ["[SAMPLE-TYPE]", "OSLanguageMagic=SMPL", "InitialMark=QELSAMPLE",
                      "SystemName=SAMPLE"]
        name = "Type-%05d" % i if i % 97 else "TYPE-%05d" % (i + 1)
        lines += ["[%s]" % name, "; model %d" % i, "OSLanguageMagic=Q%03d" % (i % 1000),
                  "InitialMark=MARK%05d" % i, "SystemName=SYS%d" % i]
    path = os.path.join(work, "Config-%d.ini" % sections)
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    return path

def run(path):
    start = time.perf_counter()
    done = subprocess.run([qeltool, "decode", "--ini", path, "--type", "SAMPLE-TYPE",
                           os.path.join(work, "sample.bin")],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    took = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("qeltool decode failed on %s" % path)
    return took

small, large = config(2000), config(20000)
times = {small: [], large: []}
for _ in range(runs):  # interleaved, so that a busy moment touches both
    for path in (small, large):
        times[path].append(run(path))
a, b = statistics.median(times[small]), statistics.median(times[large])
print("qeltool decode --ini, %d runs each (median):" % runs)
print("   2,000 sections  %8.1f ms" % (a * 1e3))
print("  20,000 sections  %8.1f ms" % (b * 1e3))
print("ratio 20,000 / 2,000: %.1fx (linear: about 10x; goal: at most 20x)" % (b / a))
EOF
