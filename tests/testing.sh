#!/bin/sh
# SPDX-License-Identifier: MIT
# The host's table runner: runs a table of cases (tests/*.test, a list of testing calls, which
# tests/ktap.sh records and judges) against one program, here, each case as it is recorded. A
# case's COMMAND is shell text in these words: `run ARGS` starts the program (under EMULATOR, if
# any), `standin [OPTIONS] -- ARGS` starts it under the spidev stand-in named by SPIDEV_STANDIN
# with the stand-in's OPTIONS, playing the device at /dev/null unless they name another (--device
# PATH), and `launch COMMAND...` starts any command as a case does; each through ENDED
# (tests/ended.cpp), which says how it ended. Before any of them, `closing FD` starts it without
# that descriptor, `reader_gone` with standard output a pipe whose reader has gone,
# `sigpipe_ignored` with SIGPIPE ignored, `descriptors N` with room for N descriptors,
# `on_terminal` with standard output and standard error on a terminal (TERMINAL), whose screen is
# the case's stdout, `on_hung_up_terminal` with standard output on a terminal that hung up, and
# `under_runner RUNNER` with the program under RUNNER, such as valgrind. `outcome GOT COMMAND`
# runs COMMAND as a case does, with its results in GOT.*. Every other name it sets begins with
# testing_, so that no table reads one. Sourced, it gives these words alone, with KTAP_PROG the
# program, so that a check that runs a program as a case does (tests/documents-check.sh) runs it
# by them.
# Usage: testing.sh PROGRAM TABLE [EMULATOR]

# What ENDED does before the command starts, what runs around it, what runs the program and what
# runs them all; a case's words set the first three.
testing_setup=
testing_around=
testing_runner=
testing_emulator=

# testing_with SETUP AROUND COMMAND...: COMMAND starts the program with the SETUP of ENDED and the
# commands AROUND it.
testing_with() {
	testing_setup="$testing_setup $1"
	testing_around="$testing_around $2"
	shift 2
	"$@"
	testing_setup=
	testing_around=
}
# closing FD COMMAND...: COMMAND starts the program without descriptor FD.
closing() {
	testing_fd=$1
	shift
	testing_with "--close $testing_fd" "" "$@"
}
# reader_gone COMMAND...: standard output is a pipe whose reader has gone.
reader_gone() { testing_with --no-reader "" "$@"; }
# sigpipe_ignored COMMAND...: the program starts with SIGPIPE ignored.
sigpipe_ignored() { testing_with --ignore-sigpipe "" "$@"; }
# descriptors N COMMAND...: the program may have at most N descriptors open.
descriptors() {
	testing_nofile=$1
	shift
	testing_with "--nofile $testing_nofile" "" "$@"
}
# on_terminal COMMAND...: standard output and error are a terminal, whose screen is the stdout.
on_terminal() { testing_with "" "$TERMINAL" "$@"; }
# on_hung_up_terminal COMMAND...: standard output is a terminal whose other side has hung up.
on_hung_up_terminal() { testing_with "" "$TERMINAL --hung-up" "$@"; }
# under_runner RUNNER COMMAND...: the program runs under RUNNER, a command's words.
under_runner() {
	testing_runner=$1
	shift
	"$@"
	testing_runner=
}

# launch COMMAND...: COMMAND as the case's, how it ended in GOT.status.
launch() {
	"$ENDED" $testing_setup "$testing_got.status" $testing_around "$@"
}
run() {
	launch $testing_emulator $testing_runner "$KTAP_PROG" "$@"
}
standin() {
	testing_options=
	testing_device="--device /dev/null"
	while [ "$1" != -- ]; do
		case $1 in --device | --device=*) testing_device= ;; esac
		testing_options="$testing_options $1"
		shift
	done
	shift
	launch "$SPIDEV_STANDIN" $testing_device --report "$testing_got.report" $testing_options $testing_runner \
		"$KTAP_PROG" "$@"
}

# outcome GOT COMMAND: runs COMMAND, shell text, as a case: GOT.stdout, GOT.stderr, GOT.status and
# GOT.report, what the stand-in recorded (empty where none).
outcome() {
	testing_got=$1
	eval "$2" >"$testing_got.stdout" 2>"$testing_got.raw-stderr" </dev/null
	# The emulator reports a guest's abort on its own account.
	sed '/^qemu: uncaught target signal/d' "$testing_got.raw-stderr" >"$testing_got.stderr"
	touch "$testing_got.report"
}

case $0 in
*/testing.sh | testing.sh)
	set -u
	. "$(dirname "$0")/ktap.sh"
	ktap_print_header
	testing_program=$1
	testing_table=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
	testing_emulator=${3:-}
	testing_tmp=$(mktemp -d)
	trap 'rm -rf "$testing_tmp"' EXIT
	cd "$(dirname "$testing_program")" || exit 1
	KTAP_PROG=./$(basename "$testing_program")
	mkdir "$testing_tmp/results"
	# testing_here NNN COMMAND: case NNN, run as it is recorded.
	testing_here() { outcome "$testing_tmp/results/$1" "$2"; }
	ktap_table_start "$testing_tmp/table" testing_here "$testing_emulator"
	ktap_table_read "$testing_table"
	ktap_set_plan "$KTAP_TABLE_CASES"
	ktap_table_judge "$testing_tmp/results" stdout stderr status report
	ktap_finished
	;;
esac
