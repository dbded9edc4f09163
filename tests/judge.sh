# SPDX-License-Identifier: MIT
# The one comparison of what a case gave with what was wanted, for the process tables, the board
# table and the documents check, and the one verdict of the checks. Sourced; counts in passed and
# failed.
passed=0
failed=0

# pass WHAT, fail WHAT: one verdict, printed and counted; fail returns 1, so that "... || exit"
# ends a check at its first.
pass() {
	passed=$((passed + 1))
	echo "PASS: $*"
}
fail() {
	failed=$((failed + 1))
	echo "FAIL: $*"
	return 1
}

# judge NAME DETAIL WANT GOT [STREAM...]: the files WANT.STREAM and GOT.STREAM are the same for
# every STREAM (WANT and GOT themselves without one). Prints "PASS: NAME", or "FAIL: NAME DETAIL"
# and the difference in each stream that differs.
judge() {
	judged=$1
	detail=$2
	want=$3
	got=$4
	shift 4
	[ $# -gt 0 ] || set -- ""
	differing=
	for stream; do
		cmp -s "$want${stream:+.$stream}" "$got${stream:+.$stream}" || differing="$differing ${stream:-.}"
	done
	if [ -z "$differing" ]; then
		pass "$judged"
		return 0
	fi
	fail "$judged${detail:+ $detail}"
	for stream in $differing; do
		[ "$stream" = . ] && stream=
		diff -u --label "want${stream:+ $stream}" --label "got${stream:+ $stream}" \
			"$want${stream:+.$stream}" "$got${stream:+.$stream}"
	done
	return 1
}
