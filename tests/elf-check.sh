#!/bin/sh
# Checks that a program is a self-contained executable for its target: no program interpreter,
# statically linked, and the file type and attributes that target needs.
# Usage: elf-check.sh PROGRAM FILE-TYPE [READELF-A-LINE...]
set -u
program=$1
file_type=$2
shift 2
failed=0

fail() { echo "FAIL: $program: $*"; failed=1; }

description=$(file -b "$program")
case "$description" in
"$file_type"*"statically linked"*) ;;
*) fail "file says: $description" ;;
esac
readelf -l "$program" | grep -q 'INTERP' && fail "has a program interpreter"
for line in "$@"; do
	readelf -A "$program" | grep -qF "$line" || fail "readelf -A lacks '$line'"
done
[ "$failed" -eq 0 ] && echo "PASS: $program"
exit "$failed"
