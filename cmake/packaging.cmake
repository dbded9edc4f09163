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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spi-xfer-check)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "spi-xfer-check")
set(CPACK_PACKAGE_CONTACT "spi-xfer-check maintainers <maintainers@spi-xfer-check.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check an SPI bus through the Linux spidev driver")
set(CPACK_PACKAGE_DESCRIPTION "spi-xfer-check and spi-xfer-check-long set the SPI mode, word size \
and clock of a spidev device, report what the driver keeps, send one fixed test frame full duplex \
and dump what came back in hexadecimal. With the bus looped back the dump shows the frame again. \
Both programs are statically linked.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
