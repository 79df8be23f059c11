#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Everything runs as on a fresh machine, whoever runs it: none of the
# builder's identity (DEBFULLNAME, DEBEMAIL, git's own configuration) and an
# empty home, so that a build which takes something from its builder fails
# here instead of passing on a developer's machine. The Windows SDK's folder
# is still found where the real home keeps it (the licence tests read it).
if [[ -z ${TOLVEX_TEST_FRESH_ENV:-} ]]; then
  fresh_home=$(mktemp -d)
  status=0
  env -u DEBFULLNAME -u DEBEMAIL -u EMAIL -u NAME -u GIT_AUTHOR_NAME -u GIT_AUTHOR_EMAIL \
    -u GIT_COMMITTER_NAME -u GIT_COMMITTER_EMAIL -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME \
    HOME="$fresh_home" GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 \
    TOLVEX_WIN_SDK="${TOLVEX_WIN_SDK:-$HOME/.cache/tolvex-bds/win-sdk}" TOLVEX_TEST_FRESH_ENV=1 \
    "$0" "$@" || status=$?
  rm -rf "$fresh_home"
  exit "$status"
fi
"$root/scripts/install-deps.sh" --tests
"$root/scripts/locales.sh"
build=${BUILD_DIR:-$root/build}
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
BUILD_DIR="$build" "$root/scripts/build.sh" -DTOLVEX_BUILD_TESTS=ON -DTOLVEX_WERROR=$werror
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300

# The same tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checks on): any report stops the test that made it. SANITIZE=0 skips this.
if [[ "${SANITIZE:-1}" != 0 ]]; then
  asan=${ASAN_BUILD_DIR:-$root/build-asan}
  BUILD_DIR="$asan" "$root/scripts/build.sh" -DTOLVEX_BUILD_TESTS=ON -DTOLVEX_WERROR=$werror -DTOLVEX_SANITIZE=ON
  cd "$asan"
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -LE e2e
fi
