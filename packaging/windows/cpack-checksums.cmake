# CPack, after it wrote a package (still in its work folder): the package's
# SHA-256 sum in the output folder, where the package goes next, as
# <package>.sha256 in the form `sha256sum -c` reads.
foreach(_tolvex_package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 "${_tolvex_package}" _tolvex_sum)
  get_filename_component(_tolvex_name "${_tolvex_package}" NAME)
  file(WRITE "${CPACK_PACKAGE_DIRECTORY}/${_tolvex_name}.sha256" "${_tolvex_sum}  ${_tolvex_name}\n")
endforeach()
