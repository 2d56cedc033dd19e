#!/usr/bin/env bash
# Time from launch to the sign-in page of the desktop program on a fresh installation
# (settings file and databases created from the templates), and on a second start of the
# same installation, against the command line's "status" on the same folder as baseline.
# Usage: bench/desktop_startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
runs="${2:-5}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ms() { echo $(($(date +%s%N) / 1000000)); }
fresh=(); again=(); cli=()
for i in $(seq "$runs"); do
  home="$(mktemp -d)"
  fresh+=("$("$build/tavernix" --home "$home" --startup-time 2>/dev/null)")
  again+=("$("$build/tavernix" --home "$home" --startup-time 2>/dev/null)")
  t0=$(ms); "$build/tavernix-cli" --home "$home" status >/dev/null 2>&1; t1=$(ms)
  cli+=("$((t1 - t0))")
  rm -rf "$home"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
f=$(median "${fresh[@]}"); a=$(median "${again[@]}"); c=$(median "${cli[@]}")
echo "sign-in page, fresh installation: ${f} ms (median of $runs; includes the splash's 100 ms pause)"
echo "sign-in page, second start:       ${a} ms"
echo "tavernix-cli status (baseline):   ${c} ms"
awk -v f="$f" -v c="$c" 'BEGIN { if (c > 0) printf "ratio fresh start / cli status: %.1f\n", f / c }'
