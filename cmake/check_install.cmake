# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and checks what a desktop needs is
# there, then renders an installed factory sound with the installed renderer.
# With APPSTREAMCLI, the installed metainfo is validated with the desktop
# entry and icons beside it.
# cmake -DBUILD_DIR=... -DPREFIX=... -DWITH_UI=ON|OFF [-DAPPSTREAMCLI=...] -P check_install.cmake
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
  share/boomforge/kits/analog/kick.wav
  share/doc/boomforge/LICENSE
  bin/boomforge-fit
  share/man/man1/boomforge-fit.1
  share/man/man1/boomforge-render.1)
set(desktop_files
  share/man/man1/boomforge.1
  share/applications/boomforge.desktop
  share/metainfo/org.boomforge.Boomforge.metainfo.xml
  share/mime/packages/boomforge.xml
  share/icons/hicolor/scalable/apps/boomforge.svg
  share/icons/hicolor/scalable/mimetypes/application-x-boomforge-sound.svg)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND desktop_files share/icons/hicolor/${size}x${size}/apps/boomforge.png
    share/icons/hicolor/${size}x${size}/mimetypes/application-x-boomforge-sound.png)
endforeach()
if(WITH_UI)
  list(APPEND expected bin/boomforge ${desktop_files})
else()
  foreach(f IN LISTS desktop_files)
    if(EXISTS ${PREFIX}/${f})
      message(FATAL_ERROR "installed without the window: ${f}")
    endif()
  endforeach()
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# Every factory sound comes with its WAV, so the kits play at once.
file(GLOB kits LIST_DIRECTORIES true ${PREFIX}/share/boomforge/kits/*)
foreach(kit IN LISTS kits)
  file(GLOB kit_sounds ${kit}/*.bf)
  list(LENGTH kit_sounds sound_count)
  if(sound_count LESS 10)
    message(FATAL_ERROR "only ${sound_count} sounds installed in ${kit}")
  endif()
endforeach()
file(GLOB_RECURSE sounds ${PREFIX}/share/boomforge/kits/*.bf)
foreach(sound IN LISTS sounds)
  string(REGEX REPLACE "\\.bf$" ".wav" wav ${sound})
  if(NOT EXISTS ${wav})
    message(FATAL_ERROR "installed without its WAV: ${sound}")
  endif()
endforeach()

file(GLOB bin_entries LIST_DIRECTORIES true ${PREFIX}/bin/*)
foreach(entry IN LISTS bin_entries)
  if(IS_DIRECTORY ${entry})
    message(FATAL_ERROR "bin/ holds a folder, which would be taken for a kit: ${entry}")
  endif()
endforeach()

if(WITH_UI AND APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX}
    RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed metainfo does not validate:\n${report}")
  endif()
endif()

execute_process(COMMAND ${PREFIX}/bin/boomforge-render -o ${PREFIX}/kick.wav
                        ${PREFIX}/share/boomforge/kits/analog/kick.bf
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/kick.wav)
  message(FATAL_ERROR "the installed renderer failed: ${result}")
endif()
file(REMOVE_RECURSE ${PREFIX})
