# SPDX-License-Identifier: MIT
# What the tables expect of the program named by PROG: HELP (the usage line and help), TX (the
# bytes sent), LEN, LOOPED (the dump of a looped-back bus), the helpers lines, filled, masked and
# report, and what the spidev stand-in records (set_up, message, DONE, ABORTED). Sourced by the
# tables.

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

# lines TEXT N: N lines of TEXT.
lines() {
	n=0
	while [ $n -lt "$2" ]; do
		printf '%s\n' "$1"
		n=$((n + 1))
	done
}

# The dump when every byte comes back unchanged.
if [ $copies -eq 1 ]; then
	LOOPED="
FF FF FF FF FF FF 
40 00 00 00 00 95 
FF FF FF FF FF FF 
FF FF FF FF FF FF 
FF FF FF FF FF FF 
DE AD BE EF BA AD 
F0 0D 
"
else
	NINETEEN="FF FF FF FF FF FF 
40 00 00 00 00 95 
FF FF FF FF FF FF 
FF FF FF FF FF FF 
FF FF FF FF FF FF 
DE AD BE EF BA AD 
F0 0D FF FF FF FF 
FF FF 40 00 00 00 
00 95 FF FF FF FF 
FF FF FF FF FF FF 
FF FF FF FF FF FF 
FF FF DE AD BE EF 
BA AD F0 0D FF FF 
FF FF FF FF 40 00 
00 00 00 95 FF FF 
FF FF FF FF FF FF 
FF FF FF FF FF FF 
FF FF FF FF DE AD 
BE EF BA AD F0 0D 
"
	LOOPED="
$NINETEEN$NINETEEN"
fi

# filled BYTE: the dump when every position holds BYTE.
filled() {
	line="$1 $1 $1 $1 $1 $1 "
	echo
	if [ $copies -eq 1 ]; then
		lines "$line" 6
		echo "$1 $1 "
	else
		lines "$line" 38
	fi
}

# masked BITS: the looped-back dump as a controller that shifts words of BITS (1 to 7) gives it
# back, each byte without its bits from BITS on.
masked() {
	printf '%s' "$LOOPED" | awk -v bits="$1" 'function value(h) { return index("0123456789ABCDEF", h) - 1 }
		{ out = ""; for (i = 1; i <= NF; i++) out = out sprintf("%02X ",
			(value(substr($i, 1, 1)) * 16 + value(substr($i, 2, 1))) % 2 ^ bits); print out }'
}

# report MODE BITS SPEED: the three report lines.
report() {
	printf 'spi mode: %s\nbits per word: %s\nmax speed: %s Hz (%s KHz)\n' "$1" "$2" "$3" $(($3 / 1000))
}


# What the spidev stand-in records. The device is the program's first descriptor, FD, unless a
# case says otherwise.
FD=3
DONE="close 3\nexit 0\n"
ABORTED="signal SIGABRT\n"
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
