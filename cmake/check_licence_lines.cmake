# SPDX-License-Identifier: MIT
# Fails when a source, build or script file lacks the licence line near its top.
# Run as: cmake -DSOURCE_DIR=... -P check_licence_lines.cmake
file(GLOB_RECURSE candidates RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cmake ${SOURCE_DIR}/CMakeLists.txt
  ${SOURCE_DIR}/scripts/* ${SOURCE_DIR}/.ci/*)
set(missing "")
foreach(file IN LISTS candidates)
  if(file MATCHES "^build" OR file MATCHES "/build")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: MIT")
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "files without the licence line:\n  ${text}")
endif()
