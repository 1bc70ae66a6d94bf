#!/usr/bin/env bash
# Writes PNG pictures of the main window, its menus and the options and
# version dialogs, and of the parameter editor with a sample image (rows in
# and out of range) and its menus, once with Japanese and once with English
# captions, taken under a virtual X display. Builds nothing.
#
#   scripts/screenshots.sh OUTPUT_DIR [PROGRAM_DIR]
#   scripts/screenshots.sh --readme [PROGRAM_DIR]
#
# PROGRAM_DIR is the folder holding QEL and its Config.ini (default
# build/default/program). The program runs from a temporary copy of it, so
# the folder's Config.ini is left alone. --readme writes only the README's
# pictures (the main window and the editor in both languages) into docs/ of
# the checkout, reduced to 64 colours to keep them small.
set -euo pipefail

readme=0
if [ "${1:-}" = --readme ]; then
  readme=1
  shift
  if [ $# -gt 1 ]; then
    echo "usage: $0 --readme [PROGRAM_DIR]" >&2
    exit 2
  fi
  out=$(cd "$(dirname "$0")/.." && pwd)/docs
  program=${1:-build/default/program}
elif [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUTPUT_DIR [PROGRAM_DIR]" >&2
  echo "       $0 --readme [PROGRAM_DIR]" >&2
  exit 2
else
  out=$1
  program=${2:-build/default/program}
fi
if [ ! -x "$program/QEL" ]; then
  echo "$0: no QEL in $program (build it first)" >&2
  exit 1
fi
for tool in xvfb-run xauth convert; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=$work/SAMPLE-TYPE_sample.bin
bash "$(dirname "$0")/sample_image.sh" "$sample"

# Sets Language=$2 in the [InitInfo] section of the cp932, CR LF file $1.
set_language() {
  local ini=$1 lang=$2
  if [ ! -f "$ini" ]; then
    printf '[InitInfo]\r\nLanguage=%s\r\n' "$lang" >"$ini"
  elif LC_ALL=C grep -qi '^Language=' "$ini"; then
    LC_ALL=C sed -i "s/^[Ll][Aa][Nn][Gg][Uu][Aa][Gg][Ee]=[^\r]*/Language=$lang/" "$ini"
  elif LC_ALL=C grep -qi '^\[InitInfo\]' "$ini"; then
    LC_ALL=C sed -i "0,/^\[[Ii][Nn][Ii][Tt][Ii][Nn][Ff][Oo]\]/s//&\r\nLanguage=$lang/" "$ini"
  else
    printf '[InitInfo]\r\nLanguage=%s\r\n' "$lang" >>"$ini"
  fi
}

for lang in Japanese English; do
  copy="$work/$lang"
  mkdir -p "$copy"
  cp -a "$program/." "$copy/"
  set_language "$copy/Config.ini" "$lang"
  shots="$work/shots-$lang"
  # The program grabs its windows into $shots and closes itself: once the
  # plain window, once the editor with the sample image.
  for run in plain editor; do
    args=(--screenshots "$shots")
    [ "$run" = editor ] && args+=("$sample")
    status=0
    timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" "$copy/QEL" "${args[@]}" || status=$?
    if [ "$status" -eq 124 ]; then
      echo "$0: QEL did not finish with Language=$lang (a message box at start-up?)" >&2
      exit 1
    elif [ "$status" -ne 0 ]; then
      echo "$0: QEL failed with Language=$lang (exit status $status)" >&2
      exit 1
    fi
  done
  for picture in MainForm Editor; do
    [ -f "$shots/$picture.png" ] || { echo "$0: no $picture.png with Language=$lang" >&2; exit 1; }
  done
  if [ "$readme" = 1 ]; then
    for picture in MainForm Editor; do
      convert "$shots/$picture.png" +dither -colors 64 "PNG8:$out/$picture-$lang.png"
      echo "$out/$picture-$lang.png"
    done
    continue
  fi
  for png in "$shots"/*.png; do
    name=$(basename "$png" .png)
    cp "$png" "$out/$name-$lang.png"
    echo "$out/$name-$lang.png"
  done
done
