# Installs the build into a fresh prefix and checks what a desktop needs is
# there, then renders an installed factory sound with the installed renderer.
# cmake -DBUILD_DIR=... -DPREFIX=... -DWITH_UI=ON|OFF -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/boomforge-render
  share/boomforge/boomfrg.html
  share/boomforge/kits/analog/kick.bf
  share/applications/boomforge.desktop
  share/mime/packages/boomforge.xml)
if(WITH_UI)
  list(APPEND expected bin/boomforge
    share/icons/hicolor/16x16/apps/boomforge.png
    share/icons/hicolor/48x48/apps/boomforge.png
    share/icons/hicolor/256x256/apps/boomforge.png)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(GLOB bin_entries LIST_DIRECTORIES true ${PREFIX}/bin/*)
foreach(entry IN LISTS bin_entries)
  if(IS_DIRECTORY ${entry})
    message(FATAL_ERROR "bin/ holds a folder, which would be taken for a kit: ${entry}")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/boomforge-render -o ${PREFIX}/kick.wav
                        ${PREFIX}/share/boomforge/kits/analog/kick.bf
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/kick.wav)
  message(FATAL_ERROR "the installed renderer failed: ${result}")
endif()
file(REMOVE_RECURSE ${PREFIX})
