#!/usr/bin/env bash
# Sets up, builds and runs the program from the build tree (its program folder). Without a
# display it says so and runs the command-line demo month instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DTAVERNIX_BUILD_TESTS=OFF -DTAVERNIX_BUILD_BENCH=OFF
build="${BUILD_DIR:-$root/build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/tavernix" "$@"
fi
echo "Sem ecrã gráfico disponível: a correr o mês de demonstração na linha de comandos."
cli="$build/tavernix-cli"
# The demonstration company is made once; later runs show what is there.
if ! "$cli" company list 2>/dev/null | grep -q '^001'; then
  "$cli" demo
fi
"$cli" company list
"$cli" runs list --company 001
"$cli" employee list --company 001
