#!/bin/sh
# SPDX-License-Identifier: MIT
# The board's boot removes nothing it did not make: with an empty RESULTS argument, or a RESULTS
# that is there already (here another user's directory), it refuses before the board starts, and
# what was there stays.
# Usage: boot-arguments.sh SOURCE-DIR
set -u
source=$(cd "$1" && pwd)
# What it starts and its temporary files end with it, even by SIGKILL to its process group.
. "$source/board/host/held.sh"
. "$source/board/host/contain.sh"
contain "$0" "$@"
. "$source/tests/ktap.sh"
ktap_print_header
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/cases" "$tmp/here" "$tmp/theirs"
echo true >"$tmp/cases/001"
: >"$tmp/here/kept"
: >"$tmp/theirs/kept"
chown -R nobody "$tmp/theirs"

# refuses NAME RESULTS: boot run from $tmp/here with RESULTS fails and leaves both files. It runs
# the default board on the images of the default build, which are there when the boards' images of
# this build are.
board=$(cd "$source" && . board/host/table.sh && select_board && echo "$board_machine $board_flavour") ||
	{ ktap_test_fail "no default board in the board table"; ktap_finished; }
refuses() {
	(cd "$tmp/here" && timeout 120 sh "$source/board/host/boot" $board "$tmp/cases" "$2") >"$tmp/out" 2>&1
	status=$?
	if [ $status -ne 0 ] && [ -e "$tmp/here/kept" ] && [ -e "$tmp/theirs/kept" ]; then
		ktap_test_pass "$1: refused ($(head -n 1 "$tmp/out")), nothing removed"
	else
		ktap_test_fail "$1: status $status, $(ls "$tmp/here" "$tmp/theirs" | tr '\n' ' ')"
		cat "$tmp/out"
	fi
}
refuses "an empty results directory" ""
refuses "another user's directory as the results" "$tmp/theirs"
ktap_finished
