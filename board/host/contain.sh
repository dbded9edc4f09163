# SPDX-License-Identifier: MIT
# The one bound on what root's scripts start, in the farm's shape (lava/host/farm). Sourced, after
# board/host/held.sh, by the scripts that boot a board or make its images or a large tree:
# board/host/boot, run, check, compatibility and image, the benches that boot, scripts/build and
# scripts/check, and the tests that boot or make a fresh root; contain_at_end, by the tests that
# remove or end what they made themselves.
#
# contain "$0" "$@", first: runs the script again, as the child of the first process of a PID
# namespace of its own (with its own /proc, in a mount namespace whose mounts reach no other), with
# a TMPDIR of its own, spi-xfer-check.XXXXXX in the caller's, and ends with its status. When the
# script ends, or its caller does, or the caller's whole process group is killed (as a terminal or
# a CI runner ends a job; the first process has a session of its own), the first process ends every
# other process in the namespace and removes the TMPDIR; the kernel ends the namespace with it. The
# TMPDIR is locked while it is in use, so that one that a run left (its first process killed
# outright) is known by its name, its owner and its free lock, never by a process's id, and removed
# by the next run. A TMPDIR that another user can change is refused. Each script that contains
# itself has a namespace of its own, within its caller's where that is one, so that a group kill of
# any of them ends all that it started. Only root may make the namespaces: another user's scripts
# go on as they are, uncontained.
contain() {
	# The script's own run in its namespace: the scripts that it runs contain themselves again.
	if contained; then
		unset SPI_CONTAINED
		return 0
	fi
	contain_place=$(held_place "${TMPDIR:-/tmp}") || {
		echo "${0##*/}: TMPDIR, ${TMPDIR:-/tmp}, or a directory above it, is another user's or writable by others:" \
			"give TMPDIR a directory that no other user can change" >&2
		exit 1
	}
	[ "$(id -u)" -eq 0 ] || return 0
	# unshare ignores SIGINT and SIGTERM and the first process has a session of its own: here they
	# end unshare, which ends the first process's run, by its parent-death signal.
	env --default-signal=INT,QUIT setpriv --pdeathsig KILL \
		unshare --pid --fork --kill-child=TERM --mount-proc --propagation private \
		setsid sh -c "$CONTAIN_FIRST" contain "$contain_place" "$@" &
	contain_run=$!
	trap 'kill -KILL $contain_run 2>/dev/null' HUP INT TERM
	contain_status=0
	wait $contain_run || contain_status=$?
	exit $contain_status
}

# contained: true in the script's own run in the namespace that contain made for it.
contained() {
	[ "${SPI_CONTAINED:-}" = "$(readlink /proc/self/ns/pid)" ]
}

# contain_at_end COMMANDS: COMMANDS run as the script ends, however it does: at its end, or by HUP,
# INT or TERM, which end it through exit, with the status of a shell that such a signal ended (sh
# runs no EXIT trap where a signal ends it). For what a script removes or ends itself.
contain_at_end() {
	trap "$1" EXIT
	trap 'exit 129' HUP
	trap 'exit 130' INT
	trap 'exit 143' TERM
}

# The namespace's first process: contain PLACE SCRIPT ARGUMENT...
CONTAIN_FIRST='
# kill -1 ends every process of the namespace but this one: never where this is not its first.
[ $$ -eq 1 ] || exit 70
dir=
new=
# ended STATUS: every other process of the namespace killed, then the directory removed; what the
# kernel is still ending may write there for a moment.
ended() {
	trap "" TERM HUP INT
	kill -KILL -1 2>/dev/null
	tries=0
	until rm -rf -- ${new:+"$new"} ${dir:+"$dir"} 2>/dev/null || [ $tries -ge 50 ]; do
		tries=$((tries + 1))
		sleep 0.1
	done
	exit "$1"
}
trap "ended 143" TERM
trap "ended 129" HUP
trap "ended 130" INT
place=$1
shift
uid=$(id -u)
# What a run whose first process was killed outright left: the caller'\''s, its lock free.
for old in "$place"/spi-xfer-check.??????; do
	[ -d "$old" ] && [ ! -L "$old" ] && [ "$(stat -c %u -- "$old")" -eq "$uid" ] || continue
	flock -n -E 0 "$old" rm -rf -- "$old"
done
# Locked before it takes the name that the next run looks for: a name chosen only then, which no
# other user who lists the place could have taken first, as they could one known from the first;
# dir is set only once the directory has it, so that a failure removes no entry of another user.
new=$(mktemp -d "$place/.spi-xfer-check-new.XXXXXX") || exit 1
exec 9<"$new"
flock -n 9 || exit 1
chmod 755 "$new"
named=$(mktemp -u "$place/spi-xfer-check.XXXXXX") || ended 1
mv -T -- "$new" "$named" || ended 1
dir=$named
new=
SPI_CONTAINED=$(readlink /proc/self/ns/pid) TMPDIR=$dir sh "$@" 9<&- &
wait $!
ended $?
'
