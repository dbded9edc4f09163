#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds as a distribution's build system does: no preset, no build type, testing off, and a
# compiler that warns of something the project's compilers do not (-Wpadded stands in for a
# newer compiler's new warning). The warning must not stop the build, and testing off must build
# the two programs alone.
# Usage: distribution-build.sh SOURCE-DIR COMPILER [TOOLCHAIN-FILE]   (the build's own toolchain
# file, where it has one, names its compiler)
set -u
source=$1
compiler=$2
toolchain=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
	echo "FAIL: $*"
	failed=1
}

if [ -n "$toolchain" ]; then
	set -- -DCMAKE_TOOLCHAIN_FILE="$toolchain"
else
	set -- -DCMAKE_CXX_COMPILER="$compiler"
fi
# The flags come as a distribution's build system gives them, in the environment, after the
# toolchain's own.
if ! CXXFLAGS=-Wpadded cmake -S "$source" -B "$tmp/build" "$@" \
	-DBUILD_TESTING=OFF >"$tmp/log" 2>&1 || ! cmake --build "$tmp/build" --parallel >>"$tmp/log" 2>&1; then
	cat "$tmp/log"
	fail "a build whose compiler warns stops"
elif ! grep -q 'warning: padding' "$tmp/log"; then
	fail "the compiler did not warn, so the build proves nothing"
else
	echo "PASS: a build whose compiler warns goes on"
fi
built=$(cd "$tmp/build" && find . -type f -perm -u+x ! -path '*/CMakeFiles/*' | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
if [ "$built" = "spi-xfer-check spi-xfer-check-long " ]; then
	echo "PASS: testing off builds the two programs alone"
else
	fail "testing off built: $built"
fi
exit $failed
