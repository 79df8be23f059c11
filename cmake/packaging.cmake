# A Debian package of what cmake/install.cmake installs: `cpack` in the
# build folder writes tolvex-bds_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvex-bds)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer of the Tolvex 30 table structure catalogue")
set(CPACK_PACKAGE_DESCRIPTION
  "Shows the databases, tables and fields described by the Tolvex 30 structure\n"
  "catalogue, the Access (Jet) file DBTAB.MDB in the program's folder.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(TOLVEX_PACKAGE_CONTACT "tolvex-bds developers <tolvex-bds@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TOLVEX_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME tolvex-bds)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(TOLVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TOLVEX_DPKG_SHLIBDEPS)
  # Depends: from the libraries the programs link, as installed here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev: the libraries of Debian 12 (bookworm).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libmdb3, libsqlite3-0, libicu72, libstdc++6, libc6")
endif()

include(CPack)
