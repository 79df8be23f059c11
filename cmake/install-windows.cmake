# Windows: in the catalogue's folder only the two programs and the folder
# tolvex-bds\ with everything else: the DLLs and their manifest, Qt's
# plugins (cmake/windows-runtime.cmake says why), the guide, the licences
# and the sample catalogue (a catalogue beside the program is the one it
# opens, so the sample is not put there). The installer adds its
# uninstaller and its list of what it installed to that folder.
#
# There is no windeployqt here: the DLLs are named one by one, and the test
# windows_imports (tests/windows) reads the import tables of what is shipped
# and fails on any DLL that is neither shipped nor part of Windows.
install(TARGETS tolvex-bds tolvex-jet-reader RUNTIME DESTINATION .)
set(_tolvex_own ${TOLVEX_RUNTIME_ASSEMBLY})
install(FILES ${TOLVEX_RUNTIME_MANIFEST} DESTINATION ${_tolvex_own})
install(FILES ${TOLVEX_WINDOWS_DLLS} DESTINATION ${_tolvex_own})
foreach(plugin IN LISTS TOLVEX_WINDOWS_PLUGINS)
  get_filename_component(_tolvex_plugin_dir ${plugin} DIRECTORY)
  install(FILES ${TOLVEX_WIN_SDK}/plugins/${plugin} DESTINATION ${_tolvex_own}/${_tolvex_plugin_dir})
endforeach()

# The DLLs come with their debug data (libstdc++-6.dll: 23.7 MB, 2 MB
# without), and CPack strips only what the project builds: they are
# stripped where they are installed, for the packages too.
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "No strip program for the DLLs the package ships (${CMAKE_CXX_COMPILER})")
endif()
set(_tolvex_shipped_dlls ${TOLVEX_WINDOWS_PLUGINS})
foreach(dll IN LISTS TOLVEX_WINDOWS_DLLS)
  get_filename_component(_tolvex_name ${dll} NAME)
  list(APPEND _tolvex_shipped_dlls ${_tolvex_name})
endforeach()
list(TRANSFORM _tolvex_shipped_dlls PREPEND ${_tolvex_own}/)
install(CODE "
  foreach(dll IN ITEMS ${_tolvex_shipped_dlls})
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${path}\"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"Could not strip \${path}\")
    endif()
  endforeach()")

install(FILES resources/sample/DBTAB.MDB DESTINATION ${_tolvex_own}/ejemplo)
install(FILES packaging/windows/LEAME.txt DESTINATION ${_tolvex_own})
install(FILES LICENSE DESTINATION ${_tolvex_own} RENAME LICENSE.txt)
install(FILES packaging/windows/THIRD-PARTY.txt DESTINATION ${_tolvex_own})
install(DIRECTORY ${TOLVEX_WIN_SDK}/licenses/ DESTINATION ${_tolvex_own}/licencias)
