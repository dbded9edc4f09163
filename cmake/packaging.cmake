# SPDX-License-Identifier: MIT
# A Debian package of the installed programs and page. Its architecture, which the tests go by
# too, is the target's Debian architecture: the one named by hand (SPI_XFER_DEBIAN_ARCHITECTURE),
# else dpkg's own on a native build (an armhf build chroot on an arm64 machine says armv8l, dpkg
# armhf), else the one that the toolchain's processor names, as SDKs name it. A processor of no
# known architecture makes no package: CPack would make one of the build machine's.
set(SPI_XFER_DEBIAN_ARCHITECTURE "" CACHE STRING
	"the package's Debian architecture, for a toolchain whose processor names none (such as a Yocto tune, cortexa9hf-neon)")
set(debian_architecture ${SPI_XFER_DEBIAN_ARCHITECTURE})
if(NOT debian_architecture AND NOT CMAKE_CROSSCOMPILING)
	find_program(DPKG dpkg)
	if(DPKG)
		execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE debian_architecture
			OUTPUT_STRIP_TRAILING_WHITESPACE)
	endif()
endif()
if(NOT debian_architecture)
	# Yocto's and Buildroot's toolchain files name 32-bit ARM arm, armv7-a and the like; the kernel
	# names it armv7l or armv8l. OpenWrt's and Buildroot's name MIPS mips (big-endian) and mipsel.
	set(debian_architectures "^(arm|armv[4-8].*)$:arm" "^(aarch64|arm64)$:arm64" "^(x86_64|amd64)$:amd64"
		"^i[3-6]86$:i386" "^riscv64$:riscv64" "^(ppc64le|powerpc64le)$:ppc64el" "^s390x$:s390x"
		"^mipsel$:mipsel" "^mips$:mips" "^mips64el$:mips64el" "^loongarch64$:loong64")
	foreach(pair IN LISTS debian_architectures)
		string(REPLACE ":" ";" pair "${pair}")
		list(GET pair 0 processor)
		if(CMAKE_SYSTEM_PROCESSOR MATCHES "${processor}")
			list(GET pair 1 debian_architecture)
		endif()
	endforeach()
endif()
# 32-bit ARM is two Debian architectures, little-endian EABI both: armhf where the compiler passes
# floating-point arguments in VFP registers, armel where it does not.
if(debian_architecture STREQUAL "arm")
	check_cxx_source_compiles("#if !defined __ARM_EABI__ || defined __ARMEB__\n#error\n#endif\nint main() { return 0; }"
		SPI_XFER_ARM_EABI)
	check_cxx_source_compiles("#ifndef __ARM_PCS_VFP\n#error\n#endif\nint main() { return 0; }" SPI_XFER_ARM_HARD_FLOAT)
	if(NOT SPI_XFER_ARM_EABI)
		set(debian_architecture)
	elseif(SPI_XFER_ARM_HARD_FLOAT)
		set(debian_architecture armhf)
	else()
		set(debian_architecture armel)
	endif()
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})

# The changelog, the licence in Debian's machine-readable form, both made from the project's own
# files, and, for static programs, the one lintian override: Debian's files, which only the package
# carries (the component debian, which a plain install leaves out).
gzip_file(${PROJECT_SOURCE_DIR}/CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
file(STRINGS LICENSE license_lines)
list(FILTER license_lines INCLUDE REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright "${license_lines}")
# The text from the permission on; a paragraph break is a line holding only a full stop.
file(READ LICENSE license)
string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license " ${license}")
configure_file(packaging/copyright.in copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
	DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
if(SPI_XFER_STATIC)
	# lintian knows no static-pie executable: it takes one, which needs no library, for a shared
	# library lacking its prerequisites. That tag says the same as the static one, for such a build.
	if(SPI_XFER_STATIC_PIE)
		set(static_link_tag shared-library-lacks-prerequisites)
		set(static_link_note "\n# Here they are static-pie, which lintian takes for a shared library that needs nothing.")
	else()
		set(static_link_tag statically-linked-binary)
		set(static_link_note "")
	endif()
	# An override for each program, one a line.
	list(TRANSFORM program_names REPLACE "(.+)" "spi-xfer-check: ${static_link_tag} [usr/bin/\\1]"
		OUTPUT_VARIABLE static_link_overrides)
	list(JOIN static_link_overrides "\n" static_link_overrides)
	configure_file(packaging/lintian-overrides.in lintian-overrides @ONLY)
	install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
		RENAME spi-xfer-check COMPONENT debian EXCLUDE_FROM_ALL)
else()
	# Programs linked to the C library depend on its package, as dpkg-shlibdeps finds it. On a
	# cross build it looks for the library only in the target's multiarch directories: it is told
	# the one that the compiler links with (Debian's cross C library's shlibs then name it).
	set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
	if(CMAKE_CROSSCOMPILING)
		set(compiler_target)
		if(CMAKE_CXX_COMPILER_TARGET)
			set(compiler_target --target=${CMAKE_CXX_COMPILER_TARGET})
		endif()
		if(CMAKE_SYSROOT)
			list(APPEND compiler_target --sysroot=${CMAKE_SYSROOT})
		endif()
		execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${compiler_target} -print-file-name=libc.so
			OUTPUT_VARIABLE c_library OUTPUT_STRIP_TRAILING_WHITESPACE)
		if(IS_ABSOLUTE "${c_library}" AND EXISTS "${c_library}")
			get_filename_component(c_library_directory "${c_library}" DIRECTORY)
			get_filename_component(c_library_directory "${c_library_directory}" REALPATH)
			set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${c_library_directory})
		endif()
	endif()
endif()
add_custom_target(documents ALL
	DEPENDS ${PROJECT_BINARY_DIR}/spi-xfer-check.1.gz ${PROJECT_BINARY_DIR}/spi-xfer-loopback.1.gz
	${PROJECT_BINARY_DIR}/changelog.gz)

set(CPACK_GENERATOR DEB)
# One package of what a plain install gives and of Debian's files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME spi-xfer-check)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "spi-xfer-check")
# The maintainer is the one who signed the changelog's newest entry.
file(STRINGS CHANGELOG changelog_signature REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>).*" "\\1" CPACK_PACKAGE_CONTACT "${changelog_signature}")
# The package's file times, where cpack is given no SOURCE_DATE_EPOCH (a tree without git's history,
# such as the source package), are the release's: the time the entry was signed, in seconds since
# 1970, its days counted by the civil calendar with the year begun in March.
if(NOT changelog_signature MATCHES ">  [A-Z][a-z]+, ([0-9]+) ([A-Z][a-z]+) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
	message(FATAL_ERROR "the changelog's newest entry has no date: ${changelog_signature}")
endif()
set(months Mar Apr May Jun Jul Aug Sep Oct Nov Dec Jan Feb)
list(FIND months "${CMAKE_MATCH_2}" month)
set(year ${CMAKE_MATCH_3})
if(month GREATER 9)
	math(EXPR year "${year} - 1")
endif()
math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${CMAKE_MATCH_1} - 719469")
math(EXPR zone "${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60")
if(CMAKE_MATCH_7 STREQUAL "-")
	math(EXPR zone "-${zone}")
endif()
math(EXPR release_time "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} - ${zone}")
# Where no architecture is known, cpack says so and how to name one, rather than make a package of
# the build machine's or fail naming no generator; the source package is made all the same.
file(CONFIGURE OUTPUT cpack-time.cmake @ONLY CONTENT [[
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
	set(ENV{SOURCE_DATE_EPOCH} @release_time@)
endif()
if(CPACK_GENERATOR STREQUAL "DEB" AND "@debian_architecture@" STREQUAL "")
	message(FATAL_ERROR "no Debian architecture is known for the processor @CMAKE_SYSTEM_PROCESSOR@: "
		"name the package's with -DSPI_XFER_DEBIAN_ARCHITECTURE=ARCHITECTURE")
endif()
]])
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-time.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check an SPI bus through the Linux spidev driver")
# The programs by name, as a sentence names them ("A and B", "A, B and C"), on a line of their own,
# which no other program's name makes too long for Debian's descriptions.
set(program_words ${program_names})
list(POP_BACK program_words last_program)
list(JOIN program_words ", " program_words)
string(REGEX REPLACE "(.+)" "\\1 and " program_words "${program_words}")
set(CPACK_PACKAGE_DESCRIPTION "${program_words}${last_program}
set the SPI mode, word size and clock of a spidev device, report what the
driver keeps, send one fixed test frame full duplex and dump what came back
in hexadecimal. With the bus looped back the dump shows the frame again.
spi-xfer-loopback runs one of them and says in one line, and by its exit
status, whether the frame came back.")
if(SPI_XFER_STATIC)
	string(APPEND CPACK_PACKAGE_DESCRIPTION "
.
The programs are statically linked, so that each can be copied onto a board
as a single file.")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# The source package (package_source) holds the project's files alone: none of git's, and no build
# tree, neither those below build/ nor this one, wherever it is. cpack takes the patterns as
# regular expressions of whole paths: each character of a path that would be an operator is
# matched as itself.
string(REGEX REPLACE "([.+*?()|$])" "[\\1]" source_pattern "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([.+*?()|$])" "[\\1]" binary_pattern "${PROJECT_BINARY_DIR}")
# git's own is a directory in a clone, and a file in a work tree that git worktree made.
set(CPACK_SOURCE_IGNORE_FILES "^${source_pattern}/build/" "^${binary_pattern}/" "/[.]git/" "^${source_pattern}/[.]git$")
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION})
if(NOT debian_architecture)
	message(STATUS "Making no package: no Debian architecture is known for the processor ${CMAKE_SYSTEM_PROCESSOR}"
		" (SPI_XFER_DEBIAN_ARCHITECTURE names one)")
endif()
include(CPack)
