# SPDX-License-Identifier: MIT
# Says what a dump, one hexadecimal byte a line, shows against the frame sent (tx, the bytes
# apart by blanks) at a word size of bits: "exact", "low N bits" (each word, of one, two or four
# bytes as the word size takes, came back as its low N bits with the rest zero, as a controller
# that shifts N-bit words gives it back), "zeros" or "differs".
function value(hex) { return (index("0123456789ABCDEF", substr(hex, 1, 1)) - 1) * 16 + index("0123456789ABCDEF", substr(hex, 2, 1)) - 1 }
# The mask of the k-th byte (from 0) of a little-endian word whose low bits bits are kept.
function mask(k, left) { left = bits - 8 * k; return left >= 8 ? 256 : left > 0 ? 2 ^ left : 1 }
BEGIN {
	sent = split(tx, frame, " ")
	size = bits > 16 ? 4 : bits > 8 ? 2 : 1
	exact = low = zeros = 1
}
{
	got = value($0)
	want = value(frame[NR])
	if (got != want) exact = 0
	if (got != want % mask((NR - 1) % size)) low = 0
	if (got != 0) zeros = 0
}
END {
	if (NR != sent) print "differs"
	else if (exact) print "exact"
	else if (low && bits % 8 != 0) print "low " bits " bits"
	else if (zeros) print "zeros"
	else print "differs"
}
