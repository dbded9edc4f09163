#!/bin/sh
# SPDX-License-Identifier: MIT
# The LAVA test's run: one run of PROGRAM on DEVICE with FLAGS through spi-xfer-loopback, which
# judges the dump, and its test cases:
# - exit-status: pass when the program completed its run (the command's status 0 or 1); its
#   standard error goes to the log;
# - spi-mode, bits-per-word, max-speed-hz: the values reported, as measurements (units mode,
#   bits, Hz); fail when the report lacks one or it differs from the EXPECT value given;
# - dump: where LOOPBACK is true, pass when the command says that the frame came back; skip
#   otherwise.
# Each case that fails is followed by one more, failed too, that names why: CASE.REASON, where
# REASON is the command's verdict, or "not-in-the-report", or "asked-N" with N as its measurement,
# in letters, digits, dots and dashes alone, as LAVA takes a case's name. Outside LAVA the results
# are printed instead, one a line.
# Usage: spi-xfer-check.sh DEVICE PROGRAM FLAGS LOOPBACK [EXPECT-MODE EXPECT-BITS EXPECT-SPEED]
device=$1
program=$2
flags=$3
loopback=$4
expect_mode=${5:-}
expect_bits=${6:-}
expect_speed=${7:-}

# result NAME OPTIONS...: a test case for LAVA, or a line on standard output outside it.
result() {
	if command -v lava-test-case >/dev/null 2>&1; then
		lava-test-case "$@"
	else
		echo "test case $*"
	fi
}
# failed NAME REASON [OPTIONS...]: the case NAME failed, and the case that says why.
failed() {
	name=$1
	reason=$(printf '%s' "${2:-no-reason-given}" | tr -c 'A-Za-z0-9.\n-' '-' | tr -s '-' | sed 's/^-//; s/-$//')
	shift 2
	result "$name" --result fail "$@"
	result "$name.$reason" --result fail
}
# Its files in a directory of its own: a name beside a temporary file is one that another user
# of the board could make first.
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
out=$tmp/out
err=$tmp/err

echo "+ spi-xfer-loopback $program -D $device${flags:+ $flags}"
if command -v spi-xfer-loopback >/dev/null 2>&1; then
	spi-xfer-loopback "$program" -D "$device" $flags >"$out" 2>"$err" </dev/null
	judged=$?
else
	: >"$out"
	echo "spi-xfer-loopback is not on the board's PATH" >"$err"
	judged=2
fi
cat "$out"
sed "s|^|$program: |" "$err"
verdict=$(tail -n 1 "$out")
# The command's own failure, or its shell's where it is not on the board, is on standard error.
case $judged in
0 | 1) result exit-status --result pass ;;
3) failed exit-status "${verdict#program failed: }" ;;
*) failed exit-status "$(head -n 1 "$err")" ;;
esac

# reported NAME LABEL PATTERN UNITS EXPECTED: the value after LABEL in the report, as a measurement.
reported() {
	value=$(sed -n "s/^$2: \\([0-9]*\\)$3/\\1/p" "$out")
	if [ -z "$value" ]; then
		echo "the report has no \"$2\""
		failed "$1" not-in-the-report
	elif [ -n "$5" ] && [ "$value" != "$5" ]; then
		echo "$2: $value, not $5 as asked"
		result "$1" --result fail --measurement "$value" --units "$4"
		result "$1.asked-$5" --result fail --measurement "$5" --units "$4"
	else
		result "$1" --result pass --measurement "$value" --units "$4"
	fi
}
reported spi-mode "spi mode" "" mode "$expect_mode"
reported bits-per-word "bits per word" "" bits "$expect_bits"
reported max-speed-hz "max speed" " Hz.*" Hz "$expect_speed"

if [ "$loopback" != true ]; then
	result dump --result skip
elif [ $judged -eq 0 ]; then
	result dump --result pass
elif [ $judged -eq 1 ]; then
	failed dump "${verdict#not looped back: }"
else
	failed dump the-program-failed
fi
