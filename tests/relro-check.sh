#!/bin/sh
# SPDX-License-Identifier: MIT
# What becomes of a static program's RELRO segment at run time, as its C library's start-up leaves
# it when the program opens its device: glibc makes it read-only; musl leaves it writable, as the
# manual's CAVEATS say. Read in the program's memory map, which the spidev stand-in takes.
# Usage: relro-check.sh STANDIN PROGRAM LIBRARY   (LIBRARY: glibc or musl)
set -u
standin=$1
program=$(readlink -f "$2")
library=$3
. "$(dirname "$0")/verdict.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case $library in
glibc) want=read-only ;;
musl) want=writable ;;
*) fail "no RELRO is known of the C library $library" || finish ;;
esac

"$standin" --device /dev/null --maps "$tmp/maps" "$program" -D /dev/null -l >/dev/null || exit 1
readelf -lhW "$program" >"$tmp/headers"
# The load address is that of the first mapping of the file, where its first page lies; a program
# that is not position-independent lies where its headers say.
got=$(perl -e '
	my ($maps, $headers, $program) = @ARGV;
	open my $h, "<", $headers or die;
	my ($relro, $pie, $first);
	while (<$h>) {
		$pie = 1 if /^\s*Type:\s*DYN/;
		$first = hex $1 if !defined $first && /^\s*LOAD\s+\S+\s+0x([0-9a-f]+)/;
		$relro = hex $1 if /^\s*GNU_RELRO\s+\S+\s+0x([0-9a-f]+)/;
	}
	defined $relro or die "no GNU_RELRO segment\n";
	open my $m, "<", $maps or die;
	my @mine = grep { / \Q$program\E$/ } <$m>;
	@mine or die "no mapping of $program\n";
	my $base = $pie ? hex((split /-/, $mine[0])[0]) - ($first & ~0xfff) : 0;
	for (@mine) {
		my ($range, $perms) = split;
		my ($start, $end) = map { hex } split /-/, $range;
		next unless $base + $relro >= $start && $base + $relro < $end;
		print $perms =~ /^r-/ ? "read-only" : $perms =~ /^rw/ ? "writable" : $perms;
		exit;
	}
	die "no mapping holds the RELRO segment\n";
' "$tmp/maps" "$tmp/headers" "$program") || exit 1
if [ "$got" = "$want" ]; then
	pass "$(basename "$program")'s RELRO segment is $got at run time, as $library leaves it"
else
	fail "$(basename "$program")'s RELRO segment is $got at run time, not $want as with $library"
fi
finish
