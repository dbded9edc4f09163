# SPDX-License-Identifier: MIT
# The one test of a directory that root's scripts write in, make things in or take files from.
# Sourced by board/host/table.sh (a build tree given with -B), board/host/contain.sh (TMPDIR),
# board/host/fetch, lava/host/make-job and lava/host/farm.

# held DIR: prints DIR's physical path where no user but the caller and root can change what is in
# it or what it is: DIR is root's or the caller's and writable by neither its group nor others,
# each directory above it is root's or the caller's and writable by neither, but for a sticky one
# (such as /tmp), where none but an entry's owner moves the entry, and no link on the way to it is
# another user's, who would choose where it leads. Fails, printing nothing, otherwise. The path
# that it prints is the one to use from then on: a link on the way that is flipped afterwards
# changes nothing.
held() {
	held_walk "$1" 022
}

# held_place DIR: the same, but DIR itself may be sticky: a directory to make a new entry in, such
# as a TMPDIR, or the nearest existing directory of one to make.
held_place() {
	held_walk "$1" 0
}

# held_mkdir DIR: makes DIR and what is missing above it, as mkdir -p does, once the nearest of
# them that exists passes held_place, and prints DIR's physical path where it then passes held.
# Fails, making nothing, otherwise.
held_mkdir() {
	held_made=$1
	held_missing=
	while [ ! -e "$held_made" ] && [ ! -L "$held_made" ]; do
		held_missing=/${held_made##*/}$held_missing
		held_made=$(dirname -- "$held_made")
	done
	held_made=$(held_place "$held_made") || return 1
	[ -z "$held_missing" ] || mkdir -p -- "${held_made%/}$held_missing" || return 1
	held "${held_made%/}$held_missing"
}

# held_walk DIR STICKY-UNLESS: held's test, where DIR itself may be sticky unless STICKY-UNLESS is
# 022.
held_walk() {
	# The path that held_links resolved is the one walked and printed: resolving DIR again could
	# follow a link that another user put on the way since.
	held_path=$(held_links "$1") && [ -d "$held_path" ] || return 1
	held_caller=$(id -u)
	held_dir=$held_path
	held_first=$2
	while :; do
		set -- $(stat -c '%u %a' -- "$held_dir")
		{ [ "$1" -eq 0 ] || [ "$1" -eq "$held_caller" ]; } || return 1
		[ $((0$2 & 022)) -eq 0 ] || { [ "$held_first" -eq 0 ] && [ $((0$2 & 01000)) -ne 0 ]; } || return 1
		held_first=0
		[ "$held_dir" != / ] || break
		held_dir=$(dirname -- "$held_dir")
	done
	echo "$held_path"
}

# held_links PATH: prints PATH with each link on the way followed, as the kernel follows them,
# where none of them is another user's than root's or the caller's; fails otherwise.
held_links() {
	case $1 in /*) held_rest=$1 ;; *) held_rest=$PWD/$1 ;; esac
	held_at=
	held_hops=0
	while [ -n "$held_rest" ]; do
		held_name=${held_rest%%/*}
		case $held_rest in */*) held_rest=${held_rest#*/} ;; *) held_rest= ;; esac
		case $held_name in
		'' | .) continue ;;
		..) held_at=$(dirname -- "${held_at:-/}"); [ "$held_at" != / ] || held_at=; continue ;;
		esac
		if [ -L "$held_at/$held_name" ]; then
			set -- $(stat -c '%u' -- "$held_at/$held_name")
			{ [ "$1" -eq 0 ] || [ "$1" -eq "$(id -u)" ]; } || return 1
			held_hops=$((held_hops + 1))
			[ $held_hops -le 40 ] || return 1
			held_to=$(readlink -- "$held_at/$held_name")
			case $held_to in /*) held_at= ;; esac
			held_rest=$held_to/$held_rest
		else
			held_at=$held_at/$held_name
		fi
	done
	echo "${held_at:-/}"
}
