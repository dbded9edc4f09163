// SPDX-License-Identifier: MIT
// Runs a command with standard output on a terminal whose other side has hung up, as a dropped
// serial console or ssh session leaves it: every write there fails with EIO.
// Usage: hung-up-terminal COMMAND [ARG...]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
	if (argc < 2) {
		std::fputs("usage: hung-up-terminal COMMAND [ARG...]\n", stderr);
		return 2;
	}
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	const char *name =
		master < 0 || grantpt(master) < 0 || unlockpt(master) < 0 ? nullptr : ptsname(master);
	int terminal = name ? open(name, O_RDWR | O_NOCTTY) : -1;
	if (terminal < 0 || close(master) < 0 || dup2(terminal, STDOUT_FILENO) < 0) {
		std::perror("hung-up-terminal");
		return 2;
	}
	close(terminal);
	execvp(argv[1], argv + 1);
	std::fprintf(stderr, "hung-up-terminal: %s: %s\n", argv[1], std::strerror(errno));
	return 127;
}
