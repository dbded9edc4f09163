# SPDX-License-Identifier: MIT
# What the tables expect of the program named by PROG, all made from the frame's bytes: HELP (the
# usage line and help), TX (the bytes sent), LEN, LOOPED (the dump of a looped-back bus), layout
# (every other dump), report, FLOOR (the system calls of a complete run) and what the spidev
# stand-in records (set_up, message, DONE, ABORTED). Sourced by the tables, the board's check, the
# documents check and the benches.

HELP="Usage: $PROG [-DsbdlHOLC3]
  -D --device   device to use (default /dev/spidev1.1)
  -s --speed    max speed (Hz)
  -d --delay    delay (usec)
  -b --bpw      bits per word 
  -l --loop     loopback
  -H --cpha     clock phase
  -O --cpol     clock polarity
  -L --lsb      least significant bit first
  -C --cs-high  chip select active high
  -3 --3wire    SI/SO signals shared

"

case "$PROG" in
*-long) copies=6 ;;
*) copies=1 ;;
esac
BASE="FF FF FF FF FF FF 40 00 00 00 00 95 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF DE AD BE EF BA AD F0 0D"
TX=$BASE
i=1
while [ $i -lt $copies ]; do
	TX="$TX $BASE"
	i=$((i + 1))
done
LEN=$((38 * copies))

# layout [bits=N] [count=N] [fill=XX]: the dump of the frame sent, as the program prints it: an
# empty line, then six values a line, each followed by a blank. With bits=N each word (of one, two
# or four bytes, little-endian, as a word size of N takes) without its bits from N on, as a
# controller that shifts N-bit words gives it back; with count=N the bytes from the N-th on as 00,
# as a transfer that filled N bytes leaves them; with fill=XX every byte XX.
layout() {
	echo $TX | tr ' ' '\n' | awk '
		function value(hex) { return (index("0123456789ABCDEF", substr(hex, 1, 1)) - 1) * 16 + index("0123456789ABCDEF", substr(hex, 2, 1)) - 1 }
		function kept(k, left) { left = bits - 8 * k; return left >= 8 ? 256 : left > 0 ? 2 ^ left : 1 }
		NR == 1 { print ""; size = bits > 16 ? 4 : bits > 8 ? 2 : 1 }
		{
			byte = $0
			if (bits != "") byte = sprintf("%02X", value(byte) % kept((NR - 1) % size))
			if (count != "" && NR > count) byte = "00"
			if (fill != "") byte = fill
			printf "%s ", byte
		}
		NR % 6 == 0 { print "" }
		END { if (NR % 6) print "" }' "$@"
}
LOOPED="$(layout)
"

# report MODE BITS SPEED: the three report lines.
report() {
	printf 'spi mode: %s\nbits per word: %s\nmax speed: %s Hz (%s KHz)\n' "$1" "$2" "$3" $(($3 / 1000))
}

# The C library's own words, which the programs print as they are: perror's error texts, getopt's
# diagnostics, and the system calls that make a complete run. One row a text, one column a
# library; SPI_XFER_C_LIBRARY (glibc or musl, as the build's configure found it; glibc where it is
# unset) chooses the column. In a diagnostic, %p is the program, %1 the option as the parser names
# it, and %L the options that an ambiguous one could be, each as '--NAME'.
c_library_texts() {
	cat <<'EOF'
text                 |glibc                                          |musl
0                    |Success                                        |No error information
ENOENT               |No such file or directory                      |No such file or directory
EIO                  |Input/output error                             |I/O error
EBADF                |Bad file descriptor                            |Bad file descriptor
EBUSY                |Device or resource busy                        |Resource busy
ENODEV               |No such device                                 |No such device
EINVAL               |Invalid argument                               |Invalid argument
ENOTTY               |Inappropriate ioctl for device                 |Not a tty
ENOSPC               |No space left on device                        |No space left on device
EPIPE                |Broken pipe                                    |Broken pipe
ETIMEDOUT            |Connection timed out                           |Operation timed out
524                  |Unknown error 524                              |No error information
invalid-option       |%p: invalid option -- '%1'                     |%p: unrecognized option: %1
unrecognized-option  |%p: unrecognized option '--%1'                 |%p: unrecognized option: %1
short-needs-argument |%p: option requires an argument -- '%1'        |%p: option requires an argument: %1
long-needs-argument  |%p: option '--%1' requires an argument         |%p: option requires an argument: %1
takes-no-argument    |%p: option '--%1' doesn't allow an argument    |%p: option does not take an argument: %1
ambiguous            |%p: option '--%1' is ambiguous; possibilities:%L|%p: option is ambiguous: %1
system-calls         |ioctl openat ioctl ioctl ioctl ioctl ioctl ioctl ioctl write close exit_group|ioctl open ioctl ioctl ioctl ioctl ioctl ioctl ioctl writev close exit_group
EOF
}

# c_library_text NAME [OPTION [POSSIBILITY...]]: the row NAME in the C library's column, with the
# program and the option put in.
c_library_text() {
	c_library_texts | awk -F '|' -v library="${SPI_XFER_C_LIBRARY:-glibc}" -v name="$1" -v prog="$PROG" \
		-v option="${2:-}" -v words="$*" '
		function trimmed(text) { gsub(/^ +| +$/, "", text); return text }
		NR == 1 { for (i = 2; i <= NF; i++) if (trimmed($i) == library) column = i; next }
		!column { exit }
		trimmed($1) != name { next }
		{
			n = split(words, word, " ")
			list = ""
			for (i = 3; i <= n; i++) list = list " '\''--" word[i] "'\''"
			text = trimmed($column)
			gsub(/%p/, prog, text); gsub(/%1/, option, text); gsub(/%L/, list, text)
			print text
			found = 1
		}
		END {
			if (!column) { print "frames.sh: no texts of the C library " library > "/dev/stderr"; exit 1 }
			if (!found) { print "frames.sh: no C library text " name > "/dev/stderr"; exit 1 }
		}'
}

# The system calls of a complete run with stdout a file, after the C library's start-up: the
# check whether stdout is a terminal, the open, the six set-up requests, the transfer, one write of
# the whole output, the close and the exit.
FLOOR=$(c_library_text system-calls)

# What the spidev stand-in records. The device is the program's first descriptor, FD, unless a
# case says otherwise.
FD=3
DONE="close 3\nexit 0\n"
ABORTED="signal 6\n"
# set_up MODE BITS SPEED [READ-MODE READ-BITS READ-SPEED]: the six set-up requests.
set_up() {
	printf '1 WR_MODE fd %s %s\n2 RD_MODE fd %s -> %s\n' $FD "$1" $FD "${4:-$1}"
	printf '3 WR_BITS_PER_WORD fd %s %s\n4 RD_BITS_PER_WORD fd %s -> %s\n' $FD "$2" $FD "${5:-$2}"
	printf '5 WR_MAX_SPEED_HZ fd %s %s\n6 RD_MAX_SPEED_HZ fd %s -> %s\n' $FD "$3" $FD "${6:-$3}"
}
# message SPEED DELAY BITS COUNT: the transfer request, with its buffers.
message() {
	printf '7 MESSAGE(1) fd %s len %s speed_hz %s delay_usecs %s bits_per_word %s' $FD $LEN "$1" "$2" "$3"
	printf ' cs_change 0 tx_nbits 0 rx_nbits 0 word_delay_usecs 0 pad 0 -> %s\n' "$4"
	printf 'tx %s\nrx before zeroed, buffers separate\n' "$TX"
}
