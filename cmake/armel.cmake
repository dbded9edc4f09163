# SPDX-License-Identifier: MIT
# ARMv5TE, soft float: Debian's armel cross compiler targets it by default, which the ARMv6 of the
# Raspberry Pi Zero and 1, and older boards, run; so do ARMv7 and later.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(cross_triplet arm-linux-gnueabi)
set(cross_emulator qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
