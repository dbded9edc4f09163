# SPDX-License-Identifier: MIT
# A Debian package of the installed programs and page. The programs are static, so it depends on
# nothing; its architecture is the target's.
set(debian_architectures armv7l:armhf aarch64:arm64 x86_64:amd64)
foreach(pair IN LISTS debian_architectures)
	string(REPLACE ":" ";" pair "${pair}")
	list(GET pair 0 processor)
	if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
		list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
	endif()
endforeach()

# The changelog, the licence in Debian's machine-readable form, both made from the project's own
# files, and the one lintian override.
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
	DESTINATION ${CMAKE_INSTALL_DOCDIR})
# lintian knows no static-pie executable: it takes one, which needs no library, for a shared
# library lacking its prerequisites. That tag says the same as the static one, for such a build.
if(SPI_XFER_STATIC_PIE)
	set(static_link_tag shared-library-lacks-prerequisites)
	set(static_link_note "\n# Here they are static-pie, which lintian takes for a shared library that needs nothing.")
else()
	set(static_link_tag statically-linked-binary)
	set(static_link_note "")
endif()
configure_file(packaging/lintian-overrides.in lintian-overrides @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
	RENAME spi-xfer-check)
add_custom_target(documents ALL
	DEPENDS ${PROJECT_BINARY_DIR}/spi-xfer-check.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spi-xfer-check)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "spi-xfer-check")
# The maintainer is the one who signed the changelog's newest entry.
file(STRINGS CHANGELOG changelog_signature REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>).*" "\\1" CPACK_PACKAGE_CONTACT "${changelog_signature}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check an SPI bus through the Linux spidev driver")
set(CPACK_PACKAGE_DESCRIPTION "spi-xfer-check and spi-xfer-check-long set the SPI mode, word size
and clock of a spidev device, report what the driver keeps, send one fixed
test frame full duplex and dump what came back in hexadecimal. With the bus
looped back the dump shows the frame again.
.
Both programs are statically linked, so that either can be copied onto a
board as a single file.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
