#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds as a distribution's build system does: no preset, no build type, testing off, and a
# compiler that warns of something the project's compilers do not (-Wpadded stands in for a
# newer compiler's new warning). The warning must not stop the build, and testing off must build
# the two programs alone.
# Usage: distribution-build.sh SOURCE-DIR COMPILER
set -u
source=$1
compiler=$2
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/judge.sh"

if ! cmake -S "$source" -B "$tmp/build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS=-Wpadded \
	-DBUILD_TESTING=OFF >"$tmp/log" 2>&1 || ! cmake --build "$tmp/build" --parallel >>"$tmp/log" 2>&1; then
	cat "$tmp/log"
	fail "a build whose compiler warns stops"
elif ! grep -q 'warning: padding' "$tmp/log"; then
	fail "the compiler did not warn, so the build proves nothing"
else
	pass "a build whose compiler warns goes on"
fi
built=$(cd "$tmp/build" && find . -type f -perm -u+x ! -path '*/CMakeFiles/*' | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
if [ "$built" = "spi-xfer-check spi-xfer-check-long " ]; then
	pass "testing off builds the two programs alone"
else
	fail "testing off built: $built"
fi
[ $failed -eq 0 ]
