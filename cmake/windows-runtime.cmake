# Windows builds: what the two programs load besides Windows itself (the Qt,
# ICU, SQLite, libmdb and MinGW runtime DLLs, and Qt's plugins). They live in
# one folder beside the programs, tolvex-bds\, which is also a private
# side-by-side assembly: its manifest lists the DLLs, and each program's
# manifest depends on it, so Windows loads them from that folder and from no
# other (the programs lie in another application's folder, which may hold
# DLLs of the same names). Qt finds its plugins there through the qt.conf
# built into tolvex-bds.exe.
#
# The build folder is laid out the same way (bin\tolvex-bds\, with links to
# the files), so that the programs start from it too.
set(TOLVEX_RUNTIME_ASSEMBLY tolvex-bds)
set(TOLVEX_RUNTIME_ASSEMBLY_VERSION
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK})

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
# Relative to the SDK's plugins folder and to tolvex-bds\.
set(TOLVEX_WINDOWS_PLUGINS
  platforms/qwindows.dll
  styles/qwindowsvistastyle.dll)

set(TOLVEX_RUNTIME_ASSEMBLY_FILES "")
foreach(dll IN LISTS TOLVEX_WINDOWS_DLLS)
  get_filename_component(_tolvex_name ${dll} NAME)
  string(APPEND TOLVEX_RUNTIME_ASSEMBLY_FILES "  <file name=\"${_tolvex_name}\"/>\n")
endforeach()
set(TOLVEX_RUNTIME_MANIFEST ${CMAKE_BINARY_DIR}/runtime/${TOLVEX_RUNTIME_ASSEMBLY}.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/runtime.manifest.in ${TOLVEX_RUNTIME_MANIFEST} @ONLY)

# The same folder in the build tree, of links.
set(_tolvex_runtime_dir ${CMAKE_BINARY_DIR}/bin/${TOLVEX_RUNTIME_ASSEMBLY})
file(MAKE_DIRECTORY ${_tolvex_runtime_dir})
file(CREATE_LINK ${TOLVEX_RUNTIME_MANIFEST} ${_tolvex_runtime_dir}/${TOLVEX_RUNTIME_ASSEMBLY}.manifest SYMBOLIC)
foreach(dll IN LISTS TOLVEX_WINDOWS_DLLS)
  get_filename_component(_tolvex_name ${dll} NAME)
  file(CREATE_LINK ${dll} ${_tolvex_runtime_dir}/${_tolvex_name} SYMBOLIC)
endforeach()
foreach(plugin IN LISTS TOLVEX_WINDOWS_PLUGINS)
  get_filename_component(_tolvex_plugin_dir ${plugin} DIRECTORY)
  file(MAKE_DIRECTORY ${_tolvex_runtime_dir}/${_tolvex_plugin_dir})
  file(CREATE_LINK ${TOLVEX_WIN_SDK}/plugins/${plugin} ${_tolvex_runtime_dir}/${plugin} SYMBOLIC)
endforeach()
