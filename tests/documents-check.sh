#!/bin/sh
# SPDX-License-Identifier: MIT
# The documents (the manual pages, the README and docs/*.md) say what the programs print. The pages
# are lint-clean and list in their SEE ALSO each page they cite; the programs' names each option,
# no other; spi-xfer-loopback's lists each verdict and status that the command gives, and no other.
# In every document: each failure message and usage line quoted is one the program prints, with an
# error text of its C library; each sample run (a block whose first line is "$ spi-xfer-check ...",
# and the output under it) is what the program prints through the spidev stand-in, and each of
# spi-xfer-loopback ("$ spi-xfer-loopback spi-xfer-check ...") what the command gives of the
# recorded run of that command line (tests/recorded-runs); each script example says what the
# command says of a looped-back bus and of one that is not; the package named is this version's;
# and every preset of the builds' table has a workflow.
# Usage: documents-check.sh SOURCE-DIR BUILD-DIR   (a host build, with its spidev stand-in)
set -u
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
standin=$build/tests/spidev-standin
program=$build/spi-xfer-check
page=$source/man/spi-xfer-check.1
loopback_page=$source/man/spi-xfer-loopback.1
loopback=$source/bin/spi-xfer-loopback
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$source/tests/ktap.sh"
ktap_print_header
. "$source/tests/documents.sh"
# joined FILE: FILE as one line, each run of blanks and line ends made one blank, so that a quoted
# text broken across lines is found whole.
joined() { tr -s ' \n' '  ' <"$1"; }

# The documents, the pages as a reader sees them, without the overstrike of bold and underline.
# Each page's lint at its style level, but for whether each page it cites is installed here, which
# is the machine's to say, not the page's: a fresh machine has few of them.
mkdir "$tmp/pages"
for man in "$page" "$loopback_page"; do
	mandoc -Tascii "$man" | sed 's/.\x08//g' >"$tmp/pages/$(basename "$man")"
	lint=$(mandoc -Tlint -Wstyle "$man" 2>&1 | grep -v -e 'mandoc\.db' -e 'STYLE: referenced manual not found')
	[ -z "$lint" ] && ktap_test_pass "mandoc lint of $(basename "$man")" || ktap_test_fail "mandoc: $lint"
	# Every page that the page cites is in its SEE ALSO.
	unlisted=$(awk '
		$1 == ".Sh" { listing = $0 == ".Sh SEE ALSO" }
		/^\./ {
			for (i = 1; i + 2 <= NF; i++)
				if ($i == "Xr" || $i == ".Xr") {
					if (listing)
						listed[$(i + 1) "(" $(i + 2) ")"] = 1
					else
						cited[$(i + 1) "(" $(i + 2) ")"] = 1
				}
		}
		END { for (name in cited) if (!(name in listed)) print name }' "$man" | sort)
	[ -z "$unlisted" ] && ktap_test_pass "the SEE ALSO of $(basename "$man") names every page cited" ||
		ktap_test_fail "the SEE ALSO of $(basename "$man") lacks" $unlisted
	lint=$(groff -ww -z -mdoc "$man" 2>&1)
	[ -z "$lint" ] && ktap_test_pass "groff lint of $(basename "$man")" || ktap_test_fail "groff: $lint"
done
documents="$(ls "$tmp"/pages/*) $source/README.md $(ls "$source"/docs/*.md)"
name() {
	case $1 in
	"$tmp"/pages/*) echo "the page $(basename "$1")" ;;
	*) echo "${1#"$source"/}" ;;
	esac
}
# is_page DOCUMENT: DOCUMENT is a manual page, whose quotes are double quotes.
is_page() { case $1 in "$tmp"/pages/*) return 0 ;; esac; return 1; }

# The page's option items, each as the program's own table prints its options ("-D --device=ARG",
# "-l --loop"), set against that table: an option the page lacks or names wrongly, or one the
# program has not.
"$build/tests/long-options" | sort >"$tmp/options"
awk '$1 == ".It" && $2 == "Fl" {
	item = "-" $3
	for (i = 4; i < NF; i++)
		if ($i == "Fl" && substr($(i + 1), 1, 2) == "\\-")
			item = item " --" substr($(i + 1), 3) ($(i + 2) $(i + 3) == "Ns=" ? "=ARG" : "")
	print item
}' "$page" | sort >"$tmp/items"
count=$(wc -l <"$tmp/options")
lacking=$(comm -23 "$tmp/options" "$tmp/items")
unknown=$(comm -13 "$tmp/options" "$tmp/items")
[ "$count" -ge 12 ] || ktap_test_fail "found $count long options in the program's table, not the twelve"
[ -z "$lacking" ] || ktap_test_fail "the page lacks" $lacking
[ -z "$unknown" ] || ktap_test_fail "the page names" $unknown", which the program has not"
[ "$count" -lt 12 ] || [ -n "$lacking$unknown" ] || ktap_test_pass "the page names the $count long options"

# What the program prints: its failure messages, and the error texts of its C library.
{
	"$program" -D /nonexistent
	"$standin" --device /dev/null "$program" -D /dev/null >/dev/full
	for request in 1 2 3 4 5 6 7; do
		"$standin" --device /dev/null --fail $request:EIO "$program" -D /dev/null >/dev/null
	done
} 2>&1 | sed -n "s/^\(can't[^:]*\): .*/\1/p" | sort -u >"$tmp/messages"
# Every error number the C library has a name for, and 524, the kernel's own ENOTSUPP, which
# drivers give back and the C library has no text for.
for errno in $(seq 1 133) 524; do
	"$standin" --device /dev/null --fail 1:$errno "$program" -D /dev/null 2>&1 >/dev/null
done | sed -n "s/^can't set spi mode: //p" >"$tmp/error-texts"
[ "$(wc -l <"$tmp/messages")" -eq 9 ] || ktap_test_fail "the program printed these messages, not nine: $(cat "$tmp/messages")"
PATH=$build:$PATH spi-xfer-check -x 2>/dev/null | head -n 1 >"$tmp/usage"

# The C library's texts (tests/frames.sh): this build's are asked of the program itself; another
# library's are taken from the table, which that library's own build holds its programs to.
PROG=spi-xfer-check
SPI_XFER_PROGRAMS=$build/programs
. "$source/tests/frames.sh"
library=${SPI_XFER_C_LIBRARY:-glibc}
libraries=$(frame_c_library_texts)
parser_rows="invalid-option unrecognized-option short-needs-argument long-needs-argument takes-no-argument ambiguous"
# others_text TEXT: TEXT is a text of the table in the column of a library other than this build's.
others_text() {
	for other in $libraries; do
		[ "$other" = "$library" ] && continue
		frame_c_library_texts "$other" | cut -f 1 | while read -r row; do
			SPI_XFER_C_LIBRARY=$other frame_c_library_text "$row"
		done | grep -qxF -- "$1" && return 0
	done
	return 1
}
# diagnostic QUOTE: the library, row and option of the parser's diagnostic that QUOTE is, with or
# without the program's name before it, as "LIBRARY ROW OPTION"; nothing where it is none.
diagnostic() {
	body=${1#"$PROG"-long: }
	body=${body#"$PROG": }
	candidates=$(echo "$body" | grep -o -- "[A-Za-z0-9][A-Za-z0-9-]*" | sort -u)
	possibilities=$(echo "$body" | sed -n "s/.*possibilities://p" | tr -d "'" | sed 's/--//g')
	for other in $libraries; do
		for row in $parser_rows; do
			for option in $candidates; do
				[ "$(SPI_XFER_C_LIBRARY=$other frame_c_library_text "$row" "$option" $possibilities)" = "$PROG: $body" ] &&
					echo "$other $row $option" && return 0
			done
		done
	done
}
# parser_says ROW OPTION: what the program's parser says to the option that ROW names.
parser_says() {
	case $1 in
	invalid-option | short-needs-argument) argument=-$2 ;;
	takes-no-argument) argument=--$2=1 ;;
	*) argument=--$2 ;;
	esac
	PATH=$build:$PATH spi-xfer-check -D /dev/null "$argument" 2>&1 >/dev/null | head -n 1
}

# diagnosed DOCUMENT QUOTE: QUOTE, which names an option, is a diagnostic of a C library's parser;
# where it is this build's library's, it is what the program's parser says.
diagnosed() {
	said=$(diagnostic "$2")
	if [ -z "$said" ]; then
		ktap_test_fail "$(name "$1") quotes \"$2\", which is no diagnostic of any C library's parser"
		return 1
	fi
	set -- "$1" "$2" $said
	[ "$3" != "$library" ] || [ "$(parser_says "$4" "$5")" = "$PROG: ${2#"$PROG": }" ] && return 0
	ktap_test_fail "$(name "$1") quotes \"$2\": the parser says \"$(parser_says "$4" "$5")\""
	return 1
}
# quoted DOCUMENT: each failure message, parser diagnostic and usage line that DOCUMENT quotes
# (the page between double quotes, Markdown between backticks) is the program's.
quoted() {
	is_page "$1" && mark='"' || mark='`'
	found=0
	wrong=0
	joined "$1" | grep -o "$mark[^$mark]*$mark" | tr -d "$mark" | grep -e "^can't" -e '^Usage: ' -e '\<option\>' >"$tmp/quoted"
	while read -r quote; do
		found=$((found + 1))
		message=${quote%%: *}
		text=${quote#"$message"}
		text=${text#: }
		case $quote in
		"can't"* | Usage:*) ;;
		*)
			diagnosed "$1" "$quote" || wrong=$((wrong + 1))
			continue
			;;
		esac
		if [ "$message" = Usage ]; then
			grep -qxF "$quote" "$tmp/usage" || { ktap_test_fail "$(name "$1") quotes \"$quote\": the usage line is $(cat "$tmp/usage")"; wrong=$((wrong + 1)); }
		elif ! grep -qxF "$message" "$tmp/messages"; then
			ktap_test_fail "$(name "$1") quotes \"$quote\": the program prints no \"$message\""
			wrong=$((wrong + 1))
		elif [ -n "$text" ] && [ "$text" != ... ] && ! grep -qxF "$text" "$tmp/error-texts" && ! others_text "$text"; then
			ktap_test_fail "$(name "$1") quotes \"$quote\": \"$text\" is no error text of $library, nor of another C library's table"
			wrong=$((wrong + 1))
		fi
	done <"$tmp/quoted"
	[ $found -eq 0 ] || [ $wrong -ne 0 ] || ktap_test_pass "the $found messages that $(name "$1") quotes"
}
# samples DOCUMENT: each sample run in DOCUMENT, run through the stand-in playing its device. The
# page renders no blank at the end of a line, so its samples are set against the output without
# them.
samples() {
	doc=$1
	grep -E '^ *\$ spi-xfer-(check(-long)?|loopback) ' "$doc" | sed 's/^ *//' | sort -u >"$tmp/prompts"
	while read -r prompt command arguments; do
		block "$doc" "$prompt $command $arguments" | tail -n +2 >"$tmp/sample"
		[ -s "$tmp/sample" ] || continue
		if [ "$command" = spi-xfer-loopback ]; then
			# What the board gave for that command line, through the command.
			run=$(awk -v command="command $arguments" '/^run / { run = $2 } $0 == command { print run; exit }' \
				"$source/tests/recorded-runs")
			if [ -z "$run" ]; then
				ktap_test_fail "$(name "$doc")'s sample run \"$command $arguments\" is of no run of tests/recorded-runs"
				continue
			fi
			sh "$loopback" sh "$source/tests/replay.sh" "$source/tests/recorded-runs" "$run" >"$tmp/run" 2>&1
		else
			# The sample's words, as a shell splits them, with the stand-in's device for the board's.
			set -- $(echo "$arguments" | sed 's|/dev/spidev[0-9.]*|/dev/null|g')
			"$standin" --device /dev/null "$build/$command" "$@" >"$tmp/run" 2>&1
		fi
		if is_page "$doc"; then
			sed 's/ *$//' "$tmp/run" >"$tmp/run-shown"
		else
			cp "$tmp/run" "$tmp/run-shown"
		fi
		ktap_judge "$(name "$doc")'s sample run \"$command $arguments\"" "" "$tmp/sample" "$tmp/run-shown"
	done <"$tmp/prompts"
}

# The script examples, with spi-xfer-loopback and the programs on their PATH, each program run
# through the stand-in on /dev/null in place of the example's device: CASE ARGUMENTS
# STAND-IN-OPTIONS, and what the script must print and its status, the command's verdict and its.
mkdir "$tmp/bin" "$tmp/run-dir"
ln -s "$loopback" "$tmp/bin/spi-xfer-loopback"
for command in spi-xfer-check spi-xfer-check-long; do
	cat >"$tmp/bin/$command" <<EOF
#!/bin/sh
for arg; do
	shift
	[ "\$arg" = /dev/spidev0.0 ] && arg=/dev/null
	set -- "\$@" "\$arg"
done
exec "$standin" \$STANDIN_OPTIONS --device /dev/null "$build/$command" "\$@"
EOF
	chmod +x "$tmp/bin/$command"
done
scripts() {
	block "$1" '#!/bin/sh' >"$tmp/script"
	[ -s "$tmp/script" ] || return 0
	# The frame of the program that the script runs.
	length=38
	! grep -q 'spi-xfer-check-long ' "$tmp/script" || length=228
	while IFS='|' read -r case arguments options want status; do
		got=$(cd "$tmp/run-dir" && STANDIN_OPTIONS=$options PATH=$tmp/bin:$PATH sh "$tmp/script" $arguments 2>"$tmp/stderr")
		got_status=$?
		ktap_judge_text "$(name "$1")'s script: $case" "$want (status $status)" "$got (status $got_status)" ||
			cat "$tmp/stderr"
	done <<EOF
a looped-back bus|||looped back: the $length-byte frame came back|0
a bus that gives zeros||--rx 00|not looped back: byte 1: FF sent, 00 came back: all 00, nothing drove MISO|1
a failed transfer||--fail 7:ETIMEDOUT|program failed: it ended by SIGABRT after its report: can't send spi message: $(frame_c_library_text ETIMEDOUT)|3
7-bit words given back whole, which they cannot give|-b 7||not looped back: byte 1: FF sent, 7F wanted of 7-bit words, FF came back: the frame as 8-bit words give it back, where the report says 7 bits|1
EOF
}
# packages DOCUMENT: each package file that DOCUMENT names is this version's.
version=$(sed -n '1s/^spi-xfer-check (\([^)]*\)).*/\1/p' "$source/CHANGELOG")
packages() {
	for deb in $(grep -o 'spi-xfer-check_[^_ ]*_[a-z0-9]*\.deb' "$1" | sort -u); do
		[ "$deb" = "spi-xfer-check_${version}_armhf.deb" ] && ktap_test_pass "$(name "$1") names $deb" ||
			ktap_test_fail "$(name "$1") names $deb, not this version's armhf package, spi-xfer-check_${version}_armhf.deb"
	done
}

for document in $documents; do
	quoted "$document"
	samples "$document"
	scripts "$document"
	packages "$document"
done
# What a reader needs to see somewhere: the sample run in the README and the page, the script in
# the page.
grep -q '^ *\$ spi-xfer-check -D /dev/spidev0.0 -l$' "$source/README.md" || ktap_test_fail "the README shows no sample run"
for man in spi-xfer-check.1 spi-xfer-loopback.1; do
	grep -q '^ *\$ spi-xfer-\(check\|loopback spi-xfer-check\) -D /dev/spidev0.0 -l' "$tmp/pages/$man" ||
		ktap_test_fail "the page $man shows no sample run"
	grep -q '^ *#!/bin/sh$' "$tmp/pages/$man" || ktap_test_fail "the page $man shows no script example"
done

# spi-xfer-loopback's verdicts and statuses against its page: each line that tests/loopback.test
# wants of the command (the table holds the command to it) is a form that the page's EXIT STATUS
# lists under that status, and each form listed there is one the table wants. The verdict is the
# last line of the output, or the first of standard error for a usage error (2), which has none. In
# a form, each word that the page underlines stands for any text, and "byte" for one of the page's
# forms of it, the lines that begin "byte ".
(
	SPIDEV_STANDIN=$standin
	PROG=$program
	ktap_table_start "$tmp/table"
	ktap_table_read "$source/tests/loopback.test"
	for status in "$tmp"/table/want/*.status; do
		case=${status%.status}
		# The help is no verdict.
		case $(cat "$case.name") in *": the help") continue ;; esac
		code=$(sed 's/^exit //' "$status")
		[ "$code" -eq 2 ] && line=$(head -n 1 "$case.stderr") || line=$(tail -n 1 "$case.stdout")
		printf '%s\t%s\n' "$code" "$line"
	done
) | sort -u >"$tmp/verdicts"
mandoc -Tascii -O width=300 "$loopback_page" | sed 's/_\x08\(.\)/\x01\1/g; s/.\x08//g' | awk '
	/^EXIT STATUS$/ { within = 1; next }
	/^[A-Z]/ { within = 0 }
	!within { next }
	/^     [0-9] / { status = $1; next }
	/^                   [^ ]/ {
		sub(/^ +/, "")
		form = ""
		for (i = 1; i <= length($0); i++) {
			c = substr($0, i, 1)
			if (c == "\001") {
				word = ""
				while (substr($0, i, 1) == "\001") { word = word substr($0, i + 1, 1); i += 2 }
				i--
				form = form (word == "byte" ? "@byte@" : ".+")
			} else
				form = form (index(".[]()*+?{}|^$\\", c) ? "\\" c : c)
		}
		if (form ~ /^byte /) bytes = bytes (bytes == "" ? "" : "|") form
		else forms[++n] = status "\t" form
	}
	END { for (i = 1; i <= n; i++) { sub(/@byte@/, "(" bytes ")", forms[i]); print forms[i] } }' >"$tmp/forms"
[ -s "$tmp/forms" ] || ktap_test_fail "the page spi-xfer-loopback.1 lists no verdict under EXIT STATUS"
tab=$(printf '\t')
while IFS=$tab read -r code line; do
	matched=no
	while IFS=$tab read -r listed form; do
		[ "$listed" = "$code" ] && printf '%s\n' "$line" | grep -qxE -- "$form" && matched=yes && break
	done <"$tmp/forms"
	[ $matched = yes ] && ktap_test_pass "the page spi-xfer-loopback.1 lists status $code: $line" ||
		ktap_test_fail "the page spi-xfer-loopback.1 lists no form of status $code: $line"
done <"$tmp/verdicts"
while IFS=$tab read -r listed form; do
	awk -F '\t' -v code="$listed" '$1 == code { print $2 }' "$tmp/verdicts" | grep -qxE -- "$form" ||
		ktap_test_fail "the page spi-xfer-loopback.1 lists under status $listed a verdict that the command does not give: $form"
done <"$tmp/forms"

# The builds' table and the workflows name the same presets.
workflows=$(cd "$source" && cmake --list-presets=workflow | sed -n 's/^ *"\([^"]*\)".*/\1/p')
tabled=$(sed -n '/^## Builds/,/^## /s/^| `\([a-z0-9-]*\)` |.*/\1/p' "$source/docs/development.md")
[ -n "$tabled" ] || ktap_test_fail "docs/development.md has no table of presets"
for preset in $tabled; do
	echo "$workflows" | grep -qxF "$preset" && ktap_test_pass "the preset $preset has a workflow" ||
		ktap_test_fail "docs/development.md names the preset $preset, which has no workflow"
done
for preset in $workflows; do
	echo "$tabled" | grep -qxF "$preset" || ktap_test_fail "docs/development.md's table of presets lacks the workflow $preset"
done
ktap_finished
