#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the LAVA test of each program of the build with LAVA's own dispatcher (lava-run, no server)
# on the emulated board MACHINE FLAVOUR (by default the board table's first), in the job that
# lava/host/make-job makes for it, and fails unless the job completed and every test case of the
# test definition gave what the board's row wants, for each program of the build's list, each
# value with its measurement and unit (tests/lava-results.py). lava-run ends with 0 whatever the
# test cases gave: the job's verdict is in result.yaml, the test cases' are the results in its log.
# Usage: lava-check.sh SOURCE-DIR BUILD-DIR [MACHINE FLAVOUR]   (with the board's images made in
# BUILD-DIR)
set -u
source=$1
# What it starts and its temporary files end with it, even by SIGKILL to its process group.
. "$source/board/host/held.sh"
. "$source/board/host/contain.sh"
contain "$0" "$@"
build=$2
. "$source/tests/ktap.sh"
ktap_print_header
board=$(cd "$source" && . board/host/table.sh && select_board "${3:-}" "${4:-}" &&
	echo "$board_machine $board_flavour $board_loopback") ||
	{ ktap_test_fail "no board ${3:-} ${4:-} in the board table"; ktap_finished; }
read -r machine flavour loopback <<EOF
$board
EOF
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
sh "$source/lava/host/make-job" -B "$build" "$machine" "$flavour" "$tmp/job" || { ktap_test_fail "lava/host/make-job"; ktap_finished; }
# The job's number names the dispatcher's scratch directory, which here is a tmpfs of this run's
# own, in the mount namespace that contain made for it: runs at once never share one, even in PID
# namespaces where their numbers are the same, and it goes with the run however that ends.
{ mount -t tmpfs -o mode=755 spi-xfer-check-lava /var/lib/lava/dispatcher/tmp &&
	lava-run --job-id "$$" --output-dir "$tmp/out" --device "$tmp/job/device.yaml" "$tmp/job/job.yaml"; } >"$tmp/log" 2>&1
status=$?

ktap_verdicts_of env SPI_XFER_PROGRAMS="$build/programs" /usr/bin/python3 "$source/tests/lava-results.py" dispatcher "$loopback" "$tmp/log" "$tmp/out/result.yaml" "$status"
ktap_finished
