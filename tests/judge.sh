# SPDX-License-Identifier: MIT
# The one comparison of what a case gave with what was wanted, for the tables and the checks,
# which reports through the verdict (tests/verdict.sh, sourced first). Sourced.

# judge NAME DETAIL WANT GOT [STREAM...]: the files WANT.STREAM and GOT.STREAM are the same for
# every STREAM (WANT and GOT themselves without one): the case NAME passes, or fails as "NAME
# DETAIL" with the difference in each stream that differs. Every name it sets begins with judge_.
judge() {
	judge_name=$1
	judge_detail=$2
	judge_want=$3
	judge_got=$4
	shift 4
	[ $# -gt 0 ] || set -- ""
	judge_differing=
	for judge_stream; do
		cmp -s "$judge_want${judge_stream:+.$judge_stream}" "$judge_got${judge_stream:+.$judge_stream}" ||
			judge_differing="$judge_differing ${judge_stream:-.}"
	done
	if [ -z "$judge_differing" ]; then
		pass "$judge_name"
		return 0
	fi
	fail "$judge_name${judge_detail:+ $judge_detail}"
	for judge_stream in $judge_differing; do
		[ "$judge_stream" = . ] && judge_stream=
		diff -u --label "want${judge_stream:+ $judge_stream}" --label "got${judge_stream:+ $judge_stream}" \
			"$judge_want${judge_stream:+.$judge_stream}" "$judge_got${judge_stream:+.$judge_stream}"
	done
	return 1
}
