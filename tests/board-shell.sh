#!/bin/sh
# SPDX-License-Identifier: MIT
# The emulated board as a shell, through board/host/run: each command line runs whole, as at the
# board's shell (lists, pipes, redirections), and shows its output and how it ended, a program
# that a signal killed apart from a shell that exited with 134; the kernel's log keeps the boot's
# messages, while each case shows only those that it caused; and a board that dies shows its
# console's last lines.
# Usage: board-shell.sh SOURCE-DIR BUILD-DIR MACHINE FLAVOUR   (with the board's images made in
# BUILD-DIR)
set -u
source=$(cd "$1" && pwd)
# What it starts and its temporary files end with it, even by SIGKILL to its process group.
. "$source/board/host/held.sh"
. "$source/board/host/contain.sh"
contain "$0" "$@"
build=$2
machine=$3
flavour=$4
. "$source/tests/ktap.sh"
ktap_print_header
KTAP_PROG=spi-xfer-check
SPI_XFER_PROGRAMS=$build/programs
. "$source/tests/frames.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

# shown NAME LINE...: runs the lines in one boot; what board/host/run showed from the first line
# on, and its status, must be $tmp/want. Of the kernel's lines only this test's own count, and of
# the console's only the kernel's panic; their times are left out, and a flood's lines from the
# first on, each the one after the last, make one line.
shown() {
	name=$1
	shift
	sh "$source/board/host/run" -B "$build" -m "$machine" -k "$flavour" "$@" >"$tmp/run" 2>&1
	status=$?
	{
		sed -n '/^board# /,$p' "$tmp/run" | sed \
			-e '/^# kernel: /{/board-shell:/!d;}' \
			-e '/^# console: /{/Kernel panic - not syncing: sysrq triggered crash$/!d;}' \
			-e 's/^# kernel: \[ *[0-9.]*\] /# kernel: /' -e 's/^# console: \[ *[0-9.]*\] /# console: /' |
			awk '/^# kernel: board-shell: flood [0-9]+ / {
				if ($5 == 1) { print "# kernel: board-shell: flood 1 on, in order"; next_line = 2; next }
				if ($5 == next_line) { next_line++; next }
			}
			{ next_line = 0; print }'
		echo "run: status $status"
	} >"$tmp/got"
	ktap_judge "$name" "" "$tmp/want" "$tmp/got" || sed 's/^/  /' "$tmp/run"
}

# Long messages until the ring drops the boot's first: the case's own are the flood's alone, none of
# those before it that the ring kept.
pad=$(printf '%200s' '' | tr ' ' x)
flood="i=0; while dmesg | head -n 1 | grep -q 'Booting Linux'; do j=0; while [ \$j -lt 20 ]; do"
flood="$flood i=\$((i + 1)); j=\$((j + 1)); echo \"board-shell: flood \$i $pad\" >/dev/kmsg; done; done;"
flood="$flood echo 'board-shell: flood done' >/dev/kmsg"
cat >"$tmp/want" <<EOF
board# echo first; echo second
first
second
# status 0
board# echo out; echo err >&2; exit 3
out
err
# status 3
board# spi-xfer-check -x 2>/dev/null | head -n 1
Usage: spi-xfer-check [-DsbdlHOLC3]
# status 0
board# cd / && pwd >/tmp/where; cat /tmp/where; pwd
/
/
# status 0
board# pwd
/tmp
# status 0
board# spi-xfer-check -D /dev/null 2>/dev/null
# status 134: killed by SIGABRT
board# spi-xfer-check -D /dev/null; echo "status \$?"
status 134
can't set spi mode: $(frame_c_library_text ENOTTY)
Aborted
# status 0
board# exit 134
# status 134
board# dmesg | head -n 1 | grep -o 'Booting Linux'
Booting Linux
# status 0
board# echo 'board-shell: a message' >/dev/kmsg
# status 0
# kernel: board-shell: a message
board# dmesg | grep -c 'board-shell: a message'
1
# status 0
board# echo 'board-shell: the last before a flood' >/dev/kmsg
# status 0
# kernel: board-shell: the last before a flood
board# $flood
# status 0
# kernel: board-shell: flood 1 on, in order
# kernel: board-shell: flood done
board# true
# status 0
board# dmesg -c >/dev/null; echo 'board-shell: after a clear' >/dev/kmsg
# status 0
# kernel: board-shell: after a clear
board# true
# status 0
run: status 0
EOF
shown "whole lines, how each ended, the kernel's log kept and each case's own messages" \
	'echo first; echo second' \
	'echo out; echo err >&2; exit 3' \
	'spi-xfer-check -x 2>/dev/null | head -n 1' \
	'cd / && pwd >/tmp/where; cat /tmp/where; pwd' \
	'pwd' \
	'spi-xfer-check -D /dev/null 2>/dev/null' \
	'spi-xfer-check -D /dev/null; echo "status $?"' \
	'exit 134' \
	"dmesg | head -n 1 | grep -o 'Booting Linux'" \
	"echo 'board-shell: a message' >/dev/kmsg" \
	"dmesg | grep -c 'board-shell: a message'" \
	"echo 'board-shell: the last before a flood' >/dev/kmsg" \
	"$flood" \
	'true' \
	"dmesg -c >/dev/null; echo 'board-shell: after a clear' >/dev/kmsg" \
	'true'

cat >"$tmp/want" <<'EOF'
board# echo before
before
# status 0
board# echo c >/proc/sysrq-trigger
# no result
# the board stopped; the console's last lines:
# console: Kernel panic - not syncing: sysrq triggered crash
board# echo after
# no result
run: status 1
EOF
shown "a board that dies shows its console" 'echo before' 'echo c >/proc/sysrq-trigger' 'echo after'
ktap_finished
