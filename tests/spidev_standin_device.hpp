// SPDX-License-Identifier: MIT
// The model of the spidev device for the stand-in: which of the program's descriptors are the
// device, the settings it holds and what each spidev request answers, the transfer, and the
// record of what the program did: the report, the system calls from the end of its C library's
// start-up, and its memory map as it opens the device. The calls come from the tracing
// (spidev_standin_trace.hpp), the test's choices from the command line (spidev_standin.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "spidev_standin_trace.hpp"

struct driver_config {
	std::optional<std::uint32_t> read_mode;
	std::optional<std::uint32_t> read_bits;
	std::optional<std::uint32_t> read_speed;
	std::vector<std::uint8_t> rx_pattern; // empty: loop the transmit bytes back
	std::optional<long> count;            // the transfer's result; default its length
	int fail_request = 0;                 // 1-based; 0: none fails
	int fail_errno = 0;
	int signal_request = 0; // 1-based; 0: none
	int signal_number = 0;
	const char *device_path = nullptr;
	bool absent = false; // the open of device_path is answered with ENOENT
	const char *report_path = nullptr;
	const char *syscalls_path = nullptr;
	const char *maps_path = nullptr; // the program's memory map as it opens the device
};

extern driver_config device_config;

// The device's part in each system call, as the tracing's handlers.
std::optional<long> device_entry(const syscall_entry &call);
void device_exit(long result);

// Records how the program ended (its wait status) and writes the records to the files asked for.
void save_records(int status);
