# What the tables expect of the program named by PROG: HELP (the usage line and help), TX (the
# bytes sent), LEN, LOOPED (the dump of a looped-back bus), and the helpers lines, filled and
# report. Sourced by the tables.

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

# report MODE BITS SPEED: the three report lines.
report() {
	printf 'spi mode: %s\nbits per word: %s\nmax speed: %s Hz (%s KHz)\n' "$1" "$2" "$3" $(($3 / 1000))
}

