# Packages of what cmake/install.cmake installs, written by `cpack` in the
# build folder: on Linux tolvex-bds_<version>_<arch>.deb; for Windows
# tolvex-bds-<version>-win64.zip and the installer tolvex-bds-<version>-win64.exe.
set(CPACK_PACKAGE_NAME tolvex-bds)
set(CPACK_PACKAGE_VENDOR "${TOLVEX_VENDOR}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer of the Tolvex 30 table structure catalogue")
set(CPACK_PACKAGE_DESCRIPTION
  "Shows the databases, tables and fields described by the Tolvex 30 structure\n"
  "catalogue, the Access (Jet) file DBTAB.MDB in the program's folder.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})

# The Debian package's Maintainer, also named by its changelog: the project's
# contact, unless the builder names another, by -DTOLVEX_PACKAGE_CONTACT or,
# Debian's convention, by DEBFULLNAME and DEBEMAIL in the environment. Nothing
# else of the builder's (git identity, user or host name) goes into it, so a
# package from any machine carries the same fields.
set(_tolvex_contact "${TOLVEX_PROJECT_CONTACT}")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<.+@.+>")
    set(_tolvex_contact "$ENV{DEBEMAIL}")   # "Name <mail>" in one variable
  elseif(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(_tolvex_contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    message(WARNING "DEBEMAIL is set without DEBFULLNAME: the package's maintainer stays ${TOLVEX_PROJECT_CONTACT}")
  endif()
endif()
if(NOT TOLVEX_PACKAGE_CONTACT)   # not given, or left empty in an older build's cache
  set(TOLVEX_PACKAGE_CONTACT "${_tolvex_contact}" CACHE STRING
      "Maintainer of the Debian package and of its changelog entry (Name <mail>)" FORCE)
endif()
if(NOT TOLVEX_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "TOLVEX_PACKAGE_CONTACT must be \"Name <mail>\", not \"${TOLVEX_PACKAGE_CONTACT}\"")
endif()
set(CPACK_PACKAGE_CONTACT "${TOLVEX_PACKAGE_CONTACT}")

if(WIN32)
  # tolvex-bds-<version>-win64.zip and the 64-bit installer
  # tolvex-bds-<version>-win64.exe, each with its SHA-256 sum beside it
  # (<package>.sha256). The program files, the uninstaller and the installer
  # are signed when a certificate is given (packaging/windows/sign.sh).
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME tolvex-bds-${CPACK_PACKAGE_VERSION}-win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY tolvex-bds)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY tolvex-bds)
  # The zip unpacks into a folder of its own name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # Our own installer template (packaging/windows/NSIS.template.in).
  list(PREPEND CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(CPACK_NSIS_DISPLAY_NAME "Bases de Datos de Tolvex 30")
  set(CPACK_NSIS_PACKAGE_NAME "${CPACK_NSIS_DISPLAY_NAME}")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/tolvex-bds.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/tolvex-bds.ico)
  set(CPACK_TOLVEX_COPYRIGHT "${TOLVEX_COPYRIGHT}")
  set(CPACK_TOLVEX_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/sign.sh)
  # The installer's plugin (packaging/windows/nsis).
  set(CPACK_TOLVEX_NSIS_PLUGIN_DIR ${TOLVEX_NSIS_PLUGIN_DIR})
  set(CPACK_STRIP_FILES ON)
  # After the files are staged (and stripped): sign the program files.
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/windows/cpack-sign-programs.cmake)
  set(CPACK_TOLVEX_SPDX ${TOLVEX_WIN_SDK}/licenses/tolvex-bds.spdx.json)
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/windows/cpack-checksums.cmake)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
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
