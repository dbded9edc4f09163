# SPDX-License-Identifier: MIT
# x86-64 against musl (musl-dev), for this machine: not a cross build, so the programs run here,
# under the spidev stand-in too. The kernel headers and GCC run-time are the native compiler's.
set(musl_triplet x86_64-linux-musl)
set(musl_target x86_64-linux-musl)
set(kernel_headers /usr/include/linux /usr/include/x86_64-linux-gnu/asm /usr/include/asm-generic)
set(gcc_runtime /usr/lib/gcc/x86_64-linux-gnu/[0-9]*)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
