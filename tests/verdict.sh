# SPDX-License-Identifier: MIT
# The one verdict of every check, in the kernel selftests' KTAP form: a line a case, "ok N TEXT",
# "not ok N TEXT" or "ok N TEXT # SKIP WHY", then the plan, "1..N", and the totals,
# "# Totals: pass:P fail:F skip:S". The check's status is the verdict's: 0 where no case failed,
# 1 where one failed or none was judged, 4 where every case was skipped (CTest's
# SKIP_RETURN_CODE). Sourced by the shell checks, which call pass, fail, skip and at their end
# finish. A check in another language, or a check's own process run by it, writes its cases one
# a line in the raw form "@pass TEXT", "@fail TEXT" or "@skip TEXT<tab>WHY", which verdicts_of
# alone turns into verdicts; run as a script, this file does that for one command.
# Usage: sh tests/verdict.sh COMMAND [ARG...]
verdict_passed=0
verdict_failed=0
verdict_skipped=0
# Set where verdicts_of runs the check: its cases go up in the raw form. Its own children are
# checks of their own.
verdict_handed_up=${VERDICT_HAND_UP:-}
unset VERDICT_HAND_UP

# verdict_case RESULT TEXT [WHY]: one case, counted and printed (RESULT: pass, fail or skip).
verdict_case() {
	case $1 in
	pass) verdict_passed=$((verdict_passed + 1)) ;;
	fail) verdict_failed=$((verdict_failed + 1)) ;;
	skip) verdict_skipped=$((verdict_skipped + 1)) ;;
	esac
	if [ -n "$verdict_handed_up" ]; then
		printf '@%s %s%s\n' "$1" "$2" "${3:+	$3}"
		return
	fi
	[ "$1" = fail ] && printf 'not ' || :
	printf 'ok %s %s%s\n' $((verdict_passed + verdict_failed + verdict_skipped)) "$2" "${3:+ # SKIP $3}"
}

# pass TEXT, fail TEXT, skip TEXT WHY: one case's verdict; fail returns 1, so that
# "fail TEXT || finish" ends a check at its first.
pass() { verdict_case pass "$*"; }
fail() {
	verdict_case fail "$*"
	return 1
}
skip() { verdict_case skip "$1" "$2"; }

# none_failed: no case has failed so far.
none_failed() { [ "$verdict_failed" -eq 0 ]; }

# finish: the plan and the totals, and the end of the check with the verdict's status. Handed up,
# the cases are the caller's to count.
finish() {
	[ -z "$verdict_handed_up" ] || exit 0
	echo "1..$((verdict_passed + verdict_failed + verdict_skipped))"
	echo "# Totals: pass:$verdict_passed fail:$verdict_failed skip:$verdict_skipped"
	if [ "$verdict_failed" -gt 0 ]; then
		exit 1
	elif [ "$verdict_passed" -gt 0 ]; then
		exit 0
	elif [ "$verdict_skipped" -gt 0 ]; then
		exit 4
	fi
	echo "# no case was judged"
	exit 1
}

# cannot_run WHY: the check cannot run here: skipped, or failed where every test is asked for
# (SPI_XFER_ALL_TESTS, as the presets ask); the end of the check.
cannot_run() {
	if [ -n "${SPI_XFER_ALL_TESTS:-}" ]; then
		fail "$(basename "$0" .sh): $1"
	else
		skip "$(basename "$0" .sh)" "$1"
	fi
	finish
}

# verdicts_of COMMAND...: COMMAND's cases, each line of its output in the raw form as a verdict
# here, its other lines as they are; a COMMAND that ends otherwise than with 0 fails too. Fails
# where one of them failed.
verdicts_of() {
	verdict_before=$verdict_failed
	verdict_raw=$(VERDICT_HAND_UP=1 "$@")
	verdict_status=$?
	[ -z "$verdict_raw" ] || while IFS= read -r verdict_raw_line; do
		case $verdict_raw_line in
		"@pass "*) pass "${verdict_raw_line#@pass }" ;;
		"@fail "*) fail "${verdict_raw_line#@fail }" || : ;;
		"@skip "*)
			verdict_raw_line=${verdict_raw_line#@skip }
			skip "${verdict_raw_line%%	*}" "${verdict_raw_line#*	}"
			;;
		*) printf '%s\n' "$verdict_raw_line" ;;
		esac
	done <<EOF_VERDICT_RAW
$verdict_raw
EOF_VERDICT_RAW
	[ "$verdict_status" -eq 0 ] || fail "$* ended with status $verdict_status" || :
	[ "$verdict_failed" -eq "$verdict_before" ]
}

case $0 in
*/verdict.sh | verdict.sh)
	[ $# -gt 0 ] || { echo "usage: sh tests/verdict.sh COMMAND [ARG...]" >&2; exit 2; }
	verdicts_of "$@"
	finish
	;;
esac
