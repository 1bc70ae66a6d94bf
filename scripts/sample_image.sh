#!/usr/bin/env bash
# Writes a parameter image of the sample machine type SAMPLE-TYPE (see
# resources/program/): 16372 bytes, five counter rows, and a few records that
# show every colour of the editor's list — in range (light blue), out of
# range (light red) and without a range (default) — and two records sharing
# one ID. For pictures, demonstrations and tests; no printer ever held it.
#
#   scripts/sample_image.sh OUTPUT_FILE
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 OUTPUT_FILE" >&2
  exit 2
fi

size=16372
bytes=()

put() { for b in "$@"; do bytes+=("$b"); done; }
text() { local s=$1 i; for ((i = 0; i < ${#s}; i++)); do put "$(printf '%d' "'${s:i:1}")"; done; }

# Header: magic, header word 1, complemented initial mark, system name, 00,
# header bytes 2 and 0, five counter rows, 0xFF up to offset 32.
text SMPL
put 0 0 0 1
mark=QELSAMPLE
for ((i = 0; i < ${#mark}; i++)); do put $((255 - $(printf '%d' "'${mark:i:1}"))); done
text SAMPLE
put 0 2 0 0 5
while [ ${#bytes[@]} -lt 32 ]; do put 255; done
# Counter table: 3 groups x 5 rows of 32 zero bytes.
for ((i = 0; i < 15 * 32; i++)); do put 0; done

# record ID DATA-BYTES...: ID (2), checksum, size (1 byte here), data.
record() {
  local id=$1; shift
  local n=$# sum hi=$((id >> 8)) lo=$((id & 255))
  sum=$((hi + lo + n))
  for b in "$@"; do sum=$((sum + b)); done
  put $hi $lo $((sum & 255)) "$n" "$@"
}
record 0x0001 0x00 0x01 0xE2 0x40                          # serial number, no range
record 0x0005 83 65 77 80 76 69 45 48 49 0 0 0             # machine name "SAMPLE-01"
record 0x0010 0x00 0x32                                    # 50 in 0..100: in range
record 0x0010 0x01 0x2C                                    # 300: out of range
record 0x0011 0x05                                         # limits -50..50 read unsigned: out of range
record 0x0020 0x00 0x00 0x30 0x39                          # 12345 in 0..0x7FFFFFFF: in range
record 0x0030 0x12 0x34                                    # no definition

# Written in one go, through a temporary file beside the target.
out=$1
tmp=$(mktemp "$(dirname "$out")/.$(basename "$out").XXXXXX.tmp")
trap 'rm -f "$tmp"' EXIT
{
  for b in "${bytes[@]}"; do printf "\\$(printf '%03o' $((b)))"; done
  # 0xFF fill to the image size.
  head -c $((size - ${#bytes[@]})) /dev/zero | tr '\0' '\377'
} >"$tmp"
chmod 0644 "$tmp"
mv "$tmp" "$out"
trap - EXIT
