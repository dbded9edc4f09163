#!/bin/sh
# SPDX-License-Identifier: MIT
# A program says what it is: it carries one ELF package note (owner FDO, type 0xcafe1a7e) whose
# JSON names its package, version, architecture and C library, as readelf -n prints it, in a
# PT_NOTE segment, where a core-dump handler such as systemd-coredump reads it in a core file.
# Usage: note-check.sh PROGRAM ARCHITECTURE C-LIBRARY VERSION
set -u
program=$1
architecture=$2
library=$3
version=$4
. "$(dirname "$0")/ktap.sh"
ktap_print_header

notes=$(readelf -nW "$program" | grep -c 'FDO_PACKAGING_METADATA')
metadata=$(readelf -nW "$program" | sed -n 's/.*FDO_PACKAGING_METADATA[[:space:]]*Packaging Metadata: //p')
if [ "$notes" -ne 1 ]; then
	ktap_test_fail "$program: $notes package notes"
else
	# The object's members against those wanted: each is there with its value, whatever else
	# the object holds. A package note's values are all strings, so a value of another kind is
	# refused with the rest of what is not JSON.
	problems=$(LC_ALL=C metadata=$metadata awk '
	function refuse(why) {
		print "not JSON: " why " at character " at
		exit
	}
	function blanks() {
		while (at <= length(text) && index(" \t\n\r", substr(text, at, 1)))
			at++
	}
	function next_is(c) {
		blanks()
		if (substr(text, at, 1) != c)
			return 0
		at++
		return 1
	}
	function string(   value, c, code, digit) {
		if (!next_is("\""))
			refuse("no string")
		for (value = ""; at <= length(text); at++) {
			c = substr(text, at, 1)
			if (c == "\"") {
				at++
				return value
			}
			if (c < " ")
				refuse("a control character in a string")
			if (c == "\\") {
				c = substr(text, ++at, 1)
				if (c == "u" && substr(text, at + 1, 4) ~ /^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$/) {
					# An ASCII character as itself; any other stays escaped, as no
					# wanted value holds one.
					for (code = digit = 0; digit < 4; digit++)
						code = code * 16 + index("0123456789abcdef", tolower(substr(text, at + 1 + digit, 1))) - 1
					c = code < 128 ? sprintf("%c", code) : "\\u" substr(text, at + 1, 4)
					at += 4
				} else if (index("bfnrt", c))
					c = substr("\b\f\n\r\t", index("bfnrt", c), 1)
				else if (!index("\"\\/", c))
					refuse("an unknown escape")
			}
			value = value c
		}
		refuse("a string that does not end")
	}
	BEGIN {
		text = ENVIRON["metadata"]
		at = 1
		if (!next_is("{"))
			refuse("no object")
		if (!next_is("}")) {
			do {
				key = string()
				if (!next_is(":"))
					refuse("no colon")
				got[key] = string()
			} while (next_is(","))
			if (!next_is("}"))
				refuse("no end of the object")
		}
		blanks()
		if (at <= length(text))
			refuse("text after the object")
		for (i = 1; i < ARGC; i += 2) {
			if (!(ARGV[i] in got))
				print ARGV[i] " is missing, not \"" ARGV[i + 1] "\""
			else if (got[ARGV[i]] != ARGV[i + 1])
				print ARGV[i] " is \"" got[ARGV[i]] "\", not \"" ARGV[i + 1] "\""
		}
	}' type deb name spi-xfer-check version "$version" architecture "$architecture" libc "$library")
	[ -z "$problems" ] && ktap_test_pass "$program: the package note $metadata" ||
		ktap_test_fail "$program: the package note $metadata: $(echo $problems)"
fi

# The sections of each PT_NOTE segment, as the program's headers map them.
in_note_segment=$(readelf -lW "$program" | awk '
	/^Program Headers:/ { headers = 1; next }
	headers && /^ *$/ { headers = 0 }
	# A program with an interpreter names it on a line of its own, which is no segment.
	headers && $1 != "Type" && $1 !~ /^\[/ { types[count++] = $1 }
	/Section to Segment mapping:/ { mapping = 1; next }
	mapping && $1 ~ /^[0-9]+$/ && types[$1 + 0] == "NOTE" { for (i = 2; i <= NF; i++) if ($i == ".note.package") print "yes" }')
[ -n "$in_note_segment" ] && ktap_test_pass "$program: the note is in a PT_NOTE segment" ||
	ktap_test_fail "$program: no PT_NOTE segment holds .note.package"
ktap_finished
