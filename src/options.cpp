// SPDX-License-Identifier: MIT
// The command line: twelve options, each with a short and a long form.
#include <getopt.h>
#include <linux/spi/spidev.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "help.h"
#include "settings.hpp"

namespace {

constexpr char short_options[] = "D:s:d:b:lHOLC3NR";

constexpr option long_options[] = {
	{"device", required_argument, nullptr, 'D'},
	{"speed", required_argument, nullptr, 's'},
	{"delay", required_argument, nullptr, 'd'},
	{"bpw", required_argument, nullptr, 'b'},
	{"loop", no_argument, nullptr, 'l'},
	{"cpha", no_argument, nullptr, 'H'},
	{"cpol", no_argument, nullptr, 'O'},
	{"lsb", no_argument, nullptr, 'L'},
	{"cs-high", no_argument, nullptr, 'C'},
	{"3wire", no_argument, nullptr, '3'},
	{"no-cs", no_argument, nullptr, 'N'},
	{"ready", no_argument, nullptr, 'R'},
	{nullptr, 0, nullptr, 0},
};

struct mode_flag {
	int letter;
	std::uint8_t bit;
};

constexpr mode_flag mode_flags[] = {
	{'l', SPI_LOOP},    {'H', SPI_CPHA},  {'O', SPI_CPOL},  {'L', SPI_LSB_FIRST},
	{'C', SPI_CS_HIGH}, {'3', SPI_3WIRE}, {'N', SPI_NO_CS}, {'R', SPI_READY},
};

static_assert(SPI_CPHA == 0x01 && SPI_CPOL == 0x02 && SPI_CS_HIGH == 0x04 && SPI_LSB_FIRST == 0x08 &&
              SPI_3WIRE == 0x10 && SPI_LOOP == 0x20 && SPI_NO_CS == 0x40 && SPI_READY == 0x80);

constexpr char help_text[] = SPI_XFER_HELP_TEXT;

// As atoi converts (blanks, a sign, and decimal digits up to the first other character), but a
// number beyond the 32-bit range ends at its nearest end on every target, where atoi itself would
// be undefined. strtol would do as much, at the cost of its whole family in a static musl
// program, and leave errno set for a text of no digits with musl and not with glibc.
std::int32_t to_number(const char *text)
{
	while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
		++text;
	bool negative = *text == '-';
	if (*text == '-' || *text == '+')
		++text;
	// Digits past the range change nothing.
	std::int64_t value = 0;
	for (; *text >= '0' && *text <= '9'; ++text)
		value = std::min<std::int64_t>(value * 10 + (*text - '0'), INT64_C(1) << 32);
	return static_cast<std::int32_t>(
		std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

// Returns false for an option the parser did not accept.
bool apply_option(int letter, const char *argument)
{
	switch (letter) {
	case 'D':
		spi_settings.device_path = argument;
		return true;
	case 's':
		spi_settings.max_speed_hz = static_cast<std::uint32_t>(to_number(argument));
		return true;
	case 'd':
		spi_settings.delay_usecs = static_cast<std::uint16_t>(to_number(argument));
		return true;
	case 'b':
		spi_settings.bits_per_word = static_cast<std::uint8_t>(to_number(argument));
		return true;
	}
	const mode_flag *flag = std::find_if(std::begin(mode_flags), std::end(mode_flags),
	                                     [letter](const mode_flag &f) { return f.letter == letter; });
	if (flag == std::end(mode_flags))
		return false;
	spi_settings.mode |= flag->bit;
	return true;
}

} // namespace

void show_help_and_exit(const char *program_name)
{
	std::printf("Usage: %s [-DsbdlHOLC3]\n", program_name);
	std::puts(help_text);
	std::exit(1);
}

void parse_command_line(int argc, char *argv[])
{
	int letter;
	while ((letter = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
		if (!apply_option(letter, optarg))
			show_help_and_exit(argv[0]);
	}
}
