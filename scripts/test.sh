#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest. In CI (CI=true) the tests are also
# built and run with AddressSanitizer and UndefinedBehaviorSanitizer, and the report
# renderer's tests (its layout threads) with ThreadSanitizer.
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
if [ "${CI:-}" = "true" ] || [ "${TAVERNIX_TSAN:-}" = "1" ]; then
  # Only the test programs of the code that starts threads (the renderer's layout threads, the
  # processing window's run) and what they link: the whole tree once more would add a third
  # full build to CI. Optimised a little, with line tables only, for a quick build and
  # readable reports.
  BUILD_DIR="$root/build-tsan" BUILD_TARGETS="test_reports_ui test_payroll_ui" "$root/scripts/build.sh" -DTAVERNIX_TSAN=ON \
    -DTAVERNIX_BUILD_TESTS=ON -DTAVERNIX_BUILD_BENCH=OFF -DTAVERNIX_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
  # Any report fails the run; tests/support/tsan.supp says what is left out and why.
  (cd "$root/build-tsan" && export QT_QPA_PLATFORM=offscreen \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/support/tsan.supp" &&
    ./test_reports_ui &&
    ./test_payroll_ui --gtest_filter='NormalProcessingWindow.*:SingleItemRunWindow.*')
fi
