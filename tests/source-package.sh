#!/bin/sh
# SPDX-License-Identifier: MIT
# The source package of a build (cpack --config CPackSourceConfig.cmake, what package_source makes)
# holds the project's files alone: the files git has of the tree, tracked or not ignored, and no
# other, whatever build trees lie in it.
# Usage: source-package.sh SOURCE-DIR BUILD-DIR
set -u
source=$1
build=$2
. "$(dirname "$0")/ktap.sh"
ktap_print_header
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
	ktap_cannot_run "$source is no git work tree, which says what its files are"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
cpack --config "$build/CPackSourceConfig.cmake" -B "$tmp" >"$tmp/log" 2>&1 ||
	{ cat "$tmp/log"; ktap_test_fail "cpack made no source package"; ktap_finished; }
package=$(ls "$tmp"/*.tar.xz)
top=$(basename "$package" .tar.xz)

(cd "$source" && git ls-files --cached --others --exclude-standard | while read -r file; do
	[ ! -e "$file" ] || echo "$file"
done) | LC_ALL=C sort >"$tmp/want"
tar -t -f "$package" | sed -n "s|^$top/||p" | grep -v -e '/$' -e '^$' | LC_ALL=C sort >"$tmp/got"
ktap_judge "the source package $(basename "$package") holds the project's files alone" "" "$tmp/want" "$tmp/got"
ktap_finished
