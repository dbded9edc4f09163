// SPDX-License-Identifier: MIT
// How a process ended, read once for the test tools: as its one form, "exit N" or "signal N", which
// the tables want, the board's init writes and the stand-in records; and passed on, by ending as it
// ended, so that a tool's caller sees the status or the signal of the command the tool ran.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

// The one form of a wait status.
struct ended_form {
	char text[24];
};

inline ended_form how_ended(int status)
{
	ended_form form{};
	if (WIFEXITED(status))
		std::snprintf(form.text, sizeof form.text, "exit %d", WEXITSTATUS(status));
	else
		std::snprintf(form.text, sizeof form.text, "signal %d", WTERMSIG(status));
	return form;
}

// Ends this process as the one of that wait status ended, by its signal (with no core) or status.
[[noreturn]] inline void end_as(int status)
{
	if (WIFEXITED(status))
		std::exit(WEXITSTATUS(status));
	rlimit no_core{0, 0};
	setrlimit(RLIMIT_CORE, &no_core);
	signal(WTERMSIG(status), SIG_DFL);
	raise(WTERMSIG(status));
	std::exit(128 + WTERMSIG(status));
}
