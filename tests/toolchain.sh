# SPDX-License-Identifier: MIT
# The one writer of a toolchain file such as an SDK (Buildroot, OpenWrt, Yocto) gives: the system,
# the processor and the compilers, and nothing of the project's own cmake/. Sourced by
# cross-build.sh, dynamic-package.sh and package-architecture.sh.

# toolchain_file FILE PROCESSOR CXX-COMPILER [C-COMPILER [CXX-FLAGS]]: writes FILE. With CXX-FLAGS,
# the flags that every compile starts with, and CMake's checks only compile: a soft-float ABI on
# the hard-float compiler cannot link.
toolchain_file() {
	{
		echo "set(CMAKE_SYSTEM_NAME Linux)"
		echo "set(CMAKE_SYSTEM_PROCESSOR $2)"
		[ -z "${4:-}" ] || echo "set(CMAKE_C_COMPILER $4)"
		echo "set(CMAKE_CXX_COMPILER $3)"
		[ -z "${5:-}" ] || printf 'set(CMAKE_CXX_FLAGS_INIT "%s")\nset(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)\n' "$5"
	} >"$1"
}
