#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's two commands on a truly fresh machine: a minimal Debian 12 root made by mmdebstrap
# from this machine's own apt sources, with the source tree's tracked files (as they stand, never
# a build tree) in root's home. There, in a mount and pid namespace of its own, the README's first
# command, sh scripts/build, must end with status 0, name the board it booted and show both
# programs' runs ending with status 0 and the frame back; then sh scripts/install-deps check must
# install what the second command needs, so that every preset, each asking for every test,
# configures. Prints the time of each phase, what the main job downloaded and the disk the root
# took. Whatever ends it (its end, a failure, its time limit, its caller killed, or its caller's
# whole process group), nothing it mounted or started is left, and the root is removed: it is made
# in the TMPDIR of its own that board/host/contain.sh gives it, where a root that a run killed
# outright left is removed by the next. The run in the namespace hands its cases up to this
# process's verdict.
# Usage: fresh-check.sh SOURCE-DIR   (as root, with the network to the apt sources' archives)
set -u
source=$(cd "$1" && pwd)
. "$source/tests/ktap.sh"
# The longest the whole run may take, well inside the test's own time limit, so that the cleanup
# below always gets to run.
limit=2400

if [ -z "${FRESH_ROOT:-}" ]; then
	. "$source/board/host/held.sh"
	. "$source/board/host/contain.sh"
	contain "$0" "$@"
	ktap_print_header
	[ "$(id -u)" -eq 0 ] || ktap_cannot_run "a fresh root is root's to make: run as root"
	git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
		ktap_cannot_run "$source is no git work tree, whose tracked files the root would get"
	tmp=$(mktemp -d) || exit 1
	for release in $(apt-get indextargets --format '$(REPO_URI)dists/$(RELEASE)/InRelease' | sort -u); do
		timeout 30 /usr/lib/apt/apt-helper download-file "$release" "$tmp/probe" >/dev/null 2>&1 ||
			{ rm -rf "$tmp"; ktap_cannot_run "no network to the archive: $release cannot be fetched"; }
		rm -f "$tmp/probe"
	done

	# The namespace's first process is the time limit: when it ends, the kernel ends everything in
	# the namespace, and its mounts go with it. Its caller, this process, ending ends it too.
	inside=
	remove() {
		# A caller that is gone leaves no reader of the output: the cleanup goes on without one.
		trap '' PIPE
		[ -z "$inside" ] || { kill -KILL "$inside" 2>/dev/null; wait "$inside"; }
		# What the kernel is still ending may write for a moment after.
		tries=0
		until rm -rf "$tmp" 2>/dev/null || [ $tries -ge 30 ]; do
			tries=$((tries + 1))
			sleep 1
		done
	}
	# container= tells the root's packages that they are in a container, so that none of them
	# changes what the kernel holds for the whole machine (the binary formats of qemu-user-static).
	FRESH_ROOT=$tmp FRESH_CALLER=$$ KTAP_HAND_UP=1 setpriv --pdeathsig KILL \
		unshare --mount --pid --fork --kill-child --propagation private \
		env container=spi-xfer-check timeout --kill-after=10 $limit sh "$0" "$@" >"$tmp/cases" &
	inside=$!
	wait "$inside"
	code=$?
	inside=
	[ ! -e "$tmp/cases" ] || ktap_verdicts_of cat "$tmp/cases"
	case $code in
	0) ;;
	124 | 137) ktap_test_fail "not done in $limit s" ;;
	*) ktap_test_fail "the run in its namespace ended with $code" ;;
	esac
	remove
	[ ! -e "$tmp" ] || ktap_test_fail "$tmp is left"
	ktap_finished
fi

# In the namespace: it mounts nothing where its caller's mounts are.
[ "$(readlink /proc/self/ns/mnt)" != "$(readlink "/proc/$FRESH_CALLER/ns/mnt")" ] ||
	{ ktap_test_fail "in the mount namespace of its caller"; ktap_finished; }
tmp=$FRESH_ROOT
root=$tmp/root
started=$(date +%s)
# since TIME: the seconds from TIME to now.
since() { echo $(($(date +%s) - $1)); }
# in_root COMMAND: COMMAND as root at a login shell of the fresh root would run it, in the
# project's directory.
in_root() {
	chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
		sh -c "cd /root/spi-xfer-check && $1"
}
# show LOG: the end of LOG, which says why a step failed.
show() { tail -n 40 "$1" | sed 's/^/  /'; }

# The machine's own apt sources, as its apt configuration names them.
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
set --
for file in "$list" "$parts"*.list "$parts"*.sources; do
	[ ! -f "$file" ] || ! grep -q '^[^#[:space:]]' "$file" || set -- "$@" "$file"
done
[ $# -gt 0 ] || { ktap_test_fail "no apt sources in this machine's apt configuration"; ktap_finished; }
if ! mmdebstrap --quiet --variant=minbase --mode=unshare bookworm "$root" "$@" >"$tmp/mmdebstrap.log" 2>&1; then
	show "$tmp/mmdebstrap.log"
	ktap_test_fail "mmdebstrap made no root"
	ktap_finished
fi
made=$(since "$started")

mkdir "$root/root/spi-xfer-check"
# A file deleted from the tree but not yet from git is left out, as the change has it.
(cd "$source" && git ls-files -z | tar -c --null -T - --ignore-failed-read --owner=0 --group=0 2>/dev/null) |
	tar -x -C "$root/root/spi-xfer-check" || { ktap_test_fail "the tracked files could not be copied in"; ktap_finished; }
# The root is a mount point, as / is, so that a mount namespace can be made in it; it has a proc
# of this pid namespace, with the kernel's settings read-only, and a small /dev of its own.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --bind -o ro "$root/proc/sys" "$root/proc/sys"
mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
	set -- $node
	mknod -m 666 "$root/dev/$1" c "$2" "$3"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
# No service that a package installs starts: it would listen on this machine's own network.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# The main job, as the README gives it, in the default build tree; the build ends with the first
# line about a program.
tree=$(cd "$source" && . board/host/table.sh && board_tree "$board_preset") || { ktap_test_fail "no default build tree"; ktap_finished; }
job=$(date +%s)
{
	in_root 'sh scripts/build' 2>&1
	echo $? >"$tmp/build.status"
} | while IFS= read -r line || [ -n "$line" ]; do
	printf '%s\n' "$line"
	case $line in "# $tree/"*", "*) [ -e "$tmp/built" ] || date +%s >"$tmp/built" ;; esac
done >"$tmp/build.log"
took=$(since "$job")
if [ "$(cat "$tmp/build.status")" -eq 0 ]; then
	ktap_test_pass "sh scripts/build ends with status 0 on a fresh machine"
else
	show "$tmp/build.log"
	ktap_test_fail "sh scripts/build ends with status $(cat "$tmp/build.status") on a fresh machine"
fi
board=$(cd "$source" && . board/host/table.sh && boards | head -n 1)
grep '^# board: ' "$tmp/build.log" | grep -v 'did not start' | grep -q "^# board: $board, " &&
	ktap_test_pass "the main job names the board it booted" || ktap_test_fail "the main job names no board it booted"
# The programs that the main job's build made, as its list has them.
SPI_XFER_PROGRAMS=$root/root/spi-xfer-check/$tree/programs
FRAME_PROGRAMS=
if [ -s "$SPI_XFER_PROGRAMS" ]; then
	. "$source/tests/frames.sh"
else
	ktap_test_fail "the main job's build made no list of its programs"
fi
for KTAP_PROG in $FRAME_PROGRAMS; do
	. "$source/tests/frames.sh"
	command="$KTAP_PROG -D /dev/spidev0.0 -l"
	{
		echo "board# $command"
		frame_report 32 8 500000
		printf '%s' "$FRAME_LOOPED"
		echo "# status 0"
	} >"$tmp/want"
	sed -n "\|^board# $command\$|,/^# status /p" "$tmp/build.log" >"$tmp/got"
	ktap_judge "the main job's run of $KTAP_PROG ends with status 0 and the frame back" "" "$tmp/want" "$tmp/got"
done
# Without git, which the main job does not install, the package's file times are the release's.
released=$(sed -n 's/^ -- .*>  //p' "$source/CHANGELOG" | head -n 1)
times=$(dpkg-deb --fsys-tarfile "$root/root/spi-xfer-check/$tree"/spi-xfer-check_*_armhf.deb 2>/dev/null |
	TZ=UTC tar -t -v --full-time | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$(TZ=UTC date -d "$released" '+%Y-%m-%d %H:%M:%S')" ] &&
	ktap_test_pass "the main job's package, made without git, has the release's time on each file" ||
	ktap_test_fail "the main job's package has the times $(echo $times), not the release's, $released"
# What it downloaded: apt's lists, as apt fetched them (each index compressed, as its release file
# lists it), apt's packages and the boards'.
mb() { awk '{ sum += $1 } END { printf "%.0f", sum / 1000000 }'; }
lists=$(cd "$root/var/lib/apt/lists" && for release in *_InRelease; do
	site=${release%InRelease}
	wc -c <"$release"
	for index in "$site"*; do
		[ "$index" = "$release" ] ||
			awk -v want="$(echo "${index#"$site"}" | tr _ /).xz" '/^SHA256:/ { on = 1; next } /^[^ ]/ { on = 0 }
				on && $3 == want { print $2; exit }' "$release"
	done
done | mb)
packages=$(cat "$root"/var/cache/apt/archives/*.deb 2>/dev/null | wc -c | mb)
boards=$(cat "$root"/root/.cache/spi-xfer-check-board/*.deb 2>/dev/null | wc -c | mb)
disk=$(du -sxm "$root" | cut -f 1)
# The phases: apt's installs end when its log says; the build, at the first line about a program.
installed=$(date -d "$(sed -n 's/^End-Date: *//p' "$root/var/log/apt/history.log" | head -n 1)" +%s 2>/dev/null || echo "$job")
built=$(cat "$tmp/built" 2>/dev/null || date +%s)
echo "fresh: the main job took $took s in the fresh root: installs $((installed - job)) s, build $((built - installed)) s," \
	"board $((job + took - built)) s; it downloaded $((lists + packages + boards)) MB (apt's lists $lists MB, its" \
	"packages $packages MB, the boards' $boards MB), and the root took $disk MB"

# What the test suite needs besides, installed as its command installs it: every preset asks for
# every test, so that a tool the install forgets fails its configure.
step=$(date +%s)
if in_root 'sh scripts/install-deps check' >"$tmp/install.log" 2>&1; then
	ktap_test_pass "sh scripts/install-deps check installs on a fresh machine"
else
	show "$tmp/install.log"
	ktap_test_fail "sh scripts/install-deps check fails on a fresh machine"
fi
install=$(since "$step")
step=$(date +%s)
presets=$(in_root 'cmake --list-presets=configure' | sed -n 's/^ *"\([^"]*\)".*/\1/p')
[ -n "$presets" ] || ktap_test_fail "no presets listed"
for preset in $presets; do
	in_root "cmake --preset $preset" >"$tmp/configure-$preset.log" 2>&1 &
	echo "$preset $!" >>"$tmp/configures"
done
while read -r preset pid; do
	if wait "$pid"; then
		ktap_test_pass "the preset $preset configures, every test asked for"
	else
		show "$tmp/configure-$preset.log"
		ktap_test_fail "the preset $preset does not configure"
	fi
done <"$tmp/configures"
echo "fresh: the root took $made s to make; the check's installs $install s; every preset configured in" \
	"$(since "$step") s; the root took $(du -sxm "$root" | cut -f 1) MB; $(since "$started") s in all"
ktap_finished
