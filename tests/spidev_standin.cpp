// SPDX-License-Identifier: MIT
// Plays the spidev driver for an unmodified program: runs it under ptrace, answers the
// spidev requests on the descriptor it opened, lets every other system call reach the kernel, and
// records what the program asked for.
//
// ptrace rather than seccomp user notification: one stop at each system call gives the order and
// the count of every call without a filter, and the child needs nothing installed before exec.
//
// Usage: spidev-standin --device PATH [--absent] [--report FILE] [--syscalls FILE] [--maps FILE]
//                       [--read-mode N] [--read-bits N] [--read-speed N] [--rx HEX] [--count N]
//                       [--fail K:ERRNO] [--signal K:SIGNAL] PROGRAM [ARG...]
//
// The device is the first descriptor that opening PATH gives, and every copy of it. With
// --absent the open of PATH fails with ENOENT and never reaches the kernel, so a path that may be
// a real device on this machine, such as the programs' default, is never opened. PROGRAM may
// be a runner, such as valgrind, of the program: the path tells the device from the runner's own
// files. With --signal, request K never ends: the program gets SIGNAL in it, as a person's Ctrl-C
// (SIGINT) or a harness's timeout (SIGTERM) ends a transfer that hangs. The system calls are
// listed from the program's first ioctl or its open of the device, whichever comes first: before
// it is the C library's start-up, which makes neither.
#include <fcntl.h>
#include <getopt.h>
#include <linux/spi/spidev.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ended.hpp"

namespace {

static_assert(sizeof(spi_ioc_transfer) == 32);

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

// Each value is held at 32 bits; a request carries its low `width` bytes (x86-64 is little-endian).
struct driver_state {
	std::uint32_t mode = 0;
	std::uint32_t bits = 8;
	std::uint32_t speed = 500000;
	int requests = 0;
	std::vector<int> device_fds; // the device's descriptor, and any copy made of it
	bool listing = false;        // the C library's start-up is over: the system calls are listed
	// What the exit of the call under way has to note.
	enum { none, open_of_path, copy_of_device } pending = none;
	bool is_device(int fd) const
	{
		return std::find(device_fds.begin(), device_fds.end(), fd) != device_fds.end();
	}
};

enum class request_kind { write_field, read_field, message };

// A write stores into `field`; a read answers from it, after taking the test's `read_back` if set.
struct spidev_request {
	unsigned long code;
	const char *name;
	request_kind kind;
	std::size_t width;
	std::uint32_t driver_state::*field;
	std::optional<std::uint32_t> driver_config::*read_back;
};

constexpr spidev_request spidev_requests[] = {
	{SPI_IOC_WR_MODE, "WR_MODE", request_kind::write_field, 1, &driver_state::mode, nullptr},
	{SPI_IOC_RD_MODE, "RD_MODE", request_kind::read_field, 1, &driver_state::mode,
         &driver_config::read_mode},
	{SPI_IOC_WR_BITS_PER_WORD, "WR_BITS_PER_WORD", request_kind::write_field, 1, &driver_state::bits,
         nullptr},
	{SPI_IOC_RD_BITS_PER_WORD, "RD_BITS_PER_WORD", request_kind::read_field, 1, &driver_state::bits,
         &driver_config::read_bits},
	{SPI_IOC_WR_MAX_SPEED_HZ, "WR_MAX_SPEED_HZ", request_kind::write_field, 4, &driver_state::speed,
         nullptr},
	{SPI_IOC_RD_MAX_SPEED_HZ, "RD_MAX_SPEED_HZ", request_kind::read_field, 4, &driver_state::speed,
         &driver_config::read_speed},
	{SPI_IOC_MESSAGE(1), "MESSAGE(1)", request_kind::message, sizeof(spi_ioc_transfer), nullptr, nullptr},
};

struct errno_name {
	const char *name;
	int value;
};

constexpr errno_name errno_names[] = {
	{"EINVAL", EINVAL},       {"EIO", EIO},       {"EBUSY", EBUSY},   {"ENODEV", ENODEV},
	{"ETIMEDOUT", ETIMEDOUT}, {"EPERM", EPERM},   {"EFAULT", EFAULT}, {"ENOMEM", ENOMEM},
	{"EAGAIN", EAGAIN},       {"ENOTTY", ENOTTY},
};

struct syscall_name {
	long number;
	const char *name;
};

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

driver_config config;
driver_state state;
pid_t child;
std::string report;
std::string syscall_log;

[[noreturn]] void die(const char *what)
{
	std::fprintf(stderr, "spidev-standin: %s: %s\n", what, std::strerror(errno));
	if (child > 0)
		kill(child, SIGKILL);
	std::exit(2);
}

[[noreturn]] void usage()
{
	std::fputs("usage: spidev-standin --device PATH [--absent] [--report FILE] [--syscalls FILE]\n"
	           "       [--maps FILE] [--read-mode N] [--read-bits N] [--read-speed N] [--rx HEX]\n"
	           "       [--count N] [--fail K:ERRNO] [--signal K:SIGNAL] PROGRAM [ARG...]\n",
	           stderr);
	std::exit(2);
}

void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
void note(const char *format, ...)
{
	char line[1024];
	va_list args;
	va_start(args, format);
	std::vsnprintf(line, sizeof line, format, args);
	va_end(args);
	report += line;
}

std::string hex_bytes(const std::vector<std::uint8_t> &bytes)
{
	std::string text;
	char byte[4];
	for (std::uint8_t b : bytes) {
		std::snprintf(byte, sizeof byte, "%s%02X", text.empty() ? "" : " ", b);
		text += byte;
	}
	return text;
}

// The errno's symbolic name, or its number where the C library has no name for it.
std::string errno_text(long value)
{
	const char *name = strerrorname_np(static_cast<int>(value));
	return name ? name : std::to_string(value);
}

bool read_child(std::uint64_t address, void *buffer, std::size_t size)
{
	iovec local{buffer, size};
	iovec remote{reinterpret_cast<void *>(address), size};
	return process_vm_readv(child, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool write_child(std::uint64_t address, const void *buffer, std::size_t size)
{
	iovec local{const_cast<void *>(buffer), size};
	iovec remote{reinterpret_cast<void *>(address), size};
	return process_vm_writev(child, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// The program's memory map when it opens the device, by then made as its C library's start-up
// leaves it.
std::string child_maps;

std::string read_file(const char *path)
{
	FILE *file = std::fopen(path, "re");
	if (!file)
		die(path);
	std::string text;
	char buffer[4096];
	std::size_t got;
	while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
		text.append(buffer, got);
	std::fclose(file);
	return text;
}

std::string read_child_string(std::uint64_t address)
{
	std::string text;
	char c;
	while (text.size() < 4096 && read_child(address + text.size(), &c, 1) && c != '\0')
		text += c;
	return text;
}

// Runs the transfer the descriptor at the address asks for; the lines about its buffers go to
// details, to follow the request's own line.
long transfer(std::uint64_t address, std::string &details)
{
	spi_ioc_transfer t;
	if (!read_child(address, &t, sizeof t))
		return -EFAULT;
	note(" len %u speed_hz %u delay_usecs %u bits_per_word %u cs_change %u tx_nbits %u rx_nbits %u"
	     " word_delay_usecs %u pad %u",
	     t.len, t.speed_hz, t.delay_usecs, t.bits_per_word, t.cs_change, t.tx_nbits, t.rx_nbits,
	     t.word_delay_usecs, t.pad);
	std::vector<std::uint8_t> tx(t.len), rx(t.len);
	if (!read_child(t.tx_buf, tx.data(), tx.size()) || !read_child(t.rx_buf, rx.data(), rx.size()))
		return -EFAULT;
	bool separate = t.tx_buf + t.len <= t.rx_buf || t.rx_buf + t.len <= t.tx_buf;
	bool zeroed = std::all_of(rx.begin(), rx.end(), [](std::uint8_t b) { return b == 0; });
	details = "tx " + hex_bytes(tx) + "\nrx before " + (zeroed ? "zeroed" : "not zeroed") + ", buffers " +
	          (separate ? "separate" : "shared") + "\n";

	long count = config.count.value_or(t.len);
	std::size_t filled = count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), t.len);
	for (std::size_t i = 0; i < filled; ++i)
		rx[i] = config.rx_pattern.empty() ? tx[i] : config.rx_pattern[i % config.rx_pattern.size()];
	if (!write_child(t.rx_buf, rx.data(), filled))
		return -EFAULT;
	return count;
}

// Answers one spidev request; the result is what the ioctl returns, or -errno.
long answer(const spidev_request &r, int fd, std::uint64_t argument)
{
	int number = ++state.requests;
	note("%d %s fd %d", number, r.name, fd);
	if (number == config.signal_request) {
		note(" stopped by SIG%s\n", sigabbrev_np(config.signal_number));
		kill(child, config.signal_number);
		return -EINTR;
	}
	long result = 0;
	std::string details;
	if (r.kind == request_kind::write_field) {
		std::uint32_t value = 0;
		if (!read_child(argument, &value, r.width))
			result = -EFAULT;
		note(" %u", value);
		if (result == 0 && number != config.fail_request)
			state.*r.field = value;
	} else if (number == config.fail_request) {
		// A refused read or transfer touches nothing.
	} else if (r.kind == request_kind::read_field) {
		if (const auto &read_back = config.*r.read_back)
			state.*r.field = *read_back;
		if (!write_child(argument, &(state.*r.field), r.width))
			result = -EFAULT;
		note(" -> %u", state.*r.field);
	} else {
		result = transfer(argument, details);
		if (result >= 0)
			note(" -> %ld", result);
	}
	if (number == config.fail_request)
		result = -config.fail_errno;
	if (result < 0)
		note(" failed %s", errno_text(-result).c_str());
	note("\n");
	report += details;
	return result;
}

// The kernel takes a request's code as 32 bits: a C library that passes it sign-extended, as musl
// does on x86-64, asks the same request.
const spidev_request *find_request(std::uint32_t code)
{
	for (const spidev_request &r : spidev_requests)
		if (static_cast<std::uint32_t>(r.code) == code)
			return &r;
	return nullptr;
}

const char *name_of_syscall(long number)
{
	for (const syscall_name &s : syscall_names)
		if (s.number == number)
			return s.name;
	return nullptr;
}

int wait_child()
{
	int status;
	if (waitpid(child, &status, 0) < 0)
		die("waitpid");
	return status;
}

// Lists the call once the C library's start-up is over.
void log_syscall(long number)
{
	if (!state.listing)
		return;
	const char *name = name_of_syscall(number);
	syscall_log += name ? std::string(name) + "\n" : "syscall " + std::to_string(number) + "\n";
}

// The kernel's O_LARGEFILE (asm-generic/fcntl.h), which glibc's headers make 0 on x86-64. A 64-bit
// kernel sets it on every open, so an open that asks it, as musl's does, asks nothing more.
constexpr unsigned long long kernel_o_largefile = 0100000;

// Entry to a system call. Returns the result to give at its exit when the call is answered here.
std::optional<long> on_entry(const __ptrace_syscall_info &info)
{
	long number = static_cast<long>(info.entry.nr);
	const auto &args = info.entry.args;
	state.pending = driver_state::none;
	if (number == SYS_openat || number == SYS_open) {
		bool at = number == SYS_openat;
		std::string path = read_child_string(args[at ? 1 : 0]);
		if (path != config.device_path) {
			log_syscall(number);
			return std::nullopt;
		}
		state.listing = true;
		log_syscall(number);
		if (config.maps_path)
			child_maps = read_file(("/proc/" + std::to_string(child) + "/maps").c_str());
		note("open %s flags 0x%llx", path.c_str(),
		     static_cast<unsigned long long>(args[at ? 2 : 1] & ~kernel_o_largefile));
		if (config.absent) {
			note(" failed %s\n", errno_text(ENOENT).c_str());
			return -ENOENT;
		}
		state.pending = driver_state::open_of_path;
		return std::nullopt;
	}
	state.listing = state.listing || number == SYS_ioctl;
	log_syscall(number);

	int fd = static_cast<int>(args[0]);
	if (!state.is_device(fd))
		return std::nullopt;
	bool copies = number == SYS_dup || number == SYS_dup2 || number == SYS_dup3 ||
	              (number == SYS_fcntl && (args[1] == F_DUPFD || args[1] == F_DUPFD_CLOEXEC));
	if (number == SYS_close) {
		note("close %d\n", fd);
		state.device_fds.erase(std::find(state.device_fds.begin(), state.device_fds.end(), fd));
	} else if (copies) {
		state.pending = driver_state::copy_of_device;
		note("%s %d", name_of_syscall(number), fd);
	} else if (number == SYS_write || number == SYS_writev || number == SYS_pwrite64) {
		// Whatever reaches a spidev node goes out on the bus.
		note("%s fd %d\n", name_of_syscall(number), fd);
	} else if (number == SYS_ioctl) {
		if (const spidev_request *r = find_request(static_cast<std::uint32_t>(args[1])))
			return answer(*r, fd, args[2]);
	}
	return std::nullopt;
}

void on_exit(long result)
{
	if (state.pending == driver_state::none)
		return;
	bool first_open = state.pending == driver_state::open_of_path && state.device_fds.empty();
	if (result >= 0 && (first_open || state.pending == driver_state::copy_of_device))
		state.device_fds.push_back(static_cast<int>(result));
	if (result >= 0)
		note(" -> %ld\n", result);
	else
		note(" failed %s\n", errno_text(-result).c_str());
	state.pending = driver_state::none;
}

// Skips the call in the kernel and makes its result the given one.
void skip_syscall()
{
	user_regs_struct regs;
	if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) < 0)
		die("getregs");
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

// One loop over the child's stops, from exec to its end. Returns its wait status.
int trace()
{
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
		if (status >> 16 == PTRACE_EVENT_EXEC)
			continue; // a runner such as valgrind starting its tool
		if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
			signal_to_deliver = WSTOPSIG(status);
			continue;
		}
		__ptrace_syscall_info info;
		if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) < 0)
			die("syscall info");
		if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
			std::optional<long> answer = on_entry(info);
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

int to_errno(const char *text)
{
	for (const errno_name &e : errno_names)
		if (std::strcmp(e.name, text) == 0)
			return e.value;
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
			config.report_path = optarg;
			break;
		case 'S':
			config.syscalls_path = optarg;
			break;
		case 'M':
			config.maps_path = optarg;
			break;
		case 'D':
			config.device_path = optarg;
			break;
		case 'A':
			config.absent = true;
			break;
		case 'm':
			config.read_mode = static_cast<std::uint8_t>(to_long(optarg));
			break;
		case 'b':
			config.read_bits = static_cast<std::uint8_t>(to_long(optarg));
			break;
		case 's':
			config.read_speed = static_cast<std::uint32_t>(to_long(optarg));
			break;
		case 'x':
			config.rx_pattern = to_bytes(optarg);
			break;
		case 'c':
			config.count = to_long(optarg);
			break;
		case 'f': {
			const char *what;
			config.fail_request = to_request(optarg, what);
			config.fail_errno = to_errno(what);
			break;
		}
		case 'g': {
			const char *what;
			config.signal_request = to_request(optarg, what);
			config.signal_number = to_signal(what);
			break;
		}
		default:
			usage();
		}
	}
	if (optind >= argc || !config.device_path)
		usage();
	return optind;
}

void save(const char *path, const std::string &text)
{
	if (!path)
		return;
	FILE *file = std::fopen(path, "we");
	if (!file || std::fputs(text.c_str(), file) == EOF || std::fclose(file) == EOF)
		die(path);
}

} // namespace

int main(int argc, char *argv[])
{
	int first = parse_options(argc, argv);
	child = fork();
	if (child < 0)
		die("fork");
	if (child == 0) {
		// Only the standard streams, as from a shell, so the device gets the descriptor it would.
		close_range(3, ~0u, 0);
		ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
		execvp(argv[first], argv + first);
		std::fprintf(stderr, "spidev-standin: %s: %s\n", argv[first], std::strerror(errno));
		_exit(127);
	}
	int status = wait_child();
	if (!WIFSTOPPED(status)) {
		errno = ECHILD;
		die(argv[first]);
	}
	if (ptrace(PTRACE_SETOPTIONS, child, nullptr,
	           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) < 0)
		die("ptrace options");
	status = trace();

	note("%s\n", how_ended(status).text);
	save(config.report_path, report);
	save(config.syscalls_path, syscall_log);
	save(config.maps_path, child_maps);
	end_as(status);
}
