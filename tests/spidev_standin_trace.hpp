// SPDX-License-Identifier: MIT
// The tracing of system calls for the spidev stand-in: the program under ptrace from its exec to
// its end, through the execs of a runner such as valgrind, a stop at each system call's entry and
// exit, the x86-64 registers by which a call is skipped and given its result, the program's
// memory, and the names of the calls. What a call means to the device is the caller's
// (spidev_standin_device.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct syscall_entry {
	long number;
	std::uint64_t args[6];
};

// At a call's entry: the result to give where the call is answered here, which the kernel then
// never sees. At the exit of a call that reached the kernel: what it returned.
using entry_handler = std::optional<long> (*)(const syscall_entry &call);
using exit_handler = void (*)(long result);

// Runs argv[0] (searched for on PATH) with argv under ptrace, with only the standard streams open,
// until it ends. Returns its wait status.
int trace_program(char *argv[], entry_handler on_entry, exit_handler on_exit);

// The tool's one way out on a failure of its own: kills the traced program, status 2.
[[noreturn]] void die(const char *what);

// Sends the traced program a signal, which it takes when the call it is stopped in ends.
void signal_child(int signal);

bool read_child(std::uint64_t address, void *buffer, std::size_t size);
bool write_child(std::uint64_t address, const void *buffer, std::size_t size);
std::string read_child_string(std::uint64_t address);
std::string read_child_maps();

// The name of a call the stand-in knows of, or null.
const char *name_of_syscall(long number);
