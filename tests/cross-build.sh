#!/bin/sh
# SPDX-License-Identifier: MIT
# The programs for another processor (a row of tests/processors), as a user of an SDK builds them:
# a toolchain file that names the processor and the compilers alone, nothing of the project's own
# cmake/, and the qemu user emulator given on the command line. The build must configure with every
# test asked for and build with warnings as errors; its tests, which run the programs under the
# emulator, must pass: the no-device tables (the help, the option errors, the open failures), the
# option unit tests, the ELF checks, the package of the row's Debian architecture and lintian, and
# the package note; and it must say which tables cannot run there.
# Usage: cross-build.sh SOURCE-DIR PROCESSOR COMPILERS ARCHITECTURE EMULATOR
set -u
source=$1
processor=$2
compilers=$3
architecture=$4
emulator=$5
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/ktap.sh"
ktap_print_header
. "$(dirname "$0")/toolchain.sh"

toolchain_file "$tmp/toolchain.cmake" "$processor" "$compilers-g++" "$compilers-gcc"
build=$tmp/build
# Two jobs at once, in the build and in its tests, as CTest is told (PROCESSORS).
if cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$tmp/toolchain.cmake" -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
	-DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DSPI_XFER_ALL_TESTS=ON >"$tmp/log" 2>&1 &&
	cmake --build "$build" --parallel 2 >>"$tmp/log" 2>&1; then
	ktap_test_pass "$processor: the build with $compilers-g++"
else
	cat "$tmp/log"
	ktap_test_fail "$processor: the build with $compilers-g++" || ktap_finished
fi

SPI_XFER_PROGRAMS=$build/programs
. "$(dirname "$0")/frames.sh"
# The tests that must be there, so that passing proves each.
tests=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
for wanted in package lintian options $(for program in $FRAME_PROGRAMS; do
	echo command-line/$program plain/$program elf/$program note/$program; done); do
	echo "$tests" | grep -qxF "$wanted" || ktap_test_fail "$processor: the build has no test $wanted"
done
# An ARM build has emulated boards too, which its own preset runs.
if ctest --test-dir "$build" --label-exclude board --parallel 2 --output-on-failure >"$tmp/tests" 2>&1; then
	ktap_test_pass "$processor: $(grep -o '[0-9]* tests failed out of [0-9]*' "$tmp/tests" | sed 's/^0 tests failed out of/the/') tests under $emulator"
else
	cat "$tmp/tests"
	ktap_test_fail "$processor: the tests under $emulator"
fi
got=$(dpkg-deb -f "$build"/package/*.deb Architecture 2>/dev/null)
[ "$got" = "$architecture" ] && ktap_test_pass "$processor: the package is $architecture's" ||
	ktap_test_fail "$processor: the package's architecture is \"$got\", not $architecture"
# The driver stand-in follows this machine's processor alone.
left_out="the tables through the driver stand-in, memcheck, the documents check, the containment check and the distribution build"
grep -q "^Leaving out $left_out: " "$build/left-out" && ktap_test_pass "$processor: it says which tables cannot run there" ||
	ktap_test_fail "$processor: it does not say: Leaving out $left_out"
sed 's/^/# /' "$build/left-out"
ktap_finished
