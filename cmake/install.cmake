# cmake --install: the two programs in bin/, the factory kits and the manual in
# share/boomforge/ (copied into the user's data directory on first start), and
# the desktop integration.
include(GNUInstallDirs)

install(TARGETS boomforge-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BOOMFORGE_UI)
  install(TARGETS boomforge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/kits/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/boomforge/kits
  FILES_MATCHING PATTERN "*.bf")
install(FILES ${PROJECT_SOURCE_DIR}/data/boomfrg.html DESTINATION ${CMAKE_INSTALL_DATADIR}/boomforge)
install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/boomforge-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME boomforge.xml)
if(BOOMFORGE_UI)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()
