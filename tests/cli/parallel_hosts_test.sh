#!/usr/bin/env bash
# The README's recipe for spreading a shoot over several machines with GNU
# parallel, run once on this machine: the sshlogin ":" is the local machine
# (no network), with two job slots, so two kuvo-cli batches write into one
# folder at the same time. Every video is converted once, under its own
# name, and the JSON lines collected from all jobs name every input and
# output.
# Usage: parallel_hosts_test.sh KUVO_CLI KUVO_FIXTURE
set -euo pipefail
cli=$1
fixture=$2
command -v parallel >/dev/null || { echo "GNU parallel is missing (scripts/packages.d/convert.txt)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir shoot out
for n in 1 2 3 4; do "$fixture" video "shoot/clip $n.mp4" --size 256x128 --frames 10 >/dev/null; done
# Two of the clips share a name in different folders: their outputs must not.
mkdir shoot/day2
cp "shoot/clip 1.mp4" "shoot/day2/clip 1.mp4"

parallel --will-cite --sshlogin 2/: --transferfile {} --return 'out/{/.}_kuvo_0.mp4' \
  "$cli" convert --json --quality low --output-dir out {} \
  ::: shoot/*.mp4 shoot/day2/*.mp4 >results.jsonl 2>parallel.log || {
  cat parallel.log results.jsonl
  exit 1
}

python3 - <<'PY'
import json, os, sys
inputs = sorted(os.path.join(d, f) for d in ("shoot", "shoot/day2") for f in os.listdir(d) if f.endswith(".mp4"))
results = {}
for line in open("results.jsonl"):
    event = json.loads(line)  # every line is one JSON object
    if event["event"] == "result":
        results[event["input"]] = event
problems = []
if sorted(results) != inputs:
    problems.append("results for %s, inputs %s" % (sorted(results), inputs))
outputs = [r.get("output") for r in results.values()]
for r in results.values():
    if r["state"] != "done":
        problems.append("%s: %s" % (r["input"], r))
    elif not os.path.getsize(r["output"]):
        problems.append("%s is empty" % r["output"])
if len(set(outputs)) != len(outputs):
    problems.append("an output name was taken twice: %s" % outputs)
if sorted(os.listdir("out")) != sorted(os.path.basename(o) for o in outputs if o):
    problems.append("out holds %s" % sorted(os.listdir("out")))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY
echo "parallel hosts: all converted"
