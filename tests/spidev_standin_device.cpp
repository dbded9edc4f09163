// SPDX-License-Identifier: MIT
// The model of the spidev device (spidev_standin_device.hpp).
//
// The device is the first descriptor that opening its path gives, and every copy of it. With
// absent set, the open of the path fails with ENOENT and never reaches the kernel, so a path that
// may be a real device on this machine, such as the programs' default, is never opened. The
// program may run under a runner, such as valgrind: the path tells the device from the runner's
// own files. A request chosen to take a signal never ends: the program gets the signal in it, as
// a person's Ctrl-C (SIGINT) or a harness's timeout (SIGTERM) ends a transfer that hangs. The
// system calls are listed from the program's first ioctl or its open of the device, whichever
// comes first: before it is the C library's start-up, which makes neither.
#include "spidev_standin_device.hpp"

#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ended.hpp"

driver_config device_config;

namespace {

static_assert(sizeof(spi_ioc_transfer) == 32);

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

driver_state state;
std::string report;
std::string syscall_log;
// The program's memory map when it opens the device, by then made as its C library's start-up
// leaves it.
std::string child_maps;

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

	long count = device_config.count.value_or(t.len);
	std::size_t filled = count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), t.len);
	for (std::size_t i = 0; i < filled; ++i)
		rx[i] = device_config.rx_pattern.empty()
		                ? tx[i]
		                : device_config.rx_pattern[i % device_config.rx_pattern.size()];
	if (!write_child(t.rx_buf, rx.data(), filled))
		return -EFAULT;
	return count;
}

// Answers one spidev request; the result is what the ioctl returns, or -errno.
long answer(const spidev_request &r, int fd, std::uint64_t argument)
{
	int number = ++state.requests;
	note("%d %s fd %d", number, r.name, fd);
	if (number == device_config.signal_request) {
		note(" stopped by SIG%s\n", sigabbrev_np(device_config.signal_number));
		signal_child(device_config.signal_number);
		return -EINTR;
	}
	long result = 0;
	std::string details;
	if (r.kind == request_kind::write_field) {
		std::uint32_t value = 0;
		if (!read_child(argument, &value, r.width))
			result = -EFAULT;
		note(" %u", value);
		if (result == 0 && number != device_config.fail_request)
			state.*r.field = value;
	} else if (number == device_config.fail_request) {
		// A refused read or transfer touches nothing.
	} else if (r.kind == request_kind::read_field) {
		if (const auto &read_back = device_config.*r.read_back)
			state.*r.field = *read_back;
		if (!write_child(argument, &(state.*r.field), r.width))
			result = -EFAULT;
		note(" -> %u", state.*r.field);
	} else {
		result = transfer(argument, details);
		if (result >= 0)
			note(" -> %ld", result);
	}
	if (number == device_config.fail_request)
		result = -device_config.fail_errno;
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

void save(const char *path, const std::string &text)
{
	if (!path)
		return;
	FILE *file = std::fopen(path, "we");
	if (!file || std::fputs(text.c_str(), file) == EOF || std::fclose(file) == EOF)
		die(path);
}

} // namespace

std::optional<long> device_entry(const syscall_entry &call)
{
	long number = call.number;
	const auto &args = call.args;
	state.pending = driver_state::none;
	if (number == SYS_openat || number == SYS_open) {
		bool at = number == SYS_openat;
		std::string path = read_child_string(args[at ? 1 : 0]);
		if (path != device_config.device_path) {
			log_syscall(number);
			return std::nullopt;
		}
		state.listing = true;
		log_syscall(number);
		if (device_config.maps_path)
			child_maps = read_child_maps();
		note("open %s flags 0x%llx", path.c_str(),
		     static_cast<unsigned long long>(args[at ? 2 : 1] & ~kernel_o_largefile));
		if (device_config.absent) {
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

void device_exit(long result)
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

void save_records(int status)
{
	note("%s\n", how_ended(status).text);
	save(device_config.report_path, report);
	save(device_config.syscalls_path, syscall_log);
	save(device_config.maps_path, child_maps);
}
