// SPDX-License-Identifier: MIT
// Sets the SPI mode, word size and clock, reports what the driver keeps, and exchanges one frame.
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "settings.hpp"

namespace {

struct set_up_request {
	spi_request code;
	void *field;
	const char *message;
};

// The codes are the platform header's, whose direction bits differ between processors (MIPS,
// PowerPC, SPARC and Alpha encode them otherwise); what holds on all is that a code carries the
// size of the field it takes: a row with a field of another size does not compile.
template <unsigned long code, typename Field> set_up_request set_up_row(Field &field, const char *message)
{
	static_assert(_IOC_SIZE(code) == sizeof(Field), "the request takes a field of another size");
	return {static_cast<spi_request>(code), &field, message};
}

// Each write is followed by its read-back into the same field, so the report shows what the
// driver keeps. The status is the result of the last request, as the driver gave it.
int apply_settings(int fd)
{
	const set_up_request requests[] = {
		set_up_row<SPI_IOC_WR_MODE>(spi_settings.mode, "can't set spi mode"),
		set_up_row<SPI_IOC_RD_MODE>(spi_settings.mode, "can't get spi mode"),
		set_up_row<SPI_IOC_WR_BITS_PER_WORD>(spi_settings.bits_per_word, "can't set bits per word"),
		set_up_row<SPI_IOC_RD_BITS_PER_WORD>(spi_settings.bits_per_word, "can't get bits per word"),
		set_up_row<SPI_IOC_WR_MAX_SPEED_HZ>(spi_settings.max_speed_hz, "can't set max speed hz"),
		set_up_row<SPI_IOC_RD_MAX_SPEED_HZ>(spi_settings.max_speed_hz, "can't get max speed hz"),
	};
	int status = 0;
	for (const set_up_request &r : requests) {
		status = ioctl(fd, r.code, r.field);
		if (status == -1)
			fail_with_errno(r.message);
	}
	return status;
}

// With standard error closed the device takes its descriptor, and a failure report would be
// clocked out on the bus. Above the standard descriptors, a report has nowhere to go instead.
int keep_off_standard_error(int fd)
{
	int moved = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
	int saved_errno = errno;
	close(fd);
	if (moved < 0) {
		errno = saved_errno;
		fail_with_errno("can't open device");
	}
	return moved;
}

// Room for the whole of either program's output, the help too, so that into a pipe or a file it
// leaves in one write at the end, with any C library. (musl writes the first line at once where
// it has not yet seen a stream is no terminal, and a reader that had enough of it, as head does,
// would end the run by SIGPIPE.) A static buffer, so that stdio needs no heap.
char output_buffer[4096];

// On a terminal each line shows when it is written: a person reads the settings before a failure's
// report, and sees them while a transfer hangs. The check leaves errno as it was: the report of a
// transfer that moved nothing, which sets none, names what errno held at the start.
int output_buffering()
{
	int saved_errno = errno;
	int buffering = isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF;
	errno = saved_errno;
	return buffering;
}

} // namespace

int main(int argc, char *argv[])
{
	std::setvbuf(stdout, output_buffer, output_buffering(), sizeof output_buffer);
	parse_command_line(argc, argv);

	int fd = open(spi_settings.device_path, O_RDWR);
	if (fd < 0)
		fail_with_errno("can't open device");
	// With standard output closed the device takes its descriptor, and the report would be
	// clocked out on the bus.
	if (fd == STDOUT_FILENO) {
		errno = EBADF;
		fail_with_errno("can't write output");
	}
	if (fd == STDERR_FILENO)
		fd = keep_off_standard_error(fd);

	int status = apply_settings(fd);

	std::printf("spi mode: %d\n", spi_settings.mode);
	std::printf("bits per word: %d\n", spi_settings.bits_per_word);
	std::printf("max speed: %u Hz (%u KHz)\n", spi_settings.max_speed_hz,
	            spi_settings.max_speed_hz / 1000);

	exchange_test_frame(fd);
	if (std::fflush(stdout) == EOF || std::ferror(stdout) != 0)
		fail_with_errno("can't write output");
	close(fd);
	return status;
}
