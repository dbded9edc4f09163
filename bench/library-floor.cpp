// SPDX-License-Identifier: MIT
// Calls each library function the two programs call, and nothing else: the size of a static
// program that uses them is the floor the programs' own size is set against.
#include <fcntl.h>
#include <getopt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
	const option options[] = {{"loop", no_argument, nullptr, 'l'}, {nullptr, 0, nullptr, 0}};
	if (getopt_long(argc, argv, "l", options, nullptr) == '?')
		std::exit(1);
	int fd = open(argv[0], O_RDWR);
	if (fd < 0 || ioctl(fd, 0, nullptr) < 0) {
		std::perror("floor");
		std::fflush(nullptr);
		std::abort();
	}
	std::printf("%d\n", argc);
	std::puts("");
	close(fd);
	return 0;
}
