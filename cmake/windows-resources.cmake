# Windows builds: the resources of a program file, from its .rc.in beside
# its sources: the application manifest (packaging/windows/program.manifest.in)
# and the version block, with the project's version, maker and copyright.
#   tolvex_windows_resources(TARGET RC_TEMPLATE DESCRIPTION)
function(tolvex_windows_resources target rc_template description)
  set(TOLVEX_MANIFEST_PROGRAM ${target})
  set(TOLVEX_MANIFEST_DESCRIPTION "${description}")
  set(TOLVEX_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${TOLVEX_MANIFEST_FILE} @ONLY)
  get_filename_component(_rc_name ${rc_template} NAME_WLE)
  configure_file(${rc_template} ${CMAKE_CURRENT_BINARY_DIR}/${_rc_name} @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${_rc_name})
  # windres does not see the manifest as a dependency of the .rc.
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${_rc_name} APPEND PROPERTY OBJECT_DEPENDS ${TOLVEX_MANIFEST_FILE})
endfunction()
