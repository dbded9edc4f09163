#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that an unstripped program is what ships: a self-contained executable for its target
# (no program interpreter, static, the file type and attributes the target needs) built hardened
# (stack protector and fortified calls in its own code, RELRO, a stack that is not executable,
# and position independence where the link is static-pie).
# Usage: elf-check.sh [--no-fortify] PROGRAM OBJECTS OBJDUMP FILE-TYPE LINKAGE [READELF-A-LINE...]
# (OBJECTS: the program's objects, apart by semicolons, as CMake lists them)
# (--no-fortify for a compiler that glibc's fortified printf does not serve, such as clang, and for
# a C library that has none, such as musl)
set -u
fortify=yes
[ "$1" = --no-fortify ] && { fortify=; shift; }
program=$1
objects=$2
objdump=$3
file_type=$4
linkage=$5
shift 5
. "$(dirname "$0")/ktap.sh"
ktap_print_header

description=$(file -b "$program")
case "$description" in
"$file_type"*"$linkage"*) ;;
*) ktap_test_fail "$program: file says: $description" ;;
esac
for line in "$@"; do
	readelf -A "$program" | grep -qF "$line" || ktap_test_fail "$program: readelf -A lacks '$line'"
done

segments=$(readelf -lW "$program")
echo "$segments" | grep -q INTERP && ktap_test_fail "$program: has a program interpreter"
echo "$segments" | grep -q GNU_RELRO || ktap_test_fail "$program: no RELRO segment"
echo "$segments" | grep -E '^ *GNU_STACK' | grep -q 'RWE' && ktap_test_fail "$program: executable stack"
echo "$segments" | grep -q GNU_STACK || ktap_test_fail "$program: no GNU_STACK segment: the stack's protection is left to the loader"

type=$(readelf -hW "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
if [ "$linkage" = "static-pie linked" ]; then
	[ "$type" = DYN ] || ktap_test_fail "$program: static-pie, yet of type $type"
	readelf -dW "$program" | grep -q 'BIND_NOW\|FLAGS.*NOW' || ktap_test_fail "$program: relocations not bound at start"
else
	[ "$type" = EXEC ] || ktap_test_fail "$program: type $type"
fi

# The program's own code, not the C library's: the frame buffers are on the stack and guarded,
# and printf goes through its checking form. The call to the guard's failure is seen among the
# function's relocations in its object, as every processor names it there (MIPS, say, calls
# through its GOT, which the program's disassembly does not name); the function runs on over the
# local labels that some processors' disassembly shows (RISC-V's .L).
guarded=
for object in $(echo "$objects" | tr ';' ' '); do
	"$objdump" -dr "$object" | awk '/^[0-9a-f]+ <.*>:$/ { inside = /<_Z19exchange_test_framei>:$/ || inside && /<[.]L/ } inside' |
		grep -q '__stack_chk_fail' && guarded=yes
done
[ -n "$guarded" ] || ktap_test_fail "$program: exchange_test_frame has no stack protector"
[ -z "$fortify" ] || nm "$program" | grep -qw '__printf_chk' || ktap_test_fail "$program: printf is not fortified"

! ktap_none_failed || ktap_test_pass "$program"
ktap_finished
