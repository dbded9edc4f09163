// SPDX-License-Identifier: MIT
// The programs' job in the plainest C, top to bottom in main, with nothing of their own beyond the
// C library: the baseline that their size is set against, and the program whose help, option
// errors and open failures theirs must equal, built with the same toolchain. FRAME_REPEAT copies
// of the frame, as the programs' SPI_XFER_FRAME_REPEAT.
#include <fcntl.h>
#include <getopt.h>
#include <linux/spi/spidev.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "help.h"

static void die(const char *what)
{
	perror(what);
	fflush(NULL);
	abort();
}

int main(int argc, char *argv[])
{
	// A deliberate copy of the programs' option table (src/options.cpp), so that this program has
	// nothing of theirs: tests/plain.test holds it to theirs, option by option, from their table.
	static const struct option names[] = {
		{"device", required_argument, NULL, 'D'}, {"speed", required_argument, NULL, 's'},
		{"delay", required_argument, NULL, 'd'},  {"bpw", required_argument, NULL, 'b'},
		{"loop", no_argument, NULL, 'l'},         {"cpha", no_argument, NULL, 'H'},
		{"cpol", no_argument, NULL, 'O'},         {"lsb", no_argument, NULL, 'L'},
		{"cs-high", no_argument, NULL, 'C'},      {"3wire", no_argument, NULL, '3'},
		{"no-cs", no_argument, NULL, 'N'},        {"ready", no_argument, NULL, 'R'},
		{NULL, 0, NULL, 0},
	};
	// A deliberate copy of the programs' frame (src/exchange.cpp), for the size baseline: no test
	// compares what this program sends with what they send.
	static const uint8_t base[38] = {
		0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x00, 0x00, 0x00, 0x00, 0x95, 0xFF,
		0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
		0xFF, 0xFF, 0xFF, 0xFF, 0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0xAD, 0xF0, 0x0D,
	};
	const char *path = "/dev/spidev1.1";
	uint8_t flags = 0;
	uint8_t word = 8;
	uint32_t hz = 500000;
	uint16_t pause = 0;

	int letter;
	while ((letter = getopt_long(argc, argv, "D:s:d:b:lHOLC3NR", names, NULL)) != -1) {
		if (letter == 'D')
			path = optarg;
		else if (letter == 's')
			hz = (uint32_t)atoi(optarg);
		else if (letter == 'd')
			pause = (uint16_t)atoi(optarg);
		else if (letter == 'b')
			word = (uint8_t)atoi(optarg);
		else if (letter == 'l')
			flags |= SPI_LOOP;
		else if (letter == 'H')
			flags |= SPI_CPHA;
		else if (letter == 'O')
			flags |= SPI_CPOL;
		else if (letter == 'L')
			flags |= SPI_LSB_FIRST;
		else if (letter == 'C')
			flags |= SPI_CS_HIGH;
		else if (letter == '3')
			flags |= SPI_3WIRE;
		else if (letter == 'N')
			flags |= SPI_NO_CS;
		else if (letter == 'R')
			flags |= SPI_READY;
		else {
			printf("Usage: %s [-DsbdlHOLC3]\n", argv[0]);
			puts(SPI_XFER_HELP_TEXT);
			exit(1);
		}
	}

	int fd = open(path, O_RDWR);
	if (fd < 0)
		die("can't open device");
	int status = ioctl(fd, SPI_IOC_WR_MODE, &flags);
	if (status == -1)
		die("can't set spi mode");
	if ((status = ioctl(fd, SPI_IOC_RD_MODE, &flags)) == -1)
		die("can't get spi mode");
	if ((status = ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &word)) == -1)
		die("can't set bits per word");
	if ((status = ioctl(fd, SPI_IOC_RD_BITS_PER_WORD, &word)) == -1)
		die("can't get bits per word");
	if ((status = ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &hz)) == -1)
		die("can't set max speed hz");
	if ((status = ioctl(fd, SPI_IOC_RD_MAX_SPEED_HZ, &hz)) == -1)
		die("can't get max speed hz");
	printf("spi mode: %d\nbits per word: %d\nmax speed: %u Hz (%u KHz)\n", flags, word, hz, hz / 1000);

	uint8_t out[sizeof base * FRAME_REPEAT];
	uint8_t in[sizeof out] = {0};
	for (size_t i = 0; i < sizeof out; i++)
		out[i] = base[i % sizeof base];
	struct spi_ioc_transfer message = {0};
	message.tx_buf = (uintptr_t)out;
	message.rx_buf = (uintptr_t)in;
	message.len = sizeof out;
	message.speed_hz = hz;
	message.delay_usecs = pause;
	message.bits_per_word = word;
	if (ioctl(fd, SPI_IOC_MESSAGE(1), &message) < 1)
		die("can't send spi message");
	for (size_t i = 0; i < sizeof in; i++)
		printf(i % 6 ? "%.2X " : "\n%.2X ", in[i]);
	puts("");
	if (fflush(stdout) == EOF || ferror(stdout))
		die("can't write output");
	close(fd);
	return status;
}
