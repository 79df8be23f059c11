# Windows: one folder holds the program, the reader program and every DLL
# they load; the sample catalogue goes into ejemplo\ (a catalogue beside the
# program is the one it opens, so the sample is not put there).
#
# There is no windeployqt here: the DLLs are named one by one, and the test
# windows_imports (tests/windows) reads the import tables of what is shipped
# and fails on any DLL that is neither shipped nor part of Windows.
install(TARGETS tolvex-bds tolvex-jet-reader RUNTIME DESTINATION .)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                OUTPUT_VARIABLE _tolvex_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_tolvex_gcc_runtime "${_tolvex_libgcc}" DIRECTORY)
set(_tolvex_sdk_bin ${TOLVEX_WIN_SDK}/bin)
set(TOLVEX_WINDOWS_DLLS
  ${_tolvex_sdk_bin}/Qt6Core.dll ${_tolvex_sdk_bin}/Qt6Gui.dll ${_tolvex_sdk_bin}/Qt6Widgets.dll
  ${_tolvex_sdk_bin}/icuuc72.dll ${_tolvex_sdk_bin}/icuin72.dll ${_tolvex_sdk_bin}/icudt72.dll
  ${_tolvex_sdk_bin}/libsqlite3-0.dll
  ${_tolvex_sdk_bin}/libmdb-3.dll
  ${_tolvex_gcc_runtime}/libstdc++-6.dll ${_tolvex_gcc_runtime}/libgcc_s_seh-1.dll
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
set(TOLVEX_WINDOWS_PLUGINS
  platforms/qwindows.dll
  styles/qwindowsvistastyle.dll)
install(FILES ${TOLVEX_WINDOWS_DLLS} DESTINATION .)
foreach(plugin IN LISTS TOLVEX_WINDOWS_PLUGINS)
  get_filename_component(_tolvex_plugin_dir ${plugin} DIRECTORY)
  install(FILES ${TOLVEX_WIN_SDK}/plugins/${plugin} DESTINATION ${_tolvex_plugin_dir})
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
install(CODE "
  foreach(dll IN ITEMS ${_tolvex_shipped_dlls})
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${path}\"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"Could not strip \${path}\")
    endif()
  endforeach()")

install(FILES resources/sample/DBTAB.MDB DESTINATION ejemplo)
install(FILES packaging/windows/LEAME.txt DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES packaging/windows/THIRD-PARTY.txt DESTINATION .)
install(DIRECTORY ${TOLVEX_WIN_SDK}/licenses/ DESTINATION licencias)
