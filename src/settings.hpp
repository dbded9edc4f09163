// SPDX-License-Identifier: MIT
// The one record of run settings, the one way a failed system call ends the run, and the type a
// driver request is passed as.
#pragma once

#include <sys/ioctl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct settings_record {
	const char *device_path = "/dev/spidev1.1";
	std::uint8_t mode = 0;
	std::uint8_t bits_per_word = 8;
	std::uint32_t max_speed_hz = 500000;
	std::uint16_t delay_usecs = 0;
};

inline settings_record spi_settings;

// Flush before abort, which does not, so that a report already written to a file or a pipe is kept.
[[noreturn]] inline void fail_with_errno(const char *message)
{
	std::perror(message);
	std::fflush(nullptr);
	std::abort();
}

// glibc takes a driver request's code as unsigned long, musl as int: every call passes it as the
// type that this C library declares.
template <typename> struct request_parameter;
template <typename Request, bool no_throw>
struct request_parameter<int (*)(int, Request, ...) noexcept(no_throw)> {
	using type = Request;
};
using spi_request = request_parameter<decltype(&ioctl)>::type;

void parse_command_line(int argc, char *argv[]);
[[noreturn]] void show_help_and_exit(const char *program_name);
void exchange_test_frame(int fd);
