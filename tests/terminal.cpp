// SPDX-License-Identifier: MIT
// Runs a command with its output on a terminal. By default standard output and standard error are
// a live pseudo-terminal, as at a person's shell, and what the terminal shows is copied to this
// program's standard output, byte for byte as the command wrote it (no carriage returns added); it
// ends as the command ended. With --hung-up standard output is a terminal whose other side has
// hung up, as a dropped serial console or ssh session leaves it: every write there fails with EIO.
// Usage: terminal [--hung-up] COMMAND [ARG...]
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ended.hpp"

namespace {

[[noreturn]] void die(const char *what)
{
	std::fprintf(stderr, "terminal: %s: %s\n", what, std::strerror(errno));
	std::exit(2);
}

// A new pseudo-terminal: its other side in master, the terminal itself returned.
int open_terminal(int &master)
{
	master = posix_openpt(O_RDWR | O_NOCTTY);
	const char *name =
		master < 0 || grantpt(master) < 0 || unlockpt(master) < 0 ? nullptr : ptsname(master);
	int terminal = name ? open(name, O_RDWR | O_NOCTTY) : -1;
	if (terminal < 0)
		die("pseudo-terminal");
	return terminal;
}

[[noreturn]] void run(char *command[])
{
	execvp(command[0], command);
	std::fprintf(stderr, "terminal: %s: %s\n", command[0], std::strerror(errno));
	_exit(127);
}

[[noreturn]] void on_hung_up_terminal(char *command[])
{
	int master;
	int terminal = open_terminal(master);
	if (close(master) < 0 || dup2(terminal, STDOUT_FILENO) < 0)
		die("hang-up");
	close(terminal);
	run(command);
}

[[noreturn]] void on_live_terminal(char *command[])
{
	int master;
	int terminal = open_terminal(master);
	termios settings;
	if (tcgetattr(terminal, &settings) < 0)
		die("tcgetattr");
	settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
	if (tcsetattr(terminal, TCSANOW, &settings) < 0)
		die("tcsetattr");
	pid_t child = fork();
	if (child < 0)
		die("fork");
	if (child == 0) {
		if (dup2(terminal, STDOUT_FILENO) < 0 || dup2(terminal, STDERR_FILENO) < 0)
			_exit(127);
		close(terminal);
		close(master);
		run(command);
	}
	close(terminal);
	// The other side reads what was written until the last holder of the terminal has closed it.
	char buffer[4096];
	ssize_t got;
	while ((got = read(master, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
		if (got > 0 && write(STDOUT_FILENO, buffer, static_cast<std::size_t>(got)) != got)
			die("write");
	}
	int status;
	if (waitpid(child, &status, 0) < 0)
		die("waitpid");
	end_as(status);
}

} // namespace

int main(int argc, char *argv[])
{
	bool hung_up = argc > 1 && std::strcmp(argv[1], "--hung-up") == 0;
	if (argc < (hung_up ? 3 : 2)) {
		std::fputs("usage: terminal [--hung-up] COMMAND [ARG...]\n", stderr);
		return 2;
	}
	if (hung_up)
		on_hung_up_terminal(argv + 2);
	on_live_terminal(argv + 1);
}
