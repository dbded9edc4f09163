#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the LAVA test of both programs with LAVA's own dispatcher (lava-run, no server) on the
# emulated highbank board, and fails unless the job completed and every test case of the test
# definition passed, for both programs. lava-run ends with 0 whatever the test cases gave: the
# job's verdict is in result.yaml, the test cases' are the results in its log.
# Usage: lava-check.sh SOURCE-DIR
set -u
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$source/lava/host/make-job" "$tmp/job" || exit 1
# The job's number names the dispatcher's scratch directory: each run has its own.
lava-run --job-id "$$" --output-dir "$tmp/out" --device "$tmp/job/device.yaml" "$tmp/job/job.yaml" \
	>"$tmp/log" 2>&1
status=$?

/usr/bin/python3 - "$tmp/log" "$tmp/out/result.yaml" "$status" <<'EOF'
import sys, yaml
log, result, status = sys.argv[1:]
wanted = ["exit-status", "spi-mode", "bits-per-word", "max-speed-hz", "dump"]
suites = ["0_spi-xfer-check", "1_spi-xfer-check-long"]
found, target = {}, []
for line in open(log):
    try:
        record = yaml.safe_load(line)
    except yaml.YAMLError:
        continue
    if not isinstance(record, dict):
        continue
    message = record.get("msg")
    if record.get("lvl") == "results" and message.get("definition") in suites:
        found[(message["definition"], message["case"])] = message
    elif record.get("lvl") == "target":
        target.append(str(message))
failed = 0
for suite in suites:
    for case in wanted:
        message = found.get((suite, case))
        verdict = message["result"] if message else "missing"
        measured = " %g %s" % (float(message["measurement"]), message["units"]) if message and "measurement" in message else ""
        print("%s: %s/%s%s" % ("PASS" if verdict == "pass" else "FAIL", suite, case, measured if verdict == "pass" else " " + verdict + measured))
        failed += verdict != "pass"
try:
    job = yaml.safe_load(open(result))
except OSError:
    job = {"result": "missing", "error_msg": "no result.yaml"}
print("%s: the job (lava-run status %s): %s %s" % ("PASS" if job.get("result") == "pass" else "FAIL", status, job.get("result"), job.get("error_msg", "")))
failed += job.get("result") != "pass"
if failed:
    print("What the board printed:")
    print("\n".join(target[-80:]))
sys.exit(1 if failed else 0)
EOF
