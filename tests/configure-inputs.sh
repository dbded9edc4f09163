#!/bin/sh
# SPDX-License-Identifier: MIT
# The build system knows what its configure reads, and what a board's images are made with: in a
# copy of the sources built with TOOLCHAIN, a new changelog entry reaches the package's version,
# an edit to the boards' table reader changes the boards, and a new QEMU makes again the tree it
# made and the record that names it, each at the next build, with no configure by hand.
# Usage: configure-inputs.sh SOURCE-DIR TOOLCHAIN   (a toolchain whose boards include virt)
set -u
source=$1
toolchain=${2#"$source"/}
# What it starts and its temporary files end with it, even by SIGKILL to its process group.
. "$source/board/host/held.sh"
. "$source/board/host/contain.sh"
contain "$0" "$@"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$source/tests/ktap.sh"
ktap_print_header
copy=$tmp/copy
build=$tmp/build
mkdir "$copy" "$tmp/bin"
(cd "$source" && tar -c --exclude=./build --exclude=./.git .) | tar -x -C "$copy"
case $toolchain in /*) ;; *) toolchain=$copy/$toolchain ;; esac
# The board's QEMU is this one, which the test can make new.
qemu=$(command -v qemu-system-arm) || { ktap_test_fail "no qemu-system-arm"; ktap_finished; }
printf '#!/bin/sh\nexec %s "$@"\n' "$qemu" >"$tmp/bin/qemu-system-arm"
chmod 755 "$tmp/bin/qemu-system-arm"
# build TARGET: the next build of TARGET, which configures first where it must; boards: the
# boards' targets that the build has, one a board.
build() {
	cmake --build "$build" --target "$1" >"$tmp/log" 2>&1 || { cat "$tmp/log"; ktap_test_fail "the build of $1"; ktap_finished; }
}
boards() { cmake --build "$build" --target help | sed -n 's/^\.\.\. \(board-[a-z0-9-]*-[a-z0-9-]*\)$/\1/p'; }
PATH=$tmp/bin:$PATH cmake -S "$copy" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release >"$tmp/log" 2>&1 ||
	{ cat "$tmp/log"; ktap_test_fail "the configure"; ktap_finished; }
grep -q "^set(CPACK_PACKAGE_VERSION \"1.0.0\")$" "$build/CPackConfig.cmake" || ktap_test_fail "the package's version is not the changelog's"

{
	printf 'spi-xfer-check (9.8.7) unstable; urgency=medium\n\n  * A new entry.\n\n'
	printf ' -- spi-xfer-check maintainers <maintainers@spi-xfer-check.invalid>  Mon, 21 Dec 2026 12:00:00 +0000\n\n'
	cat "$source/CHANGELOG"
} >"$copy/CHANGELOG"
build documents
grep -q "^set(CPACK_PACKAGE_VERSION \"9.8.7\")$" "$build/CPackConfig.cmake" &&
	ktap_test_pass "a new changelog entry is the package's version at the next build" ||
	ktap_test_fail "a new changelog entry is not the package's version at the next build"

build board-virt-armmp
made=$build/board/virt-armmp
tree=$(stat -c %y "$made/machine.dtb")
record=$(stat -c %y "$made/packages")
touch "$tmp/bin/qemu-system-arm"
build board-virt-armmp
if [ "$(stat -c %y "$made/machine.dtb")" != "$tree" ] && [ "$(stat -c %y "$made/packages")" != "$record" ]; then
	ktap_test_pass "a new QEMU makes the virt board's tree and record again at the next build"
else
	ktap_test_fail "a new QEMU leaves the virt board's tree or record as it was"
fi

boards | grep -qx board-midway-armmp || ktap_test_fail "no midway board before the edit"
printf '\nboards() { echo highbank armmp; }\n' >>"$copy/board/host/table.sh"
build documents
if [ "$(boards)" = board-highbank-armmp ]; then
	ktap_test_pass "an edit to the table's reader changes the boards at the next build"
else
	ktap_test_fail "an edit to the table's reader leaves the boards as they were"
fi
ktap_finished
