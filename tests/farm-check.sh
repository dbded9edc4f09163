#!/bin/sh
# SPDX-License-Identifier: MIT
# The check on a LAVA farm: brings up lava/host/farm in STATE-DIR (and stops it on any exit) and
# runs docs/farm.md's recipe against it as a farm's user would: its test action, after the
# emulated highbank's deploy and boot (lava/data/job.yaml), and its lavacli commands, with the
# farm's URL, user and token, and this repository as the definitions' repository. The job goes in
# twice at once, so that each worker gets one. Fails on a rejected submission, a job that did not
# complete, both jobs on one worker, a definition not from the repository's head, and a test case
# of either program failed, missing or without its measurement.
# Killed outright (SIGKILL), it cannot stop the farm: its next run does, or lava/host/farm stop.
# Usage: farm-check.sh SOURCE-DIR STATE-DIR BUILD-DIR   (as root, with the highbank's images made
# in BUILD-DIR)
set -u
source=$(cd "$1" && pwd)
state=$2
build=$3
doc=$source/docs/farm.md
tmp=$(mktemp -d) || exit 1
runs=
# The farm is stopped however this ends; a stop that leaves anything behind fails the test.
trap 'code=$?; [ -z "$runs" ] || kill $runs 2>/dev/null; sh "$source/lava/host/farm" stop "$state" || code=1
	rm -rf "$tmp"; exit $code' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
. "$source/tests/judge.sh"
. "$source/tests/documents.sh"
# The worker fetches the definition from the committed tree, as a farm's does.
head=$(git -C "$source" rev-parse -q --verify HEAD) ||
	fail "$source is no git repository with a commit, where the worker takes the definition from" || exit
repository=https://git.example.org/spi-xfer-check.git
block "$doc" "- test:" | sed "s|$repository|file://$source|" >"$tmp/test-action"
grep -q "file://$source" "$tmp/test-action" ||
	fail "docs/farm.md has no test action with the repository $repository" || exit
identity="lavacli identities add --uri https://lava.example.org/RPC2 --username USER --token TOKEN default"
block "$doc" "$identity" >"$tmp/recipe"
[ -s "$tmp/recipe" ] || fail "docs/farm.md's commands do not begin with \"$identity\"" || exit
grep -q 'lavacli jobs submit job\.yaml' "$tmp/recipe" || fail "docs/farm.md's commands submit no job.yaml" || exit

sh "$source/lava/host/make-job" -B "$build" "$tmp/board" >"$tmp/board.log" 2>&1 || {
	cat "$tmp/board.log"
	fail "lava/host/make-job" || exit
}
{
	sed '/^- test:/,$d' "$tmp/board/job.yaml"
	cat "$tmp/test-action"
} >"$tmp/job.yaml"

began=$(date +%s)
sh "$source/lava/host/farm" start "$state" || fail "the farm did not start" || exit
. "$state/farm.env"
export XDG_CONFIG_HOME
# The identity once, then the rest of the commands for each job at once.
head -n 1 "$tmp/recipe" | sed -e "s|https://lava.example.org/RPC2|$LAVA_URI|" \
	-e "s| --username USER | --username $LAVA_USER |" -e "s| --token TOKEN | --token $LAVA_TOKEN |" >"$tmp/identity"
grep -q -- "--uri $LAVA_URI --username $LAVA_USER --token $LAVA_TOKEN default" "$tmp/identity" ||
	fail "docs/farm.md's identity is not \"lavacli identities add --uri URI --username USER --token TOKEN default\"" || exit
sh "$tmp/identity" || fail "docs/farm.md's identity: $(cat "$tmp/identity")" || exit
tail -n +2 "$tmp/recipe" | sed "s| job\.yaml| $tmp/job.yaml|" >"$tmp/submit"
submitted=$(date +%s)
timeout -k 10 420 sh "$tmp/submit" >"$tmp/out-1" 2>&1 &
run1=$!
timeout -k 10 420 sh "$tmp/submit" >"$tmp/out-2" 2>&1 &
run2=$!
runs="$run1 $run2"
wait $run1
echo $? >"$tmp/status-1"
wait $run2
echo $? >"$tmp/status-2"
runs=
echo "# the farm up in $((submitted - began)) s, both jobs done in $(($(date +%s) - submitted)) s"
for n in 1 2; do
	device=$(sed -n 's/^device *: //p' "$tmp/out-$n")
	worker=
	[ -z "$device" ] || worker=$(lavacli devices show "$device" --yaml | sed -n 's/^worker: //p')
	echo "$device $worker" >"$tmp/where-$n"
done

/usr/bin/python3 "$source/tests/lava-results.py" farm "$tmp" "$head" "file://$source"
status=$?
if [ $status -ne 0 ]; then
	for n in 1 2; do
		job=$(sed -n 's/^id *: //p' "$tmp/out-$n")
		[ -n "$job" ] || continue
		echo "# what the board of job $job printed:"
		lavacli jobs logs --no-follow --filters target "$job" | tail -n 60
	done
fi
exit $status
