# SPDX-License-Identifier: MIT
# The one reader of LAVA's results of the test definition: every test case of each program of the
# build's list (the file that SPI_XFER_PROGRAMS names, one "NAME COPIES" a line) must pass, each
# value reported with its measurement and unit, but the dump on a board whose frame does not come
# back (its loopback in board/data/boards not "exact"), which must be skipped.
# Prints each as a case in the raw form that the test library (tests/ktap.sh, which runs this)
# turns into its line.
# Usage: lava-results.py dispatcher LOOPBACK LOG RESULT STATUS   (a lava-run job on a board whose
#            loopback is LOOPBACK: its log, its result.yaml and lava-run's status)
#        lava-results.py farm DIR HEAD REPOSITORY   (the two jobs of farm-check.sh, each in
#            DIR/board-N, the board and its loopback, DIR/status-N, DIR/out-N, DIR/where-N; the
#            definitions from REPOSITORY at HEAD)
import os
import re
import sys

import yaml

if "SPI_XFER_PROGRAMS" not in os.environ:
    sys.exit("lava-results.py: SPI_XFER_PROGRAMS names no build's list of programs")
# A suite for each program, as LAVA names a job's definitions: by their place and name.
with open(os.environ["SPI_XFER_PROGRAMS"]) as programs:
    SUITES = ["%d_%s" % (n, line.split()[0]) for n, line in enumerate(programs)]
CASES = ["exit-status", "spi-mode", "bits-per-word", "max-speed-hz", "dump"]
UNITS = {"spi-mode": "mode", "bits-per-word": "bits", "max-speed-hz": "Hz"}
any_failed = False


def report_case(ok, text):
    """One case, for the test library."""
    global any_failed
    print("@%s %s" % ("pass" if ok else "fail", text))
    any_failed = any_failed or not ok


def cases(found, loopback, name=""):
    """found: {(suite, case): (result, measurement, unit)}, as a job gave them on a board whose
    loopback is loopback."""
    wanted = {"dump": "pass" if loopback == "exact" else "skip"}
    for suite in SUITES:
        for case in CASES:
            result, measurement, unit = found.get((suite, case), ("missing", None, None))
            text = "%s%s/%s %s" % (name and name + ": ", suite, case, result)
            ok = result == wanted.get(case, "pass")
            if case in UNITS:
                try:
                    text += " %g %s" % (float(measurement), unit)
                except (TypeError, ValueError):
                    text += " without a measurement"
                    ok = False
                ok = ok and unit == UNITS[case]
            report_case(ok, text)


def dispatcher(loopback, log, result, status):
    """lava-run's job: the test cases from its log, the job's verdict from result.yaml."""
    found, target = {}, []
    for line in open(log):
        try:
            record = yaml.safe_load(line)
        except yaml.YAMLError:
            continue
        if not isinstance(record, dict):
            continue
        message = record.get("msg")
        if record.get("lvl") == "results" and message.get("definition") in SUITES:
            found[(message["definition"], message["case"])] = (
                message["result"], message.get("measurement"), message.get("units"))
        elif record.get("lvl") == "target":
            target.append(str(message))
    cases(found, loopback)
    try:
        job = yaml.safe_load(open(result))
    except OSError:
        job = {"result": "missing", "error_msg": "no result.yaml"}
    report_case(job.get("result") == "pass", "the job (lava-run status %s): %s %s"
            % (status, job.get("result"), job.get("error_msg", "")))
    if any_failed:
        # The board's lines are the code under test's: indented, none can pass for a case.
        print("What the board printed:")
        for message in target[-80:]:
            for line in message.split("\n"):
                print("  " + line)


def farm(tmp, head, repository):
    """Two jobs on a farm, each as lavacli printed it: the job, then its results."""
    workers = set()
    for n in "12":
        board, _, loopback = open("%s/board-%s" % (tmp, n)).read().strip().partition(" ")
        status = open("%s/status-%s" % (tmp, n)).read().strip()
        out = open("%s/out-%s" % (tmp, n)).read()
        device, _, worker = open("%s/where-%s" % (tmp, n)).read().strip().partition(" ")
        show = dict(m.groups() for m in re.finditer(r"^(\w[\w -]*?) +: (.*)$", out, re.M))
        job = show.get("id", "")
        name = "job %s (%s: %s on %s)" % (job or "?", board, device or "no device", worker or "no worker")
        if status != "0" or not job.isdigit():
            report_case(False, "%s: the recipe ended with %s; it printed:\n%s" % (name, status, out))
            continue
        workers.add(worker)
        start = re.search(r"^- ", out, re.M)
        results = yaml.safe_load(out[start.start():]) if start else []
        found = {(r["suite"], r["name"]): r for r in results}
        # Where a job did not complete, LAVA's own result for it says why.
        why = found.get(("lava", "job"), {}).get("metadata", {}).get("error_msg", "").strip()
        health = show.get("Health")
        report_case(health == "Complete", "%s: health %s%s" % (name, health, why and ": " + why))
        cases({key: (r["result"], r.get("measurement"), r.get("unit")) for key, r in found.items()},
              loopback, name)
        fetched = [dict(kv for e in r["metadata"].get("extra", []) for kv in e.items())
                   for r in results if r["suite"] == "lava" and r["name"] == "git-repo-action"]
        sources = ["%s at %s" % (f.get("repository"), f.get("commit", "?")[:12]) for f in fetched]
        report_case(len(fetched) == len(SUITES) and set(sources) == {"%s at %s" % (repository, head[:12])}
                and all(f.get("commit") == head for f in fetched),
                "%s: the definitions from %s (the head: %s)" % (name, ", ".join(sources) or "nowhere", head[:12]))
    report_case(len(workers) == 2 and "" not in workers,
            "the two jobs on two workers: %s" % ", ".join(sorted(workers)))


readers = {"dispatcher": (dispatcher, 4), "farm": (farm, 3)}
reader, arguments = readers.get(sys.argv[1] if len(sys.argv) > 1 else "", (None, None))
if len(sys.argv) - 2 != arguments:
    sys.exit("usage: lava-results.py dispatcher LOOPBACK LOG RESULT STATUS | farm DIR HEAD REPOSITORY")
reader(*sys.argv[2:])
