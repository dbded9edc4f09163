#!/bin/sh
# SPDX-License-Identifier: MIT
# Two builds of the programs and package with the toolchain file TOOLCHAIN, from two copies of
# the sources into two build directories, must give the same bytes.
# Usage: reproducible.sh SOURCE-DIR TOOLCHAIN
set -u
source=$1
toolchain=${2#"$source"/}
. "$(dirname "$0")/ktap.sh"
ktap_print_header
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
# The last commit's time, as the main job takes it; without one, the build's own (the release's).
[ -n "${SOURCE_DATE_EPOCH:-}" ] || SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || true)
[ -z "$SOURCE_DATE_EPOCH" ] || export SOURCE_DATE_EPOCH

mkdir "$tmp/copy"
(cd "$source" && tar -c --exclude=./build --exclude=./.git .) | tar -x -C "$tmp/copy"
for n in 1 2; do
	[ $n -eq 1 ] && from=$source || from=$tmp/copy
	# The project's own toolchain file, from the copy being built; another one as it is.
	case $toolchain in /*) file=$toolchain ;; *) file=$from/$toolchain ;; esac
	cmake -S "$from" -B "$tmp/build-$n" --toolchain "$file" -DCMAKE_BUILD_TYPE=Release \
		-DBUILD_TESTING=OFF >"$tmp/log" 2>&1 &&
		cmake --build "$tmp/build-$n" --parallel >>"$tmp/log" 2>&1 &&
		(cd "$tmp/build-$n" && cpack >>"$tmp/log" 2>&1) || { cat "$tmp/log"; ktap_test_fail "the build from $from"; ktap_finished; }
done

SPI_XFER_PROGRAMS=$tmp/build-1/programs
. "$source/tests/frames.sh"
for file in $FRAME_PROGRAMS "spi-xfer-check_*.deb"; do
	one=$(cd "$tmp/build-1" && sha256sum $file)
	two=$(cd "$tmp/build-2" && sha256sum $file)
	ktap_judge_text "$one" "$one" "$two"
done
ktap_finished
