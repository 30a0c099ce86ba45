# SPDX-License-Identifier: MIT
# cmake --install: the programs in bin/, the factory kits with their WAVs and
# the manual in share/boomforge/ (seeded into the user's data directory on
# start), the man pages, and, with the window, the desktop integration.
include(GNUInstallDirs)
set(BOOMFORGE_DATA_DEST ${CMAKE_INSTALL_DATADIR}/boomforge)

install(TARGETS boomforge-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS boomforge-fit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BOOMFORGE_UI)
  install(TARGETS boomforge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Exactly the factory files: sounds from the source, WAVs as the build
# rendered them (not whatever else was saved into the staged folder).
foreach(kit IN LISTS BOOMFORGE_FACTORY_KITS)
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/data/kits/${kit})
    continue()
  endif()
  file(GLOB sounds RELATIVE ${PROJECT_SOURCE_DIR}/data/kits/${kit} ${PROJECT_SOURCE_DIR}/data/kits/${kit}/*.bf)
  foreach(f IN LISTS sounds)
    string(REGEX REPLACE "\\.bf$" ".wav" wav ${f})
    install(FILES ${PROJECT_SOURCE_DIR}/data/kits/${kit}/${f} ${BOOMFORGE_STAGE_DIR}/${kit}/${wav}
      DESTINATION ${BOOMFORGE_DATA_DEST}/kits/${kit})
  endforeach()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/boomfrg.html DESTINATION ${BOOMFORGE_DATA_DEST})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/boomforge)
install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge-render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge-fit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(BOOMFORGE_UI)
  install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # AppStream wants the file named after the component's id.
  install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME org.boomforge.Boomforge.metainfo.xml)
  install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME boomforge.xml)
  install(DIRECTORY ${BOOMFORGE_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/boomforge.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/application-x-boomforge-sound.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
endif()
