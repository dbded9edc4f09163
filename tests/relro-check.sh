#!/bin/sh
# SPDX-License-Identifier: MIT
# What becomes of a static program's RELRO segment at run time, as its C library's start-up leaves
# it when the program opens its device: glibc makes it read-only; musl leaves it writable, as the
# manual's CAVEATS say. Read in the program's memory map, which the spidev stand-in takes.
# Usage: relro-check.sh STANDIN PROGRAM LIBRARY   (LIBRARY: glibc or musl)
set -u
standin=$1
program=$(readlink -f "$2")
library=$3
. "$(dirname "$0")/ktap.sh"
ktap_print_header
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case $library in
glibc) want=read-only ;;
musl) want=writable ;;
*) ktap_test_fail "no RELRO is known of the C library $library" || ktap_finished ;;
esac

"$standin" --device /dev/null --maps "$tmp/maps" "$program" -D /dev/null -l >/dev/null || exit 1
readelf -lhW "$program" >"$tmp/headers"
# The load address is that of the first mapping of the file, where its first page lies; a program
# that is not position-independent lies where its headers say.
got=$(program=$program awk '
	function hex(text,   value, i) {
		for (i = 1; i <= length(text); i++)
			value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
		return value
	}
	function refuse(why) {
		print "relro-check.sh: " why >"/dev/stderr"
		exit 1
	}
	FILENAME == ARGV[1] && $1 == "Type:" && $2 == "DYN" { pie = 1 }
	FILENAME == ARGV[1] && $1 == "LOAD" && first == "" { first = hex(substr($3, 3)) }
	FILENAME == ARGV[1] && $1 == "GNU_RELRO" { relro = hex(substr($3, 3)) }
	FILENAME == ARGV[2] && substr($0, length($0) - length(ENVIRON["program"])) == " " ENVIRON["program"] {
		mine[++mapped] = $0
	}
	END {
		if (relro == "")
			refuse("no GNU_RELRO segment")
		if (!mapped)
			refuse("no mapping of " ENVIRON["program"])
		split(mine[1], range, "-")
		base = pie ? hex(range[1]) - (first - first % 4096) : 0
		for (i = 1; i <= mapped; i++) {
			split(mine[i], fields, " ")
			split(fields[1], range, "-")
			if (base + relro >= hex(range[1]) && base + relro < hex(range[2])) {
				print fields[2] ~ /^r-/ ? "read-only" : fields[2] ~ /^rw/ ? "writable" : fields[2]
				exit
			}
		}
		refuse("no mapping holds the RELRO segment")
	}
' "$tmp/headers" "$tmp/maps") || exit 1
if [ "$got" = "$want" ]; then
	ktap_test_pass "$(basename "$program")'s RELRO segment is $got at run time, as $library leaves it"
else
	ktap_test_fail "$(basename "$program")'s RELRO segment is $got at run time, not $want as with $library"
fi
ktap_finished
