#!/bin/sh
# make_man.sh PROGRAM NAME VERSION INCLUDE OUTPUT.gz
# Writes PROGRAM's manual page from its --help and --version. The program
# runs from a copy in a folder of its own with HOME set to "~", so the help
# names the settings folder as a user of the installed package finds it
# (~/.config/qel) rather than the build folder.
set -eu
program=$1 name=$2 version=$3 include=$4 output=$5
work=$(dirname "$output")/bin.$$
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
base=$(basename "$program")
cp "$program" "$work/$base"
env -u XDG_CONFIG_HOME HOME='~' QT_QPA_PLATFORM=offscreen \
  help2man --no-info --no-discard-stderr --section=1 --source=KELMO \
    --name="$name" --version-string="$version" --include="$include" "$work/$base" \
  | gzip -9n > "$output"
