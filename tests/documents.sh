# SPDX-License-Identifier: MIT
# What the checks take out of the documents, so that every sample, script and recipe that a
# document shows is the one a test runs. Sourced by documents-check.sh and farm-check.sh.

# block FILE FIRST: the display in FILE whose first line is FIRST after its indent, without that
# indent, up to the first line indented less; blank lines inside it are kept.
block() {
	awk -v first="$2" '
		function indent(line) { match(line, /^ */); return RLENGTH }
		!found { text = $0; sub(/^ +/, "", text); if (text == first) { found = 1; depth = indent($0); print text }; next }
		/^ *$/ { blanks++; next }
		indent($0) < depth { exit }
		{ for (; blanks > 0; blanks--) print ""; print substr($0, depth + 1) }
	' "$1"
}
