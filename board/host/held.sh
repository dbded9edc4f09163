# SPDX-License-Identifier: MIT
# The one test of a directory that root's scripts write in or take files from. Sourced by
# board/host/fetch, lava/host/make-job and lava/host/farm.

# held DIR: prints DIR's physical path where no user but the caller and root can change what is in
# it or what it is: DIR is the caller's, each directory above it root's or the caller's, and none
# of them writable by its group or by others, but for a sticky one above it (such as /tmp), where
# none but an entry's owner moves the entry. Fails, printing nothing, otherwise. The path that it
# prints is the one to use from then on: a link on the way that another user flips afterwards
# changes nothing.
held() {
	held_path=$(cd -P -- "$1" 2>/dev/null && pwd -P) || return 1
	held_caller=$(id -u)
	held_dir=$held_path
	set -- $(stat -c '%u %a' -- "$held_dir")
	[ "$1" -eq "$held_caller" ] && [ $((0$2 & 022)) -eq 0 ] || return 1
	while [ "$held_dir" != / ]; do
		held_dir=$(dirname -- "$held_dir")
		set -- $(stat -c '%u %a' -- "$held_dir")
		{ [ "$1" -eq 0 ] || [ "$1" -eq "$held_caller" ]; } || return 1
		[ $((0$2 & 022)) -eq 0 ] || [ $((0$2 & 01000)) -ne 0 ] || return 1
	done
	echo "$held_path"
}
