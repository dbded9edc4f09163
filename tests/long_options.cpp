// SPDX-License-Identifier: MIT
// Prints the programs' long options from their own table, which it compiles in, one a line with
// its short form, as "-D --device=ARG" or "-l --loop": the one list of them that the documents and
// the plainest C program are held to. With --mode-flags it prints the mode flags instead, each as
// its letter, the platform header's name of its bit and the bit, as "-l SPI_LOOP 0x20": what the
// documents name and give of each flag.
#include <cstring>

#include "../src/options.cpp"

namespace {

struct named_bit {
	const char *name;
	unsigned long bit;
};

// The header's names of the mode bits, by which a document names a flag's bit.
#define NAMED_BIT(name)                                                                                      \
	{                                                                                                    \
#name, name                                                                                  \
	}
constexpr named_bit header_bits[] = {
	NAMED_BIT(SPI_CPHA),  NAMED_BIT(SPI_CPOL), NAMED_BIT(SPI_CS_HIGH), NAMED_BIT(SPI_LSB_FIRST),
	NAMED_BIT(SPI_3WIRE), NAMED_BIT(SPI_LOOP), NAMED_BIT(SPI_NO_CS),   NAMED_BIT(SPI_READY),
};

const char *header_name(unsigned long bit)
{
	for (const named_bit &named : header_bits)
		if (named.bit == bit)
			return named.name;
	return "unnamed";
}

} // namespace

int main(int argc, char *argv[])
{
	if (argc > 1 && std::strcmp(argv[1], "--mode-flags") == 0) {
		for (const mode_flag &flag : mode_flags)
			std::printf("-%c %s 0x%02x\n", flag.letter, header_name(flag.bit), flag.bit);
		return 0;
	}
	for (const option &entry : long_options) {
		if (entry.name == nullptr)
			break;
		std::printf("-%c --%s%s\n", entry.val, entry.name,
		            entry.has_arg == no_argument ? "" : "=ARG");
	}
}
