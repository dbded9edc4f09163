// SPDX-License-Identifier: MIT
// Plays the spidev driver for an unmodified program: runs it under ptrace, answers the
// spidev requests on the descriptor it opened, lets every other system call reach the kernel, and
// records what the program asked for. This file is the tool's command line: what the test asks
// the device to do, read into the device's settings (spidev_standin_device.hpp), and the run of
// the program through the tracing (spidev_standin_trace.hpp).
//
// Usage: spidev-standin --device PATH [--absent] [--report FILE] [--syscalls FILE] [--maps FILE]
//                       [--read-mode N] [--read-bits N] [--read-speed N] [--rx HEX] [--count N]
//                       [--fail K:ERRNO] [--signal K:SIGNAL] PROGRAM [ARG...]
//
// With --absent the open of PATH fails with ENOENT and never reaches the kernel. With --signal,
// request K never ends: the program gets SIGNAL in it. --syscalls lists the system calls from the
// end of the program's C library's start-up, and --maps keeps its memory map as it opens the
// device.
#include <getopt.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ended.hpp"
#include "spidev_standin_device.hpp"
#include "spidev_standin_trace.hpp"

namespace {

[[noreturn]] void usage()
{
	std::fputs("usage: spidev-standin --device PATH [--absent] [--report FILE] [--syscalls FILE]\n"
	           "       [--maps FILE] [--read-mode N] [--read-bits N] [--read-speed N] [--rx HEX]\n"
	           "       [--count N] [--fail K:ERRNO] [--signal K:SIGNAL] PROGRAM [ARG...]\n",
	           stderr);
	std::exit(2);
}

long to_long(const char *text)
{
	char *end;
	errno = 0;
	long value = std::strtol(text, &end, 0);
	if (errno || *end || end == text)
		usage();
	return value;
}

// A signal by its name, with or without SIG, or its number.
int to_signal(const char *text)
{
	const char *name = std::strncmp(text, "SIG", 3) == 0 ? text + 3 : text;
	for (int number = 1; number < NSIG; ++number)
		if (const char *abbreviation = sigabbrev_np(number);
		    abbreviation && std::strcmp(abbreviation, name) == 0)
			return number;
	long number = to_long(text);
	if (number < 1 || number >= NSIG)
		usage();
	return static_cast<int>(number);
}

// REQUEST:WHAT, as --fail and --signal take it; WHAT is left for the caller to read.
int to_request(const char *text, const char *&what)
{
	const char *colon = std::strchr(text, ':');
	if (!colon)
		usage();
	what = colon + 1;
	return static_cast<int>(to_long(std::string(text, static_cast<std::size_t>(colon - text)).c_str()));
}

// An error by its name, as the C library names it (EINVAL, ENOENT, ...), or its number.
int to_errno(const char *text)
{
	for (int number = 1; number < 4096; ++number)
		if (const char *name = strerrorname_np(number); name && std::strcmp(name, text) == 0)
			return number;
	return static_cast<int>(to_long(text));
}

std::vector<std::uint8_t> to_bytes(const char *hex)
{
	std::vector<std::uint8_t> bytes;
	std::size_t length = std::strlen(hex);
	if (length == 0 || length % 2)
		usage();
	for (std::size_t i = 0; i < length; i += 2) {
		char pair[3] = {hex[i], hex[i + 1], '\0'};
		bytes.push_back(static_cast<std::uint8_t>(to_long((std::string("0x") + pair).c_str())));
	}
	return bytes;
}

int parse_options(int argc, char *argv[])
{
	const option options[] = {
		{"report", required_argument, nullptr, 'r'},
		{"syscalls", required_argument, nullptr, 'S'},
		{"maps", required_argument, nullptr, 'M'},
		{"read-mode", required_argument, nullptr, 'm'},
		{"read-bits", required_argument, nullptr, 'b'},
		{"read-speed", required_argument, nullptr, 's'},
		{"rx", required_argument, nullptr, 'x'},
		{"count", required_argument, nullptr, 'c'},
		{"fail", required_argument, nullptr, 'f'},
		{"signal", required_argument, nullptr, 'g'},
		{"device", required_argument, nullptr, 'D'},
		{"absent", no_argument, nullptr, 'A'},
		{nullptr, 0, nullptr, 0},
	};
	int letter;
	while ((letter = getopt_long(argc, argv, "+", options, nullptr)) != -1) {
		switch (letter) {
		case 'r':
			device_config.report_path = optarg;
			break;
		case 'S':
			device_config.syscalls_path = optarg;
			break;
		case 'M':
			device_config.maps_path = optarg;
			break;
		case 'D':
			device_config.device_path = optarg;
			break;
		case 'A':
			device_config.absent = true;
			break;
		case 'm':
			device_config.read_mode = static_cast<std::uint8_t>(to_long(optarg));
			break;
		case 'b':
			device_config.read_bits = static_cast<std::uint8_t>(to_long(optarg));
			break;
		case 's':
			device_config.read_speed = static_cast<std::uint32_t>(to_long(optarg));
			break;
		case 'x':
			device_config.rx_pattern = to_bytes(optarg);
			break;
		case 'c':
			device_config.count = to_long(optarg);
			break;
		case 'f': {
			const char *what;
			device_config.fail_request = to_request(optarg, what);
			device_config.fail_errno = to_errno(what);
			break;
		}
		case 'g': {
			const char *what;
			device_config.signal_request = to_request(optarg, what);
			device_config.signal_number = to_signal(what);
			break;
		}
		default:
			usage();
		}
	}
	if (optind >= argc || !device_config.device_path)
		usage();
	return optind;
}

} // namespace

int main(int argc, char *argv[])
{
	int first = parse_options(argc, argv);
	int status = trace_program(argv + first, device_entry, device_exit);
	save_records(status);
	end_as(status);
}
