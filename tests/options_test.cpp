// SPDX-License-Identifier: MIT
// The command line, in process: each row is an argument list and the settings it must leave. Each
// is a case in the raw form that the test library (tests/ktap.sh, which runs this) turns into its
// line.
#include <getopt.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "../src/settings.hpp"

namespace {

// Runs the program's own command-line parser over a table of argument lists and compares the
// settings it leaves with the ones each row wants. For each row the shared settings record and the
// parser's position are reset, an argument vector is built, the parser is called, and a verdict
// line is printed with the arguments. The reset has to come before each parse, because both the
// record and getopt's state are global and outlive a case. A row holds only arguments that the
// parser accepts, since a refused option prints the help and exits the process, and the rows after
// it would not run.
struct option_case {
	std::initializer_list<const char *> args;
	const char *device_path;
	// Wider than the record's 8-bit field, so a row gives the value left after the cut: 300 would
	// never match, 44 does.
	unsigned mode;
	unsigned bits_per_word;
	std::uint32_t max_speed_hz;
	unsigned delay_usecs;
};

constexpr const char *default_path = "/dev/spidev1.1";

// Rows name all five settings, defaults included, so an option that disturbs another field fails
// too. Mode bits add up: -lOC is 0x20 | 0x02 | 0x04 = 0x26.
const option_case cases[] = {
	{{}, default_path, 0x00, 8, 500000, 0},
	{{"extra", "words"}, default_path, 0x00, 8, 500000, 0},

	{{"-D", "/dev/spidev0.0"}, "/dev/spidev0.0", 0x00, 8, 500000, 0},
	{{"-D/dev/a"}, "/dev/a", 0x00, 8, 500000, 0},
	{{"--device", "/dev/a"}, "/dev/a", 0x00, 8, 500000, 0},
	{{"--device=/dev/a"}, "/dev/a", 0x00, 8, 500000, 0},
	{{"--dev", "/dev/a"}, "/dev/a", 0x00, 8, 500000, 0},
	{{"-D", ""}, "", 0x00, 8, 500000, 0},
	{{"-D", "/dev/a", "-D", "/dev/b"}, "/dev/b", 0x00, 8, 500000, 0},
	{{"-D", "/dev/a", "/dev/b"}, "/dev/a", 0x00, 8, 500000, 0},

	{{"-s", "1000"}, default_path, 0x00, 8, 1000, 0},
	{{"-s1000"}, default_path, 0x00, 8, 1000, 0},
	{{"--speed", "1000"}, default_path, 0x00, 8, 1000, 0},
	{{"--speed=1000"}, default_path, 0x00, 8, 1000, 0},
	{{"--sp", "1000"}, default_path, 0x00, 8, 1000, 0},
	{{"-s", "100", "-s", "200"}, default_path, 0x00, 8, 200, 0},
	{{"-d", "10"}, default_path, 0x00, 8, 500000, 10},
	{{"--delay=10"}, default_path, 0x00, 8, 500000, 10},
	{{"--del", "10"}, default_path, 0x00, 8, 500000, 10},
	{{"-b", "16"}, default_path, 0x00, 16, 500000, 0},
	{{"--bpw=16"}, default_path, 0x00, 16, 500000, 0},
	{{"-b", "0"}, default_path, 0x00, 0, 500000, 0},

	// The conversion is atoi's, then the value is cut to its field's width.
	{{"-b", "300"}, default_path, 0x00, 44, 500000, 0},
	{{"-d", "-1"}, default_path, 0x00, 8, 500000, 65535},
	{{"-d", "65536"}, default_path, 0x00, 8, 500000, 0},
	{{"-s", "-1"}, default_path, 0x00, 8, 4294967295u, 0},
	{{"-s", "fast"}, default_path, 0x00, 8, 0, 0},
	{{"-s", "12abc"}, default_path, 0x00, 8, 12, 0},
	{{"-s", ""}, default_path, 0x00, 8, 0, 0},
	{{"-s", "-"}, default_path, 0x00, 8, 0, 0},
	{{"-s", " \t\n\v\f\r-42"}, default_path, 0x00, 8, 4294967254u, 0},
	{{"-s", " \t+42"}, default_path, 0x00, 8, 42, 0},
	{{"-s", "0x10"}, default_path, 0x00, 8, 0, 0},
	{{"-s", "2147483647"}, default_path, 0x00, 8, 2147483647u, 0},
	{{"-s", "-2147483648"}, default_path, 0x00, 8, 2147483648u, 0},

	// Beyond int every target gives the nearest end of the 32-bit range.
	{{"-s", "2147483648"}, default_path, 0x00, 8, 2147483647u, 0},
	{{"-s", "4294967295"}, default_path, 0x00, 8, 2147483647u, 0},
	{{"-s", "99999999999999999999999"}, default_path, 0x00, 8, 2147483647u, 0},
	{{"-s", "-2147483649"}, default_path, 0x00, 8, 2147483648u, 0},
	{{"-s", "-99999999999999999999999"}, default_path, 0x00, 8, 2147483648u, 0},
	{{"-d", "4294967296"}, default_path, 0x00, 8, 500000, 65535},
	{{"-b", "4294967296"}, default_path, 0x00, 255, 500000, 0},
	{{"-b", "-4294967296"}, default_path, 0x00, 0, 500000, 0},

	{{"-l"}, default_path, 0x20, 8, 500000, 0},
	{{"-H"}, default_path, 0x01, 8, 500000, 0},
	{{"-O"}, default_path, 0x02, 8, 500000, 0},
	{{"-L"}, default_path, 0x08, 8, 500000, 0},
	{{"-C"}, default_path, 0x04, 8, 500000, 0},
	{{"-3"}, default_path, 0x10, 8, 500000, 0},
	{{"-N"}, default_path, 0x40, 8, 500000, 0},
	{{"-R"}, default_path, 0x80, 8, 500000, 0},
	{{"--loop"}, default_path, 0x20, 8, 500000, 0},
	{{"--cpha"}, default_path, 0x01, 8, 500000, 0},
	{{"--cpol"}, default_path, 0x02, 8, 500000, 0},
	{{"--lsb"}, default_path, 0x08, 8, 500000, 0},
	{{"--cs-high"}, default_path, 0x04, 8, 500000, 0},
	{{"--3wire"}, default_path, 0x10, 8, 500000, 0},
	{{"--no-cs"}, default_path, 0x40, 8, 500000, 0},
	{{"--ready"}, default_path, 0x80, 8, 500000, 0},
	{{"--lo", "--cs", "--3", "--n", "--r"}, default_path, 0xF4, 8, 500000, 0},
	{{"-lH"}, default_path, 0x21, 8, 500000, 0},
	{{"--cs-high", "--no-cs"}, default_path, 0x44, 8, 500000, 0},
	{{"-lHOLC3NR"}, default_path, 0xFF, 8, 500000, 0},
	{{"-l", "-l", "--loop"}, default_path, 0x20, 8, 500000, 0},
	{{"-lD", "/dev/a"}, "/dev/a", 0x20, 8, 500000, 0},
	{{"-ls", "7"}, default_path, 0x20, 8, 7, 0},
	{{"/dev/b", "-l", "-s", "7"}, default_path, 0x20, 8, 7, 0},
	{{"--", "-l"}, default_path, 0x00, 8, 500000, 0},

	{{"-D", "/dev/spidev0.0", "-s", "1000000", "-d", "5", "-b", "16", "-lOC"},
         "/dev/spidev0.0",
         0x26,
         16,
         1000000,
         5},
};

// Each argument as C writes it, so that a case with a line end in it stays on its one line.
void print_args(const option_case &c)
{
	// The order must match the letters "tnvfr" below, which are picked by position: a line feed is
	// at index 1 and gives 'n'.
	constexpr char controls[] = "\t\n\v\f\r";
	std::printf("[");
	for (const char *arg : c.args) {
		std::printf(" '");
		// Stopping at the terminator also keeps it from strchr, which would find it at the end of
		// controls and index past the last letter.
		for (const char *at = arg; *at; ++at) {
			if (const char *control = std::strchr(controls, *at))
				std::printf("\\%c", "tnvfr"[control - controls]);
			else if (static_cast<unsigned char>(*at) < 0x20)
				std::printf("\\x%02X", static_cast<unsigned>(*at));
			else
				std::putchar(*at);
		}
		std::printf("'");
	}
	std::printf(" ]\n");
}

// Runs one case in this process and prints its verdict; a mismatch adds the wanted and the
// received settings.
void check(const option_case &c)
{
	// Mode flags are OR-ed into the record, so without this a case of -H after one of -l would
	// read 0x21 instead of 0x01.
	spi_settings = settings_record{};
	optind = 0; // glibc starts its parser afresh
	// The parser may reorder its vector, moving words such as "/dev/b" behind the options. Only
	// these pointers move, so print_args still shows the row's own order. Parsing starts after
	// this first entry, the program name.
	std::vector<char *> argv{const_cast<char *>("spi-xfer-check")};
	for (const char *arg : c.args)
		argv.push_back(const_cast<char *>(arg));
	argv.push_back(nullptr);
	// The count leaves out the closing null: {"-s", "1000"} makes four entries and an argc of 3.
	parse_command_line(static_cast<int>(argv.size() - 1), argv.data());

	const settings_record &got = spi_settings;
	// Paths are compared by content, as "-D/dev/a" leaves a pointer into the middle of its
	// argument.
	bool ok = std::strcmp(got.device_path, c.device_path) == 0 && got.mode == c.mode &&
	          got.bits_per_word == c.bits_per_word && got.max_speed_hz == c.max_speed_hz &&
	          got.delay_usecs == c.delay_usecs;
	// No line end here: print_args finishes the verdict's line.
	std::printf(ok ? "@pass " : "@fail ");
	print_args(c);
	if (!ok) {
		std::printf("  want device '%s' mode 0x%02X bpw %u speed %" PRIu32 " delay %u\n",
		            c.device_path, c.mode, c.bits_per_word, c.max_speed_hz, c.delay_usecs);
		std::printf("  got  device '%s' mode 0x%02X bpw %u speed %" PRIu32 " delay %u\n",
		            got.device_path, got.mode, got.bits_per_word, got.max_speed_hz, got.delay_usecs);
	}
}

} // namespace

int main()
{
	// The exit status is 0 even when cases fail; the printed verdicts carry the result.
	for (const option_case &c : cases)
		check(c);
}
