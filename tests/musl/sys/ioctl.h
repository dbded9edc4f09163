// SPDX-License-Identifier: MIT
// ioctl as musl declares it, with the request as an int where glibc has unsigned long: put first
// on the include path, it lets a glibc machine check that the programs compile against both.
#pragma once
#include <linux/ioctl.h>

extern "C" int ioctl(int fd, int request, ...);
