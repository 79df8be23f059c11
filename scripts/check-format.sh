#!/usr/bin/env bash
# Checks that every C and C++ source in git is laid out as .clang-format says,
# and lists the files that are not. Exit code 77 (a skipped CTest test) when
# clang-format is missing. CLANG_FORMAT names another clang-format to use.
#
# To format a file: clang-format -i FILE. The layout is pinned for
# clang-format 14 (Debian 12); other versions may lay out a few lines
# differently. A folder holding code from elsewhere opts out with a
# .clang-format that says "DisableFormat: true".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tool=${CLANG_FORMAT:-}
if [[ -z $tool ]]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
      tool=$candidate
      break
    fi
  done
fi
if [[ -z $tool ]] || ! command -v "$tool" >/dev/null; then
  echo "clang-format is not installed (scripts/install-deps.sh --tests installs it):" \
       "the layout of the sources is not checked."
  exit 77
fi

version=$("$tool" --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [[ $version != 14 ]]; then
  echo "Note: $tool is version ${version:-unknown}; the layout is pinned for clang-format 14," \
       "so a difference below may come from the version."
fi

patterns=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- "${patterns[@]}")
else
  # A copy of the sources without git: the project's own folders.
  names=()
  for p in "${patterns[@]}"; do names+=(-o -name "$p"); done
  mapfile -t files < <(find src tests bench fuzz -type f \( "${names[@]:1}" \) | sort)
fi
if ((${#files[@]} == 0)); then
  echo "No C or C++ sources found under $root."
  exit 1
fi

# One complaint per file is enough to name it.
status=0
output=$("$tool" --dry-run -Werror --ferror-limit=1 "${files[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(printf '%s\n' "$output" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)

if ((${#unformatted[@]})); then
  echo "${#unformatted[@]} of ${#files[@]} files are not laid out as .clang-format says:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Format them with: $tool -i FILE... (from $root)"
  exit 1
fi
if ((status != 0)); then
  echo "$tool failed:"
  printf '%s\n' "$output"
  exit 1
fi
echo "All ${#files[@]} C and C++ files are laid out as .clang-format says."
