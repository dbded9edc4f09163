#!/bin/sh
# SPDX-License-Identifier: MIT
# The manual page is lint-clean for mandoc and groff, and names every long option of the program.
# Usage: man-check.sh SOURCE-DIR
set -u
page=$1/man/spi-xfer-check.1
failed=0
lint=$(mandoc -Tlint -Wwarning "$page" 2>&1 | grep -v 'mandoc\.db')
[ -z "$lint" ] || { echo "FAIL: mandoc: $lint"; failed=1; }
lint=$(groff -ww -z -mdoc "$page" 2>&1)
[ -z "$lint" ] || { echo "FAIL: groff: $lint"; failed=1; }
for name in $(sed -n 's/^\t{"\([a-z0-9-]*\)", [a-z_]*argument, nullptr, .*/\1/p' "$1/src/options.cpp"); do
	grep -q "^\.It Fl .*Fl \\\\-$name\\>" "$page" || { echo "FAIL: the page lacks --$name"; failed=1; }
done
[ $failed -eq 0 ] && echo "PASS: $page"
exit $failed
