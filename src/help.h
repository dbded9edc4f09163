// SPDX-License-Identifier: MIT
// The help that follows the usage line, in one place for the programs and for the plainest C
// program of their job (bench/plain.c), whose help theirs must equal.
#pragma once

#define SPI_XFER_HELP_TEXT                                                                                   \
	"  -D --device   device to use (default /dev/spidev1.1)\n"                                           \
	"  -s --speed    max speed (Hz)\n"                                                                   \
	"  -d --delay    delay (usec)\n"                                                                     \
	"  -b --bpw      bits per word \n"                                                                   \
	"  -l --loop     loopback\n"                                                                         \
	"  -H --cpha     clock phase\n"                                                                      \
	"  -O --cpol     clock polarity\n"                                                                   \
	"  -L --lsb      least significant bit first\n"                                                      \
	"  -C --cs-high  chip select active high\n"                                                          \
	"  -3 --3wire    SI/SO signals shared\n"
