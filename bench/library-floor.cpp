// SPDX-License-Identifier: MIT
// Calls each function and object of the C library that the two programs use, and nothing else, so
// that what the programs weigh beyond this program is their own code. A test holds the two lists
// equal.
#include <fcntl.h>
#include <getopt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
	static char buffer[64];
	std::setvbuf(stdout, buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof buffer);
	const option options[] = {{"speed", required_argument, nullptr, 's'}, {nullptr, 0, nullptr, 0}};
	long speed = 0;
	if (getopt_long(argc, argv, "s:", options, nullptr) == 's') {
		speed = optarg[0];
	} else {
		std::puts(argv[0]);
		std::exit(1);
	}
	int fd = open(argv[0], O_RDWR);
	if (fd >= 0)
		fd = fcntl(fd, F_DUPFD, 3);
	if (fd < 0 || ioctl(fd, 0, nullptr) < 0) {
		errno = EBADF;
		std::perror("floor");
		std::fflush(nullptr);
		std::abort();
	}
	std::printf("%ld\n", speed);
	std::puts("");
	if (std::ferror(stdout) != 0)
		std::abort();
	close(fd);
	return 0;
}
