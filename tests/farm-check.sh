#!/bin/sh
# SPDX-License-Identifier: MIT
# The check on a LAVA farm: runs docs/farm.md's recipe in lava/host/farm as a farm's user would,
# on each of the farm's boards, whose controllers differ: the recipe's test action for the board's
# kind of controller (one that loops the bus back with -l, one whose driver refuses -l), after the
# deploy and boot of the job that lava/host/make-job makes for the board, and its lavacli commands,
# with the farm's URL, user and token, and this repository as the definitions' repository. The two
# jobs go in at once. Fails on a rejected submission, a job that did not complete, both jobs on one
# worker, a definition not from the repository's head, and a test case of either program that did
# not give what the board's row wants, or lacks its measurement. At the same time a second farm
# runs a job, and its caller is killed (SIGKILL) while QEMU boots the board: no process of that
# farm may be left.
# Usage: farm-check.sh SOURCE-DIR BUILD-DIR   (as root, with the farm's boards' images made in
# BUILD-DIR)
set -u
source=$(cd "$1" && pwd)
. "$source/tests/ktap.sh"

# board_job N MACHINE DIR BUILD: DIR/job-N.yaml, the job that make-job makes for MACHINE's first
# flavour with the recipe's test action for its kind of controller (DIR/test-LOOPBACK, in the board
# table's words); DIR/board-N names the board and its loopback.
board_job() {
	row=$(cd "$source" && . board/host/table.sh && select_board "$2" && echo "$board_name $board_loopback") ||
		ktap_test_fail "no board $2 in the board table" || return
	echo "$row" >"$3/board-$1"
	kind=${row#* }
	[ -s "$3/test-$kind" ] || ktap_test_fail "docs/farm.md has no test action for $2, whose loopback is $kind" || return
	sh "$source/lava/host/make-job" -B "$4" "$2" "$3/made-$1" >"$3/made-$1.log" 2>&1 ||
		ktap_test_fail "lava/host/make-job $2: $(cat "$3/made-$1.log")" || return
	{
		sed '/^- test:/,$d' "$3/made-$1/job.yaml"
		cat "$3/test-$kind"
	} >"$3/job-$1.yaml"
}
# on_farm DIR BUILD: the recipe's commands, in the farm: the identity once, then the rest for each
# board's job at once; what each printed, its status, and where it ran in DIR, with what the board
# printed.
on_farm() {
	date +%s.%N >"$1/up"
	sed -e "s|https://lava.example.org/RPC2|$LAVA_URI|" -e "s| --username USER | --username $LAVA_USER |" \
		-e "s| --token TOKEN | --token $LAVA_TOKEN |" "$1/identity" >"$1/identity.farm"
	grep -q -- "--uri $LAVA_URI --username $LAVA_USER --token $LAVA_TOKEN default" "$1/identity.farm" ||
		ktap_test_fail "docs/farm.md's identity is not \"lavacli identities add --uri URI --username USER --token TOKEN default\"" ||
		return
	sh "$1/identity.farm" || ktap_test_fail "docs/farm.md's identity: $(cat "$1/identity.farm")" || return
	n=0
	for machine in $FARM_MACHINES; do
		n=$((n + 1))
		board_job $n "$machine" "$1" "$2" || return
		sed "s| job\.yaml| $1/job-$n.yaml|" "$1/submit" >"$1/submit-$n"
	done
	[ $n -eq 2 ] || ktap_test_fail "the farm has $n boards, not two: $FARM_MACHINES" || return
	date +%s >"$1/submitted"
	timeout -k 10 420 sh "$1/submit-1" >"$1/out-1" 2>&1 &
	run1=$!
	timeout -k 10 420 sh "$1/submit-2" >"$1/out-2" 2>&1 &
	run2=$!
	wait $run1
	echo $? >"$1/status-1"
	wait $run2
	echo $? >"$1/status-2"
	date +%s >"$1/done"
	for n in 1 2; do
		device=$(sed -n 's/^device *: //p' "$1/out-$n")
		worker=
		[ -z "$device" ] || worker=$(lavacli devices show "$device" --yaml | sed -n 's/^worker: //p')
		echo "$device $worker" >"$1/where-$n"
		job=$(sed -n 's/^id *: //p' "$1/out-$n")
		[ -z "$job" ] || lavacli jobs logs --no-follow --filters target "$job" | tail -n 60 >"$1/target-$n"
	done
	date +%s.%N >"$1/ending"
}
# doomed DIR BUILD: the job of the farm's first board once, in the farm; once QEMU boots the board,
# the farm's PID namespace goes to DIR/namespace (else what went wrong), and the rest waits to be
# killed.
doomed() {
	job=$(sh "$source/lava/host/make-job" -B "$2" ${FARM_MACHINES%% *} "$1/doomed" 2>&1 &&
		lavacli jobs submit "$1/doomed/job.yaml")
	case $job in
	'' | *[!0-9]*) seen="not submitted: $job" ;;
	*)
		seen="job $job ended before its QEMU ran"
		while ! lavacli jobs show "$job" | grep -q '^state *: Finished'; do
			if pgrep -x qemu-system-arm >/dev/null; then
				seen=$(readlink /proc/self/ns/pid)
				break
			fi
			sleep 0.5
		done
		;;
	esac
	echo "$seen" >"$1/namespace.new"
	mv "$1/namespace.new" "$1/namespace"
	sleep 600
}
# killing DIR CALLER: waits until the doomed farm's QEMU runs, kills the farm's caller, and judges
# what was seen.
killing() {
	tmp=$1
	caller=$2
	tries=1600
	while [ ! -s "$tmp/namespace" ] && [ ! -e "$tmp/doomed.end" ] && [ $tries -gt 0 ]; do
		sleep 0.5
		tries=$((tries - 1))
	done
	namespace=$(cat "$tmp/namespace" 2>/dev/null)
	case $namespace in pid:*) ;; *)
		ktap_test_fail "the second farm did not run its job: $namespace $(tail -n 20 "$tmp/doomed.log")"
		return ;;
	esac
	before=$(farmed)
	kill -KILL $caller
	tenths=0
	while [ -n "$(farmed)" ] && [ $tenths -lt 100 ]; do
		sleep 0.1
		tenths=$((tenths + 1))
	done
	left=$(farmed)
	if [ -z "$left" ] && echo "$before" | grep -q ' qemu-system-arm$'; then
		ktap_test_pass "a farm whose caller was killed mid-run: none of its $(echo "$before" | wc -l) processes left," \
			"QEMU among them, within $((tenths / 10)).$((tenths % 10)) s"
	else
		ktap_test_fail "a farm whose caller was killed mid-run: of its processes ($(echo $before)), left: $(echo $left)"
	fi
}
# farmed: the processes of the doomed farm's PID namespace, each with its program.
farmed() {
	for ns in /proc/[0-9]*/ns/pid; do
		[ "$(readlink "$ns" 2>/dev/null)" = "$namespace" ] || continue
		p=${ns#/proc/}
		p=${p%%/*}
		echo "$p $(cat "/proc/$p/comm" 2>/dev/null)"
	done
}

case ${2:-} in
--on-farm) on_farm "$3" "$4"; exit ;;
--doomed) doomed "$3" "$4"; exit ;;
--killing) killing "$3" "$4"; exit ;;
esac
# What it starts and its temporary files end with it, even by SIGKILL to its process group.
. "$source/board/host/held.sh"
. "$source/board/host/contain.sh"
contain "$0" "$@"
ktap_print_header

build=$2
farm=$source/lava/host/farm
doc=$source/docs/farm.md
tmp=$(mktemp -d) || exit 1
contain_at_end 'code=$?; rm -rf "$tmp"; exit $code'
. "$source/tests/documents.sh"
# The worker fetches the definition from the committed tree, as a farm's does.
head=$(git -C "$source" rev-parse -q --verify HEAD) ||
	ktap_test_fail "$source is no git repository with a commit, where the worker takes the definition from" || ktap_finished
repository=https://git.example.org/spi-xfer-check.git
# The recipe's test actions, by the kind of controller in the board table's words.
for kind in "exact:# A controller that loops the bus back with -l, such as the PL022:" \
	"refused:# A controller whose driver refuses -l, such as spi-gpio, the bus not looped back:"; do
	block "$doc" "${kind#*:}" | sed "s|$repository|file://$source|" >"$tmp/test-${kind%%:*}"
	grep -q "file://$source" "$tmp/test-${kind%%:*}" ||
		ktap_test_fail "docs/farm.md has no test action \"${kind#*:}\" with the repository $repository" || ktap_finished
done
identity="lavacli identities add --uri https://lava.example.org/RPC2 --username USER --token TOKEN default"
block "$doc" "$identity" >"$tmp/recipe"
[ -s "$tmp/recipe" ] || ktap_test_fail "docs/farm.md's commands do not begin with \"$identity\"" || ktap_finished
grep -q 'lavacli jobs submit job\.yaml' "$tmp/recipe" || ktap_test_fail "docs/farm.md's commands submit no job.yaml" || ktap_finished
head -n 1 "$tmp/recipe" >"$tmp/identity"
tail -n +2 "$tmp/recipe" >"$tmp/submit"

# The doomed farm, whose caller does not hand its process over to the farm's, beside the farm of
# the recipe; the caller and what kills it end with this script too.
self=$source/tests/farm-check.sh
setpriv --pdeathsig KILL sh -c 'sh "$1" run sh "$2" "$3" --doomed "$4" "$5" >"$4/doomed.log" 2>&1; : >"$4/doomed.end"' \
	caller "$farm" "$self" "$source" "$tmp" "$build" &
caller=$!
KTAP_HAND_UP=1 setpriv --pdeathsig KILL sh "$self" "$source" --killing "$tmp" "$caller" >"$tmp/killed" &
watcher=$!
began=$(date +%s.%N)
ktap_verdicts_of sh "$farm" run sh "$self" "$source" --on-farm "$tmp" "$build"
over=$(date +%s.%N)
if [ -s "$tmp/ending" ]; then
	awk -v began="$began" -v up="$(cat "$tmp/up")" -v submitted="$(cat "$tmp/submitted")" \
		-v done="$(cat "$tmp/done")" -v ending="$(cat "$tmp/ending")" -v over="$over" 'BEGIN {
		printf "# the farm up in %.0f s, both jobs done in %.0f s, the farm down in %.1f s\n",
			up - began, done - submitted, over - ending }'
	ktap_verdicts_of env SPI_XFER_PROGRAMS="$build/programs" /usr/bin/python3 "$source/tests/lava-results.py" farm "$tmp" "$head" "file://$source" || {
		for n in 1 2; do
			echo "# what the board of job $n printed:"
			cat "$tmp/target-$n" 2>/dev/null
		done
	}
fi
wait $watcher
if [ -s "$tmp/killed" ]; then
	ktap_verdicts_of cat "$tmp/killed"
else
	ktap_test_fail "the second farm: no verdict"
fi
ktap_finished
