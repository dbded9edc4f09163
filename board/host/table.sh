# SPDX-License-Identifier: MIT
# The one reader of the table of boards, board/data/boards. Sourced by the scripts that make, boot
# and check the boards, by the benches and by the LAVA job's maker, which call its functions from
# the project's top directory (build_tree before they go there); CMake reads the boards through it
# too (board_fields). Every column is read by the name that the table's header gives it, so that
# a column added or moved changes no reader. Every name this file sets starts with board_: the
# selected board's field COLUMN is board_COLUMN, and board_build is the build tree.
BOARD_TABLE=board/data/boards
# The preset whose build tree is the default of every script that takes one: the one that
# scripts/build makes. A script of another preset's tree names that one here before build_tree.
board_preset=armhf

# board_rows [MACHINE [FLAVOUR]]: the first row of MACHINE (of FLAVOUR where it is given), without
# a MACHINE the default board's, the table's first; "-" for MACHINE: every row. A row is
# a line "@row N", N its place among the rows, then each field as COLUMN=VALUE, one a line, in
# the header's order. Fails, saying where, on a row whose fields are not the header's, the last
# comment line before the rows.
board_rows() {
	awk -v m="${1:-}" -v f="${2:-}" -v table="$BOARD_TABLE" '
		function fault(why) { printf "%s, line %d: %s\n", table, NR, why > "/dev/stderr"; failed = 1; exit 1 }
		/^$/ { next }
		/^#/ { if (!columns) header = $0; next }
		!columns {
			columns = split(substr(header, 2), name, " ")
			for (i = 1; i <= columns; i++) {
				if (name[i] !~ /^[a-z][a-z0-9_]*$/ || name[i] in column) fault("no header of columns before the rows")
				column[name[i]] = i
			}
			if (!("machine" in column) || !("flavour" in column)) fault("the header names no machine and flavour")
		}
		NF != columns { fault(NF " fields where the header names " columns) }
		!rows++ && m == "" { m = $column["machine"] }
		m == "-" || !found && $column["machine"] == m && (f == "" || $column["flavour"] == f) {
			found = 1
			print "@row " rows
			for (i = 1; i <= columns; i++) print name[i] "=" $i
		}
		END { if (!failed && !rows) { printf "%s: no rows\n", table > "/dev/stderr"; exit 1 } }' "$BOARD_TABLE"
}

# boards [COLUMN=VALUE]: each board's machine and flavour, one board a line, the default board
# first; with COLUMN=VALUE, only the boards whose COLUMN is VALUE. Fails where the table cannot
# be read.
boards() {
	board_every_row=$(board_rows -) || return 1
	echo "$board_every_row" | awk -v where="${1:-}" '
		function chosen() { if (rows && (where == "" || wanted)) print machine, flavour }
		/^@row / { chosen(); rows++; wanted = 0; next }
		$0 == where { wanted = 1 }
		/^machine=/ { machine = substr($0, 9) }
		/^flavour=/ { flavour = substr($0, 9) }
		END { chosen() }'
}

# select_board [MACHINE [FLAVOUR]]: sets board_COLUMN for each column of the selected board's row
# (board_machine, board_flavour, board_arch, board_cpu, board_controller, board_loopback, ...), the
# modules apart by spaces, none for "-"; board_columns, the columns' names; board_name, the
# board's name; board_qemu, the QEMU that runs it; board_loop, -l where the controller's driver
# takes it; board_default, yes on the default board, the table's first. Without a MACHINE, or with
# an empty one, the default board's machine; without a FLAVOUR, the machine's first. Fails, saying which
# boards there are, for a board not in the table.
select_board() {
	board_selected=$(board_rows "${1:-}" "${2:-}") || return 1
	if [ -z "$board_selected" ]; then
		echo "no board ${1:-of the default machine}${2:+ with $2} in $BOARD_TABLE; the boards are:" >&2
		boards | sed 's/^/  /' >&2
		return 1
	fi
	board_columns=
	# The names are the header's, which board_rows holds to lower-case words.
	while IFS= read -r board_field; do
		case $board_field in
		"@row 1") board_default=yes ;;
		"@row "*) board_default= ;;
		*)
			eval "board_${board_field%%=*}=\${board_field#*=}"
			board_columns="$board_columns ${board_field%%=*}"
			;;
		esac
	done <<EOF_ROW
$board_selected
EOF_ROW
	board_modules=$(echo "$board_modules" | tr ',' ' ')
	[ "$board_modules" != - ] || board_modules=
	board_name=$board_machine-$board_flavour
	[ "$board_arch" = arm64 ] && board_qemu=qemu-system-aarch64 || board_qemu=qemu-system-arm
	[ "$board_loopback" = refused ] && board_loop= || board_loop=-l
}

# board_fields: the selected board's fields as select_board sets them, board_NAME=VALUE, one a
# line, board_name first.
board_fields() {
	for board_field in name $board_columns qemu loop default; do
		eval "echo \"board_$board_field=\$board_$board_field\""
	done
}

# make_board BUILD-DIR: the selected board's images, made by the build system of BUILD-DIR.
make_board() {
	board_made_log=$(cmake --build "$1" --target "board-$board_name" 2>&1) || { echo "$board_made_log" >&2; return 1; }
}

# board_tree PRESET: the build tree of PRESET, from the top directory, where CMakePresets.json
# places every preset's: its one binaryDir, "${sourceDir}/build/${presetName}", is read here, so
# that the two cannot disagree. Fails, saying so, where it has no such one place for them all.
board_tree() {
	board_tree_place=$(sed -n 's|^[[:space:]]*"binaryDir":[[:space:]]*"\${sourceDir}/\(.*\)\${presetName}",\{0,1\}[[:space:]]*$|\1@|p' \
		CMakePresets.json 2>/dev/null)
	if [ -z "$board_tree_place" ] || [ "$(grep -c '"binaryDir"' CMakePresets.json)" -ne 1 ]; then
		echo "${0##*/}: CMakePresets.json has no one binaryDir, of \${sourceDir} and \${presetName}, for every preset" >&2
		return 1
	fi
	echo "${board_tree_place%@}$1"
}

# build_tree [-B BUILD-DIR ...]: sets board_build, the build tree whose programs and board images a
# script uses, and whose build system it runs: BUILD-DIR by its physical path, which must be one
# that no other user can change (board/host/held.sh, sourced before), or by default the source
# tree's own tree of board_preset, wherever the caller is (the tree two levels above the script,
# which all that call this are). True when -B was given, so that the caller shifts those two words.
build_tree() {
	if [ "${1:-}" = -B ]; then
		board_build=$(held "${2:?-B needs a build directory}") || {
			echo "${0##*/}: $2 is not a build tree that only you and root can change (board/host/held.sh): root builds and reads nothing in it" >&2
			exit 1
		}
		return 0
	fi
	board_build=$(cd "$(dirname "$0")/../.." && board_build=$(board_tree "$board_preset") &&
		echo "$(pwd -P)/$board_build") || exit 1
	return 1
}
