# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads).
# The libraries built for Windows (Qt, ICU, SQLite, libmdb, GoogleTest) live
# in the SDK folder that scripts/windows/sdk.sh fills: $TOLVEX_WIN_SDK, or
# the cache variable of the same name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_tolvex_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tolvex_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tolvex_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_tolvex_triplet}-windres)
set(CMAKE_AR ${_tolvex_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_tolvex_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT TOLVEX_WIN_SDK AND DEFINED ENV{TOLVEX_WIN_SDK})
  set(TOLVEX_WIN_SDK "$ENV{TOLVEX_WIN_SDK}")
endif()
if(NOT TOLVEX_WIN_SDK)
  set(TOLVEX_WIN_SDK "$ENV{HOME}/.cache/tolvex-bds/win-sdk")
endif()
set(TOLVEX_WIN_SDK "${TOLVEX_WIN_SDK}" CACHE PATH "Folder of the libraries built for Windows")
# try_compile projects see the toolchain again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVEX_WIN_SDK)

set(CMAKE_FIND_ROOT_PATH /usr/${_tolvex_triplet} ${TOLVEX_WIN_SDK})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the SDK only, never for the build machine.
set(ENV{PKG_CONFIG_LIBDIR} "${TOLVEX_WIN_SDK}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs built here run under Wine: test discovery and CTest go through it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh)
