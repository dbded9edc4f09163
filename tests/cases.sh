# SPDX-License-Identifier: MIT
# The one table runner, of the host's tables (tests/*.test, through tests/testing.sh) and of the
# board's (board/data/cases.test, through board/host/check): a table is a list of calls to
# testing, each of which records one case; the cases run here or on the board, and
# testing_judge judges each case's results against what it recorded, through tests/judge.sh and
# the verdict (tests/verdict.sh), both sourced first. Sourced.

# testing_start DIR [RUN]: the cases go in DIR, which is made: each case's command in
# DIR/cases/NNN, what it must give in DIR/want/NNN.*. With RUN, a function, each case runs as it
# is recorded, by RUN NNN COMMAND, so that what the table sets up before it stands for it alone;
# without, the cases are left to run later, together.
testing_start() {
	testing_dir=$1
	testing_run=${2:-}
	testing_count=0
	mkdir -p "$testing_dir/cases" "$testing_dir/want"
}

# testing NAME COMMAND STDOUT STDERR STATUS [REPORT]: a case of the program PROG, named after it:
# COMMAND is shell text; STDOUT, STDERR and REPORT (what the spidev stand-in recorded) are the
# exact texts wanted, with printf escapes; STATUS is how it must end, "exit N" or "signal N".
testing() {
	testing_count=$((testing_count + 1))
	testing_case=$(printf %03d $testing_count)
	testing_want=$testing_dir/want/$testing_case
	printf '%s\n' "$2" >"$testing_dir/cases/$testing_case"
	printf '%s: %s' "${PROG##*/}" "$1" >"$testing_want.name"
	printf '%b' "$3" >"$testing_want.stdout"
	printf '%b' "$4" >"$testing_want.stderr"
	printf '%s\n' "$5" >"$testing_want.status"
	printf '%b' "${6:-}" >"$testing_want.report"
	[ -z "$testing_run" ] || "$testing_run" "$testing_case" "$2"
}

# testing_judge RESULTS STREAM...: each case, in the order recorded, by its results RESULTS/NNN.STREAM
# against what it recorded: a case with no RESULTS/NNN.status has no result. A STREAM it recorded
# nothing of is wanted empty.
testing_judge() {
	testing_results=$1
	shift
	testing_judged=0
	while [ $testing_judged -lt $testing_count ]; do
		testing_judged=$((testing_judged + 1))
		testing_case=$(printf %03d $testing_judged)
		testing_want=$testing_dir/want/$testing_case
		if [ ! -e "$testing_results/$testing_case.status" ]; then
			fail "$(cat "$testing_want.name"): no result"
			continue
		fi
		for testing_stream; do
			[ -e "$testing_want.$testing_stream" ] || : >"$testing_want.$testing_stream"
		done
		judge "$(cat "$testing_want.name")" "($(cat "$testing_dir/cases/$testing_case"))" "$testing_want" \
			"$testing_results/$testing_case" "$@"
	done
}
