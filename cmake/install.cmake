# Installs the program and its desktop integration where a Linux desktop
# expects them.
#
# The program reads DBTAB.MDB from the folder of its own file, so the real
# program (with the programs it runs) gets a folder of its own under
# libexec, and bindir holds a link to it: started through the link, it
# still looks in its own folder.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install-windows.cmake)
  return()
endif()
include(GNUInstallDirs)

set(TOLVEX_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tolvex-bds)
set(_tolvex_programs tolvex-bds tolvex-jet-reader)
# The libraries come from the system: no run path into a bundle.
set_target_properties(${_tolvex_programs} PROPERTIES INSTALL_RPATH "")
install(TARGETS ${_tolvex_programs} RUNTIME DESTINATION ${TOLVEX_INSTALL_PROGRAM_DIR})

# bindir/tolvex-bds -> the program, as a relative link (the same in a staging
# folder, a package and the final place).
foreach(dir IN ITEMS BINDIR LIBEXECDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(_tolvex_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(_tolvex_${dir} "/prefix/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH _tolvex_link_target "${_tolvex_BINDIR}" "${_tolvex_LIBEXECDIR}/tolvex-bds/tolvex-bds")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-link)
file(CREATE_LINK ${_tolvex_link_target} ${CMAKE_BINARY_DIR}/install-link/tolvex-bds SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install-link/tolvex-bds DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES packaging/tolvex-bds.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(packaging/tolvex-bds.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/tolvex-bds.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tolvex-bds.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/tolvex-bds.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 16 32 48 64 128 256)
  install(FILES resources/icons/tolvex-bds-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tolvex-bds.png)
endforeach()

# The sample catalogue, to copy beside the program (see the README).
install(FILES resources/sample/DBTAB.MDB DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian's documentation files: the copyright in machine-readable form, the
# changelog and the manual page, compressed as Debian wants them (gzip -9n).
install(FILES packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(_tolvex_gzipped ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/tolvex-bds.1.gz)
add_custom_command(OUTPUT ${_tolvex_gzipped}
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/tolvex-bds.1 > ${CMAKE_BINARY_DIR}/packaging/tolvex-bds.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog ${PROJECT_SOURCE_DIR}/packaging/tolvex-bds.1
  VERBATIM)
add_custom_target(tolvex_package_docs ALL DEPENDS ${_tolvex_gzipped})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/tolvex-bds.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
