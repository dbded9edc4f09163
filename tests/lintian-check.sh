#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs lintian on the package that package-check.sh made, prints every tag it found, overridden
# ones too, and fails on any error or warning that the package's own overrides leave.
# Usage: lintian-check.sh BUILD-DIR
set -u
. "$(dirname "$0")/ktap.sh"
ktap_print_header
deb=$(ls "$1"/package/*.deb 2>/dev/null) || { ktap_test_fail "no package in $1/package"; ktap_finished; }
# lintian warns on its own account when run as root, which says nothing of the package.
tags=$(lintian --display-info --show-overrides "$deb" 2>&1)
status=$?
printf '%s\n' "$tags" | grep -v '^running with root privileges is not recommended!$'
# With overrides shown, lintian's status counts the overridden tags too: the lines decide.
if [ $status -gt 2 ] || printf '%s\n' "$tags" | grep -q '^[EW]: '; then
	ktap_test_fail "lintian $(basename "$deb") (status $status)"
else
	ktap_test_pass "lintian $(basename "$deb")"
fi
ktap_finished
