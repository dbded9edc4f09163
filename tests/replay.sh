#!/bin/sh
# SPDX-License-Identifier: MIT
# Plays back a run of tests/recorded-runs as the program gave it: its standard output, its standard
# error, and its end, an exit with its status or its death by its signal. With STREAM (stdout or
# stderr) it prints only that stream, for a table's wants.
# Usage: sh tests/replay.sh RECORDED NAME [stdout|stderr]
set -u
# section STREAM: the lines of NAME's STREAM, without their ">", or how it ended.
section() {
	awk -v name="$name" -v stream="$1" '
		$0 == "run " name { found = 1; next }
		!found { next }
		$0 == "end" { exit }
		stream == "ended" && sub(/^ended /, "") { print; exit }
		/^(stdout|stderr)$/ { within = $0 == stream; next }
		within && sub(/^>/, "")' "$recorded"
}
recorded=$1
name=$2
ended=$(section ended)
[ -n "$ended" ] || { echo "tests/replay.sh: no run $name in $recorded" >&2; exit 2; }
case ${3:-} in
stdout | stderr)
	section "$3"
	exit
	;;
esac
section stdout
section stderr >&2
case $ended in
"exit "*) exit "${ended#exit }" ;;
"signal "*)
	# A death as the program died, with no core file of the shell's own.
	ulimit -c 0
	kill -s "$(kill -l "${ended#signal }")" $$
	;;
esac
echo "tests/replay.sh: $name ended as \"$ended\", neither an exit nor a signal" >&2
exit 2
