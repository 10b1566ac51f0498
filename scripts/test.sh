#!/usr/bin/env bash
# Every test for both targets: Linux (plain, with AddressSanitizer + UBSan, and the concurrency
# tests under ThreadSanitizer) and Windows (cross-built, run under Wine). Installs what it needs.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
jobs=$(nproc)
status=0
step() {
  echo "==== $*"
  "$@" || { echo "==== FAILED: $*"; status=1; }
}

# Every source file follows the repository's .clang-format.
files=$(git ls-files '*.cpp' '*.h' | grep -v '^build/')
if [ -n "$files" ]; then step clang-format --dry-run -Werror $files; fi

for preset in linux linux-asan linux-tsan windows; do
  step cmake --preset "$preset" -Wno-dev >/dev/null || continue
  step cmake --build --preset "$preset" -j"$jobs" || continue
  step ctest --preset "$preset" -j"$jobs"
done
# The saved-state loader under libFuzzer for a fixed short budget.
step bash fuzz/run.sh 60

command -v wineserver >/dev/null && wineserver -k 2>/dev/null

if [ $status -eq 0 ]; then echo "all test suites passed"; else echo "some test suites FAILED"; fi
exit $status
