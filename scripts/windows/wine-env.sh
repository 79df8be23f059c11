# Environment for running the Windows programs under Wine: a private prefix
# in the build folder, no Wine debug output, Wine's own fonts besides the
# system's (wine-fonts.conf), and the SDK's and the toolchain's DLLs on the
# search path (programs run from the build tree; the packaged folder holds
# its DLLs itself).
# shellcheck shell=bash
# Sourced after common.sh: needs $TOLVEX_WIN_SDK, $build and step().
wine_windows_path() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPREFIX=${WINEPREFIX:-$build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}   # no Mono/Gecko installers
export FONTCONFIG_FILE=$root/scripts/windows/wine-fonts.conf   # Wine's own fonts too (Tahoma)
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPATH="$(wine_windows_path "$TOLVEX_WIN_SDK/bin");$(wine_windows_path "$gcc_runtime");$(wine_windows_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(wine_windows_path "$TOLVEX_WIN_SDK/plugins")}
wine_program=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine_prefix_init() { "$wine_program" wineboot --init; wineserver -w; }
wine_ready() { # makes the prefix once (about 15 s); says so on stderr, as
               # wine-run.sh's output is the program's own
  [[ -f $WINEPREFIX/system.reg ]] ||
    { mkdir -p "$WINEPREFIX"; step "$build/wine-prefix.log" "making the Wine prefix $WINEPREFIX" wine_prefix_init >&2; }
}
