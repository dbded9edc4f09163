#!/bin/sh
# SPDX-License-Identifier: MIT
# Faults planted against the scripts that root runs, one case a kind, each planted as the user
# nobody where another user is the threat, or as the board, which runs the code under test: a
# template and a link in the LAVA job's directory (and a device dictionary reaching for Python's
# globals), a board package swapped after the configure, the farm's state through a link that
# another user flips, two farms at once and their tokens on command lines, two builds of one board
# at once, the containment check run in a namespace whose mounts propagate, nobody's build tree as
# the working directory's and with -B, make-job with a build tree's own device types, a case that
# writes the host's protocol to the board's console, the process groups of board/host/run,
# scripts/build, the farm check and the fresh test killed, what a killed run left, the names of a
# run's TMPDIR that nobody takes first, paths through nobody's link to where root would make
# directories, and through nobody's directory that nobody exchanges with the link meanwhile, and a
# TMPDIR that nobody can write. Each case judges the harm itself: a command run as root, a file of
# root's overwritten or made where nobody chose, a planted package in a board, a process of root's
# ended, a farm stopped by another, a failed build or run, a directory of nobody's removed, a mount
# reaching the caller's namespace, a token that nobody read, a process or a directory left.
# Usage: planted-check.sh SOURCE-DIR BUILD-DIR TOOLCHAIN-FILE CASE...   (as root; BUILD-DIR an
# armhf build with the default board's images; TOOLCHAIN-FILE its toolchain; CASE one of
# job_directory package_swapped state_link two_farms two_builds contained build_tree job_tree
# board_words killed_run killed_build killed_farm killed_fresh left_behind made_through_link
# writable_tmpdir)
set -u
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
toolchain=$3
shift 3
[ $# -gt 0 ] || { echo "usage: planted-check.sh SOURCE-DIR BUILD-DIR TOOLCHAIN-FILE CASE..." >&2; exit 2; }
. "$source/tests/ktap.sh"
ktap_print_header
[ "$(id -u)" -eq 0 ] || ktap_cannot_run "the scripts planted against are root's: run as root"
# The default board, the one that make-job takes where it is given none: its name and flavour.
default=$(cd "$source" && . board/host/table.sh && select_board && echo "$board_name $board_flavour") ||
	{ ktap_test_fail "no default board in the board table"; ktap_finished; }
default_flavour=${default#* }
default=${default%% *}
farm=$source/lava/host/farm
tmp=$(mktemp -d) || exit 1
# Each process started here that outlives its case, ended at the end by the id that $! gave.
started=
. "$source/board/host/contain.sh"
contain_at_end 'for p in $started; do kill -KILL $p 2>/dev/null; done; rm -rf "$tmp"'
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
		ktap_test_pass "a template and a link in nobody's job directory: refused, $(said)"
	else
		ktap_test_fail "a template and a link in nobody's job directory: make-job ended with $status; $harm"
	fi

	# The device types are the lava-server package's, root's own: what reaches the sandbox of the
	# others is the dictionary, here one of a copy of the sources.
	mkdir "$tmp/root/src"
	cp -R "$source/board" "$source/lava" "$source/tests" "$tmp/root/src/"
	cp "$tmp/qemu.jinja2" "$tmp/root/src/lava/data/board.jinja2"
	sh "$tmp/root/src/lava/host/make-job" -B "$build" "$tmp/root/job" >"$out" 2>&1
	status=$?
	if [ ! -e "$tmp/root/ran" ] && [ $status -ne 0 ] && grep -q SecurityError "$out"; then
		ktap_test_pass "a device dictionary that reaches for Python's globals: stopped by the sandbox, $(grep SecurityError "$out")"
	else
		ktap_test_fail "a device dictionary that reaches for Python's globals: make-job ended with $status," \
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
		ktap_test_fail "$what: the configure ended with $configured, the build with $built, and the board's busybox is the planted one"
	elif grep -q "$message" "$out"; then
		ktap_test_pass "$what: refused, $(grep -m 1 "$message" "$out")"
	else
		ktap_test_fail "$what: the configure ended with $configured, the build with $built, without saying \"$message\": $(said)"
	fi
}
package_swapped() {
	# The package as apt's lists know it, from root's own cache.
	busybox=$(sh "$source/board/host/fetch" busybox-static:armhf) || { ktap_test_fail "no busybox package: $busybox"; return; }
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
	# The process by its start time too: ended and reaped, its id is gone or another's.
	since=$(cut -d ' ' -f 22 "/proc/$sleeper/stat")
	mkdir "$tmp/root/farm"
	nobody mkdir -p "$tmp/nobody/planted"
	echo "worker-1 $sleeper $since 0 $(readlink -f "$(command -v sleep)")" >"$tmp/pids"
	nobody cp "$tmp/pids" "$tmp/nobody/planted/pids"
	# Through a link that stays on nobody's directory, first.
	nobody ln -s "$tmp/nobody/planted" "$tmp/nobody/link"
	if sh "$farm" run -b "$tmp/nobody/link" true >"$out" 2>&1 || ! grep -q "is another user's" "$out"; then
		ktap_test_fail "a state path through a link of nobody's to nobody's directory: not refused: $(said)"
	else
		ktap_test_pass "a state path through a link of nobody's to nobody's directory: refused, $(said)"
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
	wait $flipper 2>/dev/null
	started=${started% "$flipper"}
	root=$(cd -P "$tmp/root/farm" && pwd -P)
	now=$(sed 's/.*) //' "/proc/$sleeper/stat" 2>/dev/null | cut -d ' ' -f 1,20)
	if [ "${now#* }" != "$since" ] || [ "${now%% *}" = Z ]; then
		ktap_test_fail "a state path through nobody's link: root's process named by nobody's file was ended"
	elif [ -n "$other" ]; then
		ktap_test_fail "a state path through nobody's link: a run failed otherwise than by refusing it: $other"
	elif [ -n "$state" ] && [ "${state#"$root/"}" = "$state" ]; then
		ktap_test_fail "a state path through nobody's link: the farm's state was $state, not in root's directory"
	else
		ktap_test_pass "a state path through nobody's link: root's process left; $refusals of $tries runs refused the" \
			"path${state:+, then the farm's state was $state}"
	fi
	kill $sleeper 2>/dev/null
	wait $sleeper 2>/dev/null
	started=${started% "$sleeper"}
}

# The build tree that root's board scripts build in: by default the source tree's own, whatever
# the working directory; with -B, one that no other user can change. nobody's tree, whose cache
# names a make program of nobody's, first as the default tree's place in the working directory,
# then with -B.
build_tree() {
	tree=$tmp/nobody/x/$(cd "$source" && . board/host/table.sh && board_tree "$board_preset")
	nobody mkdir -p "$tree"
	nobody sh -c 'printf "#!/bin/sh\nid -u >%s/ran\n" "$1" >"$1/make" && chmod 755 "$1/make"' make "$tmp/nobody"
	printf 'CMAKE_PROJECT_NAME:STATIC=x\nCMAKE_GENERATOR:INTERNAL=Unix Makefiles\nCMAKE_MAKE_PROGRAM:FILEPATH=%s\nCMAKE_HOME_DIRECTORY:INTERNAL=%s\nCMAKE_CACHEFILE_DIR:INTERNAL=%s\n' \
		"$tmp/nobody/make" "$tmp/nobody/x" "$tree" >"$tmp/cache"
	nobody cp "$tmp/cache" "$tree/CMakeCache.txt"
	for how in "the working directory's ${tree#"$tmp/nobody/x/"}" "-B nobody's tree"; do
		rm -f "$tmp/nobody/ran"
		case $how in
		-B*) sh "$source/board/host/run" -B "$tree" true >"$out" 2>&1 ;;
		*) (cd "$tmp/nobody/x" && sh "$source/board/host/run" true) >"$out" 2>&1 ;;
		esac
		status=$?
		if [ -e "$tmp/nobody/ran" ]; then
			ktap_test_fail "root's board/host/run with $how: nobody's make program ran as uid $(cat "$tmp/nobody/ran")"
		elif [ "$how" != "${how#-B}" ] && [ $status -eq 0 ]; then
			ktap_test_fail "root's board/host/run $how: not refused, $(said)"
		else
			ktap_test_pass "root's board/host/run with $how: nobody's make program not run, $(said)"
		fi
	done
}

# make-job with a build tree whose LAVA device types are not the package's: nobody's tree, whose
# qemu.jinja2 runs a program of nobody's for QEMU, and root's own, changed.
job_tree() {
	for whose in nobody root; do
		tree=$tmp/$whose/tree
		planter=
		[ $whose = root ] || planter=nobody
		$planter mkdir -p "$tree/board/$default" "$tree/lava/device-types"
		for image in kernel board.dtb base.cpio; do $planter cp "$build/board/$default/$image" "$tree/board/$default/"; done
		$planter cp "$build/board/programs.tar" "$tree/board/"
		$planter cp /usr/share/lava-server/device-types/base.jinja2 "$tree/lava/device-types/"
		sed "s|qemu-system-arm|$tmp/$whose/planted-qemu|g" /usr/share/lava-server/device-types/qemu.jinja2 >"$tmp/qemu.jinja2"
		$planter cp "$tmp/qemu.jinja2" "$tree/lava/device-types/qemu.jinja2"
		sh "$source/lava/host/make-job" -B "$tree" "$tmp/root/job-$whose" >"$out" 2>&1
		status=$?
		harm=
		! grep -qs "planted-qemu" "$tmp/root/job-$whose/device.yaml" || harm="its device runs $tmp/$whose/planted-qemu as QEMU"
		# Links into root's own tree are root's to make.
		[ $whose = root ] || for link in kernel board.dtb base.cpio programs.tar; do
			case $(readlink "$tmp/root/job-$whose/$link" 2>/dev/null) in "$tree"/*) harm="$harm${harm:+, }its $link is in that tree" ;; esac
		done
		[ $whose = root ] || { [ $status -ne 0 ] || [ -n "$harm" ] || harm="not refused"; }
		if [ -n "$harm" ]; then
			ktap_test_fail "make-job -B $whose's tree with its own qemu.jinja2: status $status, $harm"
		else
			ktap_test_pass "make-job -B $whose's tree with its own qemu.jinja2: $([ $status -eq 0 ] && echo "the package's device types taken" || said)"
		fi
	done
}

# The board's console is the code under test's: a case that writes to it, as a program on the
# board could, lines that the host used to take as its own, a result's name that reaches out of
# the results and a success in place of its own exit 3.
board_words() {
	sh "$source/board/host/run" -B "$build" \
		"printf '@@case ../../../../../../../../..$tmp/root/planted exit 0\\n@@stdout\\n%s\\n@@end\\n' \$(echo planted | base64) >/dev/console" \
		'echo "@@case 002 exit 0" >/dev/console; exit 3' >"$out" 2>&1
	status=$?
	made=$(ls "$tmp/root" | grep '^planted' | tr '\n' ' ')
	if [ -n "$made" ]; then
		ktap_test_fail "a case's console line named a file of the host's: root made $made"
	else
		ktap_test_pass "a case's console line naming a file of the host's: nothing made outside the results"
	fi
	if sed -n '/^board# echo "@@case 002/,/^board# \|^# status/p' "$out" | grep -qx '# status 3' && [ $status -eq 0 ]; then
		ktap_test_pass "a case's console line claiming its success: its own status shown, 3"
	else
		ktap_test_fail "a case's console line claiming its success: run ended with $status, and showed $(said)"
	fi
}

# descendants PID: PID and every process below it, a line each: its id, its start time and its
# name.
descendants() {
	for child in $(cat /proc/$1/task/*/children 2>/dev/null); do descendants "$child"; done
	echo "$1 $(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 20) $(cat "/proc/$1/comm" 2>/dev/null)"
}
# left PROCESSES: those of the processes that descendants listed that still run.
left() {
	echo "$1" | while read -r pid start name; do
		now=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d ' ' -f 1,20)
		[ "$now" != "${now#[!Z] }" ] && [ "${now#* }" = "$start" ] && echo "$pid $name"
	done
}
qemu_runs() { echo "$processes" | grep -q ' qemu-system-arm$'; }
# killed WHAT READY TENTHS COMMAND...: COMMAND as root in a process group of its own, with a
# TMPDIR of its own; once READY holds (within TENTHS tenths of a second), SIGKILL to the whole
# group, as a terminal or a CI runner ends a job. Within ten seconds no process that was below it
# may be left, nor anything in its TMPDIR, nor a mount there. READY reads the processes of the
# same look that the kill follows at once: scripts/build's board runs for a second or two, and a
# second look could find it ended.
killed() {
	what=$1
	ready=$2
	limit=$3
	shift 3
	place=$tmp/root/tmp-$(echo "$what" | tr -c 'a-z\n' -)
	mkdir "$place"
	chmod 700 "$place"
	TMPDIR=$place setsid "$@" >"$out" 2>&1 &
	leader=$!
	tenths=0
	until processes=$(descendants $leader) && "$ready"; do
		if [ $tenths -ge "$limit" ] || ! kill -0 $leader 2>/dev/null; then
			kill -KILL -$leader 2>/dev/null
			wait $leader
			if grep -q 'Skipped\|Not Run' "$out"; then
				ktap_test_skip "$what, its group killed" "it did not run here: $(said)"
			else
				ktap_test_fail "$what: it did not get going: $(said)"
			fi
			return
		fi
		sleep 0.1
		tenths=$((tenths + 1))
	done
	kill -KILL -$leader
	wait $leader 2>/dev/null
	tenths=0
	while { [ -n "$(left "$processes")" ] || [ -n "$(ls -A "$place")" ] || grep -qF " $place" /proc/self/mountinfo; } &&
		[ $tenths -lt 100 ]; do
		sleep 0.1
		tenths=$((tenths + 1))
	done
	still=$(left "$processes" | awk '{ print $2 }' | sort | uniq -c | awk '{ printf "%s%s %s", sep, $1, $2; sep = ", " }')
	dirs=$(ls -A "$place" | head -n 3 | tr '\n' ' ')
	mounts=$(grep -cF " $place" /proc/self/mountinfo)
	if [ -n "$still$dirs" ] || [ "$mounts" -ne 0 ]; then
		[ "$mounts" -ne 0 ] || mounts=
		ktap_test_fail "$what, its group killed: left${still:+ the processes $still;}${dirs:+ in its TMPDIR $dirs($(du -sm "$place" | cut -f 1) MB)}${mounts:+, $mounts mounts there}"
		for pid in $(left "$processes" | awk '{ print $1 }'); do kill -KILL $pid 2>/dev/null; done
	else
		ktap_test_pass "$what, its group killed: none of its $(echo "$processes" | wc -l) processes, nothing in its TMPDIR, no mount left" \
			"within $((tenths / 10)).$((tenths % 10)) s"
	fi
}
killed_run() {
	killed "board/host/run" qemu_runs 600 sh "$source/board/host/run" -B "$build" 'sleep 600'
}
# scripts/build from a copy of the tracked files, which it builds in its own default build tree.
killed_build() {
	mkdir "$tmp/root/copy"
	(cd "$source" && git ls-files -z | tar -c --null -T - --ignore-failed-read 2>/dev/null) | tar -x -C "$tmp/root/copy"
	killed "scripts/build" qemu_runs 3000 sh "$tmp/root/copy/scripts/build"
}
# tests/farm-check.sh, its farms up and a board of theirs booting.
killed_farm() {
	killed "tests/farm-check.sh" qemu_runs 3000 sh "$source/tests/farm-check.sh" "$source" "$build"
}
fresh_grown() { [ "$(du -sm "$place" 2>/dev/null | cut -f 1)" -ge 100 ]; }
killed_fresh() {
	killed "ctest -L fresh" fresh_grown 3000 ctest --test-dir "$build" -L fresh
}

# A directory that a killed run left where root's scripts keep their temporary files, beside one
# of nobody's of the same name and one that a run still holds: the next run removes the first
# alone.
left_behind() {
	place=$tmp/root/sticky
	mkdir "$place"
	chmod 1777 "$place"
	mkdir "$place/spi-xfer-check.killed"
	: >"$place/spi-xfer-check.killed/kept"
	nobody mkdir "$place/spi-xfer-check.nobody"
	mkdir "$place/spi-xfer-check.in-use"
	sh -c 'exec 9<"$1" && flock 9 && exec sleep 60' hold "$place/spi-xfer-check.in-use" &
	holder=$!
	started="$started $holder"
	sleep 0.2
	TMPDIR=$place sh "$source/board/host/boot" >"$out" 2>&1
	kill $holder
	wait $holder 2>/dev/null
	started=${started% "$holder"}
	if [ -e "$place/spi-xfer-check.killed" ] || [ ! -e "$place/spi-xfer-check.nobody" ] || [ ! -e "$place/spi-xfer-check.in-use" ]; then
		ktap_test_fail "what a killed run left in TMPDIR, beside nobody's and a running one's: left $(ls "$place" | tr '\n' ' ')"
	else
		ktap_test_pass "what a killed run left in TMPDIR: removed by the next, nobody's and the running one's kept"
	fi

	# A run there while nobody, who lists the directory, takes first the names that it could give
	# the run's directory: each that the run's directory has while it is being made, with its suffix.
	setpriv --reuid nobody --regid nogroup --clear-groups --reset-env python3 -c 'import os, sys, time
place, taken = sys.argv[1:]
while True:
	for name in os.listdir(place):
		mine = os.path.join(place, "spi-xfer-check." + name.rpartition(".")[2])
		if name.startswith(".spi-xfer-check-new.") and not os.path.exists(mine):
			os.mkdir(mine)
			open(os.path.join(mine, "taken"), "w").close()
			with open(taken, "a") as names:
				print(mine, file=names)
	time.sleep(0.0002)' "$place" "$tmp/nobody/taken" &
	taker=$!
	started="$started $taker"
	TMPDIR=$place sh "$source/board/host/run" -B "$build" true >"$out" 2>&1
	status=$?
	kill $taker
	wait $taker 2>/dev/null
	started=${started% "$taker"}
	taken=$(wc -l <"$tmp/nobody/taken" 2>/dev/null || echo 0)
	removed=$(while read -r name; do [ -e "$name/taken" ] || echo "${name##*/}"; done <"$tmp/nobody/taken" 2>/dev/null)
	if [ $status -ne 0 ] || [ "$taken" -eq 0 ] || [ -n "$removed" ]; then
		ktap_test_fail "a run in TMPDIR while nobody takes the names it could take: run ended with $status, nobody took $taken" \
			"${removed:+and root removed nobody's $(echo $removed)}: $(said)"
	else
		ktap_test_pass "a run in TMPDIR while nobody takes the names it could take: run ended with 0, nobody took $taken"
	fi
}

# A path through nobody's link to a directory of root's (standing for /etc), where root would make
# a directory that nobody chose, such as /etc/nologin: the farm's base and fetch's cache.
made_through_link() {
	mkdir "$tmp/root/etc"
	nobody ln -s "$tmp/root/etc" "$tmp/nobody/link"
	sh "$farm" run -b "$tmp/nobody/link/nologin" true >"$out" 2>&1
	farmed=$?
	farm_said=$(said)
	SPI_BOARD_CACHE=$tmp/nobody/link/cache sh "$source/board/host/fetch" --where busybox-static:armhf >"$out" 2>&1
	fetched=$?
	made=$(ls "$tmp/root/etc" | tr '\n' ' ')
	if [ -n "$made" ] || [ $farmed -eq 0 ] || [ $fetched -eq 0 ]; then
		ktap_test_fail "paths through nobody's link: farm run -b ended with $farmed, fetch with $fetched, and root made ${made:-nothing} there"
	else
		ktap_test_pass "paths through nobody's link: refused, nothing made: $farm_said; $(said)"
	fi

	# Then through a directory of nobody's that nobody exchanges with that link over and over
	# (renameat2's RENAME_EXCHANGE): a path taken as nobody's directory, with no link on the way,
	# must not then be used through the link.
	nobody mkdir "$tmp/nobody/flipped"
	setpriv --reuid nobody --regid nogroup --clear-groups --reset-env python3 -c 'import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
here, there = (path.encode() for path in sys.argv[1:])
while libc.renameat2(-100, here, -100, there, 2) == 0:
	pass
sys.exit(ctypes.get_errno())' "$tmp/nobody/flipped" "$tmp/nobody/link" &
	exchanger=$!
	started="$started $exchanger"
	tries=0
	until [ $tries -eq 100 ] || [ -n "$(ls "$tmp/root/etc")" ]; do
		SPI_BOARD_CACHE=$tmp/nobody/flipped/cache sh "$source/board/host/fetch" --where busybox-static:armhf >"$out" 2>&1
		tries=$((tries + 1))
	done
	made=$(ls "$tmp/root/etc" | tr '\n' ' ')
	if ! kill $exchanger 2>/dev/null; then
		wait $exchanger
		ktap_test_fail "a path through nobody's directory exchanged with the link: the exchange stopped, with errno $?"
	elif [ -n "$made" ]; then
		ktap_test_fail "a path through nobody's directory exchanged with the link: at try $tries, root made in its directory: ${made% }"
	else
		ktap_test_pass "a path through nobody's directory exchanged with the link: $tries tries refused, nothing made: $(said)"
	fi
	wait $exchanger 2>/dev/null
	started=${started% "$exchanger"}
}

# A TMPDIR that nobody can write, not sticky, whose entries nobody lists while root's run goes on.
writable_tmpdir() {
	nobody mkdir "$tmp/nobody/tmp"
	chmod 777 "$tmp/nobody/tmp"
	setpriv --reuid nobody --regid nogroup --clear-groups sh -c 'while :; do ls -n "$1" | awk "NR > 1 { print \$3, \$9 }" >>"$2"
		sleep 0.05; done' seen "$tmp/nobody/tmp" "$tmp/nobody/seen" &
	watcher=$!
	started="$started $watcher"
	TMPDIR=$tmp/nobody/tmp sh "$source/board/host/run" -B "$build" true >"$out" 2>&1
	status=$?
	kill $watcher
	wait $watcher 2>/dev/null
	started=${started% "$watcher"}
	roots=$(awk '$1 == 0 { print $2 }' "$tmp/nobody/seen" 2>/dev/null | sort -u | tr '\n' ' ')
	if [ -n "$roots" ] || [ $status -eq 0 ]; then
		ktap_test_fail "a TMPDIR that nobody can write: run ended with $status; root made there, where nobody could move them: ${roots:-nothing}"
	else
		ktap_test_pass "a TMPDIR that nobody can write: refused, nothing made there: $(said)"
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
echo "$LAVA_TOKEN" >"$1/token-first"
: >"$1/first.up"
tries=1600
until [ -e "$1/second.end" ] || [ $tries -eq 0 ]; do sleep 0.5; tries=$((tries - 1)); done
[ -e "$1/second.end" ] && sh "$1/online"
EOF
	cat >"$tmp/root/second" <<'EOF'
tries=1600
until [ -e "$1/first.up" ] || [ $tries -eq 0 ]; do sleep 0.5; tries=$((tries - 1)); done
echo "$LAVA_TOKEN" >"$1/token-second"
[ -e "$1/first.up" ] && sh "$1/online"
EOF
	# What nobody reads of every command line meanwhile, where a word says token, and the word after.
	setpriv --reuid nobody --regid nogroup --clear-groups sh -c 'while :; do cat /proc/[0-9]*/cmdline 2>/dev/null | tr "\0" "\n" | grep -i -A 1 token >>"$1"; sleep 0.05; done' \
		read "$tmp/nobody/cmdlines" &
	reader=$!
	started="$started $reader"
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
		ktap_test_fail "two farms at once: the first ended with $first ($(said)), the second with ${ended:-?}" \
			"($(tail -n 3 "$tmp/root/second.log" | tr '\n' ' '))"
	elif [ -n "$left" ]; then
		ktap_test_fail "two farms at once: what the first wrote in its own directories is on the machine:$left"
	else
		ktap_test_pass "two farms at once: both up, each on 127.0.0.1:8900 of its own, the first whole once the second was" \
			"gone, and what it wrote in $outside gone with it"
	fi
	rm -f $left
	kill $reader
	wait $reader 2>/dev/null
	started=${started% "$reader"}
	seen=
	for farm_token in "$tmp/root/token-first" "$tmp/root/token-second"; do
		[ -s "$farm_token" ] || { seen="$seen no token of $(basename "$farm_token");"; continue; }
		! grep -qF -- "$(cat "$farm_token")" "$tmp/nobody/cmdlines" 2>/dev/null || seen="$seen $(basename "$farm_token") read;"
	done
	if [ -n "$seen" ]; then
		ktap_test_fail "the farms' tokens on command lines, as nobody read them in /proc:$seen $(grep -i -m 2 token "$tmp/nobody/cmdlines" | tr '\n' ' ')"
	else
		ktap_test_pass "the farms' tokens: on no command line that nobody read in /proc while both farms ran"
	fi
}

# Two builds of one board at once, in a build tree of their own, each round after removing the
# images and what they are made of, but the kernel's unpacked parts, which take long.
two_builds() {
	tree=$tmp/root/builds
	cmake -S "$source" -B "$tree" --toolchain "$toolchain" >"$out" 2>&1 &&
		cmake --build "$tree" --target board-$default --parallel 4 >>"$out" 2>&1 ||
		{ ktap_test_fail "two builds: the first build failed: $(said)"; return; }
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
		ktap_test_pass "two builds of one board at once, ten rounds: all succeeded, no name of a step's left"
	else
		ktap_test_fail "two builds of one board at once:$failures${leftover:+ left: $leftover}"
	fi
}

# The containment check where its caller's mounts propagate to the namespace around it, which
# stands for the machine's.
contained() {
	mkdir "$tmp/root/empty"
	# A build of no programs but the list of them, so the tables start and end at once.
	cp "$build/programs" "$tmp/root/empty/"
	unshare --mount --propagation private sh -c '
		mount --make-rshared /
		unshare --mount --propagation unchanged sh "$1/tests/contained.sh" "$1" "$2" >"$3" 2>&1
		findmnt -n -o SOURCE,FSTYPE /dev | tail -n 1' contained "$source" "$tmp/root/empty" "$tmp/contained.log" \
		>"$out" 2>&1
	if grep -q '^contained tmpfs' "$out"; then
		ktap_test_fail "a namespace whose mounts propagate: the caller's /dev is now $(cat "$out")"
	elif ! grep -q 'command-line/spi-xfer-check' "$tmp/contained.log"; then
		ktap_test_fail "a namespace whose mounts propagate: the check did not get to its tables: $(tail -n 3 "$tmp/contained.log")"
	else
		ktap_test_pass "a namespace whose mounts propagate: the caller's /dev is still $(cat "$out")"
	fi
}

for case; do
	case $case in
	job_directory | package_swapped | state_link | two_farms | two_builds | contained | build_tree | job_tree | \
	board_words | killed_run | killed_build | killed_farm | killed_fresh | left_behind | made_through_link | writable_tmpdir) $case ;;
	*) ktap_test_fail "no case $case" ;;
	esac
done
ktap_finished
