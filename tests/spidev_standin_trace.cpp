// SPDX-License-Identifier: MIT
// The tracing of system calls (spidev_standin_trace.hpp): ptrace's stops, x86-64's registers and
// the traced program's memory.
//
// ptrace rather than seccomp user notification: one stop at each system call gives the order and
// the count of every call without a filter, and the child needs nothing installed before exec.
#include "spidev_standin_trace.hpp"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Zero until start_child forks, then the process that the helpers below stop, read and signal. die
// tests it for being above zero because kill with 0 would hit this tool's own process group, and
// with -1 nearly every process it may signal.
pid_t child;

struct syscall_name {
	long number;
	const char *name;
};

// A call left out is still listed, by its number. The dup calls, fcntl and the writes must stay,
// since device_entry prints their names straight through %s.
constexpr syscall_name syscall_names[] = {
	{SYS_read, "read"},
	{SYS_write, "write"},
	{SYS_open, "open"},
	{SYS_openat, "openat"},
	{SYS_close, "close"},
	{SYS_ioctl, "ioctl"},
	{SYS_fcntl, "fcntl"},
	{SYS_dup, "dup"},
	{SYS_dup2, "dup2"},
	{SYS_dup3, "dup3"},
	{SYS_writev, "writev"},
	{SYS_pwrite64, "pwrite64"},
	{SYS_fstat, "fstat"},
	{SYS_newfstatat, "newfstatat"},
	{SYS_lseek, "lseek"},
	{SYS_brk, "brk"},
	{SYS_mmap, "mmap"},
	{SYS_munmap, "munmap"},
	{SYS_mprotect, "mprotect"},
	{SYS_getrandom, "getrandom"},
	{SYS_rt_sigprocmask, "rt_sigprocmask"},
	{SYS_rt_sigaction, "rt_sigaction"},
	{SYS_gettid, "gettid"},
	{SYS_getpid, "getpid"},
	{SYS_tgkill, "tgkill"},
	{SYS_exit, "exit"},
	{SYS_exit_group, "exit_group"},
};

int wait_child()
{
	int status;
	if (waitpid(child, &status, 0) < 0)
		die("waitpid");
	return status;
}

// Skips the call in the kernel.
void skip_syscall()
{
	user_regs_struct regs;
	if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) < 0)
		die("getregs");
	// At the entry stop the kernel takes the call's number from orig_rax. No call has the number
	// -1, so nothing runs, yet the exit stop still comes, and there set_result puts in the answer.
	regs.orig_rax = static_cast<unsigned long long>(-1);
	if (ptrace(PTRACE_SETREGS, child, nullptr, &regs) < 0)
		die("setregs");
}

void set_result(long result)
{
	user_regs_struct regs;
	if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) < 0)
		die("getregs");
	regs.rax = static_cast<unsigned long long>(result);
	if (ptrace(PTRACE_SETREGS, child, nullptr, &regs) < 0)
		die("setregs");
}

void start_child(char *argv[])
{
	child = fork();
	if (child < 0)
		die("fork");
	if (child == 0) {
		// Only the standard streams, as from a shell, so the device gets the descriptor it would.
		close_range(3, ~0u, 0);
		// Makes a successful exec stop the child with SIGTRAP, which is the first stop the parent
		// waits for.
		ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
		execvp(argv[0], argv);
		std::fprintf(stderr, "spidev-standin: %s: %s\n", argv[0], std::strerror(errno));
		_exit(127);
	}
	int status = wait_child();
	// A failed exec ends the child with 127 instead of stopping it. waitpid itself succeeded, so
	// errno is set by hand for die to print.
	if (!WIFSTOPPED(status)) {
		errno = ECHILD;
		die(argv[0]);
	}
	// TRACESYSGOOD marks system call stops with 0x80, TRACEEXEC turns a later exec's bare SIGTRAP
	// into an event, and EXITKILL ends the child if this tool exits first.
	if (ptrace(PTRACE_SETOPTIONS, child, nullptr,
	           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) < 0)
		die("ptrace options");
}

} // namespace

[[noreturn]] void die(const char *what)
{
	std::fprintf(stderr, "spidev-standin: %s: %s\n", what, std::strerror(errno));
	if (child > 0)
		kill(child, SIGKILL);
	std::exit(2);
}

// One loop over the child's stops, from exec to its end.
int trace_program(char *argv[], entry_handler on_entry, exit_handler on_exit)
{
	start_child(argv);
	bool answered = false;
	long result = 0;
	int signal_to_deliver = 0;
	for (;;) {
		if (ptrace(PTRACE_SYSCALL, child, nullptr, signal_to_deliver) < 0)
			die("ptrace syscall");
		signal_to_deliver = 0;
		int status = wait_child();
		if (WIFEXITED(status) || WIFSIGNALED(status))
			return status;
		// The event sits above the 16 bits of the ordinary status: an exec stop reads 0x4057f, and
		// shifted that is 4, PTRACE_EVENT_EXEC.
		if (status >> 16 == PTRACE_EVENT_EXEC)
			continue; // a runner such as valgrind starting its tool
		// A system call stops with 0x85. Any other stop is held as a signal for the program,
		// including one from signal_child, and is lost unless the next resume passes it on.
		if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
			signal_to_deliver = WSTOPSIG(status);
			continue;
		}
		__ptrace_syscall_info info;
		if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) < 0)
			die("syscall info");
		if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
			syscall_entry call{static_cast<long>(info.entry.nr), {}};
			std::copy(std::begin(info.entry.args), std::end(info.entry.args), call.args);
			std::optional<long> answer = on_entry(call);
			// Kept until the exit stop, where an answered call gets its result and on_exit is not
			// called. An absent device's open thus returns -ENOENT without reaching device_exit.
			answered = answer.has_value();
			result = answer.value_or(0);
			if (answered)
				skip_syscall();
		} else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
			if (answered)
				set_result(result);
			else
				on_exit(info.exit.rval);
			answered = false;
		}
	}
}

void signal_child(int signal)
{
	kill(child, signal);
}

bool read_child(std::uint64_t address, void *buffer, std::size_t size)
{
	iovec local{buffer, size};
	iovec remote{reinterpret_cast<void *>(address), size};
	// A partial copy counts as failure, while a size of zero succeeds.
	return process_vm_readv(child, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool write_child(std::uint64_t address, const void *buffer, std::size_t size)
{
	iovec local{const_cast<void *>(buffer), size};
	iovec remote{reinterpret_cast<void *>(address), size};
	// Page protections hold here, so a read-only buffer in the program fails as it would for a
	// driver.
	return process_vm_writev(child, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

std::string read_child_string(std::uint64_t address)
{
	std::string text;
	char c;
	// Reading byte by byte never touches memory past the terminator, which may be unmapped. An
	// unreadable address ends the text early or leaves it empty.
	while (text.size() < 4096 && read_child(address + text.size(), &c, 1) && c != '\0')
		text += c;
	return text;
}

std::string read_child_maps()
{
	std::string path = "/proc/" + std::to_string(child) + "/maps";
	FILE *file = std::fopen(path.c_str(), "re");
	if (!file)
		die(path.c_str());
	std::string text;
	char buffer[4096];
	std::size_t got;
	// Files in /proc report no size, so this reads until nothing more comes.
	while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
		text.append(buffer, got);
	std::fclose(file);
	return text;
}

const char *name_of_syscall(long number)
{
	for (const syscall_name &s : syscall_names)
		if (s.number == number)
			return s.name;
	return nullptr;
}
