#!/bin/sh
# SPDX-License-Identifier: MIT
# A program, stripped, weighs at most 1.10 times the plainest C program of its job built with the
# same toolchain (bench/plain.c): what C++ brings costs the programs next to nothing.
# Usage: size-check.sh STRIP PROGRAM PLAIN
set -u
strip=$1
. "$(dirname "$0")/ktap.sh"
ktap_print_header
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$strip" -o "$tmp/program" "$2" && "$strip" -o "$tmp/plain" "$3" || exit 1
program=$(wc -c <"$tmp/program")
plain=$(wc -c <"$tmp/plain")
if [ $((program * 100)) -le $((plain * 110)) ]; then
	ktap_test_pass "$(basename "$2"), $program bytes stripped, within 1.10 times the plain C program's $plain"
else
	ktap_test_fail "$(basename "$2"), $program bytes stripped, beyond 1.10 times the plain C program's $plain"
fi
ktap_finished
