# shellcheck shell=bash
# What the tests of the README's batch recipes share: the recipe as the
# README gives it, a folder of scans, the checks of a finished batch and the
# daemons the test started. Sourced, not run.

qb_readme=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/README.md
qb_daemons=()
qb_test=$(basename "$0")

say() { echo "$qb_test: $*"; }
fail() {
  echo "$qb_test: FAILED: $*" >&2
  exit 1
}

# Exit 77 (a skip to ctest) naming what is missing, when a tool is absent.
need_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    echo "$qb_test: SKIPPED: ${missing[*]} not installed (scripts/setup installs them)"
    exit 77
  fi
  if [ "$(id -u)" != 0 ]; then
    echo "$qb_test: SKIPPED: the daemons it starts need root"
    exit 77
  fi
}

# The shell block that follows "<!-- recipe: NAME" in the README, verbatim.
recipe() {
  local text
  text=$(awk -v name="$1" '
    index($0, "<!-- recipe: " name " ") == 1 { marked = 1; next }
    marked && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "$qb_readme")
  [ -n "$text" ] || fail "README.md has no recipe marked '$1'"
  printf '%s\n' "$text"
}

# Replaces each FROM of the pairs in the text on standard input, failing
# when one does not occur: a recipe that drifted from what the test runs.
substitute() {
  python3 -c '
import sys
text = sys.stdin.read()
pairs = sys.argv[1:]
for old, new in zip(pairs[::2], pairs[1::2]):
    if old not in text:
        sys.exit("the recipe no longer holds " + repr(old))
    text = text.replace(old, new)
sys.stdout.write(text)' "$@"
}

# Noisy images that take a moment each: BMPs in one folder, PNGs with
# spaces in their names in another (QB_RECIPE_SCANS of them together, 48
# unless set), one name with a leading dash.
make_scans() {
  python3 - "$1" "${QB_RECIPE_SCANS:-48}" <<'EOF'
import os, struct, sys, zlib
root = sys.argv[1]
half = int(sys.argv[2]) // 2
def noise(w, h): return [os.urandom(w * 3) for _ in range(h)]
def bmp(path, w, h):
    pad = b"\0" * ((4 - w * 3 % 4) % 4)
    data = b"".join(r + pad for r in noise(w, h))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data),
                       2835, 2835, 0, 0)
    open(path, "wb").write(head + info + data)
def png(path, w, h):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    raw = b"".join(b"\0" + r for r in noise(w, h))
    open(path, "wb").write(
        b"\x89PNG\r\n\x1a\n" +
        chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
        chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
os.makedirs(os.path.join(root, "a"))
os.makedirs(os.path.join(root, "b"))
for i in range(half):
    bmp(os.path.join(root, "a", "page-%03d.bmp" % i), 700, 500)
    png(os.path.join(root, "b", "scan %03d.png" % i), 700, 500)
bmp(os.path.join(root, "-lead.bmp"), 300, 200)
EOF
}

pdf_count() { find "$1" -maxdepth 1 -name '*.pdf' 2>/dev/null | wc -l; }
temp_files() { find "$@" -name '*.qbtmp-*' 2>/dev/null; }

# Waits until the test's own condition holds; fails after SECONDS.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || fail "waited ${seconds}s for $what"
    sleep 0.1
  done
}

# The line counts of the reports, to tell a rerun's lines from earlier ones.
snapshot_reports() {
  local report
  : >"$2"
  for report in "$1"/*.jsonl; do
    [ -e "$report" ] && echo "$(basename "$report") $(wc -l <"$report")" >>"$2"
  done
  return 0
}

# A finished batch: every listed image has its PDF once in OUT and nothing
# else is there (no temporary file), every PDF is whole, and the reports in
# REPORTS hold one line for each image, converted. With a snapshot of the
# reports taken before a rerun: the rerun's lines are one for each image,
# converted or skipped, and no image was converted twice.
check_batch() {
  local list=$1 out=$2 reports=$3 snapshot=${4:-}
  local pdf
  for pdf in "$out"/*.pdf; do
    qpdf --check "$pdf" >/dev/null 2>&1 || fail "$pdf is no whole PDF"
  done
  python3 - "$list" "$out" "$reports" "$snapshot" <<'EOF' || exit 1
import collections, glob, json, os, sys
list_file, out, reports, snapshot = sys.argv[1:]
sources = [n for n in open(list_file, "rb").read().decode().split("\0") if n]
def fail(why):
    print("FAILED:", why, file=sys.stderr)
    sys.exit(1)
expected = {os.path.splitext(os.path.basename(s))[0] + ".pdf": s
            for s in sources}
if len(expected) != len(sources):
    fail("the scans share PDF names")
found = sorted(os.listdir(out))
if found != sorted(expected):
    extra = set(found) - set(expected)
    missing = set(expected) - set(found)
    fail("PDFs missing: %s; other files: %s" % (sorted(missing), sorted(extra)))
earlier = {}
if snapshot:
    for row in open(snapshot):
        name, count = row.rsplit(" ", 1)
        earlier[name] = int(count)
before, rerun = [], []
for report in glob.glob(os.path.join(reports, "*.jsonl")):
    lines = open(report, encoding="utf-8").read().splitlines()
    cut = earlier.get(os.path.basename(report), 0)
    for i, text in enumerate(lines):
        line = json.loads(text)
        if line["source"] not in expected.values():
            fail("a report line for an unknown source: " + text)
        (before if i < cut else rerun).append(line)
def lines_of(lines):
    seen = collections.defaultdict(list)
    for line in lines:
        seen[line["source"]].append(line)
    return seen
last = lines_of(rerun)
for source in sources:
    mine = last.get(source, [])
    if len(mine) != 1:
        fail("%s has %d report lines" % (source, len(mine)))
    line = mine[0]
    pdf = os.path.join(out, os.path.splitext(os.path.basename(source))[0] + ".pdf")
    allowed = ("converted", "skipped") if snapshot else ("converted",)
    if line["status"] not in allowed:
        fail("%s: %s %s" % (source, line["status"], line["message"]))
    if os.path.basename(line["target"]) != os.path.basename(pdf):
        fail("%s reported as written to %s" % (source, line["target"]))
    if line["status"] == "converted" and (
            line["pages"] != 1 or line["bytes"] != os.path.getsize(pdf)):
        fail("%s: the report says %s pages, %s bytes" %
             (source, line["pages"], line["bytes"]))
first = lines_of(before)
for source, mine in first.items():
    # An interrupted run leaves at most the line of each image it finished.
    if len(mine) != 1 or mine[0]["status"] != "converted":
        fail("%s before the rerun: %s" % (source, [l["status"] for l in mine]))
    if last[source][0]["status"] == "converted":
        fail(source + " converted twice")
skipped = sum(last[s][0]["status"] == "skipped" for s in sources)
print("%d PDFs, one report line each (%d kept from before)" %
      (len(sources), skipped))
EOF
}

# Starts a daemon in the foreground of a background job and keeps its pid,
# for stop_daemons.
start_daemon() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 &
  qb_daemons+=("$!")
}

# Stops the daemons this test started, the last first, each by its pid.
stop_daemons() {
  local i pid end
  for ((i = ${#qb_daemons[@]} - 1; i >= 0; i--)); do
    pid=${qb_daemons[i]}
    kill "$pid" 2>/dev/null || continue
    end=$((SECONDS + 15))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  qb_daemons=()
}

# The pids of processes whose environment or command line holds TEXT (the
# test's own folder), other than this shell.
pids_holding() {
  local entry pid
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [ "$pid" = $$ ] && continue
    if grep -qaF -- "$1" "$entry/environ" "$entry/cmdline" 2>/dev/null; then
      echo "$pid"
    fi
  done
}

# Ends what is left of the processes the test made (job steps, remote
# jobs), each by its pid.
end_leftovers() {
  local pids pid
  pids=$(pids_holding "$1")
  [ -n "$pids" ] || return 0
  say "ending leftover processes: $pids"
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  sleep 2
  for pid in $(pids_holding "$1"); do kill -KILL "$pid" 2>/dev/null; done
}
