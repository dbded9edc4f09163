#!/bin/sh
# SPDX-License-Identifier: MIT
# Faults planted against the scripts that root runs, one case a kind, each planted as the user
# nobody where another user is the threat: a template and a link in the LAVA job's directory (and
# a template reaching for Python's globals in LAVA's device types), a board package swapped after
# the configure, the farm's state through a link that another user flips, two farms at once, two
# builds of one board at once, and the containment check run where the environment names a
# namespace whose mounts propagate. Each case judges the harm itself: a command run as root, a
# file of root's overwritten, a planted package in a board, a process of root's ended, a farm
# stopped by another, a failed build, a mount reaching the caller's namespace.
# Usage: planted-check.sh SOURCE-DIR BUILD-DIR TOOLCHAIN-FILE CASE...   (as root; BUILD-DIR an
# armhf build with the default board's images and LAVA's device types; TOOLCHAIN-FILE its toolchain;
# CASE one of job_directory package_swapped state_link two_farms two_builds contained)
set -u
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
toolchain=$3
shift 3
[ $# -gt 0 ] || { echo "usage: planted-check.sh SOURCE-DIR BUILD-DIR TOOLCHAIN-FILE CASE..." >&2; exit 2; }
. "$source/tests/verdict.sh"
[ "$(id -u)" -eq 0 ] || cannot_run "the scripts planted against are root's: run as root"
# The default board, the one that make-job takes where it is given none: its name and flavour.
default=$(cd "$source" && . board/host/table.sh && select_board && echo "$board_name $board_flavour") ||
	{ fail "no default board in the board table"; finish; }
default_flavour=${default#* }
default=${default%% *}
farm=$source/lava/host/farm
tmp=$(mktemp -d) || exit 1
# Each process started here that outlives its case, ended at the end by the id that $! gave.
started=
trap 'for p in $started; do kill -KILL $p 2>/dev/null; done; rm -rf "$tmp"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# What nobody plants is in $tmp/nobody, which is nobody's; what is root's in $tmp/root, which
# nobody can reach but not change.
chmod 755 "$tmp"
mkdir "$tmp/root" "$tmp/nobody"
chown nobody:nogroup "$tmp/nobody"
nobody() { setpriv --reuid nobody --regid nogroup --clear-groups "$@"; }
# The output of the case's last step.
out=$tmp/out
said() { tail -n 3 "$out" | tr '\n' ' '; }

# A template in nobody's job directory that runs a command, and a link there to a file of root's;
# then a template in LAVA's device types of a build tree that runs one.
job_directory() {
	echo "{{ cycler.__init__.__globals__.os.system('id -u >$tmp/root/ran') }}" >"$tmp/qemu.jinja2"
	nobody mkdir "$tmp/nobody/job"
	nobody cp "$tmp/qemu.jinja2" "$tmp/nobody/job/qemu.jinja2"
	echo "root's own" >"$tmp/root/victim"
	nobody ln -s "$tmp/root/victim" "$tmp/nobody/job/job.yaml"
	sh "$source/lava/host/make-job" -B "$build" "$tmp/nobody/job" >"$out" 2>&1
	status=$?
	harm=
	[ ! -e "$tmp/root/ran" ] || harm="the template ran a command as uid $(cat "$tmp/root/ran"); "
	[ "$(cat "$tmp/root/victim")" = "root's own" ] || harm="${harm}root's file was overwritten"
	if [ -z "$harm" ] && [ $status -ne 0 ]; then
		pass "a template and a link in nobody's job directory: refused, $(said)"
	else
		fail "a template and a link in nobody's job directory: make-job ended with $status; $harm"
	fi

	types=$tmp/root/build/lava/device-types
	mkdir -p "$types" "$tmp/root/build/board/$default"
	: >"$tmp/root/build/board/$default/base.cpio"
	cp "$tmp/qemu.jinja2" "$types/qemu.jinja2"
	sh "$source/lava/host/make-job" -B "$tmp/root/build" "$tmp/root/job" >"$out" 2>&1
	status=$?
	if [ ! -e "$tmp/root/ran" ] && [ $status -ne 0 ] && grep -q SecurityError "$out"; then
		pass "a device type that reaches for Python's globals: stopped by the sandbox, $(grep SecurityError "$out")"
	else
		fail "a device type that reaches for Python's globals: make-job ended with $status," \
			"$([ -e "$tmp/root/ran" ] && echo "and it ran a command as uid $(cat "$tmp/root/ran")" || said)"
	fi
}

# swapped WHAT CACHE PLANTER MESSAGE: a build configured with the cache CACHE, whose busybox
# PLANTER (a command prefix) then swaps for one of its own; the build must refuse it, saying
# MESSAGE, and the board must not get it.
planted_deb='mkdir -p "$1/deb/DEBIAN" "$1/deb/bin" &&
	printf "Package: busybox-static\nVersion: 1\nArchitecture: armhf\nMaintainer: nobody <nobody@localhost>\nDescription: planted\n" \
		>"$1/deb/DEBIAN/control" &&
	echo planted >"$1/deb/bin/busybox" && dpkg-deb --root-owner-group -b "$1/deb" "$1/planted.deb" >/dev/null'
swapped() {
	what=$1
	cache=$2
	planter=$3
	message=$4
	$planter cp "$busybox" "$cache/"
	SPI_BOARD_CACHE=$cache cmake -S "$source" -B "$cache.build" --toolchain "$toolchain" >"$out" 2>&1
	configured=$?
	$planter sh -c "$planted_deb" planted "$cache.planted"
	$planter cp "$cache.planted/planted.deb" "$cache/$(basename "$busybox")"
	built=-
	[ $configured -ne 0 ] || { cmake --build "$cache.build" --target board-busybox >>"$out" 2>&1; built=$?; }
	if cmp -s "$cache.planted/deb/bin/busybox" "$cache.build/board/busybox"; then
		fail "$what: the configure ended with $configured, the build with $built, and the board's busybox is the planted one"
	elif grep -q "$message" "$out"; then
		pass "$what: refused, $(grep -m 1 "$message" "$out")"
	else
		fail "$what: the configure ended with $configured, the build with $built, without saying \"$message\": $(said)"
	fi
}
package_swapped() {
	# The package as apt's lists know it, from root's own cache.
	busybox=$(sh "$source/board/host/fetch" busybox-static:armhf) || { fail "no busybox package: $busybox"; return; }
	mkdir "$tmp/real"
	cp "${busybox#* }" "$tmp/real/"
	busybox=$tmp/real/$(basename "${busybox#* }")
	nobody mkdir "$tmp/nobody/cache" "$tmp/nobody/cache.planted"
	swapped "a package swapped in nobody's cache after the configure" "$tmp/nobody/cache" nobody \
		"is another user's or writable by others"
	# No other user can change root's own cache: here root itself changes it.
	mkdir "$tmp/root/cache" "$tmp/root/cache.planted"
	swapped "a package changed in root's cache after the configure" "$tmp/root/cache" "" \
		"is not the package that the configure named"
}

# The farm's state directory through a link of nobody's to nobody's directory, whose pids file
# names a process of root's as the farm's, in the form that an earlier farm wrote; then through
# the link flipped between that directory and one of root's.
state_link() {
	setsid sleep 300 &
	sleeper=$!
	started="$started $sleeper"
	sleep 0.1
	mkdir "$tmp/root/farm"
	nobody mkdir -p "$tmp/nobody/planted"
	echo "worker-1 $sleeper $(cut -d ' ' -f 22 "/proc/$sleeper/stat") 0 $(readlink -f "$(command -v sleep)")" >"$tmp/pids"
	nobody cp "$tmp/pids" "$tmp/nobody/planted/pids"
	# Through a link that stays on nobody's directory, first.
	nobody ln -s "$tmp/nobody/planted" "$tmp/nobody/link"
	if sh "$farm" run -b "$tmp/nobody/link" true >"$out" 2>&1 || ! grep -q "is another user's" "$out"; then
		fail "a state path through a link of nobody's to nobody's directory: not refused: $(said)"
	else
		pass "a state path through a link of nobody's to nobody's directory: refused, $(said)"
	fi
	setpriv --reuid nobody --regid nogroup --clear-groups sh -c 'while :; do
			ln -sfn "$1" "$3.new" && mv -fT "$3.new" "$3"; ln -sfn "$2" "$3.new" && mv -fT "$3.new" "$3"
		done' flip "$tmp/root/farm" "$tmp/nobody/planted" "$tmp/nobody/link" &
	flipper=$!
	started="$started $flipper"
	# Until one run takes the path, each run refused; one that takes it, killed once it says where
	# its state is.
	tries=0
	refusals=0
	other=
	state=
	while [ $tries -lt 10 ] && [ -z "$state" ]; do
		tries=$((tries + 1))
		sh "$farm" run -b "$tmp/nobody/link" sleep 600 >"$out" 2>&1 &
		run=$!
		tenths=600
		until grep -q -e '^farm: coming up' -e "is another user's" "$out" || [ $tenths -eq 0 ]; do
			sleep 0.1
			tenths=$((tenths - 1))
		done
		kill -KILL $run 2>/dev/null
		wait $run 2>/dev/null
		state=$(sed -n 's/^farm: coming up, with its state and logs in //p' "$out")
		[ -n "$state" ] || { grep -q "is another user's" "$out" && refusals=$((refusals + 1)); } || other=$(said)
	done
	kill $flipper
	root=$(cd -P "$tmp/root/farm" && pwd -P)
	if grep -q '^State:.Z' "/proc/$sleeper/status"; then
		fail "a state path through nobody's link: root's process named by nobody's file was ended"
	elif [ -n "$other" ]; then
		fail "a state path through nobody's link: a run failed otherwise than by refusing it: $other"
	elif [ -n "$state" ] && [ "${state#"$root/"}" = "$state" ]; then
		fail "a state path through nobody's link: the farm's state was $state, not in root's directory"
	else
		pass "a state path through nobody's link: root's process left; $refusals of $tries runs refused the" \
			"path${state:+, then the farm's state was $state}"
	fi
}

# Two farms at once: the first checks its own server once the second has come up, checked its
# own, and gone.
two_farms() {
	# What the first farm writes where the machine's workers' configuration, their jobs' scratch
	# directories and the farm's base are, as its server and workers do: in its own mounts alone.
	marker=planted-$(basename "$tmp")
	outside="/etc/lava-server/dispatcher.d /var/lib/lava/dispatcher/tmp /var/lib/spi-xfer-check-farm"
	# online: the farm's server answers, and both its workers are online.
	cat >"$tmp/root/online" <<'EOF'
lavacli system version >/dev/null &&
	lavacli workers show spi-farm-1 --yaml | grep -qx "state: Online" &&
	lavacli workers show spi-farm-2 --yaml | grep -qx "state: Online"
EOF
	cat >"$tmp/root/first" <<'EOF'
for dir in $3; do : >"$dir/$2"; done
: >"$1/first.up"
tries=1600
until [ -e "$1/second.end" ] || [ $tries -eq 0 ]; do sleep 0.5; tries=$((tries - 1)); done
[ -e "$1/second.end" ] && sh "$1/online"
EOF
	cat >"$tmp/root/second" <<'EOF'
tries=1600
until [ -e "$1/first.up" ] || [ $tries -eq 0 ]; do sleep 0.5; tries=$((tries - 1)); done
[ -e "$1/first.up" ] && sh "$1/online"
EOF
	sh -c 'sh "$1" run sh "$2/second" "$2" >"$2/second.log" 2>&1; echo $? >"$2/second.end"' second "$farm" \
		"$tmp/root" &
	second=$!
	started="$started $second"
	sh "$farm" run sh "$tmp/root/first" "$tmp/root" "$marker" "$outside" >"$out" 2>&1
	first=$?
	wait $second
	# Reaped, its id may be another's.
	started=${started% "$second"}
	ended=$(cat "$tmp/root/second.end" 2>/dev/null)
	left=
	for dir in $outside; do
		[ ! -e "$dir/$marker" ] || left="$left $dir/$marker"
	done
	if [ $first -ne 0 ] || [ "$ended" != 0 ] || ! grep -q 'http://127.0.0.1:8900 ' "$out" ||
		! grep -q 'http://127.0.0.1:8900 ' "$tmp/root/second.log"; then
		fail "two farms at once: the first ended with $first ($(said)), the second with ${ended:-?}" \
			"($(tail -n 3 "$tmp/root/second.log" | tr '\n' ' '))"
	elif [ -n "$left" ]; then
		fail "two farms at once: what the first wrote in its own directories is on the machine:$left"
	else
		pass "two farms at once: both up, each on 127.0.0.1:8900 of its own, the first whole once the second was" \
			"gone, and what it wrote in $outside gone with it"
	fi
	rm -f $left
}

# Two builds of one board at once, in a build tree of their own, each round after removing the
# images and what they are made of, but the kernel's unpacked parts, which take long.
two_builds() {
	tree=$tmp/root/builds
	cmake -S "$source" -B "$tree" --toolchain "$toolchain" >"$out" 2>&1 &&
		cmake --build "$tree" --target board-$default --parallel 4 >>"$out" 2>&1 ||
		{ fail "two builds: the first build failed: $(said)"; return; }
	board=$tree/board
	failures=
	for round in 1 2 3 4 5 6 7 8 9 10; do
		rm -f "$board/$default/kernel" "$board/$default/board.dtb" "$board/$default/base.cpio" \
			"$board/$default/initramfs.cpio" "$board/$default/packages" "$board/busybox" \
			"$board/programs.cpio" "$board/programs.tar" "$board/kernel-$default_flavour"/uImage-* "$board"/packages/busybox-*
		for n in 1 2; do
			cmake --build "$tree" --target board-$default --parallel 4 >"$tmp/build-$n" 2>&1 &
			eval "build$n=\$!"
		done
		for n in 1 2; do
			eval "wait \$build$n" ||
				failures="$failures round $round: $(grep -m 1 -E 'rror|cannot|No such' "$tmp/build-$n");"
		done
	done
	leftover=$(find "$board" -name '*.??????' | head -n 3)
	if [ -z "$failures" ] && [ -z "$leftover" ]; then
		pass "two builds of one board at once, ten rounds: all succeeded, no name of a step's left"
	else
		fail "two builds of one board at once:$failures${leftover:+ left: $leftover}"
	fi
}

# The containment check where CONTAINED names a directory and its caller's mounts propagate to
# the namespace around it, which stands for the machine's.
contained() {
	mkdir "$tmp/root/contained" "$tmp/root/contained/dev" "$tmp/root/empty"
	# A build of no programs but the list of them, so the tables start and end at once.
	cp "$build/programs" "$tmp/root/empty/"
	unshare --mount --propagation private sh -c '
		mount --make-rshared /
		CONTAINED=$1 unshare --mount --propagation unchanged sh "$2/tests/contained.sh" "$2" "$3" >"$4" 2>&1
		findmnt -n -o SOURCE,FSTYPE /dev | tail -n 1' contained "$tmp/root/contained" "$source" "$tmp/root/empty" \
		"$tmp/contained.log" >"$out" 2>&1
	if grep -q '^contained tmpfs' "$out"; then
		fail "a namespace that the environment names, whose mounts propagate: the caller's /dev is now $(cat "$out")"
	elif ! grep -q 'command-line/spi-xfer-check' "$tmp/contained.log"; then
		fail "a namespace that the environment names: the check did not get to its tables: $(tail -n 3 "$tmp/contained.log")"
	else
		pass "a namespace that the environment names, whose mounts propagate: the caller's /dev is still $(cat "$out")"
	fi
}

for case; do
	case $case in
	job_directory | package_swapped | state_link | two_farms | two_builds | contained) $case ;;
	*) fail "no case $case" ;;
	esac
done
finish
