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
	# The one form that the build writes (CMakeLists.txt): these members, in this order, each a string.
	wanted=$(printf '{"type":"deb","name":"spi-xfer-check","version":"%s","architecture":"%s","libc":"%s"}' \
		"$version" "$architecture" "$library")
	ktap_judge_text "$program: the package note" "$wanted" "$metadata"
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
