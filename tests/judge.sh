# SPDX-License-Identifier: MIT
# The one comparison of what a case gave with what was wanted, for the process tables, the board
# table and the documents check. Sourced; counts in passed and failed.
passed=0
failed=0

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
		passed=$((passed + 1))
		echo "PASS: $judged"
		return 0
	fi
	failed=$((failed + 1))
	echo "FAIL: $judged${detail:+ $detail}"
	for stream in $differing; do
		[ "$stream" = . ] && stream=
		diff -u --label "want${stream:+ $stream}" --label "got${stream:+ $stream}" \
			"$want${stream:+.$stream}" "$got${stream:+.$stream}"
	done
	return 1
}
