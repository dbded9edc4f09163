# SPDX-License-Identifier: MIT
# What a build's tests and boards need of the machine, found or left out in one way.
option(SPI_XFER_ALL_TESTS "fail the configure where a test's tool is missing, rather than leave the test out" OFF)

# leave_out(WHAT WHY): the one line that says WHAT, tests of this build, is left out, and WHY:
# "Leaving out WHAT: WHY", in the configure's output and, each a line, in BUILD-DIR/left-out, where
# the check of the builds and the tests read them.
function(leave_out what why)
	message(STATUS "Leaving out ${what}: ${why}")
	set_property(GLOBAL APPEND_STRING PROPERTY left_out "Leaving out ${what}: ${why}\n")
endfunction()
# The file is written whole once the configure has read every directory.
function(write_left_out)
	get_property(lines GLOBAL PROPERTY left_out)
	file(WRITE ${PROJECT_BINARY_DIR}/left-out "${lines}")
endfunction()
cmake_language(DEFER CALL write_left_out)

# needs(RESULT WHAT TOOL...): RESULT is true when every TOOL is found. A build has the tests
# whose tools it finds: where one is missing, WHAT is left out with one line saying so, and where
# every test is asked for (SPI_XFER_ALL_TESTS, as the presets ask), the configure fails.
function(needs result what)
	set(missing)
	foreach(tool IN LISTS ARGN)
		string(MAKE_C_IDENTIFIER "tool_${tool}" variable)
		find_program(${variable} ${tool})
		if(NOT ${variable})
			list(APPEND missing ${tool})
		endif()
	endforeach()
	if(missing AND SPI_XFER_ALL_TESTS)
		message(FATAL_ERROR "${what} needs ${missing}, which is not on this machine")
	elseif(missing)
		list(JOIN missing ", " missing)
		leave_out("${what}" "no ${missing} on this machine")
	endif()
	if(missing)
		set(${result} FALSE PARENT_SCOPE)
	else()
		set(${result} TRUE PARENT_SCOPE)
	endif()
endfunction()
