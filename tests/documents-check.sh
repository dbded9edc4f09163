#!/bin/sh
# SPDX-License-Identifier: MIT
# The README and the manual page say what the programs print. The page is lint-clean and names
# every long option; each failure message either document quotes is one the program prints, with
# an error text of its C library; the README's help block, its sample run and the page's example
# are what the program prints through the spidev stand-in; the script example in each document
# tells a looped-back bus from one that is not.
# Usage: documents-check.sh SOURCE-DIR BUILD-DIR   (a host build, with its spidev stand-in)
set -u
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
standin=$build/tests/spidev-standin
program=$build/spi-xfer-check
page=$source/man/spi-xfer-check.1
readme=$source/README.md
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
pass() { echo "PASS: $*"; }
fail() {
	echo "FAIL: $*"
	failed=1
}
# same NAME WANT GOT: the files are equal, or the difference is shown.
same() {
	if cmp -s "$2" "$3"; then
		pass "$1"
	else
		fail "$1"
		diff -u --label "document" --label "program" "$2" "$3"
	fi
}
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
# joined FILE: FILE as one line, each run of blanks and line ends made one blank, so that a quoted
# text broken across lines is found whole.
joined() { tr -s ' \n' '  ' <"$1"; }

# The page as a reader sees it, without the overstrike of bold and underline.
mandoc -Tascii "$page" | sed 's/.\x08//g' >"$tmp/page"

lint=$(mandoc -Tlint -Wwarning "$page" 2>&1 | grep -v 'mandoc\.db')
[ -z "$lint" ] && pass "mandoc lint" || fail "mandoc: $lint"
lint=$(groff -ww -z -mdoc "$page" 2>&1)
[ -z "$lint" ] && pass "groff lint" || fail "groff: $lint"

names=$(sed -n 's/^[[:space:]]*{"\([a-z0-9-]*\)",[[:space:]]*[a-z_]*argument,.*/\1/p' "$source/src/options.cpp")
count=$(echo $names | wc -w)
missing=
for name in $names; do
	grep -q "^\.It Fl .*Fl \\\\-$name\\>" "$page" || missing="$missing --$name"
done
if [ "$count" -lt 12 ]; then
	fail "found $count long options in options.cpp, not the twelve"
elif [ -n "$missing" ]; then
	fail "the page lacks$missing"
else
	pass "the page names the $count long options"
fi

# What the program prints: its failure messages, and the error texts of its C library.
{
	"$program" -D /nonexistent
	"$standin" --device /dev/null "$program" -D /dev/null >/dev/full
	for request in 1 2 3 4 5 6 7; do
		"$standin" --device /dev/null --fail $request:EIO "$program" -D /dev/null >/dev/null
	done
} 2>&1 | sed -n "s/^\(can't[^:]*\): .*/\1/p" | sort -u >"$tmp/messages"
errno=1
while [ $errno -le 133 ]; do
	"$standin" --device /dev/null --fail 1:$errno "$program" -D /dev/null 2>&1 >/dev/null
	errno=$((errno + 1))
done | sed -n "s/^can't set spi mode: //p" >"$tmp/error-texts"
[ "$(wc -l <"$tmp/messages")" -eq 9 ] || fail "the program printed these messages, not nine: $(cat "$tmp/messages")"

# quoted DOCUMENT FILE QUOTE: each failure message in FILE between QUOTE marks is the program's.
quoted() {
	found=0
	wrong=0
	joined "$2" | grep -o "$3can't[^$3]*$3" | tr -d "$3" >"$tmp/quoted"
	while read -r quote; do
		found=$((found + 1))
		message=${quote%%: *}
		text=${quote#"$message"}
		text=${text#: }
		if ! grep -qxF "$message" "$tmp/messages"; then
			fail "$1 quotes \"$quote\": the program prints no \"$message\""
			wrong=$((wrong + 1))
		elif [ -n "$text" ] && [ "$text" != ... ] && ! grep -qxF "$text" "$tmp/error-texts"; then
			fail "$1 quotes \"$quote\": \"$text\" is no error text of the C library"
			wrong=$((wrong + 1))
		fi
	done <"$tmp/quoted"
	if [ $found -eq 0 ]; then
		fail "$1 quotes no failure message"
	elif [ $wrong -eq 0 ]; then
		pass "the $found failure messages that $1 quotes"
	fi
}
quoted "the page" "$tmp/page" '"'
quoted "the README" "$readme" '`'

# The help, as the program prints it when invoked by its name.
PATH=$build:$PATH spi-xfer-check -x >"$tmp/help" 2>/dev/null
block "$readme" "Usage: spi-xfer-check [-DsbdlHOLC3]" >"$tmp/readme-help"
# The README's block cannot end with an empty line, and leaves out the blanks that end lines.
sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$tmp/help" >"$tmp/help-shown"
if [ -s "$tmp/readme-help" ] && cmp -s "$tmp/readme-help" "$tmp/help-shown"; then
	pass "the README's help block"
elif [ -s "$tmp/readme-help" ] && sed 's/ *$//' "$tmp/help-shown" | cmp -s "$tmp/readme-help" -; then
	pass "the README's help block, but for blanks at the ends of lines:"
	grep -n ' $' "$tmp/help-shown" | sed 's/^\([0-9]*\):\(.*\)$/  line \1 of the help ends with a blank: "\2"/'
else
	same "the README's help block" "$tmp/readme-help" "$tmp/help-shown"
fi

# A loopback run, the README's sample and the page's example.
"$standin" --device /dev/null "$program" -D /dev/null -l >"$tmp/loopback"
block "$readme" "spi mode: 32" >"$tmp/readme-sample"
same "the README's sample run" "$tmp/readme-sample" "$tmp/loopback"
# The page renders no blank at the end of a line.
block "$tmp/page" '$ spi-xfer-check -D /dev/spidev0.0 -l' | tail -n +2 >"$tmp/page-example"
sed 's/ *$//' "$tmp/loopback" >"$tmp/loopback-shown"
same "the page's example run" "$tmp/page-example" "$tmp/loopback-shown"

# The script example, run against the stand-in on /dev/null in place of the example's device:
# CASE STAND-IN-OPTIONS WANTED-OUTPUT WANTED-STATUS.
mkdir "$tmp/bin" "$tmp/run"
cat >"$tmp/bin/spi-xfer-check" <<EOF
#!/bin/sh
for arg; do
	shift
	[ "\$arg" = /dev/spidev0.0 ] && arg=/dev/null
	set -- "\$@" "\$arg"
done
exec "$standin" \$STANDIN_OPTIONS --device /dev/null "$program" "\$@"
EOF
chmod +x "$tmp/bin/spi-xfer-check"
# The frame with its CMD0 byte changed: the marker at its end still comes back.
one_byte_off=FFFFFFFFFFFF410000000095FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFDEADBEEFBAADF00D
for document in README page; do
	[ $document = README ] && block "$readme" '#!/bin/sh' >"$tmp/script" ||
		block "$tmp/page" '#!/bin/sh' >"$tmp/script"
	while IFS='|' read -r name options want status; do
		# What the shell says of the program's death, on its standard error, is not judged.
		got=$(cd "$tmp/run" && STANDIN_OPTIONS=$options PATH=$tmp/bin:$PATH sh "$tmp/script" 2>"$tmp/stderr")
		got_status=$?
		if [ "$got" = "$want" ] && [ $got_status -eq "$status" ]; then
			pass "the $document's script: $name"
		else
			fail "the $document's script: $name: printed \"$got\", status $got_status"
			cat "$tmp/stderr"
		fi
	done <<EOF
a looped-back bus||bus loops back|0
a bus that gives zeros|--rx 00|bus does not loop back|1
one byte changed|--rx $one_byte_off|bus does not loop back|1
a failed transfer|--fail 7:ETIMEDOUT|spi check failed: can't send spi message: Connection timed out|1
EOF
done

exit $failed
