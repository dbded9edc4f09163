#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the Debian package of a build into BUILD-DIR/package, checks its fields (a dynamic build's
# depends on its C library's package, a static one's on nothing), unpacks it into a scratch root,
# checks that each installed program of the build's list, stripped, keeps its package note and has
# its page, that spi-xfer-loopback is there as it is in bin/ with its page, and runs each program's
# help from there (under the target's emulator, if any), whose diagnostic is its C library's
# (SPI_XFER_C_LIBRARY, as tests/frames.sh reads it).
# The package stays for lintian-check.sh.
# Usage: package-check.sh BUILD-DIR ARCHITECTURE [EMULATOR]
set -u
build=$1
architecture=$2
emulator=${3:-}
. "$(dirname "$0")/ktap.sh"
ktap_print_header

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
rm -rf "$build/package"
# Made as where git gives no commit's time: without SOURCE_DATE_EPOCH.
env -u SOURCE_DATE_EPOCH cpack --config "$build/CPackConfig.cmake" -B "$build/package" >"$tmp/cpack.log" 2>&1 ||
	{ cat "$tmp/cpack.log"; ktap_test_fail "cpack made no package"; ktap_finished; }
deb=$(ls "$build"/package/*.deb)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = spi-xfer-check ] || ktap_test_fail "Package: $(field Package)"
[ "$(field Architecture)" = "$architecture" ] || ktap_test_fail "Architecture: $(field Architecture)"
[ -n "$(field Version)" ] || ktap_test_fail "no Version"
[ -n "$(field Maintainer)" ] || ktap_test_fail "no Maintainer"
[ -n "$(field Description)" ] || ktap_test_fail "no Description"
root=$tmp/root
dpkg-deb -x "$deb" "$root"
SPI_XFER_PROGRAMS=$build/programs
. "$(dirname "$0")/frames.sh"
# Static programs need nothing; linked to the C library, they need its package, and no override of
# lintian's tag for static programs is carried. Which they are, the programs say, whatever the
# spelling of the option that made them: a linked one names the program interpreter that loads it.
linked=
for program in $FRAME_PROGRAMS; do
	readelf -lW "$root/usr/bin/$program" 2>/dev/null | grep -q 'program interpreter' && linked=yes
done
if [ -z "$linked" ]; then
	[ -z "$(field Depends)$(field Pre-Depends)" ] || ktap_test_fail "depends on: $(field Depends) $(field Pre-Depends)"
else
	case ${SPI_XFER_C_LIBRARY:-glibc} in
	glibc) c_library='libc6(:[a-z0-9]+)? \(>= [0-9.]+\)' ;;
	musl) c_library='musl(:[a-z0-9]+)?( \(>= [0-9.]+\))?' ;;
	esac
	field Depends | grep -Eqx "$c_library" || ktap_test_fail "Depends: \"$(field Depends)\", not the C library's package"
	! dpkg-deb -c "$deb" | grep -q '/lintian/overrides/' || ktap_test_fail "a dynamic build's package carries a lintian override"
fi

for program in $FRAME_PROGRAMS; do
	installed=$root/usr/bin/$program
	[ -x "$installed" ] || { ktap_test_fail "no $installed"; continue; }
	file -b "$installed" | grep -q ', stripped' || ktap_test_fail "$program is not stripped"
	ktap_verdicts_of sh "$(dirname "$0")/note-check.sh" "$installed" "$architecture" "${SPI_XFER_C_LIBRARY:-glibc}" \
		"$(field Version)" || ktap_test_fail "$program, stripped, has not its package note"
	$emulator "$installed" -x >"$tmp/out.txt" 2>"$tmp/err.txt" </dev/null
	status=$?
	[ $status -eq 1 ] || ktap_test_fail "$program -x: status $status"
	KTAP_PROG=$installed
	. "$(dirname "$0")/frames.sh"
	printf '%s' "$FRAME_HELP" | cmp -s - "$tmp/out.txt" || ktap_test_fail "$program -x: the help is not the program's: $(head -n 1 "$tmp/out.txt")"
	[ "$(cat "$tmp/err.txt")" = "$(frame_c_library_text invalid-option x)" ] || ktap_test_fail "$program -x: $(cat "$tmp/err.txt")"
	# One page for them all: the first's, which names each, and a link to it for each other.
	[ "$program" = spi-xfer-check ] || [ "$(readlink "$root/usr/share/man/man1/$program.1.gz")" = spi-xfer-check.1.gz ] ||
		ktap_test_fail "$program(1) is no alias of spi-xfer-check(1)"
	gzip -dc "$root/usr/share/man/man1/spi-xfer-check.1.gz" | grep -qxF ".Nm $program" || ktap_test_fail "the page does not name $program"
done
# The command beside them, as it is in the source, and what it says of a program that is not there.
loopback=$root/usr/bin/spi-xfer-loopback
cmp -s "$loopback" "$(dirname "$0")/../bin/spi-xfer-loopback" && [ -x "$loopback" ] ||
	ktap_test_fail "no spi-xfer-loopback in /usr/bin, as bin/ has it"
[ "$(sh "$loopback" "$root/none" 2>&1 | head -n 1)" = "spi-xfer-loopback: no program $root/none" ] ||
	ktap_test_fail "spi-xfer-loopback from the package: $(sh "$loopback" "$root/none" 2>&1 | head -n 1)"
man1=$root/usr/share/man/man1
cmp -s "$man1/spi-xfer-check.1.gz" "$build/spi-xfer-check.1.gz" || ktap_test_fail "no page spi-xfer-check(1)"
cmp -s "$man1/spi-xfer-loopback.1.gz" "$build/spi-xfer-loopback.1.gz" || ktap_test_fail "no page spi-xfer-loopback(1)"
doc=$root/usr/share/doc/spi-xfer-check
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^spi-xfer-check ($(field Version)) " ||
	ktap_test_fail "the changelog's newest entry is not version $(field Version)"
grep -q '^License: Expat$' "$doc/copyright" || ktap_test_fail "the copyright file names no licence"
released=$(gzip -dc "$doc/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n 1)
times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -t -v --full-time | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$(TZ=UTC date -d "$released" '+%Y-%m-%d %H:%M:%S')" ] ||
	ktap_test_fail "the files' times are $(echo $times), not the release's, $released"

! ktap_none_failed || ktap_test_pass "$(basename "$deb")"
ktap_finished
