// SPDX-License-Identifier: MIT
// Runs a command as a case of the tables asks and writes how it ended to FILE, in the one form
// (ended.hpp): "exit N" or "signal N", or "not started: WHY". Before the command starts it can
// close a descriptor (--close FD), make standard output a pipe whose reader has gone
// (--no-reader), ignore SIGPIPE (--ignore-sigpipe) and allow at most N descriptors (--nofile N).
// A shell cannot tell a program that a signal killed from one that exited with 128 and more.
// Usage: ended [--close FD] [--no-reader] [--ignore-sigpipe] [--nofile N] FILE COMMAND [ARG...]
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ended.hpp"

namespace {

struct setup {
	int close_fd = -1;
	bool no_reader = false;
	bool ignore_sigpipe = false;
	long nofile = -1;
};

[[noreturn]] void usage()
{
	std::fputs("usage: ended [--close FD] [--no-reader] [--ignore-sigpipe] [--nofile N] FILE COMMAND "
	           "[ARG...]\n",
	           stderr);
	std::exit(2);
}

[[noreturn]] void die(const char *what)
{
	std::fprintf(stderr, "ended: %s: %s\n", what, std::strerror(errno));
	std::exit(2);
}

// The set-up, in the child: a failure is the child's to report, as the command's start.
const char *set_up(const setup &with)
{
	if (with.close_fd >= 0)
		close(with.close_fd);
	if (with.no_reader) {
		int ends[2];
		if (pipe(ends) < 0)
			return "pipe";
		close(ends[0]);
		if (dup2(ends[1], 1) < 0)
			return "dup2";
		close(ends[1]);
	}
	if (with.ignore_sigpipe)
		signal(SIGPIPE, SIG_IGN);
	if (with.nofile >= 0) {
		rlimit limit{static_cast<rlim_t>(with.nofile), static_cast<rlim_t>(with.nofile)};
		if (setrlimit(RLIMIT_NOFILE, &limit) < 0)
			return "nofile";
	}
	return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
	setup with;
	static const option options[] = {{"close", required_argument, nullptr, 'c'},
	                                 {"no-reader", no_argument, nullptr, 'r'},
	                                 {"ignore-sigpipe", no_argument, nullptr, 'p'},
	                                 {"nofile", required_argument, nullptr, 'n'},
	                                 {nullptr, 0, nullptr, 0}};
	int option;
	while ((option = getopt_long(argc, argv, "+", options, nullptr)) != -1) {
		switch (option) {
		case 'c':
			with.close_fd = std::atoi(optarg);
			break;
		case 'r':
			with.no_reader = true;
			break;
		case 'p':
			with.ignore_sigpipe = true;
			break;
		case 'n':
			with.nofile = std::atol(optarg);
			break;
		default:
			usage();
		}
	}
	if (argc - optind < 2)
		usage();
	const char *file = argv[optind];
	char **command = argv + optind + 1;

	// The child's reason not to start comes back through a pipe that its exec closes.
	int report[2];
	if (pipe2(report, O_CLOEXEC) < 0)
		die("pipe");
	pid_t child = fork();
	if (child < 0)
		die("fork");
	if (child == 0) {
		close(report[0]);
		const char *failed = set_up(with);
		if (!failed) {
			execvp(command[0], command);
			failed = command[0];
		}
		char why[256];
		int length = std::snprintf(why, sizeof why, "%s: %s", failed, std::strerror(errno));
		if (write(report[1], why, static_cast<size_t>(length)) < 0)
			_exit(127);
		_exit(127);
	}
	close(report[1]);
	char why[256] = "";
	ssize_t got = read(report[0], why, sizeof why - 1);
	why[got > 0 ? got : 0] = '\0';
	int status = 0;
	if (waitpid(child, &status, 0) < 0)
		die("wait");

	FILE *out = std::fopen(file, "we");
	if (!out)
		die(file);
	if (got > 0)
		std::fprintf(out, "not started: %s\n", why);
	else
		std::fprintf(out, "%s\n", how_ended(status).text);
	if (std::fclose(out) == EOF)
		die(file);
	return 0;
}
