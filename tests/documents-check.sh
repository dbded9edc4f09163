#!/bin/sh
# SPDX-License-Identifier: MIT
# The documents (the README, docs/*.md and the manual pages) against what holds what they tell a
# reader: each row of tests/claims, whose header says how a row reads, is found where it says it
# stands, exactly, and held to its source; and in what the rows leave of each document there is no
# sample run, script, quoted message, package, mode flag, report's mode or value asked for, which
# would be a claim of no row. The pages are lint-clean and list in their SEE ALSO each page they
# cite.
# Usage: documents-check.sh SOURCE-DIR BUILD-DIR   (a host build, with its spidev stand-in)
set -u
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
SPIDEV_STANDIN=$build/tests/spidev-standin
ENDED=$build/tests/ended
program=$build/spi-xfer-check
loopback=$source/bin/spi-xfer-loopback
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$source/tests/ktap.sh"
ktap_print_header
. "$source/tests/documents.sh"
unset KTAP_PROG
SPI_XFER_PROGRAMS=$build/programs
. "$source/tests/frames.sh"
. "$source/tests/testing.sh"
mkdir "$tmp/shown" "$tmp/shown/man" "$tmp/runs" "$tmp/rest"

# Each page as a reader sees it, every paragraph on one line, without the overstrike of bold and
# underline; its lint at its style level, but for whether each page it cites is installed here,
# which is the machine's to say, not the page's: a fresh machine has few of them.
for man in "$source"/man/*.1; do
	mandoc -Tascii -O width=1000 "$man" | sed 's/.\x08//g' >"$tmp/shown/man/$(basename "$man")"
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
documents="README.md $(cd "$source" && echo docs/*.md man/*.1)"

# is_page DOCUMENT: DOCUMENT is a manual page.
is_page() { case $1 in *.1) return 0 ;; esac; return 1; }
# shown DOCUMENT: the file of DOCUMENT as a reader sees it.
shown() { is_page "$1" && echo "$tmp/shown/$1" || echo "$source/$1"; }
# joined FILE: FILE as one line, each run of blanks and line ends made one blank, so that a text
# broken across lines is found whole.
joined() { tr -s ' \n' '  ' <"$1"; }
# rest DOCUMENT: the file of what the rows have left of DOCUMENT, joined.
rest() { echo "$tmp/rest/$(echo "$1" | tr / _)"; }
for document in $documents; do
	joined "$(shown "$document")" >"$(rest "$document")"
done
# section DOCUMENT PLACE: the lines of DOCUMENT under the heading PLACE, up to the next heading (a
# Markdown heading; a page's section, at the margin, or subsection, three blanks in).
section() {
	is_page "$1" && page=1 || page=
	awk -v place="$2" -v page="$page" '
		page && (/^[A-Z][A-Z ]*$/ || /^   [^ ]/) || !page && /^#+ / {
			heading = $0
			sub(page ? "^ +" : "^#+ ", "", heading)
			within = heading == place
			found = found || within
			next
		}
		within
		END { exit !found }' "$(shown "$1")"
}
# bounded found|removed FILE: whether the text CLAIM, from the environment, stands in FILE, one
# line, with neither a letter nor a digit just before or after it; or FILE without the first place
# where it stands so.
bounded() {
	awk -v mode="$1" '
		{
			claim = ENVIRON["CLAIM"]
			from = 0
			while (!found && (at = index(substr($0, from + 1), claim)) > 0) {
				at += from
				found = substr($0, at - 1, 1) !~ /[A-Za-z0-9]/ && substr($0, at + length(claim), 1) !~ /[A-Za-z0-9]/
				from = at
			}
			if (mode == "removed")
				print found ? substr($0, 1, at - 1) " " substr($0, at + length(claim)) : $0
		}
		END { exit !found }' "$2"
}
# taken DOCUMENT: the rows have taken the text CLAIM, from the environment, from what they leave of
# DOCUMENT.
taken() {
	bounded removed "$(rest "$1")" >"$tmp/rest.new"
	mv "$tmp/rest.new" "$(rest "$1")"
}

# The holders of tests/claims, each holder_NAME ARGUMENT..., which prints the value that it holds,
# or nothing, and why on standard error.

# ran PROGRAM [SET-UP... --] ARGUMENT...: PROGRAM run once, as a table's case, through the stand-in
# playing its device on /dev/null, given -D /dev/null and the ARGUMENTs. The SET-UPs are the host
# runner's words (tests/testing.sh: closing 1, reader_gone, ...), first, then the stand-in's
# options, from the first that begins with a dash.
ran() {
	ran_program=$1
	shift
	ran_words=
	ran_options=
	case " $* " in
	*" -- "*)
		while [ "$1" != -- ]; do
			case $1 in -*) break ;; esac
			ran_words="$ran_words $1"
			shift
		done
		while [ "$1" != -- ]; do
			ran_options="$ran_options $1"
			shift
		done
		shift
		;;
	esac
	ran_case "$ran_program" "$ran_words standin $ran_options -- -D /dev/null $*"
}
# ran_case PROGRAM COMMAND: PROGRAM run once as a case whose COMMAND is in the host runner's words;
# ran names its record, ran.stdout, ran.stderr, ran.status (how it ended) and ran.report (what the
# stand-in recorded).
ran_case() {
	ran=$tmp/runs/$(printf '%s\n' "$*" | cksum | tr ' ' -)
	[ -e "$ran.status" ] || (KTAP_PROG=$build/$1 && outcome "$ran" "$2")
}
holder_mode() { ran spi-xfer-check "$@" && sed -n 's/^spi mode: //p' "$ran.stdout"; }
holder_speed() { ran spi-xfer-check "$@" && sed -n 's/^max speed: \([0-9]*\) Hz .*/\1/p' "$ran.stdout"; }
holder_unit() { ran spi-xfer-check && sed -n 's/^max speed: .* ([0-9]* \(.*\))$/\1/p' "$ran.stdout"; }
holder_asks() {
	asks_field=$1
	shift
	ran spi-xfer-check "$@"
	case $asks_field in
	bits) awk '$2 == "WR_BITS_PER_WORD" { print $5 }' "$ran.report" ;;
	speed) awk '$2 == "WR_MAX_SPEED_HZ" { print $5 }' "$ran.report" ;;
	delay) sed -n 's/.* MESSAGE(1) .* delay_usecs \([0-9]*\) .*/\1/p' "$ran.report" ;;
	*) echo "no field $asks_field" >&2 ;;
	esac
}
# The stand-in plays the default node missing, so that a real device there is never opened.
holder_default() {
	ran_case spi-xfer-check "standin --device $1 --absent --"
	awk -v path="$1" '$1 == "open" && $2 == path { print path; exit }' "$ran.report"
}
holder_length() {
	if ! echo "$FRAME_PROGRAMS" | grep -qxF -- "$1"; then
		echo "$1 is no program of the build" >&2
		return
	fi
	ran "$1"
	sed -n 's/.* MESSAGE(1) fd [0-9]* len \([0-9]*\) .*/\1/p' "$ran.report"
}
# sent: the bytes that spi-xfer-check sends, one a line.
sent() { ran spi-xfer-check && sed -n 's/^tx //p' "$ran.report" | tr ' ' '\n'; }
# bytes FROM [TO]: the FROM-th to the TO-th line of the input, on one line; nothing where it has
# fewer.
bytes() {
	awk -v from="$1" -v to="${2:-$1}" '
		NR >= from && NR <= to { taken = taken (NR > from ? " " : "") $0 }
		END { if (NR >= to) print taken }'
}
holder_sent() { sent | bytes "$@"; }
holder_same() { sent | awk -v from="$1" 'NR == from { byte = $0 } NR >= from { if ($0 != byte) exit; n++ } END { if (n) print n }'; }
holder_per_line() { ran spi-xfer-check && awk 'NF == 0 { dump = 1; next } dump { print NF; exit }' "$ran.stdout"; }
holder_report_lines() { ran spi-xfer-check && awk 'NF == 0 { print NR - 1; exit }' "$ran.stdout"; }
holder_requests() { ran spi-xfer-check && grep -c '^[0-9][0-9]* ' "$ran.report"; }
holder_message() { ran spi-xfer-check "$@" && sed -n '1s/^\([^:]*\): .*/\1/p' "$ran.stderr"; }
# ended_as HOW RUN: how the run ended, as the documents say it (HOW: ends) or as a shell shows it
# (HOW: shell).
ended_as() {
	ended_how=$1
	shift
	ran spi-xfer-check "$@"
	read -r ended_by ended_number <"$ran.status"
	case $ended_how:$ended_by in
	*:exit) echo "$ended_number" ;;
	ends:signal) echo "SIG$(kill -l "$ended_number")" ;;
	shell:signal) echo $((128 + ended_number)) ;;
	*) echo "the run $(cat "$ran.status")" >&2 ;;
	esac
}
holder_ends() { ended_as ends "$@"; }
holder_shell() { ended_as shell "$@"; }
# by_name ARGUMENT...: spi-xfer-check, as a person runs it by its name.
by_name() { PATH=$build:$PATH spi-xfer-check "$@"; }
holder_usage() { by_name -x 2>/dev/null | head -n 1; }
holder_unlisted() {
	grep -q -- "^$1 " "$tmp/options" && ! by_name -x 2>/dev/null | grep -q -- "^ *$1 " && echo "$1"
}

# The programs' option table, which tests/long_options.cpp prints from the programs' own.
"$build/tests/long-options" >"$tmp/options"
"$build/tests/long-options" --mode-flags >"$tmp/mode-flags"
holder_flag() { awk -v letter="-$1" '$1 == letter { print $2 }' "$tmp/mode-flags"; }
holder_bit() { awk -v letter="-$1" '$1 == letter { print $3 }' "$tmp/mode-flags"; }
holder_flags() { sed -n 's/^-\(.\) --[^=]*$/\1/p' "$tmp/options" | LC_ALL=C sort -f | tr -d '\n'; }

# The C library's texts (tests/frames.sh): the table's, in the column of the library named; and
# the row's text in this build's library's column is what the program prints, so that the builds
# of each library hold each row that a document quotes in its column.
holder_text() {
	text_value=$(SPI_XFER_C_LIBRARY=$1 frame_c_library_text "$2") || return
	text_own=$(frame_c_library_text "$2")
	ran spi-xfer-check --fail "1:$2" --
	text_printed=$(sed -n '1s/^[^:]*: //p' "$ran.stderr")
	if [ "$text_printed" != "$text_own" ]; then
		echo "the program says \"$text_printed\" for $2, the texts table \"$text_own\"" >&2
		return
	fi
	echo "$text_value"
}
# parser_says ROW OPTION: what the program's parser says to the option that ROW names.
parser_says() {
	case $1 in
	invalid-option | short-needs-argument) parser_argument=-$2 ;;
	takes-no-argument) parser_argument=--$2=1 ;;
	*) parser_argument=--$2 ;;
	esac
	by_name -D /dev/null "$parser_argument" 2>&1 >/dev/null | head -n 1
}
holder_diagnostic() {
	diagnostic_value=$(KTAP_PROG=spi-xfer-check SPI_XFER_C_LIBRARY=$1 frame_c_library_text "$2" "$3") || return
	diagnostic_own=$(KTAP_PROG=spi-xfer-check frame_c_library_text "$2" "$3")
	diagnostic_said=$(parser_says "$2" "$3")
	if [ "$diagnostic_said" != "$diagnostic_own" ]; then
		echo "the program's parser says \"$diagnostic_said\", the texts table \"$diagnostic_own\"" >&2
		return
	fi
	echo "${diagnostic_value#spi-xfer-check: }"
}

# spi-xfer-loopback's verdicts and statuses, in verdicts, each status and line with a tab between:
# each line that tests/loopback.test wants of the command (the table holds the command to it). The
# verdict is the last line of the output, or the first of standard error for a usage error (2),
# which has none.
(
	KTAP_PROG=$program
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
holder_verdict() { cut -f 2 "$tmp/verdicts" | grep -qF -- "$*" && echo "$*"; }
holder_loopback_status() {
	awk -F '\t' -v prefix="$*" 'index($2, prefix) == 1 { print $1 }' "$tmp/verdicts" | sort -u >"$tmp/statuses"
	[ "$(wc -l <"$tmp/statuses")" -eq 1 ] && cat "$tmp/statuses"
}

# The build's programs, its presets and its package.
holder_copies() { awk -v name="$1" '$1 == name { print $2 }' "$build/programs"; }
holder_programs() { echo "$FRAME_PROGRAMS" | grep -c .; }
(cd "$source" && cmake --list-presets=workflow) | sed -n 's/^ *"\([^"]*\)".*/\1/p' >"$tmp/workflows"
holder_workflow() { grep -qxF -- "$1" "$tmp/workflows" && echo "$1"; }
holder_package() {
	package_name=$(sed -n 's/^set(CPACK_PACKAGE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
	package_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
	[ -z "$package_name" ] || [ -z "$package_version" ] || echo "${package_name}_${package_version}_$1.deb"
}

# What the boards recorded.
holder_recorded() {
	recorded_run=$1
	shift
	sh "$source/tests/replay.sh" "$source/tests/recorded-runs" "$recorded_run" stdout |
		awk 'NF == 0 { dump = 1; next } dump' | tr -s ' \n' '\n\n' | bytes "$@"
}

holder_words() {
	words_number=$(held "$@")
	set -- zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen \
		fifteen sixteen seventeen eighteen nineteen twenty
	case $words_number in '' | *[!0-9]*) words_number=$# ;; esac
	if [ "$words_number" -ge $# ]; then
		echo "no words for \"$words_number\"" >&2
		return
	fi
	shift "$words_number"
	echo "$1"
}

# held HOLDER ARGUMENT...: the value that HOLDER gives.
held() {
	held_holder=holder_$1
	shift
	while :; do
		case $held_holder in *-*) held_holder=${held_holder%%-*}_${held_holder#*-} ;; *) break ;; esac
	done
	if command -v "$held_holder" >/dev/null; then
		"$held_holder" "$@"
	else
		echo "no such holder" >&2
	fi
}
# filled TEMPLATE: TEMPLATE with each slot, innermost first, made the value that its holder gives;
# where a holder gives none, it fails, saying why in $tmp/why.
filled() {
	filled_text=$1
	while :; do
		case $filled_text in *"}"*) ;; *) break ;; esac
		# The text up to the first slot's end, whose last start is that slot's.
		filled_head=${filled_text%%"}"*}
		set -f
		set -- ${filled_head##*"{"}
		set +f
		filled_value=$(held "$@" 2>"$tmp/held")
		if [ -z "$filled_value" ]; then
			echo "{$*} gives no value: $(cat "$tmp/held")" >"$tmp/why"
			return 1
		fi
		filled_text=${filled_head%"{"*}$filled_value${filled_text#*"}"}
	done
	printf '%s\n' "$filled_text"
}

# The kinds of claim, each claim_KIND DOCUMENT CLAIM, with the row's heading in place, the lines
# under it in $tmp/section, and in where the document and the heading, which its cases name.

claim_text() {
	if ! CLAIM=$(filled "$2"); then
		ktap_test_fail "$where: $(cat "$tmp/why"), in \"$2\""
		return
	fi
	export CLAIM
	if bounded found "$tmp/section.joined"; then
		ktap_test_pass "$where: $CLAIM"
		taken "$1"
	else
		ktap_test_fail "$where: \"$CLAIM\" is not there"
	fi
}

# The programs as the samples and the scripts run them, by their names on a PATH of $tmp/bin beside
# spi-xfer-loopback: each through the stand-in on /dev/null in place of the example's device, with
# the stand-in's options in STANDIN_OPTIONS.
mkdir "$tmp/bin" "$tmp/run-dir"
ln -s "$loopback" "$tmp/bin/spi-xfer-loopback"
for command in $FRAME_PROGRAMS; do
	cat >"$tmp/bin/$command" <<EOF
#!/bin/sh
for arg; do
	shift
	case \$arg in /dev/spidev*) arg=/dev/null ;; esac
	set -- "\$@" "\$arg"
done
exec "$SPIDEV_STANDIN" \$STANDIN_OPTIONS --device /dev/null "$build/$command" "\$@"
EOF
	chmod +x "$tmp/bin/$command"
done

# A sample run, with the stand-in's device for the board's, or of a recorded run through the
# command. The page shows no blank at the end of a line, so its samples are set against the output
# without them.
claim_run() {
	block "$tmp/section" "\$ $2" >"$tmp/block"
	if [ ! -s "$tmp/block" ]; then
		ktap_test_fail "$where: no sample run \"\$ $2\" there"
		return
	fi
	tail -n +2 "$tmp/block" >"$tmp/sample"
	run_document=$1
	run_claim=$2
	set -- $2
	run_command=$1
	shift
	if [ "$run_command" = spi-xfer-loopback ]; then
		run_name=$(awk -v command="command $*" '/^run / { run = $2 } $0 == command { print run; exit }' \
			"$source/tests/recorded-runs")
		if [ -z "$run_name" ]; then
			ktap_test_fail "$where: \"$run_command $*\" is of no run of tests/recorded-runs"
			return
		fi
		sh "$loopback" sh "$source/tests/replay.sh" "$source/tests/recorded-runs" "$run_name" >"$tmp/run" 2>&1
	elif echo "$FRAME_PROGRAMS" | grep -qxF -- "$run_command"; then
		PATH=$tmp/bin:$PATH "$run_command" "$@" >"$tmp/run" 2>&1
	else
		ktap_test_fail "$where: \"$run_command\" is no program of the build, nor spi-xfer-loopback"
		return
	fi
	run_status=$?
	if [ ! -s "$tmp/sample" ]; then
		[ $run_status -eq 0 ] && ktap_test_pass "$where: the run \"$run_claim\", complete" ||
			ktap_test_fail "$where: the run \"$run_claim\" ended with status $run_status"
	else
		is_page "$run_document" && sed 's/ *$//' "$tmp/run" >"$tmp/run-shown" || cp "$tmp/run" "$tmp/run-shown"
		ktap_judge "$where: the sample run \"$run_claim\"" "" "$tmp/sample" "$tmp/run-shown"
	fi
	CLAIM=$(joined "$tmp/block" | sed 's/ $//')
	export CLAIM
	taken "$run_document"
}

# The script examples, as the cases below have it: CASE, ARGUMENTS, STAND-IN-OPTIONS and the status
# that the command must give. The script prints what the command itself says last of the same run,
# and ends with its status.
claim_script() {
	block "$tmp/section" '#!/bin/sh' >"$tmp/script"
	if [ "$(sed -n 2p "$tmp/script")" != "$2" ]; then
		ktap_test_fail "$where: no script there whose command is \"$2\""
		return
	fi
	script_command=${2%% >*}
	while IFS='|' read -r script_case script_arguments script_options script_status; do
		got=$(cd "$tmp/run-dir" && STANDIN_OPTIONS=$script_options PATH=$tmp/bin:$PATH sh "$tmp/script" $script_arguments 2>"$tmp/stderr")
		got_status=$?
		(cd "$tmp/run-dir" && STANDIN_OPTIONS=$script_options PATH=$tmp/bin:$PATH sh -c "$script_command" sh $script_arguments) \
			>"$tmp/said" 2>/dev/null
		said_status=$?
		said=$(tail -n 1 "$tmp/said")
		# What spi-xfer-loopback says, with the status wanted: the script must say the same.
		said="$said (status $script_status)"
		[ $said_status -eq "$script_status" ] || said="$said, where spi-xfer-loopback ended with $said_status"
		ktap_judge_text "$where: the script, $script_case" "$said" "$got (status $got_status)" || cat "$tmp/stderr"
	done <<EOF
a looped-back bus|||0
a bus that gives zeros||--rx 00|1
a failed transfer||--fail 7:ETIMEDOUT|3
an argument of its own, 7-bit words, given back whole|-b 7||1
EOF
	CLAIM=$(joined "$tmp/script" | sed 's/ $//')
	export CLAIM
	taken "$1"
}

# The page's option items, each as the program's own table prints its options ("-D --device=ARG",
# "-l --loop"), set against that table: an option the page lacks or names wrongly, or one the
# program has not.
claim_options() {
	awk -v place=".Sh $place" '
		$1 == ".Sh" { within = $0 == place }
		within && $1 == ".It" && $2 == "Fl" {
			item = "-" $3
			for (i = 4; i < NF; i++)
				if ($i == "Fl" && substr($(i + 1), 1, 2) == "\\-")
					item = item " --" substr($(i + 1), 3) ($(i + 2) $(i + 3) == "Ns=" ? "=ARG" : "")
			print item
		}' "$source/$1" | sort >"$tmp/items"
	sort "$tmp/options" >"$tmp/table-options"
	lacking=$(comm -23 "$tmp/table-options" "$tmp/items")
	unknown=$(comm -13 "$tmp/table-options" "$tmp/items")
	if [ ! -s "$tmp/table-options" ]; then
		ktap_test_fail "$where: the program's option table printed no option"
	elif [ -n "$lacking$unknown" ]; then
		[ -z "$lacking" ] || ktap_test_fail "$where: the page lacks" $lacking
		[ -z "$unknown" ] || ktap_test_fail "$where: the page names" $unknown", which the program has not"
	else
		ktap_test_pass "$where: the items of the $(wc -l <"$tmp/table-options") options of the program's table"
	fi
}

# The verdicts that the page lists, each as a form: each word that the page underlines stands for
# any text, and "byte" for one of the page's forms of it, the lines that begin "byte ".
claim_verdicts() {
	mandoc -Tascii -O width=300 "$source/$1" | sed 's/_\x08\(.\)/\x01\1/g; s/.\x08//g' | awk -v place="$place" '
		$0 == place { within = 1; next }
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
	if [ ! -s "$tmp/forms" ]; then
		ktap_test_fail "$where: the page lists no verdict"
		return
	fi
	tab=$(printf '\t')
	while IFS=$tab read -r code line; do
		matched=no
		while IFS=$tab read -r listed form; do
			[ "$listed" = "$code" ] && printf '%s\n' "$line" | grep -qxE -- "$form" && matched=yes && break
		done <"$tmp/forms"
		[ $matched = yes ] && ktap_test_pass "$where: status $code: $line" || ktap_test_fail "$where: no form of status $code: $line"
	done <"$tmp/verdicts"
	while IFS=$tab read -r listed form; do
		awk -F '\t' -v code="$listed" '$1 == code { print $2 }' "$tmp/verdicts" | grep -qxE -- "$form" ||
			ktap_test_fail "$where: under status $listed a verdict that the command does not give: $form"
	done <"$tmp/forms"
}

claim_presets() {
	sed -n 's/^| `\([a-z0-9-]*\)` |.*/\1/p' "$tmp/section" >"$tmp/tabled"
	ktap_judge "$where: the table's presets are the workflows of CMakePresets.json, in its order" "" \
		"$tmp/workflows" "$tmp/tabled"
}

# Each row, in its place. A holder may read standard input: the rows come on another descriptor.
sectioned=
while IFS= read -r row <&3; do
	case $row in '' | '#'*) continue ;; esac
	document=${row%% | *}
	row=${row#* | }
	place=${row%% | *}
	row=${row#* | }
	kind=${row%% | *}
	claim=
	[ "$kind" = "$row" ] || claim=${row#* | }
	where="$document, $place"
	case " $documents " in
	*" $document "*) ;;
	*)
		ktap_test_fail "$where: no document $document"
		continue
		;;
	esac
	# The rows of one place stand together.
	if [ "$where" != "$sectioned" ]; then
		section "$document" "$place" >"$tmp/section" && sectioned=$where || sectioned=
		joined "$tmp/section" >"$tmp/section.joined"
	fi
	if [ -z "$sectioned" ]; then
		ktap_test_fail "$where: no heading \"$place\" in $document"
	else
		case $kind in
		text | run | script | options | verdicts | presets) "claim_$kind" "$document" "$claim" ;;
		*) ktap_test_fail "$where: no kind of claim \"$kind\"" ;;
		esac
	fi
done 3<"$source/tests/claims"

# What the rows leave of each document: a claim of one of these kinds there is a claim of no row.
# A message is quoted, in a page between double quotes, in Markdown between backticks or double
# quotes.
cut -d ' ' -f 2 "$tmp/mode-flags" >"$tmp/flag-names"
for document in $documents; do
	rest=$(rest "$document")
	is_page "$document" && marks='"' || marks='` "'
	{
		grep -o '\$ spi-xfer-[^$]\{0,40\}' "$rest" | sed 's/^/a sample run: /'
		grep -o '#!/bin/sh.\{0,60\}' "$rest" | sed 's/^/a script: /'
		for mark in $marks; do
			grep -o "$mark[^$mark]*$mark" "$rest" | tr -d "$mark" | grep -e "^can't" -e '^Usage: ' -e '\<option\>' |
				sed 's/^/a message: /'
		done
		grep -o 'spi-xfer-check_[^_ ]*_[a-z0-9]*\.deb' "$rest" | sed 's/^/a package: /'
		grep -o -w -F -f "$tmp/flag-names" "$rest" | sed 's/^/a mode flag: /'
		grep -o 'spi mode: [0-9][0-9]*' "$rest" | sed 's/^/a mode reported: /'
		grep -o '\<asks\? for -\?[0-9][^ ]*' "$rest" | sed 's/^/a value asked for: /'
	} >"$tmp/uncovered"
	if [ -s "$tmp/uncovered" ]; then
		while IFS= read -r claim; do
			ktap_test_fail "$document: no row of tests/claims found $claim"
		done <"$tmp/uncovered"
	else
		ktap_test_pass "$document: every sample run, script, message, package, mode flag, mode and value asked for has its row"
	fi
done
ktap_finished
