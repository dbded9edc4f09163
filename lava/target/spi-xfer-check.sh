#!/bin/sh
# SPDX-License-Identifier: MIT
# The LAVA test's run: one run of PROGRAM on DEVICE with FLAGS, and its test cases:
# - exit-status: pass when the program ended with 0; its standard error goes to the log;
# - spi-mode, bits-per-word, max-speed-hz: the values reported, as measurements (units mode,
#   bits, Hz); fail when the report lacks one or it differs from the EXPECT value given;
# - dump: where LOOPBACK is true, pass when the dump is the frame that was sent, as words of the
#   size reported give it back (each word without its bits from that size on); the frame is made
#   here from the 38-byte base frame (six copies for spi-xfer-check-long); skip otherwise.
# Outside LAVA the results are printed instead, one a line.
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
# Its files in a directory of its own: a name beside a temporary file is one that another user
# of the board could make first.
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
out=$tmp/out
err=$tmp/err

echo "+ $program -D $device $flags"
# The program is run by a subshell it replaces, so that no shell adds to its stderr how it ended.
(exec "$program" -D "$device" $flags) >"$out" 2>"$err" </dev/null
status=$?
cat "$out"
sed "s|^|$program: |" "$err"
if [ $status -eq 0 ]; then
	result exit-status --result pass
else
	# How it ended, read from the shell's status: a deliberate copy of the harness's one reader, as
	# this script stands alone on a farm's board; tests/lava-script.test holds it to that.
	[ $status -gt 128 ] && echo "$program ended by signal $((status - 128))" || echo "$program ended with $status"
	result exit-status --result fail
fi

# reported NAME LABEL PATTERN UNITS EXPECTED: the value after LABEL in the report, as a measurement.
reported() {
	value=$(sed -n "s/^$2: \\([0-9]*\\)$3/\\1/p" "$out")
	if [ -z "$value" ]; then
		echo "the report has no \"$2\""
		result "$1" --result fail
	elif [ -n "$5" ] && [ "$value" != "$5" ]; then
		echo "$2: $value, not $5 as asked"
		result "$1" --result fail --measurement "$value" --units "$4"
	else
		result "$1" --result pass --measurement "$value" --units "$4"
	fi
}
reported spi-mode "spi mode" "" mode "$expect_mode"
reported bits-per-word "bits per word" "" bits "$expect_bits"
reported max-speed-hz "max speed" " Hz.*" Hz "$expect_speed"

if [ "$loopback" != true ]; then
	result dump --result skip
	exit 0
fi
# The frame, and the copies of it that each program sends, are this script's own, kept apart from
# the build's list of the programs on purpose: it stands alone on a farm's board.
# tests/lava-script.test holds them to the build's.
base="FF FF FF FF FF FF 40 00 00 00 00 95"
i=0
while [ $i -lt 18 ]; do
	base="$base FF"
	i=$((i + 1))
done
base="$base DE AD BE EF BA AD F0 0D"
case $program in
*-long) copies=6 ;;
*) copies=1 ;;
esac
frame=
i=0
while [ $i -lt $copies ]; do
	frame="$frame $base"
	i=$((i + 1))
done
# A word of N bits comes back without its bits from N on: up to 8 bits a word is one byte, up to
# 16 two and up to 32 four, the low byte first. Without a report the frame is taken whole.
bits=$(sed -n 's/^bits per word: \([0-9]*\)$/\1/p' "$out")
size=$((${bits:-8} > 16 ? 4 : ${bits:-8} > 8 ? 2 : 1))
returned=
i=0
for byte in $frame; do
	left=$((${bits:-8} - 8 * (i % size)))
	[ $left -le 8 ] || left=8
	[ $left -ge 0 ] || left=0
	returned="$returned $(printf '%02X' $((0x$byte & ((1 << left) - 1))))"
	i=$((i + 1))
done
# The dump as the program lays it out: an empty line, then six bytes a line, each with a blank.
echo $returned | tr ' ' '\n' | awk 'BEGIN { print "" } { printf "%s ", $0 } NR % 6 == 0 { print "" }
	END { if (NR % 6) print "" }' >"$tmp/want"
if tail -n +4 "$out" | cmp -s - "$tmp/want"; then
	result dump --result pass
else
	echo "the dump above is not the $((38 * copies))-byte frame that was sent, as ${bits:-8}-bit words give it back:"
	cat "$tmp/want"
	result dump --result fail
fi
