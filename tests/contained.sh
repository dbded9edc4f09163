#!/bin/sh
# SPDX-License-Identifier: MIT
# No test opens a device node it did not make. In a mount namespace of its own, with a /dev that
# holds what the tables use and a regular file at the programs' default node, /dev/spidev1.1, the
# command-line and driver tables of both programs must pass without opening that file once.
# Usage: contained.sh SOURCE-DIR BUILD-DIR   (a host build; as root, or where user namespaces are
# allowed)
set -u
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
. "$source/tests/ktap.sh"
ktap_print_header
[ "$(id -u)" -eq 0 ] && own= || own="--user --map-root-user"
unshare $own --mount true 2>/dev/null || ktap_cannot_run "no mount namespace may be made here"
# The scratch directory is made and removed out here: the namespace's mounts end with it, and
# rmdir, unlike rm -r, never follows into a /dev still mounted there.
tmp=$(mktemp -d) || exit 1
. "$source/board/host/contain.sh"
contain_at_end 'rm -f "$tmp/log"; rmdir "$tmp/dev" "$tmp"'
mkdir "$tmp/dev" || exit 1

# What runs in the mount namespace made for it below, and nowhere else: it mounts over /dev only
# where its caller's namespace is another and none of its mounts can reach another namespace.
# Where the caller's cannot be read, this runs in a user namespace of its own, whose mounts
# cannot reach the caller's. It hands its cases up to this process.
contained=$(cat <<'EOF_CONTAINED'
set -u
source=$1
build=$2
tmp=$3
. "$source/tests/ktap.sh"
[ "$(readlink "/proc/$PPID/ns/mnt" 2>/dev/null)" != "$(readlink /proc/self/ns/mnt)" ] ||
	ktap_test_fail "in the mount namespace of its caller" || ktap_finished
! grep -q ' shared:' /proc/self/mountinfo || ktap_test_fail "a mount here would reach another namespace" || ktap_finished
real=$tmp/dev
mount --rbind /dev "$real"
mount -t tmpfs -o mode=755 contained /dev
for node in null full zero tty urandom; do
	: >"/dev/$node"
	mount --bind "$real/$node" "/dev/$node"
done
# A terminal comes from the pseudo-terminals' own multiplexer, as in a container.
mkdir /dev/pts
mount --rbind "$real/pts" /dev/pts
ln -s pts/ptmx /dev/ptmx
ln -s /proc/self/fd /dev/fd
: >/dev/spidev1.1

# The build's programs, for the tables too.
export SPI_XFER_PROGRAMS="$build/programs"
. "$source/tests/frames.sh"
for table in command-line driver; do
	for program in $FRAME_PROGRAMS; do
		SPIDEV_STANDIN=$build/tests/spidev-standin TERMINAL=$build/tests/terminal ENDED=$build/tests/ended \
			"$build/tests/open-watch" /dev/spidev1.1 \
			sh "$source/tests/testing.sh" "$build/$program" "$source/tests/$table.test" >"$tmp/log" 2>&1
		status=$?
		opens=$(sed -n 's|^/dev/spidev1.1 opened \([0-9]*\) times$|\1|p' "$tmp/log")
		# Where it fails, the table's lines but its passing cases, indented as KTAP nests a test's.
		ktap_judge_text "$table/$program, with a file at /dev/spidev1.1 never opened" \
			"status 0, opened 0 times" "status $status, opened ${opens:-?} times" ||
			grep -v '^ok ' "$tmp/log" | sed 's/^/    /'
	done
done
ktap_finished
EOF_CONTAINED
)
ktap_verdicts_of unshare $own --mount --propagation private sh -c "$contained" contained "$source" "$build" "$tmp"
ktap_finished
