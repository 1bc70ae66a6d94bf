#!/usr/bin/env bash
# Checks the Debian package as installed: unpacks it into a temporary root
# (dpkg -x), compares every installed path with the list below, starts both
# programs from there, checks that both are hardened (readelf: PIE, RELRO,
# BIND_NOW, stack protector, fortified functions), validates the desktop
# entry and the metainfo, runs lintian (no error, no warning, no hardening
# tag), and checks where an installed QEL keeps its settings, as an
# unprivileged user (nobody when run as root), who reads only the unpacked
# package in a folder of its own, never the checkout.
#
#   scripts/check_package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb}")
cd "$(dirname "$0")/.."

work=$(mktemp -d /tmp/qel-check-package.XXXXXX)
# The read-only copy below is made writable again first: an ordinary user
# could not remove it otherwise.
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
root=$work/root
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

dpkg -x "$deb" "$root"

# 1. Every installed path, nothing more and nothing less.
expected="usr/bin/QEL
usr/bin/qeltool
usr/share/applications/com.kelmo.servanta.desktop
usr/share/doc/qel/changelog.gz
usr/share/doc/qel/copyright
usr/share/icons/hicolor/scalable/apps/com.kelmo.servanta.svg
usr/share/man/man1/QEL.1.gz
usr/share/man/man1/qeltool.1.gz
usr/share/metainfo/com.kelmo.servanta.metainfo.xml
usr/share/qel/Config.ini
usr/share/qel/SAMPLE-TYPE.cfg"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ]; then
  pass "installed paths"
else
  fail "installed paths differ:"; diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual") >&2 || true
fi
cmp -s "$root/usr/share/qel/Config.ini" resources/program/Config.ini || fail "installed Config.ini differs"
cmp -s "$root/usr/share/qel/SAMPLE-TYPE.cfg" resources/program/SAMPLE-TYPE.cfg || fail "installed SAMPLE-TYPE.cfg differs"
for page in QEL qeltool; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.SH OPTIONS' || fail "man page $page has no options"
done

# 2. Both programs start from there, with the libraries the system gives
#    them (no run path into the build tree).
if readelf -d "$root/usr/bin/QEL" "$root/usr/bin/qeltool" | grep -Eq 'RPATH|RUNPATH'; then
  fail "installed programs carry a run path"
fi
for program in QEL qeltool; do
  if out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/$program" --version 2>&1); then
    pass "$program --version: $out"
  else
    fail "$program --version: $out"
  fi
done
grep -q "^Depends:.*fonts-ipafont-gothic" <(dpkg-deb -f "$deb") || fail "no font dependency"

# 2b. Both programs as Debian's hardening flags leave them.
for program in QEL qeltool; do
  bin=$root/usr/bin/$program
  dynamic=$(readelf -d "$bin")
  symbols=$(readelf --dyn-syms -W "$bin")
  lacks=()
  { readelf -h "$bin" | grep -q 'Type: *DYN' && grep -q 'FLAGS_1.*PIE' <<<"$dynamic"; } || lacks+=(PIE)
  readelf -lW "$bin" | grep -q GNU_RELRO || lacks+=(RELRO)
  grep -Eq 'BIND_NOW|FLAGS.* NOW' <<<"$dynamic" || lacks+=(BIND_NOW)
  grep -q ' __stack_chk_fail' <<<"$symbols" || lacks+=("stack protector (__stack_chk_fail)")
  fortified=$(grep -Eo ' __[a-z0-9_]+_chk\b' <<<"$symbols" | grep -v __stack_chk | sort -u | tr -d ' ' | tr '\n' ' ' || true)
  [ -n "$fortified" ] || lacks+=("fortified functions (__*_chk)")
  if [ ${#lacks[@]} -eq 0 ]; then
    pass "$program hardened: PIE, RELRO, BIND_NOW, __stack_chk_fail, fortified: $fortified"
  else
    fail "$program lacks: ${lacks[*]}"
  fi
done

# 3. Desktop entry, metainfo, lintian.
desktop-file-validate "$root/usr/share/applications/com.kelmo.servanta.desktop" \
  && pass "desktop-file-validate" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.kelmo.servanta.metainfo.xml" >/dev/null \
  && pass "appstreamcli validate" || fail "appstreamcli validate"
if out=$(lintian --fail-on error,warning --display-info "$deb" 2>&1); then
  pass "lintian"
else
  fail "lintian: $out"
fi
# Hardening tags are only information for lintian: each one fails here.
if grep -q 'hardening-' <<<"$out"; then
  fail "lintian hardening tags: $(grep 'hardening-' <<<"$out")"
else
  pass "lintian: no hardening tag"
fi

# 4. Settings folder, as an unprivileged user.
if [ "$(id -u)" -eq 0 ]; then
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
  owner=nobody
else
  as_user() { "$@"; }
  owner=$(id -un)
fi
home=$work/home; mkdir -p "$home"; chown "$owner" "$home"
run_qel() { # BIN_DIR ARGS...
  local bin=$1; shift
  # A message box would wait for an answer: give up after a minute.
  as_user env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR="$home" timeout 60 "$bin/QEL" "$@"
}
help_folder() { run_qel "$1" --help | sed -n '/are kept in:/{n;s/^ *//;p}'; }

[ "$(help_folder "$root/usr/bin")" = "$home/.config/qel" ] \
  && pass "installed: --help names $home/.config/qel" || fail "installed: --help names $(help_folder "$root/usr/bin")"
# The first start fills the per-user folder (the screenshot run opens every
# window and closes without writing Config.ini) ...
if run_qel "$root/usr/bin" --screenshots "$home/shots" >/dev/null 2>&1 \
   && cmp -s "$home/.config/qel/Config.ini" resources/program/Config.ini \
   && cmp -s "$home/.config/qel/SAMPLE-TYPE.cfg" resources/program/SAMPLE-TYPE.cfg; then
  pass "first start filled $home/.config/qel"
else
  fail "first start did not fill $home/.config/qel"; ls -la "$home/.config/qel" >&2 || true
fi
# ... and a later one leaves the user's files alone.
as_user sed -i 's/^Language=.*/Language=English\r/' "$home/.config/qel/Config.ini"
as_user sh -c "printf '# mine\r\n' >> '$home/.config/qel/SAMPLE-TYPE.cfg'"
run_qel "$root/usr/bin" --screenshots "$home/shots2" >/dev/null 2>&1 || fail "second start"
grep -q 'Language=English' "$home/.config/qel/Config.ini" && tail -1 "$home/.config/qel/SAMPLE-TYPE.cfg" | grep -q '# mine' \
  && pass "second start kept the user's files" || fail "second start overwrote the user's files"

# A copy with Config.ini beside it: portable when its folder is writable,
# else the per-user folder.
for mode in writable read-only; do
  copy=$work/copy-$mode; mkdir -p "$copy"
  cp "$root/usr/bin/QEL" "$root/usr/share/qel/Config.ini" "$root/usr/share/qel/SAMPLE-TYPE.cfg" "$copy/"
  if [ "$mode" = writable ]; then chown -R "$owner" "$copy"; want=$copy; else chmod 555 "$copy"; want=$home/.config/qel; fi
  got=$(help_folder "$copy")
  [ "$got" = "$want" ] && pass "$mode copy: --help names $want" || fail "$mode copy: --help names $got, not $want"
done

if [ "$failures" -ne 0 ]; then
  echo "check_package: $failures failure(s)" >&2
  exit 1
fi
echo "check_package: all checks passed"
