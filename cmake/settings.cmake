# Compiler settings shared by every target of the project.
add_library(tolvex_settings INTERFACE)
target_compile_features(tolvex_settings INTERFACE cxx_std_20)
target_compile_options(tolvex_settings INTERFACE
  -Wall -Wextra -pedantic -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(tolvex_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_DISABLE_DEPRECATED_UP_TO=0x060400)
if(TOLVEX_WERROR)
  target_compile_options(tolvex_settings INTERFACE -Werror)
endif()
if(TOLVEX_FUZZ)
  # Coverage for libFuzzer in every library; the fuzz target adds the driver.
  target_compile_options(tolvex_settings INTERFACE -fsanitize=fuzzer-no-link)
  set(TOLVEX_SANITIZE ON)
endif()
if(TOLVEX_SANITIZE)
  target_compile_options(tolvex_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tolvex_settings INTERFACE -fsanitize=address,undefined)
endif()
