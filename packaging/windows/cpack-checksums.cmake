# CPack, after it wrote a package (still in its work folder): the package's
# SHA-256 sum in the output folder, where the package goes next, as
# <package>.sha256 in the form `sha256sum -c` reads. Beside them, the list of
# the package's components in SPDX (the one it ships in licencias\, from the
# SDK), as <package name>.spdx.json with its own sum: the same for the zip
# and the installer, which ship the same files.
foreach(_tolvex_package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 "${_tolvex_package}" _tolvex_sum)
  get_filename_component(_tolvex_name "${_tolvex_package}" NAME)
  file(WRITE "${CPACK_PACKAGE_DIRECTORY}/${_tolvex_name}.sha256" "${_tolvex_sum}  ${_tolvex_name}\n")
endforeach()

if(NOT EXISTS "${CPACK_TOLVEX_SPDX}")
  message(FATAL_ERROR "No list of the package's components (${CPACK_TOLVEX_SPDX}): gather the SDK's licences "
                      "again (delete stamps/licences in the SDK folder, then run scripts/windows/sdk.sh)")
endif()
set(_tolvex_spdx "${CPACK_PACKAGE_FILE_NAME}.spdx.json")
configure_file("${CPACK_TOLVEX_SPDX}" "${CPACK_PACKAGE_DIRECTORY}/${_tolvex_spdx}" COPYONLY)
file(SHA256 "${CPACK_PACKAGE_DIRECTORY}/${_tolvex_spdx}" _tolvex_sum)
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/${_tolvex_spdx}.sha256" "${_tolvex_sum}  ${_tolvex_spdx}\n")
