# SPDX-License-Identifier: MIT
# Formats a man page and fails on any warning of the formatter.
# cmake -DMAN=man -DPAGE=page.1 -P check_man_page.cmake
execute_process(COMMAND ${MAN} --warnings -E UTF-8 -l ${PAGE}
  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: ${result}\n${warnings}")
endif()
if(NOT text MATCHES "NAME")
  message(FATAL_ERROR "${PAGE} formats to nothing")
endif()
