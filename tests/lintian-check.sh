#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs lintian on the package that package-check.sh made, prints every tag it found, overridden
# ones too, and fails on any error or warning that the package's own overrides leave.
# Usage: lintian-check.sh BUILD-DIR
set -u
. "$(dirname "$0")/verdict.sh"
deb=$(ls "$1"/package/*.deb 2>/dev/null) || { fail "no package in $1/package"; finish; }
# lintian warns on its own account when run as root, which says nothing of the package.
tags=$(lintian --display-info --show-overrides "$deb" 2>&1)
status=$?
printf '%s\n' "$tags" | grep -v '^running with root privileges is not recommended!$'
# With overrides shown, lintian's status counts the overridden tags too: the lines decide.
if [ $status -gt 2 ] || printf '%s\n' "$tags" | grep -q '^[EW]: '; then
	fail "lintian $(basename "$deb") (status $status)"
else
	pass "lintian $(basename "$deb")"
fi
finish
