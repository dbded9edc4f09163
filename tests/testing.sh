#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a table of cases against one program: testing NAME COMMAND STDOUT STDERR STATUS [REPORT].
# COMMAND is shell text in which `run ARGS` starts the program, `standin OPTIONS -- ARGS` starts
# it under the spidev stand-in named by SPIDEV_STANDIN, playing the device at the path DEVICE
# (through RUNNER, if the table sets one). Before either, `closing FD` starts it without that
# descriptor, `reader_gone` with standard output a pipe whose reader has gone, `sigpipe_ignored`
# with SIGPIPE ignored, `descriptors N` with room for N descriptors, `on_terminal` with standard
# output and standard error on a terminal, whose screen is the case's stdout, and
# `on_hung_up_terminal` with standard output on a terminal that hung up; `launch COMMAND...` starts
# any command so. STDOUT, STDERR and REPORT (what the stand-in recorded) are the exact texts
# wanted, with printf escapes; STATUS is "exit N" or "signal N".
# Usage: testing.sh PROGRAM CASES [EMULATOR]
set -u
. "$(dirname "$0")/judge.sh"

program=$1
cases=$2
emulator=${3:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$(dirname "$program")" || exit 1
PROG=./$(basename "$program")

# What ENDED (tests/ended.cpp) does before the command starts, and what runs around it; a case's
# words set them. ENDED writes how the command ended: a shell reports death by a signal and
# exit(128 + signal) alike.
setup=
around=
# What runs the program under the stand-in, such as valgrind; a table may set it.
RUNNER=

# with SETUP AROUND COMMAND...: COMMAND starts the program with the SETUP of ENDED and the
# commands AROUND it.
with() {
	setup="$setup $1"
	around="$around $2"
	shift 2
	"$@"
	setup=
	around=
}
# closing FD COMMAND...: COMMAND starts the program without descriptor FD.
closing() {
	fd=$1
	shift
	with "--close $fd" "" "$@"
}
# reader_gone COMMAND...: standard output is a pipe whose reader has gone.
reader_gone() { with --no-reader "" "$@"; }
# sigpipe_ignored COMMAND...: the program starts with SIGPIPE ignored.
sigpipe_ignored() { with --ignore-sigpipe "" "$@"; }
# descriptors N COMMAND...: the program may have at most N descriptors open.
descriptors() {
	nofile=$1
	shift
	with "--nofile $nofile" "" "$@"
}
# on_terminal COMMAND...: standard output and error are a terminal, whose screen is the stdout.
on_terminal() { with "" "$TERMINAL" "$@"; }
# on_hung_up_terminal COMMAND...: standard output is a terminal whose other side has hung up.
on_hung_up_terminal() { with "" "$TERMINAL --hung-up" "$@"; }

# launch COMMAND...: COMMAND as the case's, how it ended in got.status.
launch() {
	"$ENDED" $setup "$tmp/got.status" $around "$@"
}
run() {
	launch $emulator "$PROG" "$@"
}

standin() {
	options=
	while [ "$1" != -- ]; do
		options="$options $1"
		shift
	done
	shift
	launch "$SPIDEV_STANDIN" --device "$DEVICE" --report "$tmp/got.report" $options $RUNNER "$PROG" "$@"
}

testing() {
	printf '%b' "$3" >"$tmp/want.stdout"
	printf '%b' "$4" >"$tmp/want.stderr"
	printf '%s\n' "$5" >"$tmp/want.status"
	printf '%b' "${6:-}" >"$tmp/want.report"
	rm -f "$tmp/got.status" "$tmp/got.report"
	eval "$2" >"$tmp/got.stdout" 2>"$tmp/raw-stderr" </dev/null
	# The emulator reports a guest's abort on its own account.
	sed '/^qemu: uncaught target signal/d' "$tmp/raw-stderr" >"$tmp/got.stderr"
	touch "$tmp/got.status" "$tmp/got.report"
	judge "$1" "($2)" "$tmp/want" "$tmp/got" stdout stderr status report
}

. "$cases"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
