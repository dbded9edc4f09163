# SPDX-License-Identifier: MIT
# The one test library, in the form of the kernel selftests' ktap_helpers.sh: every check, table
# and table runner sources it, and it alone prints a verdict, in KTAP:
#   KTAP version 1                   ktap_print_header, first
#   1..N                             ktap_set_plan N, next, where the count is known; else last
#   ok N TEXT                        ktap_test_pass TEXT
#   not ok N TEXT                    ktap_test_fail TEXT
#   ok N TEXT # SKIP WHY             ktap_test_skip TEXT WHY
#   # Totals: pass:P fail:F skip:S   ktap_finished, which ends the check with its status
# The status is 0 where no case failed, 1 where one failed, none was judged or the plan was not
# kept, 4 where every case was skipped (CTest's SKIP_RETURN_CODE). A check in another language, or
# a check's own process, hands its cases up one a line in the raw form "@pass TEXT", "@fail TEXT"
# or "@skip TEXT<tab>WHY", which ktap_verdicts_of alone turns into verdicts; run as a script, this
# file does that for one command. The tables are lists of calls to testing, toybox's verb, which
# records each case for a table runner (tests/testing.sh here, board/host/check on a board) to run
# and ktap_table_judge to judge. Every name it sets begins with ktap_ or KTAP_, but testing.
# Usage: sh tests/ktap.sh COMMAND [ARG...]
KTAP_CNT_PASS=0
KTAP_CNT_FAIL=0
KTAP_CNT_SKIP=0
KTAP_PLAN=
KTAP_HEADER=
# Set where ktap_verdicts_of runs the check: its cases go up in the raw form, and the header, the
# plan and the totals are its caller's. Its own children are checks of their own.
KTAP_HANDED_UP=${KTAP_HAND_UP:-}
unset KTAP_HAND_UP

# ktap_print_header: the first line, once.
ktap_print_header() {
	[ -z "$KTAP_HANDED_UP$KTAP_HEADER" ] || return 0
	KTAP_HEADER=printed
	echo "KTAP version 1"
}

# ktap_set_plan N: N cases are to come, before the first of them.
ktap_set_plan() {
	KTAP_PLAN=$1
	[ -n "$KTAP_HANDED_UP" ] || echo "1..$1"
}

# ktap_case RESULT TEXT [WHY]: one case, counted and printed (RESULT: pass, fail or skip).
ktap_case() {
	case $1 in
	pass) KTAP_CNT_PASS=$((KTAP_CNT_PASS + 1)) ;;
	fail) KTAP_CNT_FAIL=$((KTAP_CNT_FAIL + 1)) ;;
	skip) KTAP_CNT_SKIP=$((KTAP_CNT_SKIP + 1)) ;;
	esac
	if [ -n "$KTAP_HANDED_UP" ]; then
		printf '@%s %s%s\n' "$1" "$2" "${3:+	$3}"
		return
	fi
	[ "$1" = fail ] && printf 'not ' || :
	printf 'ok %s %s%s\n' $((KTAP_CNT_PASS + KTAP_CNT_FAIL + KTAP_CNT_SKIP)) "$2" "${3:+ # SKIP $3}"
}

# ktap_test_pass TEXT, ktap_test_fail TEXT, ktap_test_skip TEXT WHY: one case's verdict;
# ktap_test_fail returns 1, so that "ktap_test_fail TEXT || ktap_finished" ends a check at its first.
ktap_test_pass() { ktap_case pass "$*"; }
ktap_test_fail() {
	ktap_case fail "$*"
	return 1
}
ktap_test_skip() { ktap_case skip "$1" "$2"; }

# ktap_none_failed: no case has failed so far.
ktap_none_failed() { [ "$KTAP_CNT_FAIL" -eq 0 ]; }

# ktap_finished: the plan where none was set, the totals, and the end of the check with its
# status. Handed up, the cases are the caller's to count.
ktap_finished() {
	[ -z "$KTAP_HANDED_UP" ] || exit 0
	if [ -z "$KTAP_HEADER" ]; then
		echo "# the check printed no header: ktap_print_header comes first"
		exit 1
	fi
	ktap_ran=$((KTAP_CNT_PASS + KTAP_CNT_FAIL + KTAP_CNT_SKIP))
	ktap_kept=yes
	if [ -z "$KTAP_PLAN" ]; then
		echo "1..$ktap_ran"
	elif [ "$KTAP_PLAN" -ne "$ktap_ran" ]; then
		echo "# $KTAP_PLAN cases were planned, $ktap_ran ran"
		ktap_kept=
	fi
	echo "# Totals: pass:$KTAP_CNT_PASS fail:$KTAP_CNT_FAIL skip:$KTAP_CNT_SKIP"
	if [ "$KTAP_CNT_FAIL" -gt 0 ] || [ -z "$ktap_kept" ]; then
		exit 1
	elif [ "$KTAP_CNT_PASS" -gt 0 ]; then
		exit 0
	elif [ "$KTAP_CNT_SKIP" -gt 0 ]; then
		exit 4
	fi
	echo "# no case was judged"
	exit 1
}

# ktap_cannot_run WHY: the check cannot run here: skipped, or failed where every test is asked for
# (SPI_XFER_ALL_TESTS, as the presets ask); the end of the check.
ktap_cannot_run() {
	if [ -n "${SPI_XFER_ALL_TESTS:-}" ]; then
		ktap_test_fail "$(basename "$0" .sh): $1"
	else
		ktap_test_skip "$(basename "$0" .sh)" "$1"
	fi
	ktap_finished
}

# ktap_judge NAME DETAIL WANT GOT [STREAM...]: the one comparison of what a case gave with what was
# wanted, of files: WANT.STREAM and GOT.STREAM are the same for every STREAM (WANT and GOT
# themselves without one): the case NAME passes, or fails as "NAME DETAIL" with the difference in
# each stream that differs.
ktap_judge() {
	ktap_judge_name=$1
	ktap_judge_detail=$2
	ktap_judge_want=$3
	ktap_judge_got=$4
	shift 4
	[ $# -gt 0 ] || set -- ""
	ktap_judge_differing=
	for ktap_judge_stream; do
		cmp -s "$ktap_judge_want${ktap_judge_stream:+.$ktap_judge_stream}" \
			"$ktap_judge_got${ktap_judge_stream:+.$ktap_judge_stream}" ||
			ktap_judge_differing="$ktap_judge_differing ${ktap_judge_stream:-.}"
	done
	if [ -z "$ktap_judge_differing" ]; then
		ktap_test_pass "$ktap_judge_name"
		return 0
	fi
	ktap_test_fail "$ktap_judge_name${ktap_judge_detail:+ $ktap_judge_detail}"
	for ktap_judge_stream in $ktap_judge_differing; do
		[ "$ktap_judge_stream" = . ] && ktap_judge_stream=
		diff -u --label "want${ktap_judge_stream:+ $ktap_judge_stream}" \
			--label "got${ktap_judge_stream:+ $ktap_judge_stream}" \
			"$ktap_judge_want${ktap_judge_stream:+.$ktap_judge_stream}" \
			"$ktap_judge_got${ktap_judge_stream:+.$ktap_judge_stream}"
	done
	return 1
}

# ktap_judge_text NAME WANT GOT: the same of two texts: GOT is WANT, or the case fails with both.
ktap_judge_text() {
	if [ "$2" = "$3" ]; then
		ktap_test_pass "$1"
		return 0
	fi
	ktap_test_fail "$1"
	printf '%s\n' "$2" | sed 's/^/# want: /'
	printf '%s\n' "$3" | sed 's/^/# got:  /'
	return 1
}

# ktap_verdicts_of COMMAND...: COMMAND's cases, each line of its output in the raw form as a
# verdict here, its other lines as they are; a COMMAND that ends otherwise than with 0 fails too.
# Fails where one of them failed.
ktap_verdicts_of() {
	ktap_before=$KTAP_CNT_FAIL
	ktap_raw=$(KTAP_HAND_UP=1 "$@")
	ktap_status=$?
	[ -z "$ktap_raw" ] || while IFS= read -r ktap_raw_line; do
		case $ktap_raw_line in
		"@pass "*) ktap_test_pass "${ktap_raw_line#@pass }" ;;
		"@fail "*) ktap_test_fail "${ktap_raw_line#@fail }" || : ;;
		"@skip "*)
			ktap_raw_line=${ktap_raw_line#@skip }
			ktap_test_skip "${ktap_raw_line%%	*}" "${ktap_raw_line#*	}"
			;;
		*) printf '%s\n' "$ktap_raw_line" ;;
		esac
	done <<EOF_KTAP_RAW
$ktap_raw
EOF_KTAP_RAW
	[ "$ktap_status" -eq 0 ] || ktap_test_fail "$* ended with status $ktap_status" || :
	[ "$KTAP_CNT_FAIL" -eq "$ktap_before" ]
}

# The tables. A runner starts one (ktap_table_start), reads it (ktap_table_read), has its cases run
# and judges them (ktap_table_judge). A table reads KTAP_PROG, the program as invoked, and what the
# library gives it: KTAP_TABLE, its own file, beside which lie its fixtures; KTAP_SCRATCH, a
# directory of its own; KTAP_EMULATOR, what the program runs under, empty where it runs itself.

# ktap_table_start DIR [RUN [EMULATOR]]: the cases go in DIR, which is made: each case's command in
# DIR/cases/NNN, what it must give in DIR/want/NNN.*. With RUN, a function, each case runs as it
# is recorded, by RUN NNN COMMAND, so that what the table sets up before it stands for it alone;
# without, the cases are left to run later, together. KTAP_TABLE_CASES counts them.
ktap_table_start() {
	ktap_table_dir=$1
	ktap_table_run=${2:-}
	KTAP_EMULATOR=${3:-}
	KTAP_SCRATCH=$1/scratch
	KTAP_TABLE_CASES=0
	mkdir -p "$1/cases" "$1/want" "$KTAP_SCRATCH"
}

# ktap_table_read TABLE: records the cases of TABLE, a file of calls to testing.
ktap_table_read() {
	KTAP_TABLE=$1
	. "$1"
}

# testing NAME COMMAND STDOUT STDERR STATUS [REPORT]: a case of the program KTAP_PROG, named after it:
# COMMAND is shell text, in the runner's words; STDOUT, STDERR and REPORT (what the spidev stand-in
# recorded) are the exact texts wanted, with printf escapes; STATUS is how it must end, "exit N" or
# "signal N". The verb keeps toybox's name: a table reads as a list of cases, as toybox's do.
testing() {
	KTAP_TABLE_CASES=$((KTAP_TABLE_CASES + 1))
	ktap_table_case=$(printf %03d $KTAP_TABLE_CASES)
	ktap_table_want=$ktap_table_dir/want/$ktap_table_case
	printf '%s\n' "$2" >"$ktap_table_dir/cases/$ktap_table_case"
	printf '%s: %s' "${KTAP_PROG##*/}" "$1" >"$ktap_table_want.name"
	printf '%b' "$3" >"$ktap_table_want.stdout"
	printf '%b' "$4" >"$ktap_table_want.stderr"
	printf '%s\n' "$5" >"$ktap_table_want.status"
	printf '%b' "${6:-}" >"$ktap_table_want.report"
	[ -z "$ktap_table_run" ] || "$ktap_table_run" "$ktap_table_case" "$2"
}

# ktap_table_judge RESULTS STREAM...: each case, in the order recorded, by its results
# RESULTS/NNN.STREAM against what it recorded: a case with no RESULTS/NNN.status has no result. A
# STREAM it recorded nothing of is wanted empty.
ktap_table_judge() {
	ktap_table_results=$1
	shift
	ktap_table_judged=0
	while [ $ktap_table_judged -lt $KTAP_TABLE_CASES ]; do
		ktap_table_judged=$((ktap_table_judged + 1))
		ktap_table_case=$(printf %03d $ktap_table_judged)
		ktap_table_want=$ktap_table_dir/want/$ktap_table_case
		if [ ! -e "$ktap_table_results/$ktap_table_case.status" ]; then
			ktap_test_fail "$(cat "$ktap_table_want.name"): no result"
			continue
		fi
		for ktap_table_stream; do
			[ -e "$ktap_table_want.$ktap_table_stream" ] || : >"$ktap_table_want.$ktap_table_stream"
		done
		ktap_judge "$(cat "$ktap_table_want.name")" "($(cat "$ktap_table_dir/cases/$ktap_table_case"))" \
			"$ktap_table_want" "$ktap_table_results/$ktap_table_case" "$@"
	done
}

case $0 in
*/ktap.sh | ktap.sh)
	[ $# -gt 0 ] || { echo "usage: sh tests/ktap.sh COMMAND [ARG...]" >&2; exit 2; }
	ktap_print_header
	ktap_verdicts_of "$@"
	ktap_finished
	;;
esac
