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
format_check() { git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; }
step format_check

passed=0
failed=0
timings=()
for preset in linux linux-asan linux-tsan windows; do
  started=$SECONDS
  targets=()
  # ThreadSanitizer runs the concurrency tests only, so it builds only their programs.
  [ "$preset" = linux-tsan ] && targets=(--target concurrency_tests)
  step cmake --preset "$preset" -Wno-dev >/dev/null || continue
  step cmake --build --preset "$preset" -j"$jobs" "${targets[@]}" || continue
  log=$(mktemp)
  step ctest --preset "$preset" -j"$jobs" > >(tee "$log")
  wait $! 2>/dev/null
  # "100% tests passed, 0 tests failed out of 16"
  if read -r f t < <(sed -nE 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1); then
    passed=$((passed + t - f))
    failed=$((failed + f))
  fi
  rm -f "$log"
  timings+=("$preset $((SECONDS - started)) s")
done
# The saved-state loader under libFuzzer for a fixed short budget.
started=$SECONDS
step bash fuzz/run.sh 60
timings+=("fuzz $((SECONDS - started)) s")

# The Wine server of the shared test prefix lingers a few seconds after its last program.
command -v wineserver >/dev/null && WINEPREFIX="${TMPDIR:-/tmp}/tessel-wine-$(id -u)" wineserver -k 2>/dev/null

echo "time per step: $(IFS=,; echo "${timings[*]}" | sed 's/,/, /g'); whole run $SECONDS s"
if [ $status -eq 0 ]; then echo "all test suites passed"; else echo "some test suites FAILED"; fi
echo "tests: $passed passed, $failed failed"
exit $status
