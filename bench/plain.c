// SPDX-License-Identifier: MIT
// The plainest C program of the programs' job, written as such a tool usually is: the baseline
// that their size is set against, and the program whose help, option errors and open failures
// theirs must equal, built with the same toolchain. FRAME_REPEAT copies of the frame, as the
// programs' SPI_XFER_FRAME_REPEAT.
#include <fcntl.h>
#include <getopt.h>
#include <linux/spi/spidev.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "help.h"

static const char *device = "/dev/spidev1.1";
static uint8_t mode;
static uint8_t bits = 8;
static uint32_t speed = 500000;
static uint16_t delay;

static const uint8_t frame[] = {
	0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x00, 0x00, 0x00, 0x00, 0x95, 0xFF,
	0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
	0xFF, 0xFF, 0xFF, 0xFF, 0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0xAD, 0xF0, 0x0D,
};

static void pabort(const char *s)
{
	perror(s);
	fflush(NULL);
	abort();
}

static void transfer(int fd)
{
	uint8_t tx[sizeof frame * FRAME_REPEAT];
	uint8_t rx[sizeof tx] = {0};
	for (size_t i = 0; i < sizeof tx; i++)
		tx[i] = frame[i % sizeof frame];
	struct spi_ioc_transfer tr = {
		.tx_buf = (uintptr_t)tx,
		.rx_buf = (uintptr_t)rx,
		.len = sizeof tx,
		.delay_usecs = delay,
		.speed_hz = speed,
		.bits_per_word = bits,
	};
	if (ioctl(fd, SPI_IOC_MESSAGE(1), &tr) < 1)
		pabort("can't send spi message");
	for (size_t i = 0; i < sizeof rx; i++) {
		if (i % 6 == 0)
			puts("");
		printf("%.2X ", rx[i]);
	}
	puts("");
}

static void print_usage(const char *prog)
{
	printf("Usage: %s [-DsbdlHOLC3]\n", prog);
	puts(SPI_XFER_HELP_TEXT);
	exit(1);
}

static void parse_opts(int argc, char *argv[])
{
	static const struct option lopts[] = {
		{"device", 1, 0, 'D'}, {"speed", 1, 0, 's'},   {"delay", 1, 0, 'd'},   {"bpw", 1, 0, 'b'},
		{"loop", 0, 0, 'l'},   {"cpha", 0, 0, 'H'},    {"cpol", 0, 0, 'O'},    {"lsb", 0, 0, 'L'},
		{"cs-high", 0, 0, 'C'}, {"3wire", 0, 0, '3'},  {"no-cs", 0, 0, 'N'},   {"ready", 0, 0, 'R'},
		{NULL, 0, 0, 0},
	};
	int c;
	while ((c = getopt_long(argc, argv, "D:s:d:b:lHOLC3NR", lopts, NULL)) != -1) {
		switch (c) {
		case 'D': device = optarg; break;
		case 's': speed = (uint32_t)atoi(optarg); break;
		case 'd': delay = (uint16_t)atoi(optarg); break;
		case 'b': bits = (uint8_t)atoi(optarg); break;
		case 'l': mode |= SPI_LOOP; break;
		case 'H': mode |= SPI_CPHA; break;
		case 'O': mode |= SPI_CPOL; break;
		case 'L': mode |= SPI_LSB_FIRST; break;
		case 'C': mode |= SPI_CS_HIGH; break;
		case '3': mode |= SPI_3WIRE; break;
		case 'N': mode |= SPI_NO_CS; break;
		case 'R': mode |= SPI_READY; break;
		default: print_usage(argv[0]);
		}
	}
}

int main(int argc, char *argv[])
{
	parse_opts(argc, argv);
	int fd = open(device, O_RDWR);
	if (fd < 0)
		pabort("can't open device");
	int ret = ioctl(fd, SPI_IOC_WR_MODE, &mode);
	if (ret == -1)
		pabort("can't set spi mode");
	ret = ioctl(fd, SPI_IOC_RD_MODE, &mode);
	if (ret == -1)
		pabort("can't get spi mode");
	ret = ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits);
	if (ret == -1)
		pabort("can't set bits per word");
	ret = ioctl(fd, SPI_IOC_RD_BITS_PER_WORD, &bits);
	if (ret == -1)
		pabort("can't get bits per word");
	ret = ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &speed);
	if (ret == -1)
		pabort("can't set max speed hz");
	ret = ioctl(fd, SPI_IOC_RD_MAX_SPEED_HZ, &speed);
	if (ret == -1)
		pabort("can't get max speed hz");
	printf("spi mode: %d\n", mode);
	printf("bits per word: %d\n", bits);
	printf("max speed: %u Hz (%u KHz)\n", speed, speed / 1000);
	transfer(fd);
	if (fflush(stdout) == EOF || ferror(stdout))
		pabort("can't write output");
	close(fd);
	return ret;
}
