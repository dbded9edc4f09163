// SPDX-License-Identifier: MIT
// The test frame, its one full-duplex transfer, and the dump of what came back.
#include <linux/spi/spidev.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "settings.hpp"

namespace {

// The descriptor's layout is the same on every processor: its buffers' addresses are 64-bit
// fields on 32-bit targets too.
static_assert(sizeof(spi_ioc_transfer) == 32);

// Padding of all ones, an SD-card CMD0 with its CRC, more padding, and a marker easy to spot.
// clang-format off
constexpr std::array<std::uint8_t, 38> base_frame = {
	0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
	0x40, 0x00, 0x00, 0x00, 0x00, 0x95,
	0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
	0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
	0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
	0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0xAD, 0xF0, 0x0D,
};
// clang-format on

constexpr std::size_t frame_repeat = SPI_XFER_FRAME_REPEAT;

using frame_buffer = std::array<std::uint8_t, base_frame.size() * frame_repeat>;

constexpr frame_buffer repeated_frame()
{
	frame_buffer frame{};
	for (std::size_t i = 0; i < frame.size(); ++i)
		frame[i] = base_frame[i % base_frame.size()];
	return frame;
}

constexpr frame_buffer test_frame = repeated_frame();

constexpr std::size_t bytes_per_line = 6;

void dump(const frame_buffer &received)
{
	for (std::size_t i = 0; i < received.size(); ++i) {
		if (i % bytes_per_line == 0)
			std::puts("");
		std::printf("%.2X ", received[i]);
	}
	std::puts("");
}

} // namespace

void exchange_test_frame(int fd)
{
	frame_buffer transmit = test_frame;
	frame_buffer receive{};
	spi_ioc_transfer transfer{};
	transfer.tx_buf = reinterpret_cast<std::uintptr_t>(transmit.data());
	transfer.rx_buf = reinterpret_cast<std::uintptr_t>(receive.data());
	transfer.len = static_cast<std::uint32_t>(transmit.size());
	transfer.speed_hz = spi_settings.max_speed_hz;
	transfer.delay_usecs = spi_settings.delay_usecs;
	transfer.bits_per_word = spi_settings.bits_per_word;

	// The count is only a verdict: all positions are dumped, so unfilled ones show as zero.
	if (ioctl(fd, static_cast<spi_request>(SPI_IOC_MESSAGE(1)), &transfer) < 1)
		fail_with_errno("can't send spi message");
	dump(receive);
}
