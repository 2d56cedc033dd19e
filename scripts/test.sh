#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest. In CI (CI=true) the tests are also
# built and run with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"
"$root/scripts/check-format.sh"
BUILD_DIR="$root/build" "$root/scripts/build.sh" -DTAVERNIX_BUILD_TESTS=ON -DTAVERNIX_SANITIZE=OFF -DTAVERNIX_WERROR=ON
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"
if [ "${CI:-}" = "true" ] || [ "${TAVERNIX_SANITIZE:-}" = "1" ]; then
  BUILD_DIR="$root/build-asan" "$root/scripts/build.sh" -DTAVERNIX_SANITIZE=ON -DTAVERNIX_BUILD_TESTS=ON -DTAVERNIX_BUILD_BENCH=OFF -DTAVERNIX_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"
fi
