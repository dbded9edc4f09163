# SPDX-License-Identifier: MIT
# ARMv7-A: Debian's cross compiler already targets it with hard float (armv7-a+fp, vfpv3-d16).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_triplet arm-linux-gnueabihf)
set(cross_emulator qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
