#!/bin/sh
# SPDX-License-Identifier: MIT
# A dynamic build (SPI_XFER_STATIC off, as for an SDK without a static C library) makes a package
# that depends on the C library that its programs link, carries none of the static programs'
# lintian override, and is lintian-clean: package-check.sh and lintian-check.sh over it.
# Usage: dynamic-package.sh SOURCE-DIR COMPILER ARCHITECTURE
set -u
source=$1
compiler=$2
architecture=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/verdict.sh"

if cmake -S "$source" -B "$tmp/build" -DCMAKE_CXX_COMPILER="$compiler" -DSPI_XFER_STATIC=OFF -DBUILD_TESTING=OFF \
	>"$tmp/log" 2>&1 && cmake --build "$tmp/build" --parallel >>"$tmp/log" 2>&1; then
	pass "the dynamic build"
else
	cat "$tmp/log"
	fail "the dynamic build" || finish
fi
needed=$(readelf -dW "$tmp/build/spi-xfer-check" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
[ -n "$needed" ] && pass "the programs need $needed" || fail "the programs of a dynamic build need no library"
verdicts_of sh "$(dirname "$0")/package-check.sh" "$tmp/build" "$architecture" || :
verdicts_of sh "$(dirname "$0")/lintian-check.sh" "$tmp/build" || :
finish
