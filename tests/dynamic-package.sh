#!/bin/sh
# SPDX-License-Identifier: MIT
# A dynamic build (SPI_XFER_STATIC off, as for an SDK without a static C library) makes a package
# that depends on the C library that its programs link, carries none of the static programs'
# lintian override, and is lintian-clean: package-check.sh and lintian-check.sh over it, for a
# native build and for a cross build, where dpkg-shlibdeps finds the C library only where the
# build tells it to look.
# Usage: dynamic-package.sh SOURCE-DIR COMPILER ARCHITECTURE
set -u
source=$1
compiler=$2
architecture=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/ktap.sh"
ktap_print_header
. "$(dirname "$0")/toolchain.sh"

# The cross build's toolchain file, as an SDK writes one; its programs run under the emulator,
# which finds their loader in the cross C library's root.
toolchain_file "$tmp/armhf.cmake" arm arm-linux-gnueabihf-g++ arm-linux-gnueabihf-gcc
# name|configure option|architecture|emulator
while IFS='|' read -r name option want emulator; do
	build=$tmp/$name
	# Two jobs at once, as CTest is told (PROCESSORS).
	if cmake -S "$source" -B "$build" "$option" -DSPI_XFER_STATIC=OFF -DBUILD_TESTING=OFF >"$tmp/log" 2>&1 &&
		cmake --build "$build" --parallel 2 >>"$tmp/log" 2>&1; then
		ktap_test_pass "$name: the dynamic build"
	else
		cat "$tmp/log"
		ktap_test_fail "$name: the dynamic build"
		continue
	fi
	needed=$(readelf -dW "$build/spi-xfer-check" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
	[ -n "$needed" ] && ktap_test_pass "$name: the programs need $needed" || ktap_test_fail "$name: the programs of a dynamic build need no library"
	ktap_verdicts_of sh "$(dirname "$0")/package-check.sh" "$build" "$want" "$emulator" || :
	ktap_verdicts_of sh "$(dirname "$0")/lintian-check.sh" "$build" || :
done <<ROWS
native|-DCMAKE_CXX_COMPILER=$compiler|$architecture|
cross|-DCMAKE_TOOLCHAIN_FILE=$tmp/armhf.cmake|armhf|qemu-arm-static -L /usr/arm-linux-gnueabihf
ROWS
ktap_finished
