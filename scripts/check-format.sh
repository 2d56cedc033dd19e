#!/usr/bin/env bash
# Fails when a C++ file of src/, tests/ or bench/ is not laid out as .clang-format says.
# The formatter is pinned to clang-format 14 (Debian 12's): another version lays some
# constructs out differently, and the check must give the same answer on every machine.
# Reformat with: clang-format-14 -i <files>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
formatter="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter not found (scripts/setup.sh installs it)" >&2
  exit 2
fi
mapfile -d '' files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)
[ "${#files[@]}" -eq 0 ] && exit 0
"$formatter" --dry-run --Werror "${files[@]}"
