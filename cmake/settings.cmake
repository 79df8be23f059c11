# Compiler settings shared by every target of the project. The language
# standard is set here and nowhere else.
set(CMAKE_CXX_EXTENSIONS OFF)
add_library(tolvex_settings INTERFACE)
target_compile_features(tolvex_settings INTERFACE cxx_std_20)
target_compile_definitions(tolvex_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_DISABLE_DEPRECATED_UP_TO=0x060400)

# Warnings, by the compiler's kind of command line: GCC and Clang (MinGW is
# GCC) or MSVC (cl, and clang-cl, which takes cl's options).
if(CMAKE_CXX_COMPILER_ID STREQUAL "MSVC" OR CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
  set(TOLVEX_COMPILER_KIND MSVC)
  # The sources are UTF-8 (the program's Spanish texts).
  target_compile_options(tolvex_settings INTERFACE /W4 /permissive- /utf-8 /Zc:__cplusplus)
  if(TOLVEX_WERROR)
    target_compile_options(tolvex_settings INTERFACE /WX)
  endif()
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(TOLVEX_COMPILER_KIND GCC)
  target_compile_options(tolvex_settings INTERFACE
    -Wall -Wextra -pedantic -Wnon-virtual-dtor -Woverloaded-virtual)
  if(TOLVEX_WERROR)
    target_compile_options(tolvex_settings INTERFACE -Werror)
  endif()
else()
  set(TOLVEX_COMPILER_KIND OTHER)
  message(WARNING "No warning options known for the compiler ${CMAKE_CXX_COMPILER_ID}")
endif()

if(TOLVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR TOLVEX_COMPILER_KIND STREQUAL "MSVC")
    message(FATAL_ERROR "The fuzz target needs clang (libFuzzer); see fuzz/run.sh")
  endif()
  # Coverage for libFuzzer in every library; the fuzz target adds the driver.
  target_compile_options(tolvex_settings INTERFACE -fsanitize=fuzzer-no-link)
  set(TOLVEX_SANITIZE ON)
endif()
if(TOLVEX_SANITIZE)
  if(NOT TOLVEX_COMPILER_KIND STREQUAL "GCC")
    message(FATAL_ERROR "The sanitizer build needs GCC or Clang")
  endif()
  target_compile_options(tolvex_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tolvex_settings INTERFACE -fsanitize=address,undefined)
endif()

# Built for Windows on Linux: the test programs run under Wine, where this
# machine's files are on drive Z:. Paths compiled into them get the prefix.
set(TOLVEX_HOST_PATH_PREFIX "")
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TOLVEX_HOST_PATH_PREFIX "Z:")
endif()
if(WIN32 AND TOLVEX_COMPILER_KIND STREQUAL "GCC")
  # Paths and texts are UTF-8 in the program; the C runtime's own wide
  # entry points are not used (the reader takes its command line itself).
  target_compile_definitions(tolvex_settings INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  # The MinGW runtime DLLs are shipped beside the programs; a stripped
  # Release build keeps the package small.
  target_link_options(tolvex_settings INTERFACE $<$<CONFIG:Release>:-s>)
endif()
