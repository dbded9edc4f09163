#!/bin/sh
# SPDX-License-Identifier: MIT
# A native build on a processor that the tests know nothing of, as Debian builds on riscv64 and
# others: a dpkg that names that architecture stands in for the machine's. The package must name
# dpkg's architecture, the tests that cannot run there must be left out with a line saying so, and
# the rest must pass (but lintian, which sees that the programs are this machine's).
# Usage: other-processor.sh SOURCE-DIR COMPILER
set -u
source=$1
compiler=$2
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/verdict.sh"

mkdir "$tmp/bin"
dpkg=$(command -v dpkg)
printf '#!/bin/sh\n[ "$1" = --print-architecture ] && echo riscv64 && exit 0\nexec %s "$@"\n' "$dpkg" >"$tmp/bin/dpkg"
chmod +x "$tmp/bin/dpkg"
if PATH=$tmp/bin:$PATH cmake -S "$source" -B "$tmp/build" -DCMAKE_CXX_COMPILER="$compiler" >"$tmp/log" 2>&1 &&
	cmake --build "$tmp/build" --parallel >>"$tmp/log" 2>&1; then
	pass "the build"
else
	cat "$tmp/log"
	fail "the build"
fi
for left_out in "the tables through the driver stand-in" "the ELF checks"; do
	grep -q "^Leaving out $left_out" "$tmp/build/left-out" && pass "it says: Leaving out $left_out" ||
		fail "it does not say: Leaving out $left_out"
done
(cd "$tmp/build" && cpack >/dev/null 2>&1)
deb=$(ls "$tmp/build"/*.deb 2>/dev/null)
architecture=$(dpkg-deb -f "$deb" Architecture 2>/dev/null)
[ "$architecture" = riscv64 ] && pass "the package is riscv64's" || fail "the package's architecture: $architecture"
# lintian sees what the programs really are, x86-64's, under the name of another architecture.
if ctest --test-dir "$tmp/build" --parallel 4 -E '^lintian$' >"$tmp/tests" 2>&1; then
	pass "the tests that are left ($(grep -o 'out of [0-9]*' "$tmp/tests" | tail -n 1))"
else
	cat "$tmp/tests"
	fail "the tests that are left"
fi
finish
