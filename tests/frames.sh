# SPDX-License-Identifier: MIT
# What the tables expect of the program named by KTAP_PROG (the program under test, as the test
# library, tests/ktap.sh, names it), all made from the frame's bytes: FRAME_HELP (the usage line and
# help), FRAME_TX (the bytes sent), FRAME_LEN, FRAME_LOOPED (the dump of the frame given back
# whole), frame_layout (the dumps of the stand-in's other rows), frame_report, FRAME_FLOOR (the
# system calls of a complete run), frame_c_library_text (the C library's own words) and what the
# spidev stand-in records (frame_set_up, frame_message, FRAME_FD, FRAME_DONE, FRAME_ABORTED); and
# FRAME_PROGRAMS, the build's programs. Sourced by the tables, the board's check and its probes, the
# documents check, the checks of the package and of an install, the LAVA job's maker and the
# benches; without KTAP_PROG it gives what is of no one program. Every name it sets begins with
# FRAME_ (a value) or frame_ (a function, or a value of its own making), so that a reader of a
# script that sources it knows where such a name comes from. It reads KTAP_PROG, SPI_XFER_PROGRAMS
# and SPI_XFER_C_LIBRARY alone, and ends the shell that sources it where the build's list of
# programs cannot be read or KTAP_PROG is none of them.

# The build's programs, FRAME_PROGRAMS, one a line, from its list of them: the file that
# SPI_XFER_PROGRAMS names, BUILD-DIR/programs, one "NAME COPIES" a line, which the build makes.
FRAME_PROGRAMS=$(awk '{ print $1 }' "${SPI_XFER_PROGRAMS:-/nonexistent}" 2>/dev/null || :)
if [ -z "$FRAME_PROGRAMS" ]; then
	echo "frames.sh: SPI_XFER_PROGRAMS names no build's list of programs: '${SPI_XFER_PROGRAMS:-}'" >&2
	exit 1
fi

# frame_layout [count=N] [fill=XX]: the dump of the frame sent, as the program prints it: an empty
# line, then six values a line, each followed by a blank; with count=N the bytes from the N-th on as
# 00, as a transfer that filled N bytes leaves them; with fill=XX every byte XX. The stand-in's rows
# want the program's exact output, its dump's text too, which spi-xfer-loopback judges but does not
# print: so the dumps they want are made here, and tests/loopback.test holds FRAME_LOOPED to the
# command, which must take it for the frame come back. What a dump is against the frame, as words
# of each size give it back, is the command's alone to say.
frame_layout() {
	echo $FRAME_TX | tr ' ' '\n' | awk '
		NR == 1 { print "" }
		{
			byte = $0
			if (count != "" && NR > count) byte = "00"
			if (fill != "") byte = fill
			printf "%s ", byte
		}
		NR % 6 == 0 { print "" }
		END { if (NR % 6) print "" }' "$@"
}
# frame_report MODE BITS SPEED: the three report lines.
frame_report() {
	printf 'spi mode: %s\nbits per word: %s\nmax speed: %s Hz (%s KHz)\n' "$1" "$2" "$3" $(($3 / 1000))
}

# The C library's own words, which the programs print as they are: perror's error texts, getopt's
# diagnostics, and the system calls that make a complete run. One row a text, one column a
# library; SPI_XFER_C_LIBRARY (glibc or musl, as the build's configure found it; glibc where it is
# unset) chooses the column. In a diagnostic, %p is the program, %1 the option as the parser names
# it, and %L the options that an ambiguous one could be, each as '--NAME'. Read through
# frame_c_library_texts alone.
frame_c_library_table() {
	cat <<'EOF'
text                 |glibc                                          |musl
0                    |Success                                        |No error information
ENOENT               |No such file or directory                      |No such file or directory
EIO                  |Input/output error                             |I/O error
ENXIO                |No such device or address                      |No such device or address
EBADF                |Bad file descriptor                            |Bad file descriptor
EACCES               |Permission denied                              |Permission denied
EBUSY                |Device or resource busy                        |Resource busy
ENODEV               |No such device                                 |No such device
EINVAL               |Invalid argument                               |Invalid argument
ENOTTY               |Inappropriate ioctl for device                 |Not a tty
ENOSPC               |No space left on device                        |No space left on device
EPIPE                |Broken pipe                                    |Broken pipe
ESHUTDOWN            |Cannot send after transport endpoint shutdown  |Cannot send after socket shutdown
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

# frame_c_library_texts [LIBRARY]: the table's one reader. Without LIBRARY, the libraries it has a
# column for, one a line; with it, each row's name and that library's text as the table has it, a
# tab between. Fails for a library it has no column for.
frame_c_library_texts() {
	frame_c_library_table | awk -F '|' -v library="${1:-}" '
		function trimmed(text) { gsub(/^ +| +$/, "", text); return text }
		NR == 1 && library == "" { for (i = 2; i <= NF; i++) print trimmed($i); exit }
		NR == 1 {
			for (i = 2; i <= NF; i++) if (trimmed($i) == library) column = i
			if (column) next
			print "frames.sh: no texts of the C library " library > "/dev/stderr"
			exit 1
		}
		{ print trimmed($1) "\t" trimmed($column) }'
}

# frame_c_library_text NAME [OPTION [POSSIBILITY...]]: the row NAME in the C library's column,
# with the program and the option put in.
frame_c_library_text() {
	frame_c_library_texts "${SPI_XFER_C_LIBRARY:-glibc}" | awk -F '\t' -v name="$1" -v prog="${KTAP_PROG:-}" \
		-v option="${2:-}" -v words="$*" '
		$1 != name { next }
		{
			n = split(words, word, " ")
			list = ""
			for (i = 3; i <= n; i++) list = list " '\''--" word[i] "'\''"
			text = $2
			gsub(/%p/, prog, text); gsub(/%1/, option, text); gsub(/%L/, list, text)
			print text
			found = 1
		}
		END { if (!found) { print "frames.sh: no C library text " name > "/dev/stderr"; exit 1 } }'
}

# The system calls of a complete run with stdout a file, after the C library's start-up: the
# check whether stdout is a terminal, the open, the six set-up requests, the transfer, one write of
# the whole output, the close and the exit.
FRAME_FLOOR=$(frame_c_library_text system-calls)

# What the spidev stand-in records. The device is the program's first descriptor, FRAME_FD, unless
# a case says otherwise.
FRAME_FD=3
FRAME_DONE="close 3\nexit 0\n"
FRAME_ABORTED="signal 6\n"
# frame_set_up MODE BITS SPEED [READ-MODE READ-BITS READ-SPEED]: the six set-up requests.
frame_set_up() {
	printf '1 WR_MODE fd %s %s\n2 RD_MODE fd %s -> %s\n' $FRAME_FD "$1" $FRAME_FD "${4:-$1}"
	printf '3 WR_BITS_PER_WORD fd %s %s\n4 RD_BITS_PER_WORD fd %s -> %s\n' $FRAME_FD "$2" $FRAME_FD "${5:-$2}"
	printf '5 WR_MAX_SPEED_HZ fd %s %s\n6 RD_MAX_SPEED_HZ fd %s -> %s\n' $FRAME_FD "$3" $FRAME_FD "${6:-$3}"
}
# frame_message SPEED DELAY BITS COUNT: the transfer request, with its buffers.
frame_message() {
	printf '7 MESSAGE(1) fd %s len %s speed_hz %s delay_usecs %s bits_per_word %s' $FRAME_FD $FRAME_LEN "$1" "$2" "$3"
	printf ' cs_change 0 tx_nbits 0 rx_nbits 0 word_delay_usecs 0 pad 0 -> %s\n' "$4"
	printf 'tx %s\nrx before zeroed, buffers separate\n' "$FRAME_TX"
}

# What follows is of one program: without KTAP_PROG, the rest is all.
[ -n "${KTAP_PROG:-}" ] || return 0

FRAME_HELP="Usage: $KTAP_PROG [-DsbdlHOLC3]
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

# The copies of the base frame that KTAP_PROG sends, as the build's list has them.
frame_copies=$(awk -v name="${KTAP_PROG##*/}" '$1 == name { print $2 }' "$SPI_XFER_PROGRAMS")
if [ -z "$frame_copies" ]; then
	echo "frames.sh: ${KTAP_PROG##*/} is no program of $SPI_XFER_PROGRAMS" >&2
	exit 1
fi
frame_base="FF FF FF FF FF FF 40 00 00 00 00 95 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF DE AD BE EF BA AD F0 0D"
FRAME_TX=$frame_base
frame_copy=1
while [ $frame_copy -lt $frame_copies ]; do
	FRAME_TX="$FRAME_TX $frame_base"
	frame_copy=$((frame_copy + 1))
done
FRAME_LEN=$((38 * frame_copies))

FRAME_LOOPED="$(frame_layout)
"
