# SPDX-License-Identifier: MIT
# ARMv7-A hard float against musl (musl-dev:armhf), with the kernel headers and GCC run-time of
# Debian's cross compiler for the same target; the tests run under the qemu user emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
set(musl_triplet arm-linux-musleabihf)
set(musl_target armv7a-linux-musleabihf)
set(kernel_headers /usr/arm-linux-gnueabihf/include/linux /usr/arm-linux-gnueabihf/include/asm
	/usr/arm-linux-gnueabihf/include/asm-generic)
set(gcc_runtime /usr/lib/gcc-cross/arm-linux-gnueabihf/[0-9]*)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
