#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds as a distribution's build system does: no preset, no build type, testing off, its own
# fortify level in CXXFLAGS, and a compiler that warns of something the project's compilers do
# not (-Wpadded stands in for a newer compiler's new warning). The warning must not stop the
# build, the distribution's level must be the one every compile has, testing off must build the
# programs alone, and an install into a root file system gives the programs, spi-xfer-loopback
# and their pages, none of Debian's files.
# Usage: distribution-build.sh SOURCE-DIR COMPILER [TOOLCHAIN-FILE]   (the build's own toolchain
# file, where it has one, names its compiler)
set -u
source=$1
compiler=$2
toolchain=${3:-}
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/ktap.sh"
ktap_print_header

if [ -n "$toolchain" ]; then
	set -- -DCMAKE_TOOLCHAIN_FILE="$toolchain"
else
	set -- -DCMAKE_CXX_COMPILER="$compiler"
fi
# The flags come as a distribution's build system gives them, in the environment, after the
# toolchain's own.
if ! CXXFLAGS="-O2 -D_FORTIFY_SOURCE=3 -Wpadded" cmake -S "$source" -B "$tmp/build" "$@" \
	-DBUILD_TESTING=OFF >"$tmp/log" 2>&1 || ! cmake --build "$tmp/build" --parallel --verbose >>"$tmp/log" 2>&1; then
	cat "$tmp/log"
	ktap_test_fail "a build whose compiler warns stops"
elif ! grep -q 'warning: padding' "$tmp/log"; then
	ktap_test_fail "the compiler did not warn, so the build proves nothing"
else
	ktap_test_pass "a build whose compiler warns goes on"
fi
levels=$({ grep -e ' -c ' "$tmp/log" | grep -o -e '-D_FORTIFY_SOURCE=[0-9]*'; grep -o '_FORTIFY_SOURCE.* redefined' "$tmp/log"; } |
	sort | uniq -c | tr -s ' \n' '  ')
compiles=$(grep -e ' -c ' "$tmp/log" | grep -c -e ' -o ')
case $levels in
" $compiles -D_FORTIFY_SOURCE=3 ") ktap_test_pass "the distribution's fortify level, and no other, in each of the $compiles compiles" ;;
*) ktap_test_fail "the fortify levels seen, each with its count, in $compiles compiles: $levels" ;;
esac
# What testing off builds, and what an install gives: the build's programs (its list,
# tests/frames.sh), and beside them spi-xfer-loopback, each with its page; sorted as find's names.
SPI_XFER_PROGRAMS=$tmp/build/programs
. "$(dirname "$0")/frames.sh"
sorted() { tr ' ' '\n' | grep . | LC_ALL=C sort | tr '\n' ' '; }
built=$(cd "$tmp/build" && find . -type f -perm -u+x ! -path '*/CMakeFiles/*' | sed 's|^\./||' | sorted)
if [ "$built" = "$(echo $FRAME_PROGRAMS | sorted)" ]; then
	ktap_test_pass "testing off builds the programs alone"
else
	ktap_test_fail "testing off built: $built"
fi
DESTDIR=$tmp/root cmake --install "$tmp/build" --prefix /usr >"$tmp/log" 2>&1 || { cat "$tmp/log"; ktap_test_fail "the install"; }
installed=$(cd "$tmp/root" && find . ! -type d | sed 's|^\./||' | sorted)
shipped=$(for name in $FRAME_PROGRAMS spi-xfer-loopback; do echo "usr/bin/$name usr/share/man/man1/$name.1.gz"; done | sorted)
if [ "$installed" = "$shipped" ]; then
	ktap_test_pass "an install gives the programs, spi-xfer-loopback and their manual pages alone"
else
	ktap_test_fail "an install gives: $installed"
fi
ktap_finished
