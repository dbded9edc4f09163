#!/bin/sh
# SPDX-License-Identifier: MIT
# The sources compile without a warning, as warnings are errors, against the C library's ioctl and
# against musl's, whose request is an int; and a row of the set-up table whose field has another
# size than its request carries does not compile.
# Usage: portable-check.sh COMPILER SOURCE-DIR
set -u
compiler=$1
source=$2
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$source/tests/ktap.sh"
ktap_print_header
flags="-std=c++17 -fsyntax-only -Wall -Wextra -Wconversion -Werror -DSPI_XFER_FRAME_REPEAT=1 -DSPI_XFER_PACKAGE_METADATA=\"{}\""

# compiles NAME [OPTION...]: every source compiles, with the OPTIONs.
compiles() {
	name=$1
	shift
	: >"$tmp/want"
	for file in "$source"/src/*.cpp; do
		$compiler $flags "$@" "$file" 2>&1
	done >"$tmp/got"
	ktap_judge "$name" "(no compiler output wanted)" "$tmp/want" "$tmp/got"
}
compiles "against this C library's ioctl"
compiles "against musl's ioctl" -I "$source/tests/musl"

# The speed request with the mode's one-byte field.
sed 's/set_up_row<SPI_IOC_WR_MAX_SPEED_HZ>(spi_settings.max_speed_hz,/set_up_row<SPI_IOC_WR_MAX_SPEED_HZ>(spi_settings.mode,/' \
	"$source/src/main.cpp" >"$tmp/main.cpp"
if cmp -s "$source/src/main.cpp" "$tmp/main.cpp"; then
	ktap_test_fail "no set-up row for the speed to change in src/main.cpp"
elif $compiler $flags -I "$source/src" "$tmp/main.cpp" >"$tmp/log" 2>&1; then
	ktap_test_fail "a one-byte field for the speed request compiles"
elif grep -q 'the request takes a field of another size' "$tmp/log"; then
	ktap_test_pass "a one-byte field for the speed request does not compile"
else
	ktap_test_fail "a one-byte field for the speed request fails otherwise:"
	cat "$tmp/log"
fi
ktap_finished
