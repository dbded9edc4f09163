#!/bin/sh
# SPDX-License-Identifier: MIT
# The board table's one reader (board/host/table.sh) reads each column by the name that the
# table's header gives it: in a copy of board/data/boards with a column moved, header and rows,
# every board's fields are as they were; a row with a field too few or too many, or a header
# without the key columns, fails, naming the line, rather than shifting the fields after it.
# Without a machine the board is the default, the table's first. The build tree that its
# board_tree gives a preset is where cmake --preset puts it, and a preset with a place of its own is
# refused.
# Usage: board-table.sh SOURCE-DIR
set -u
source=$(cd "$1" && pwd)
. "$source/tests/ktap.sh"
ktap_print_header
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
cd "$source" || exit 1
. board/host/table.sh
real=$BOARD_TABLE

# fields TABLE: every board's fields that the reader gives of TABLE, each board's in the order of
# the names; what it said on its standard error in $tmp/said.
fields() {
	BOARD_TABLE=$1
	boards 2>"$tmp/said" | while read -r machine flavour; do
		select_board "$machine" "$flavour" && board_fields | sort
	done 2>>"$tmp/said"
}
# edited NAME AWK: board/data/boards as AWK changes its header and rows, in $tmp/NAME.
edited() {
	awk "$2" "$real" >"$tmp/$1"
}

fields "$real" >"$tmp/fields"
[ -s "$tmp/fields" ] && [ ! -s "$tmp/said" ] || { ktap_test_fail "the board table itself: $(cat "$tmp/said")"; ktap_finished; }
# The controller's column moved to follow the machine's, its header word with it.
edited moved '/^# machine / {
		for (i = 2; i <= NF; i++) if ($i == "controller") k = i - 1
		c = $(k + 1); for (i = k + 1; i > 3; i--) $i = $(i - 1); $3 = c
		print; next
	}
	k && !/^#/ && NF { c = $k; for (i = k; i > 2; i--) $i = $(i - 1); $2 = c }
	{ print }'
grep -q '^# machine controller ' "$tmp/moved" || ktap_test_fail "the edit moved no column: $(grep '^# machine' "$tmp/moved")"
fields "$tmp/moved" >"$tmp/moved-fields"
ktap_judge "a column moved, header and rows: every board's fields as they were" "" "$tmp/fields" "$tmp/moved-fields"

# faulty NAME AWK WHY: a table edited so fails to be read, as the list of boards too, saying WHY.
faulty() {
	edited "$1" "$2"
	fields "$tmp/$1" >/dev/null
	if [ ! -s "$tmp/said" ]; then
		ktap_test_fail "$1: read without a fault"
	elif BOARD_TABLE=$tmp/$1 boards >/dev/null 2>&1; then
		ktap_test_fail "$1: the list of boards ends with 0"
	elif grep -q "^$tmp/$1, line [0-9]*: $3\$" "$tmp/said"; then
		ktap_test_pass "$1: refused, \"$(head -n 1 "$tmp/said" | sed "s|^$tmp/||")\""
	else
		ktap_test_fail "$1: not refused as \"$3\": $(cat "$tmp/said")"
	fi
}
faulty "a field too few" '!/^#/ && NF && !done { $NF = ""; done = 1 } { print }' \
	"[0-9]* fields where the header names [0-9]*"
faulty "a field too many" '!/^#/ && NF && !done { $0 = $0 " extra"; done = 1 } { print }' \
	"[0-9]* fields where the header names [0-9]*"
faulty "no header" '/^# machine / { next } { print }' "the header names no machine and flavour"

BOARD_TABLE=$real
first=$(boards | head -n 1)
select_board
[ "$board_machine $board_flavour" = "$first" ] && [ "$board_default" = yes ] &&
	ktap_test_pass "no machine: the default board, the table's first, $first" ||
	ktap_test_fail "no machine: $board_machine $board_flavour (default: ${board_default:-no}), not the table's first, $first"
select_board "" "$(boards | awk -v m="${first% *}" '$1 == m { f = $2 } END { print f }')"
[ "$board_machine" = "${first% *}" ] && [ -z "$board_default" ] &&
	ktap_test_pass "no machine, a flavour: the default machine's board of that flavour, $board_name" ||
	ktap_test_fail "no machine, a flavour: $board_name (default: ${board_default:-no})"
if select_board nosuch 2>"$tmp/said"; then
	ktap_test_fail "a board not in the table: selected $board_name"
else
	grep -qx "  $first" "$tmp/said" && ktap_test_pass "a board not in the table: refused, the boards named" ||
		ktap_test_fail "a board not in the table: $(cat "$tmp/said")"
fi

# The presets of the project, in a project of nothing else, whose configure is quick.
mkdir "$tmp/presets"
cp CMakePresets.json "$tmp/presets/"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(presets NONE)\n' >"$tmp/presets/CMakeLists.txt"
preset=$(cmake --list-presets=configure | sed -n 's/^ *"\([^"]*\)".*/\1/p' | head -n 1)
tree=$(cd "$tmp/presets" && board_tree "$preset")
if ! (cd "$tmp/presets" && cmake --preset "$preset" >"$tmp/said" 2>&1); then
	ktap_test_fail "the presets in a project of nothing: $(cat "$tmp/said")"
else
	[ -n "$tree" ] && [ -e "$tmp/presets/$tree/CMakeCache.txt" ] &&
		ktap_test_pass "the build tree of the preset $preset: $tree, where cmake --preset puts it" ||
		ktap_test_fail "the build tree of the preset $preset is \"$tree\", but cmake --preset put it elsewhere: $(tail -n 1 "$tmp/said")"
fi
sed "0,/\"name\": \"$preset\",/s||&\n      \"binaryDir\": \"\${sourceDir}/elsewhere\",|" CMakePresets.json >"$tmp/presets/CMakePresets.json"
if tree=$(cd "$tmp/presets" && board_tree "$preset" 2>"$tmp/said"); then
	ktap_test_fail "a preset with a binaryDir of its own: its tree taken for $tree"
else
	ktap_test_pass "a preset with a binaryDir of its own: refused, \"$(cat "$tmp/said")\""
fi
ktap_finished
