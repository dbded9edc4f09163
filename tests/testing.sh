#!/bin/sh
# Runs a table of cases against one program: testing NAME COMMAND STDOUT STDERR STATUS.
# COMMAND is shell text in which `run ARGS` starts the program; STDOUT and STDERR are the exact
# texts wanted, with printf escapes; STATUS is "exit N" or "signal N".
# Usage: testing.sh PROGRAM CASES [EMULATOR]
set -u

program=$1
cases=$2
emulator=${3:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$(dirname "$program")" || exit 1
PROG=./$(basename "$program")
passed=0
failed=0

# The status comes from perl, because a shell reports death by a signal and exit(128 + signal) alike.
run() {
	perl -e '
		my $file = shift;
		system { $ARGV[0] } @ARGV;
		my $s = $?;
		open my $out, ">", $file or die "$file: $!";
		print $out ($s == -1 ? "not started" : $s & 127 ? "signal " . ($s & 127) : "exit " . ($s >> 8));
	' "$tmp/status" $emulator "$PROG" "$@"
}

testing() {
	name=$1
	printf '%b' "$3" >"$tmp/want-out"
	printf '%b' "$4" >"$tmp/want-err"
	printf '%s' "$5" >"$tmp/want-status"
	rm -f "$tmp/status"
	eval "$2" >"$tmp/out" 2>"$tmp/raw-err" </dev/null
	# The emulator reports a guest's abort on its own account.
	grep -v '^qemu: uncaught target signal' "$tmp/raw-err" >"$tmp/err"
	touch "$tmp/status"
	if cmp -s "$tmp/want-out" "$tmp/out" && cmp -s "$tmp/want-err" "$tmp/err" &&
		cmp -s "$tmp/want-status" "$tmp/status"; then
		passed=$((passed + 1))
		echo "PASS: $name"
		return
	fi
	failed=$((failed + 1))
	echo "FAIL: $name ($2)"
	for stream in out err status; do
		cmp -s "$tmp/want-$stream" "$tmp/$stream" ||
			diff -u --label "want $stream" --label "got $stream" "$tmp/want-$stream" "$tmp/$stream"
	done
}

. "$cases"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
