// SPDX-License-Identifier: MIT
// Plays the spidev driver for an unmodified, static program: runs it under ptrace, answers the
// spidev requests on the descriptor it opened, lets every other system call reach the kernel, and
// records what the program asked for.
//
// ptrace rather than seccomp user notification: one stop at each system call gives the order and
// the count of every call without a filter, and the child needs nothing installed before exec.
//
// Usage: spidev-standin [--report FILE] [--syscalls FILE] [--read-mode N] [--read-bits N]
//                       [--read-speed N] [--rx HEX] [--count N] [--fail K:ERRNO] [--device PATH]
//                       PROGRAM [ARG...]
//
// The device is what the program opens first after main. With --device it is what opens PATH,
// traced from exec on, so that PROGRAM may be a runner, such as valgrind, of the program.
#include <elf.h>
#include <getopt.h>
#include <linux/spi/spidev.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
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
	const char *device_path = nullptr; // null: the first open after main
	const char *report_path = nullptr;
	const char *syscalls_path = nullptr;
};

// Each value is held at 32 bits; a request carries its low `width` bytes (x86-64 is little-endian).
struct driver_state {
	std::uint32_t mode = 0;
	std::uint32_t bits = 8;
	std::uint32_t speed = 500000;
	int requests = 0;
	int device_fd = -1;
	bool open_noted = false;     // the open being made is in the report
	bool opening_device = false; // and its descriptor is the device's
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
	std::fputs("usage: spidev-standin [--report FILE] [--syscalls FILE] [--read-mode N] [--read-bits N]\n"
	           "       [--read-speed N] [--rx HEX] [--count N] [--fail K:ERRNO] [--device PATH]\n"
	           "       PROGRAM [ARG...]\n",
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
long answer(const spidev_request &r, std::uint64_t argument)
{
	int number = ++state.requests;
	note("%d %s fd %d", number, r.name, state.device_fd);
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

const spidev_request *find_request(unsigned long code)
{
	for (const spidev_request &r : spidev_requests)
		if (r.code == code)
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

// The address of main in the running child, so that the count starts after the C library's start-up.
std::uint64_t main_address(const char *path)
{
	FILE *file = std::fopen(path, "rb");
	if (!file)
		die(path);
	std::vector<char> image;
	char chunk[65536];
	for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
		image.insert(image.end(), chunk, chunk + n);
	std::fclose(file);

	auto header = reinterpret_cast<const Elf64_Ehdr *>(image.data());
	if (image.size() < sizeof *header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
	    header->e_ident[EI_CLASS] != ELFCLASS64) {
		errno = ENOEXEC;
		die(path);
	}
	auto sections = reinterpret_cast<const Elf64_Shdr *>(image.data() + header->e_shoff);
	std::uint64_t address = 0;
	for (int i = 0; i < header->e_shnum && !address; ++i) {
		if (sections[i].sh_type != SHT_SYMTAB)
			continue;
		auto symbols = reinterpret_cast<const Elf64_Sym *>(image.data() + sections[i].sh_offset);
		const char *names = image.data() + sections[sections[i].sh_link].sh_offset;
		for (std::size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k)
			if (ELF64_ST_TYPE(symbols[k].st_info) == STT_FUNC &&
			    std::strcmp(names + symbols[k].st_name, "main") == 0)
				address = symbols[k].st_value;
	}
	if (!address) {
		std::fprintf(stderr, "spidev-standin: %s: no symbol main (stripped?)\n", path);
		std::exit(2);
	}
	if (header->e_type != ET_DYN)
		return address;

	// A position-independent program: main moves with the entry point.
	char auxv_path[64];
	std::snprintf(auxv_path, sizeof auxv_path, "/proc/%d/auxv", child);
	FILE *auxv = std::fopen(auxv_path, "rb");
	if (!auxv)
		die(auxv_path);
	Elf64_auxv_t entry;
	std::uint64_t at_entry = 0;
	while (std::fread(&entry, sizeof entry, 1, auxv) == 1)
		if (entry.a_type == AT_ENTRY)
			at_entry = entry.a_un.a_val;
	std::fclose(auxv);
	return address + at_entry - header->e_entry;
}

int wait_child()
{
	int status;
	if (waitpid(child, &status, 0) < 0)
		die("waitpid");
	return status;
}

// Lets the child run to main without stops, through a breakpoint put there and taken out again.
void run_to_main(const char *path)
{
	std::uint64_t address = main_address(path);
	errno = 0;
	long word = ptrace(PTRACE_PEEKTEXT, child, address, nullptr);
	if (errno)
		die("peek main");
	long trapped = static_cast<long>((static_cast<unsigned long>(word) & ~0xFFul) | 0xCC);
	if (ptrace(PTRACE_POKETEXT, child, address, trapped) < 0 ||
	    ptrace(PTRACE_CONT, child, nullptr, nullptr) < 0)
		die("breakpoint at main");
	int status = wait_child();
	if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) {
		errno = ECHILD;
		die("run to main");
	}
	user_regs_struct regs;
	if (ptrace(PTRACE_POKETEXT, child, address, word) < 0 ||
	    ptrace(PTRACE_GETREGS, child, nullptr, &regs) < 0)
		die("restore main");
	regs.rip = address;
	if (ptrace(PTRACE_SETREGS, child, nullptr, &regs) < 0)
		die("restore main");
}

// Entry to a system call. Returns the result to give at its exit when the call is answered here.
std::optional<long> on_entry(const __ptrace_syscall_info &info)
{
	long number = static_cast<long>(info.entry.nr);
	const char *name = name_of_syscall(number);
	if (name)
		syscall_log += std::string(name) + "\n";
	else
		syscall_log += "syscall " + std::to_string(number) + "\n";

	const auto &args = info.entry.args;
	if (number == SYS_openat || number == SYS_open) {
		bool at = number == SYS_openat;
		std::string path = read_child_string(args[at ? 1 : 0]);
		state.open_noted = !config.device_path || path == config.device_path;
		state.opening_device = state.open_noted && state.device_fd < 0;
		if (state.open_noted)
			note("open %s flags 0x%llx", path.c_str(),
			     static_cast<unsigned long long>(args[at ? 2 : 1]));
	} else if (number == SYS_close && static_cast<int>(args[0]) == state.device_fd) {
		note("close %d\n", state.device_fd);
	} else if (number == SYS_ioctl && static_cast<int>(args[0]) == state.device_fd) {
		if (const spidev_request *r = find_request(static_cast<unsigned long>(args[1])))
			return answer(*r, args[2]);
	}
	return std::nullopt;
}

void on_exit(long number, long result)
{
	if ((number != SYS_openat && number != SYS_open) || !state.open_noted)
		return;
	if (result >= 0 && state.opening_device)
		state.device_fd = static_cast<int>(result);
	if (result >= 0)
		note(" -> %ld\n", result);
	else
		note(" failed %s\n", errno_text(-result).c_str());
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

// One loop over the child's stops, from main to its end. Returns its wait status.
int trace()
{
	bool answered = false;
	long result = 0;
	long number = -1;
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
			number = static_cast<long>(info.entry.nr);
			std::optional<long> answer = on_entry(info);
			answered = answer.has_value();
			result = answer.value_or(0);
			if (answered)
				skip_syscall();
		} else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
			if (answered)
				set_result(result);
			else
				on_exit(number, info.exit.rval);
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
		{"read-mode", required_argument, nullptr, 'm'},
		{"read-bits", required_argument, nullptr, 'b'},
		{"read-speed", required_argument, nullptr, 's'},
		{"rx", required_argument, nullptr, 'x'},
		{"count", required_argument, nullptr, 'c'},
		{"fail", required_argument, nullptr, 'f'},
		{"device", required_argument, nullptr, 'D'},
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
		case 'D':
			config.device_path = optarg;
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
			const char *colon = std::strchr(optarg, ':');
			if (!colon)
				usage();
			config.fail_request = static_cast<int>(to_long(
				std::string(optarg, static_cast<std::size_t>(colon - optarg)).c_str()));
			config.fail_errno = to_errno(colon + 1);
			break;
		}
		default:
			usage();
		}
	}
	if (optind >= argc)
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

// Ends as the child ended, so that a caller sees its status or its signal.
[[noreturn]] void end_like(int status)
{
	if (WIFEXITED(status))
		std::exit(WEXITSTATUS(status));
	rlimit no_core{0, 0};
	setrlimit(RLIMIT_CORE, &no_core);
	signal(WTERMSIG(status), SIG_DFL);
	raise(WTERMSIG(status));
	std::exit(128 + WTERMSIG(status));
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
	if (!config.device_path)
		run_to_main(argv[first]);
	status = trace();

	if (WIFEXITED(status))
		note("exit %d\n", WEXITSTATUS(status));
	else
		note("signal SIG%s\n", sigabbrev_np(WTERMSIG(status)));
	save(config.report_path, report);
	save(config.syscalls_path, syscall_log);
	end_like(status);
}
