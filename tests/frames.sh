# The frames and dumps the tables expect, for the program named by PROG: TX (the bytes sent),
# LEN, LOOPED (the dump of a looped-back bus), and the helpers lines, filled and report.
# Sourced by the tables.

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

