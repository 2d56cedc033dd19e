#!/usr/bin/env bash
# The layer check refuses an engine file that reaches a higher folder or a window folder,
# whatever the spelling of the include, and passes a tree that keeps the order.
set -euo pipefail
scan="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
make_tree() {
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/base" "$tmp/src/store" "$tmp/src/payroll/ui"
  echo '#pragma once' >"$tmp/src/payroll/Run.h"
  echo '#pragma once' >"$tmp/src/payroll/ui/Window.h"
  printf '#include "base/Date.h"\n#include <vector>\n#include "Local.h"\n' >"$tmp/src/store/Good.cpp"
  echo '#pragma once' >"$tmp/src/store/Local.h"
  echo '#pragma once' >"$tmp/src/base/Date.h"
  # Formatting into a buffer is no printing, and the shell may print.
  mkdir -p "$tmp/src/shell"
  echo 'std::snprintf(buf, sizeof buf, "%d", n); // stdout_like' >"$tmp/src/store/Format.cpp"
  echo 'std::fprintf(stderr, "%s\n", text);' >"$tmp/src/shell/Print.cpp"
}
make_tree
cmake -DSRC="$tmp/src" -P "$scan" >/dev/null 2>&1 || { echo "a tree in order was refused"; exit 1; }
failures=0
# Each case: the file planted, what the refusal must say of it, and its line. Besides the
# includes, an engine file may not write to a terminal, however it spells it.
while IFS='|' read -r file says line; do
  make_tree
  mkdir -p "$(dirname "$tmp/src/$file")"
  printf '%s\n' "$line" >"$tmp/src/$file"
  if out="$(cmake -DSRC="$tmp/src" -P "$scan" 2>&1)"; then
    echo "not refused: $file with $line"
    failures=$((failures + 1))
  elif ! grep -q "$file $says" <<<"$out"; then
    echo "refused without naming $file: $out"
    failures=$((failures + 1))
  fi
done <<'CASES'
store/Bad.cpp|includes|#include "payroll/Run.h"
store/Bad.cpp|includes|#include <payroll/Run.h>
store/Bad.cpp|includes|#include "../payroll/Run.h"
store/Bad.cpp|includes|#include "src/payroll/Run.h"
store/Bad.cpp|includes|  #  include "payroll/Run.h"
base/Bad.h|includes|#include "../store/Local.h"
payroll/Bad.cpp|includes|#include "ui/Window.h"
payroll/Bad.cpp|includes|#include "payroll/ui/Window.h"
store/Bad.cpp|writes to standard output or error|    std::fprintf(stderr, "%s\n", text.c_str());
payroll/Bad.cpp|writes to standard output or error|std::cerr << text;
base/Bad.h|writes to standard output or error|inline void f() { std::cout << 1; }
statutory/Bad.cpp|writes to standard output or error|printf("%d", n);
utilities/Bad.cpp|writes to standard output or error|std::puts(text);
CASES
[ "$failures" -eq 0 ] && echo "every planted include and print refused"
exit "$failures"
