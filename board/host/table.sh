# SPDX-License-Identifier: MIT
# The one reader of the table of boards, board/data/boards. Sourced by the scripts that make, boot
# and check the boards, by the benches and by the LAVA job's maker, which call its functions from
# the project's top directory (build_tree before they go there); CMake lists the boards through it
# too.
BOARD_TABLE=board/data/boards

# boards: each board's machine and flavour, one board a line.
boards() {
	grep -v -e '^#' -e '^$' "$BOARD_TABLE" | awk '{ print $1, $2 }'
}

# select_board MACHINE [FLAVOUR]: sets the board's fields (machine flavour arch cpu load tree patch
# modules console memory cpus nic card attach device controller loopback), board, its name, qemu,
# the QEMU that runs it, and loop, -l where the controller's driver takes it; without a FLAVOUR,
# the machine's first. Fails, saying which boards there are, for a board not in the table.
select_board() {
	row=$(grep -v -e '^#' -e '^$' "$BOARD_TABLE" | awk -v m="$1" -v f="${2:-}" \
		'$1 == m && (f == "" || $2 == f) { print; exit }')
	if [ -z "$row" ]; then
		echo "no board ${1}${2:+ with $2} in $BOARD_TABLE; the boards are:" >&2
		boards | sed 's/^/  /' >&2
		return 1
	fi
	read -r machine flavour arch cpu load tree patch modules console memory cpus nic card attach device controller \
		loopback <<EOF_ROW
$row
EOF_ROW
	modules=$(echo "$modules" | tr ',' ' ')
	[ "$modules" != - ] || modules=
	board=$machine-$flavour
	[ "$arch" = arm64 ] && qemu=qemu-system-aarch64 || qemu=qemu-system-arm
	[ "$loopback" = refused ] && loop= || loop=-l
}

# make_board BUILD-DIR: the selected board's images, made by the build system of BUILD-DIR.
make_board() {
	made_log=$(cmake --build "$1" --target "board-$board" 2>&1) || { echo "$made_log" >&2; return 1; }
}

# build_tree [-B BUILD-DIR ...]: sets build, the build tree whose programs and board images a
# script uses, to BUILD-DIR, by default build/armhf, as a full path from where the caller is; true
# when -B was given, so that the caller shifts those two words.
build_tree() {
	build=build/armhf
	[ "${1:-}" != -B ] || build=${2:?-B needs a build directory}
	case $build in /*) ;; *) build=$PWD/$build ;; esac
	[ "${1:-}" = -B ]
}
