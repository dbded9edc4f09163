// SPDX-License-Identifier: MIT
// Runs a command and counts, through inotify, how often FILE was opened while it ran: for the
// check that no test opens a device node it did not make. Prints "FILE opened N times" on
// standard error and ends as the command ended.
// Usage: open-watch FILE COMMAND [ARG...]
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ended.hpp"

int main(int argc, char *argv[])
{
	if (argc < 3) {
		std::fputs("usage: open-watch FILE COMMAND [ARG...]\n", stderr);
		return 2;
	}
	int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (watcher < 0 || inotify_add_watch(watcher, argv[1], IN_OPEN) < 0) {
		std::fprintf(stderr, "open-watch: %s: %s\n", argv[1], std::strerror(errno));
		return 2;
	}
	pid_t child = fork();
	if (child == 0) {
		execvp(argv[2], argv + 2);
		std::fprintf(stderr, "open-watch: %s: %s\n", argv[2], std::strerror(errno));
		_exit(127);
	}
	int status = 0;
	if (child < 0 || waitpid(child, &status, 0) < 0) {
		std::perror("open-watch");
		return 2;
	}
	// Every event is one open; the queue holds far more than a test makes.
	long opens = 0;
	alignas(inotify_event) char events[4096];
	ssize_t got;
	while ((got = read(watcher, events, sizeof events)) > 0) {
		for (char *at = events; at < events + got;) {
			const auto *event = reinterpret_cast<const inotify_event *>(at);
			opens += (event->mask & IN_OPEN) != 0;
			at += sizeof(inotify_event) + event->len;
		}
	}
	std::fprintf(stderr, "%s opened %ld times\n", argv[1], opens);
	end_as(status);
}
