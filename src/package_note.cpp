// SPDX-License-Identifier: MIT
// The ELF package note (.note.package), by which a copied program says what it is: its package,
// version and architecture and its C library, as readelf -n prints them and as core-dump handlers
// such as systemd-coredump name the package of a program that aborted. An object of the programs'
// own, so that every linker makes the same note.
#include <cstddef>
#include <cstdint>

namespace {

constexpr char owner[] = "FDO";
// The JSON, as the build gives it.
constexpr char metadata[] = SPI_XFER_PACKAGE_METADATA;
constexpr std::uint32_t package_metadata_type = 0xcafe1a7e;

// An ELF note: the sizes of the owner's name and of the description, the type, then the name and
// the description, each padded to four bytes.
struct package_note {
	std::uint32_t name_size;
	std::uint32_t description_size;
	std::uint32_t type;
	char name[(sizeof owner + 3) / 4 * 4];
	char description[(sizeof metadata + 3) / 4 * 4];
};
static_assert(sizeof(package_note) == 3 * sizeof(std::uint32_t) + sizeof package_note::name +
                                              sizeof package_note::description,
              "a note has no gaps");

constexpr package_note make_note()
{
	package_note made{};
	made.name_size = sizeof owner;
	made.description_size = sizeof metadata;
	made.type = package_metadata_type;
	for (std::size_t i = 0; i < sizeof owner; ++i)
		made.name[i] = owner[i];
	for (std::size_t i = 0; i < sizeof metadata; ++i)
		made.description[i] = metadata[i];
	return made;
}

// A section named .note is a note to the assembler, and its notes go in the program's PT_NOTE
// segment, where core-dump handlers look.
[[gnu::used, gnu::section(".note.package")]] alignas(4) constexpr package_note note = make_note();

} // namespace
