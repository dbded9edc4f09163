# SPDX-License-Identifier: MIT
# The one comparison of what a case gave with what was wanted, for the tables and the checks,
# which reports through the verdict (tests/verdict.sh, sourced first). Sourced.

# judge NAME DETAIL WANT GOT [STREAM...]: the files WANT.STREAM and GOT.STREAM are the same for
# every STREAM (WANT and GOT themselves without one): the case NAME passes, or fails as "NAME
# DETAIL" with the difference in each stream that differs.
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
