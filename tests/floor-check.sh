#!/bin/sh
# SPDX-License-Identifier: MIT
# The size floor of the benchmarks uses the same C library functions and objects as the programs,
# no more and no fewer: the symbols that the programs' objects take from outside themselves are
# those that the floor's object takes. The compiler's own calls to memset, memcpy and memmove,
# which differ from target to target, are left out of both.
# Usage: floor-check.sh NM FLOOR-OBJECT PROGRAM-OBJECT...
set -u
nm=$1
floor=$2
shift 2
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/ktap.sh"
ktap_print_header

# taken OBJECT...: the symbols that the OBJECTs take from elsewhere.
taken() {
	for object; do "$nm" -u --format=posix "$object"; done | cut -d' ' -f1 | grep -v -x -E 'mem(set|cpy|move)' |
		LC_ALL=C sort -u
}
taken "$floor" >"$tmp/want"
for object; do "$nm" --defined-only --format=posix "$object"; done | cut -d' ' -f1 | LC_ALL=C sort -u >"$tmp/own"
taken "$@" | LC_ALL=C comm -23 - "$tmp/own" >"$tmp/got"
[ -s "$tmp/got" ] || ktap_test_fail "the programs' objects take nothing from outside them" || ktap_finished
ktap_judge "the floor uses what the programs use ($(tr '\n' ' ' <"$tmp/got"))" "(- the floor only, + the programs only)" \
	"$tmp/want" "$tmp/got"
ktap_finished
