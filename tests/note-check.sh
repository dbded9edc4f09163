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
. "$(dirname "$0")/verdict.sh"

notes=$(readelf -nW "$program" | grep -c 'FDO_PACKAGING_METADATA')
metadata=$(readelf -nW "$program" | sed -n 's/.*FDO_PACKAGING_METADATA[[:space:]]*Packaging Metadata: //p')
if [ "$notes" -ne 1 ]; then
	fail "$program: $notes package notes"
else
	problems=$(python3 -c '
import json, sys
want = dict(zip(["type", "name", "version", "architecture", "libc"], sys.argv[2:]))
try:
    got = json.loads(sys.argv[1])
except ValueError as error:
    sys.exit("not JSON: %s" % error)
for key, value in want.items():
    if got.get(key) != value:
        print("%s is %r, not %r" % (key, got.get(key), value))
' "$metadata" deb spi-xfer-check "$version" "$architecture" "$library" 2>&1)
	[ -z "$problems" ] && pass "$program: the package note $metadata" ||
		fail "$program: the package note $metadata: $(echo $problems)"
fi

# The sections of each PT_NOTE segment, as the program's headers map them.
in_note_segment=$(readelf -lW "$program" | awk '
	/^Program Headers:/ { headers = 1; next }
	headers && /^ *$/ { headers = 0 }
	# A program with an interpreter names it on a line of its own, which is no segment.
	headers && $1 != "Type" && $1 !~ /^\[/ { types[count++] = $1 }
	/Section to Segment mapping:/ { mapping = 1; next }
	mapping && $1 ~ /^[0-9]+$/ && types[$1 + 0] == "NOTE" { for (i = 2; i <= NF; i++) if ($i == ".note.package") print "yes" }')
[ -n "$in_note_segment" ] && pass "$program: the note is in a PT_NOTE segment" ||
	fail "$program: no PT_NOTE segment holds .note.package"
finish
