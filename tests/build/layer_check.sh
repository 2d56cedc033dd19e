#!/usr/bin/env bash
# The layer check refuses an engine file that reaches a higher folder or a window folder,
# whatever the spelling of the include, and any folder but the store that speaks SQL to
# either engine; it passes a tree that keeps the order.
set -euo pipefail
scan="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
make_tree() {
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/base" "$tmp/src/store" "$tmp/src/payroll/ui" "$tmp/src/reports" "$tmp/src/statutory" \
    "$tmp/src/utilities" "$tmp/src/shell"
  echo '#pragma once' >"$tmp/src/payroll/Run.h"
  echo '#pragma once' >"$tmp/src/payroll/ui/Window.h"
  printf '#include "base/Date.h"\n#include <vector>\n#include "Local.h"\n' >"$tmp/src/store/Good.cpp"
  printf '#include <SQLiteCpp/Statement.h>\n#include <sqlite3.h>\nvoid f(SQLite::Database& d) { d.exec("SELECT 1"); }\n' \
    >"$tmp/src/store/Engine.cpp"
  printf 'int count(Db& db) { return db.rows("func").size(); } // the sql of it is the store'"'"'s\n' >"$tmp/src/payroll/Count.cpp"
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
# Each case: the file planted, its line, and what the refusal must say of it. Besides the
# includes and the SQL, an engine file may not write to a terminal, however it spells it.
while IFS='|' read -r file line expected; do
  make_tree
  mkdir -p "$(dirname "$tmp/src/$file")"
  printf '%s\n' "$line" >"$tmp/src/$file"
  if out="$(cmake -DSRC="$tmp/src" -P "$scan" 2>&1)"; then
    echo "not refused: $file with $line"
    failures=$((failures + 1))
  elif ! grep -q "$file $expected" <<<"$out"; then
    echo "refused without naming $file: $out"
    failures=$((failures + 1))
  fi
done <<'CASES'
store/Bad.cpp|#include "payroll/Run.h"|includes
store/Bad.cpp|#include <payroll/Run.h>|includes
store/Bad.cpp|#include "../payroll/Run.h"|includes
store/Bad.cpp|#include "src/payroll/Run.h"|includes
store/Bad.cpp|  #  include "payroll/Run.h"|includes
base/Bad.h|#include "../store/Local.h"|includes
payroll/Bad.cpp|#include "ui/Window.h"|includes
payroll/Bad.cpp|#include "payroll/ui/Window.h"|includes
payroll/Bad.cpp|#include <SQLiteCpp/Statement.h>|includes
payroll/Bad.cpp|#include "SQLiteCpp/Transaction.h"|includes
reports/Bad.cpp|#include <sqlite3.h>|includes
base/Bad.h|#include <sqlite3.h>|includes
shell/Bad.cpp|#include <libpq-fe.h>|includes
utilities/Bad.cpp|#include <postgresql/libpq-fe.h>|includes
payroll/ui/Bad.cpp|#include <SQLiteCpp/Database.h>|includes
payroll/Bad.cpp|void f(SQLite::Statement& q);|uses
utilities/Bad.cpp|  sqlite3_exec(h, text, nullptr, nullptr, nullptr);|uses
utilities/Bad.cpp|void f(sqlite3* h);|uses
reports/Bad.cpp|  SQLite::Statement q(db.sql(), text);|uses
shell/Bad.cpp|  PGresult* r = PQexec(conn, text);|uses
utilities/Bad.cpp|  if (PQstatus(c) != 0) return;|uses
payroll/Bad.cpp|  auto& c = company->sql();|uses
payroll/Bad.cpp|  run(db, "SELECT * FROM func");|holds
payroll/ui/Bad.cpp|  run(db, "DELETE FROM proc WHERE DATA = ?");|holds
reports/Bad.cpp|  db.exec("DROP TABLE IF EXISTS MEMORY.CS99;");|holds
statutory/Bad.cpp|  run(db, "  UPDATE rend SET VSUJ = 0");|holds
store/Bad.cpp|    std::fprintf(stderr, "%s\n", text.c_str());|writes to standard output or error
payroll/Bad.cpp|std::cerr << text;|writes to standard output or error
base/Bad.h|inline void f() { std::cout << 1; }|writes to standard output or error
statutory/Bad.cpp|printf("%d", n);|writes to standard output or error
utilities/Bad.cpp|std::puts(text);|writes to standard output or error
CASES
[ "$failures" -eq 0 ] && echo "every planted include, use of SQL and print refused"
exit "$failures"
