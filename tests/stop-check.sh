#!/bin/sh
# SPDX-License-Identifier: MIT
# The farm's stop, as root, on state planted where no farm runs: it ends a process only where the
# state directory is root's own and the process is the one recorded there, by its start time,
# user and program, and no process below it of another user; it removes only what start makes. Each case is a sleep of its own,
# named in a pids file; no other process is signalled, and every sleep is ended at the end.
# Usage: stop-check.sh FARM   (FARM: lava/host/farm, or another version of it; as root)
set -u
farm=$1
. "$(dirname "$0")/judge.sh"
if [ "$(id -u)" -ne 0 ]; then
	[ -z "${SPI_XFER_ALL_TESTS:-}" ] || { echo "FAIL: stop is root's: run as root"; exit 1; }
	echo "SKIP: stop is root's: run as root"
	exit 77
fi
tmp=$(mktemp -d) || exit 1
# Each process it started, as PID:START, ended at the end if it is still that process.
started=
trap 'for p in $started; do ! asleep "${p%:*}" "${p#*:}" || kill -KILL "${p%:*}"; done; rm -rf "$tmp"' EXIT
# nobody can reach the directories planted here.
chmod 755 "$tmp"

sleeping=$(readlink -f "$(command -v sleep)")
starttime() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 20; }
# asleep PID START: the process is still there, not a zombie.
asleep() { [ "$(starttime "$1")" = "$2" ] && ! grep -q '^State:.Z' "/proc/$1/status"; }
fate() { asleep "$1" "$2" && echo left || echo ended; }
# sleeper [USER]: starts a sleep in a session of its own (as USER), as the farm starts its
# daemons, and sets pid and start once it is the sleep.
sleeper() {
	if [ $# -gt 0 ]; then
		setsid setpriv --reuid "$1" --regid nogroup --clear-groups sleep 300 &
	else
		setsid sleep 300 &
	fi
	pid=$!
	start=$(starttime "$pid")
	started="$started $pid:$start"
	while [ -d "/proc/$pid" ] && [ "$(readlink "/proc/$pid/exe")" != "$sleeping" ]; do sleep 0.05; done
}
# stopping DIR: the farm's stop on DIR, its output in $tmp/out and status in $status.
stopping() {
	sh "$farm" stop "$1" </dev/null >"$tmp/out" 2>&1
	status=$?
}

# A directory of another user's, whose pids file names that user's sleep as the farm's, in the
# form that a farm of today writes and one that an earlier farm wrote: stop refuses it, and
# neither signals the sleep nor touches the file.
sleeper nobody
dir=$tmp/nobody
mkdir "$dir"
printf 'worker-1 %s %s %s %s\nworker-1 %s %s\n' "$pid" "$start" "$(id -u nobody)" "$sleeping" "$pid" "$start" >"$dir/pids"
cp "$dir/pids" "$tmp/planted"
chown -R nobody "$dir"
stopping "$dir"
if [ $status -eq 0 ] || ! asleep "$pid" "$start" || ! cmp -s "$dir/pids" "$tmp/planted"; then
	fail "a directory of nobody's: stop ended with $status, the sleep $(fate "$pid" "$start")," \
		"the pids file $(cmp -s "$dir/pids" "$tmp/planted" && echo untouched || echo changed); it printed: $(cat "$tmp/out")"
else
	pass "a directory of nobody's is refused, and its sleep left: $(cat "$tmp/out")"
fi

# In a farm's own directory, a record ends its process only where each part of it names that
# process: WHAT|the user the sleep runs as (none: root)|the record, in which PID, START, LATER
# (START + 1), USER and PROGRAM stand for the sleep's|whether stop ends the sleep.
while IFS='|' read -r what runs_as record fate; do
	sleeper $runs_as
	dir=$tmp/farm
	rm -rf "$dir"
	mkdir -m 700 "$dir"
	: >"$dir/.farm"
	echo "$record" | sed -e "s/PID/$pid/" -e "s/LATER/$((start + 1))/" -e "s/START/$start/" \
		-e "s/USER/$(awk '$1 == "Uid:" { print $2 }' "/proc/$pid/status")/" -e "s|PROGRAM|$sleeping|" >"$dir/pids"
	stopping "$dir"
	got=$(fate "$pid" "$start")
	if [ $status -ne 0 ] || [ "$got" != "$fate" ]; then
		fail "$what: the sleep $got (wanted: $fate), stop ended with $status; it printed: $(cat "$tmp/out")"
	elif [ "$fate" = left ] && ! grep -q "pid $pid is not the farm's" "$tmp/out"; then
		fail "$what: the sleep left, but stop did not say so: $(cat "$tmp/out")"
	else
		pass "$what: the sleep $got"
	fi
	! asleep "$pid" "$start" || kill -KILL "$pid"
done <<EOF
the farm's own process||worker-1 PID START USER PROGRAM|ended
a record without user and program, as an earlier farm wrote||worker-1 PID START|left
a process that began at another time than the one recorded||worker-1 PID LATER USER PROGRAM|left
a process of another user|nobody|worker-1 PID START 0 PROGRAM|left
a process of another program||worker-1 PID START USER /usr/bin/python3|left
EOF

# Below the farm's process, stop signals only what runs as the farm's process's user: a root
# shell of the farm's and, below it, a sleep of nobody's.
setsid sh -c 'setpriv --reuid nobody --regid nogroup --clear-groups sleep 300 & wait' &
parent=$!
began=$(starttime "$parent")
started="$started $parent:$began"
child=
while [ -z "$child" ] && [ -d "/proc/$parent" ]; do
	sleep 0.05
	child=$(ps -o pid= --ppid "$parent" | tr -d ' ')
	[ -z "$child" ] || [ "$(readlink "/proc/$child/exe")" = "$sleeping" ] || child=
done
start=$(starttime "$child")
started="$started $child:$start"
printf 'worker-1 %s %s 0 %s\n' "$parent" "$began" "$(readlink "/proc/$parent/exe")" >"$dir/pids"
stopping "$dir"
if [ $status -eq 0 ] && [ "$(fate "$parent" "$began")" = ended ] && [ "$(fate "$child" "$start")" = left ]; then
	pass "below the farm's shell, a process of another user is left, and the shell ended"
else
	fail "below the farm's shell: stop ended with $status, the shell $(fate "$parent" "$began")," \
		"nobody's sleep $(fate "$child" "$start"); it printed: $(cat "$tmp/out")"
fi
# What start made outside the directory is listed in it; stop removes only what start makes.
mkdir "$tmp/victim"
rm -f "$dir/pids"
echo "$tmp/victim" >"$dir/made"
stopping "$dir"
if [ $status -eq 0 ] && [ -d "$tmp/victim" ] && grep -q "$tmp/victim is none that start makes" "$tmp/out"; then
	pass "a directory listed as made that start does not make is left, saying so"
else
	fail "a directory listed as made: stop ended with $status, the directory" \
		"$([ -d "$tmp/victim" ] && echo left || echo removed); it printed: $(cat "$tmp/out")"
fi
[ $failed -eq 0 ]
