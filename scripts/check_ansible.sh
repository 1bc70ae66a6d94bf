#!/usr/bin/env bash
# ansible/fleet.yml with Debian's ansible-core, on this machine: two service
# PCs of the inventory group service_pcs (ansible_connection: local), each
# with a HOSTS file of loopback printers (scripts/demo_printer.py on
# 127.0.0.2 .. 127.0.0.5, one free port), the second with a printer that
# never answers. The fleet sets every clock: the first site passes, the
# second fails naming its silent printer, and both reports arrive.
#
#   scripts/check_ansible.sh [PROGRAM_DIR]      (default build/ci/program)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/ci/program}")
command -v ansible-playbook >/dev/null || { echo "check_ansible: ansible-playbook is missing (scripts/setup.sh)" >&2; exit 1; }
[ -x "$program/qeltool" ] || { echo "check_ansible: no qeltool in $program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qel-ansible.XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# One port free on every printer's address (the fleet sends to one port).
port=$(python3 - <<'PY'
import socket
for _ in range(50):
    first = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    first.bind(("127.0.0.2", 0))
    port, held = first.getsockname()[1], [first]
    try:
        for a in ("127.0.0.3", "127.0.0.4", "127.0.0.5"):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((a, port))
            held.append(s)
    except OSError:
        continue
    print(port)
    break
PY
)
[ -n "$port" ] || { echo "check_ansible: no port free on 127.0.0.2-5" >&2; exit 1; }

# Site A: two printers that answer. Site B: one that answers, one silent
# (nothing listens on 127.0.0.5).
for a in 2 3 4; do
  mkdir -p "$work/printer-$a"
  python3 "$here/demo_printer.py" "$work/printer-$a" "$port" "127.0.0.$a" & servers+=($!)
done
printf '# site A\n127.0.0.2 Front desk\n127.0.0.3 Back room\n' > "$work/site-a.txt"
printf '# site B\n127.0.0.4 Plotter\n127.0.0.5 Silent\n' > "$work/site-b.txt"
cat > "$work/inventory.yml" <<YAML
service_pcs:
  hosts:
    site-a:
      qel_hosts_file: $work/site-a.txt
    site-b:
      qel_hosts_file: $work/site-b.txt
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    qeltool: $program/qeltool
YAML
sleep 0.5
for pid in "${servers[@]}"; do kill -0 "$pid" 2>/dev/null || { echo "check_ansible: a printer did not start" >&2; exit 1; }; done

# ansible-core keeps its temporary files and settings in the work folder.
printf '[defaults]\n' > "$work/ansible.cfg"
export ANSIBLE_HOME=$work/ansible-home ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_REMOTE_TEMP=$work/ansible-tmp \
  ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_HOST_KEY_CHECKING=0
reports=$work/reports/fleet   # made by the playbook
rc=0
(cd "$work" && ansible-playbook -i inventory.yml "$here/../ansible/fleet.yml" \
   -e qel_action=datetime -e "{\"qel_args\": [\"--port\", $port]}" -e "qel_report_dir=$reports") \
   > "$work/play.txt" 2>&1 || rc=$?
cat "$work/play.txt"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# ansible-playbook ends with 2 when a host failed.
[ "$rc" -eq 2 ] || fail "ansible-playbook ended with $rc, not 2 (one host failed)"
grep -Eq '^site-a +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0' "$work/play.txt" || fail "site-a did not pass"
grep -Eq '^site-b +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=1' "$work/play.txt" || fail "site-b did not fail"
grep -q 'Printers not done: 127.0.0.5 (Silent): timed out' "$work/play.txt" || fail "site-b's failure does not name the silent printer"
grep -q '127.0.0.4' <(grep 'Printers not done' "$work/play.txt") && fail "site-b's failure names a printer that was done"
python3 - "$reports" <<'PY' || fail "the reports"
import json, sys
folder = sys.argv[1]
want = {"site-a": (0, {"127.0.0.2": "done", "127.0.0.3": "done"}),
        "site-b": (1, {"127.0.0.4": "done", "127.0.0.5": "timed out"})}
ok = True
for host, (code, results) in want.items():
    with open(f"{folder}/{host}.json") as f:
        report = json.load(f)
    got = {p["printer"]: p["result"] for p in report["printers"]}
    print(f"report {host}.json: exit_code {report['exit_code']}, "
          + ", ".join(f"{k} {v}" for k, v in sorted(got.items())))
    if report["command"] != "datetime" or report["exit_code"] != code or got != results:
        print(f"FAIL: {host}.json: want exit_code {code} and {results}", file=sys.stderr)
        ok = False
sys.exit(0 if ok else 1)
PY
for a in 2 3 4; do
  [ -s "$work/printer-$a/date.tim" ] || fail "printer 127.0.0.$a got no date.tim"
done

if [ "$failures" -ne 0 ]; then
  echo "check_ansible: $failures failure(s)" >&2
  exit 1
fi
echo "check_ansible: site-a passed, site-b failed naming its silent printer, both reports arrived"
