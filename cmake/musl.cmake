# SPDX-License-Identifier: MIT
# What the musl toolchains share: clang for musl_target, against Debian's musl (musl-dev), the
# kernel's headers (kernel_headers: its linux/, asm/ and asm-generic/) and GCC's run-time of
# gcc_runtime (libgcc and its start and end files, which need no C library of their own). Debian
# has no C++ run-time built for musl, and libstdc++'s headers take glibc's macros: the programs
# use libc++'s headers alone and link no C++ run-time, as they need none.
set(musl_root /usr/lib/${musl_triplet})
if(NOT EXISTS ${musl_root}/libc.a)
	message(FATAL_ERROR "no musl for ${musl_triplet} in ${musl_root}: install musl-dev")
endif()

# musl has no kernel headers. The root that clang is given holds musl's headers and libraries,
# and beside them only the kernel's linux/, asm/ and asm-generic/, never another C library's
# headers. It is made of links in the build tree; a check's own build (try_compile) takes the
# build's.
if(NOT musl_sysroot)
	set(musl_sysroot ${CMAKE_BINARY_DIR}/musl-sysroot)
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES musl_sysroot)
file(MAKE_DIRECTORY ${musl_sysroot}/include ${musl_sysroot}/usr/lib)
file(CREATE_LINK /usr/include/${musl_triplet} ${musl_sysroot}/usr/include SYMBOLIC)
foreach(directory IN LISTS kernel_headers)
	get_filename_component(name ${directory} NAME)
	file(CREATE_LINK ${directory} ${musl_sysroot}/include/${name} SYMBOLIC)
endforeach()
file(GLOB musl_files ${musl_root}/*)
# The newest GCC's, where there are several.
file(GLOB gcc_runtime LIST_DIRECTORIES true ${gcc_runtime})
if(NOT gcc_runtime)
	message(FATAL_ERROR "no GCC run-time (libgcc) for ${musl_triplet}: install the GCC of its target")
endif()
list(SORT gcc_runtime COMPARE NATURAL)
list(GET gcc_runtime -1 gcc_runtime)
file(GLOB gcc_files ${gcc_runtime}/libgcc.a ${gcc_runtime}/libgcc_eh.a ${gcc_runtime}/crt*.o)
foreach(file IN LISTS musl_files gcc_files)
	get_filename_component(name ${file} NAME)
	file(CREATE_LINK ${file} ${musl_sysroot}/usr/lib/${name} SYMBOLIC)
endforeach()

set(CMAKE_SYSROOT ${musl_sysroot})
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${musl_target})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${musl_target})
# clang takes the first GCC installation it finds beside itself for its target's run-time and
# headers, whatever its C library: with Debian's armel cross compiler installed, armel's glibc for
# an armhf musl build. It is pointed (--gcc-toolchain) at the root made here, which holds its
# target's alone; as a variable, not a cached flag, so that a tree configured before takes it too.
set(CMAKE_C_COMPILER_EXTERNAL_TOOLCHAIN ${musl_sysroot})
set(CMAKE_CXX_COMPILER_EXTERNAL_TOOLCHAIN ${musl_sysroot})
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(CMAKE_CXX_STANDARD_LIBRARIES -nostdlib++)
# Every link is static, the compiler's own checks too: Debian's musl comes with no shared libgcc
# for clang to link a dynamic program with. A static-pie link, where asked, overrides it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -static")

set(CMAKE_FIND_ROOT_PATH ${musl_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
