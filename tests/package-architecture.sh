#!/bin/sh
# SPDX-License-Identifier: MIT
# The package's architecture on a cross build, from toolchain files that name the processor as
# SDKs do (Yocto's and Buildroot's arm, armv7-a, aarch64) or as the kernel does: 32-bit ARM is
# armhf or armel by the compiler's float ABI; a processor of no known architecture makes no
# package, saying so, where CPack would make one of this machine's, and cpack then says how to name
# one; SPI_XFER_DEBIAN_ARCHITECTURE names it, for a processor that SDKs name otherwise (a Yocto
# tune). Each is configured; the first is built and packed as well, as a user of the SDK does.
# Usage: package-architecture.sh SOURCE-DIR COMPILER   (COMPILER: this machine's C++ compiler)
set -u
source=$1
compiler=$2
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/ktap.sh"
ktap_print_header
. "$(dirname "$0")/toolchain.sh"

# processor|compiler|flags|architecture by hand|architecture ("-": no package).
cat >"$tmp/rows" <<EOF
arm|arm-linux-gnueabihf-g++|||armhf
armv7-a|arm-linux-gnueabihf-g++|||armhf
armv7l|arm-linux-gnueabihf-g++|||armhf
arm|arm-linux-gnueabihf-g++|-mfloat-abi=softfp||armel
aarch64|aarch64-linux-gnu-g++|||arm64
arm64|aarch64-linux-gnu-g++|||arm64
x86_64|$compiler|||amd64
xtensa|$compiler|||-
cortexa9hf-neon|arm-linux-gnueabihf-g++|||-
cortexa9hf-neon|arm-linux-gnueabihf-g++||armhf|armhf
EOF

n=0
while IFS='|' read -r processor cxx flags by_hand architecture; do
	n=$((n + 1))
	toolchain_file "$tmp/toolchain-$n.cmake" "$processor" "$cxx" "" "$flags"
	cmake -S "$source" -B "$tmp/build-$n" -DCMAKE_TOOLCHAIN_FILE="$tmp/toolchain-$n.cmake" -DBUILD_TESTING=OFF \
		${by_hand:+-DSPI_XFER_DEBIAN_ARCHITECTURE=$by_hand} >"$tmp/log-$n" 2>&1 &
done <"$tmp/rows"
wait

n=0
while IFS='|' read -r processor cxx flags by_hand architecture; do
	n=$((n + 1))
	row="$processor${flags:+ $flags}${by_hand:+ named $by_hand by hand}, $(basename "$cxx")"
	build=$tmp/build-$n
	if ! grep -q '^-- Generating done' "$tmp/log-$n"; then
		cat "$tmp/log-$n"
		ktap_test_fail "$row: the configure"
	elif [ "$architecture" = - ]; then
		got=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
		(cd "$build" && cpack >"$tmp/cpack-$n" 2>&1)
		cpack_status=$?
		if [ -n "$got" ]; then
			ktap_test_fail "$row: a package is made, of $got"
		elif ! grep -q "^-- Making no package: no Debian architecture is known for the processor $processor " "$tmp/log-$n"; then
			ktap_test_fail "$row: no package, but the configure does not say why"
		elif [ $cpack_status -eq 0 ] || ! tr -s ' \n' '  ' <"$tmp/cpack-$n" |
			grep -q "no Debian architecture is known for the processor $processor: name the package's with -DSPI_XFER_DEBIAN_ARCHITECTURE=ARCHITECTURE"; then
			cat "$tmp/cpack-$n"
			ktap_test_fail "$row: cpack does not say how to name the architecture (status $cpack_status)"
		else
			ktap_test_pass "$row: no package, saying so, and cpack says how to name one"
		fi
	else
		got=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" 2>/dev/null)
		ktap_judge_text "$row: $architecture" "$architecture" "$got"
	fi
done <"$tmp/rows"

# What the first row's user gets.
build=$tmp/build-1
if cmake --build "$build" --parallel >"$tmp/log" 2>&1 && (cd "$build" && cpack >>"$tmp/log" 2>&1); then
	debs=$(cd "$build" && ls *.deb)
	[ "$debs" = "spi-xfer-check_$(sed -n '1s/^spi-xfer-check (\([^)]*\)).*/\1/p' "$source/CHANGELOG")_armhf.deb" ] &&
		ktap_test_pass "cpack makes $debs" || ktap_test_fail "cpack makes: $debs"
else
	cat "$tmp/log"
	ktap_test_fail "the build and cpack of the first row"
fi
ktap_finished
