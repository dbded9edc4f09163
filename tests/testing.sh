#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a table of cases (tests/cases.sh's testing NAME COMMAND STDOUT STDERR STATUS [REPORT])
# against one program, here, each case as it is recorded. COMMAND is shell text in which `run
# ARGS` starts the program, `standin OPTIONS -- ARGS` starts it under the spidev stand-in named by
# SPIDEV_STANDIN, playing the device at the path DEVICE (through RUNNER, if the table sets one),
# and `launch COMMAND...` starts any command as a case does; each through ENDED (tests/ended.cpp),
# which says how it ended. Before any of them, `closing FD` starts it without that descriptor,
# `reader_gone` with standard output a pipe whose reader has gone, `sigpipe_ignored` with SIGPIPE
# ignored, `descriptors N` with room for N descriptors, `on_terminal` with standard output and
# standard error on a terminal (TERMINAL), whose screen is the case's stdout, and
# `on_hung_up_terminal` with standard output on a terminal that hung up.
# Usage: testing.sh PROGRAM CASES [EMULATOR]
set -u
. "$(dirname "$0")/verdict.sh"
. "$(dirname "$0")/judge.sh"
. "$(dirname "$0")/cases.sh"

program=$1
cases=$2
emulator=${3:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$(dirname "$program")" || exit 1
PROG=./$(basename "$program")
mkdir "$tmp/results"

# What ENDED does before the command starts, and what runs around it; a case's words set them.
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

# launch COMMAND...: COMMAND as the case's, how it ended in $got.status.
launch() {
	"$ENDED" $setup "$got.status" $around "$@"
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
	launch "$SPIDEV_STANDIN" --device "$DEVICE" --report "$got.report" $options $RUNNER "$PROG" "$@"
}

# outcome GOT COMMAND: runs COMMAND, shell text, as a case: GOT.stdout, GOT.stderr, GOT.status and
# GOT.report, what the stand-in recorded (empty where none).
outcome() {
	got=$1
	eval "$2" >"$got.stdout" 2>"$got.raw-stderr" </dev/null
	# The emulator reports a guest's abort on its own account.
	sed '/^qemu: uncaught target signal/d' "$got.raw-stderr" >"$got.stderr"
	touch "$got.report"
}
# here NNN COMMAND: case NNN, run as it is recorded.
here() { outcome "$tmp/results/$1" "$2"; }

testing_start "$tmp/table" here
. "$cases"
testing_judge "$tmp/results" stdout stderr status report
finish
