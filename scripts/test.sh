#!/usr/bin/env bash
# Every test for both targets: Linux (plain, with AddressSanitizer + UBSan, and the concurrency
# tests under ThreadSanitizer) and Windows (cross-built, run under Wine). Installs what it needs.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
source scripts/ccache-env.sh
jobs=$(nproc)
status=0
passed=0
failed=0
timings=()
# Runs a command; a failure marks the run as failed and returns non-zero.
step() {
  echo "==== $*"
  "$@" && return 0
  echo "==== FAILED: $*"
  status=1
  return 1
}

# Every source file follows the repository's .clang-format.
format_check() { git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; }
step format_check

for preset in linux linux-asan linux-tsan windows; do
  started=$SECONDS
  targets=()
  # ThreadSanitizer runs the concurrency tests only, so it builds only their programs.
  [ "$preset" = linux-tsan ] && targets=(--target concurrency_tests)
  # A configuration that does not build runs no tests: stale programs from an earlier build would
  # otherwise be counted. It counts as one failed test.
  if ! step cmake --preset "$preset" -Wno-dev >/dev/null ||
    ! step cmake --build --preset "$preset" -j"$jobs" "${targets[@]}"; then
    failed=$((failed + 1))
    timings+=("$preset $((SECONDS - started)) s (build FAILED)")
    continue
  fi
  log=$(mktemp)
  step ctest --preset "$preset" -j"$jobs" > >(tee "$log")
  wait $! 2>/dev/null
  # "100% tests passed, 0 tests failed out of 16"
  if read -r f t < <(sed -nE 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1); then
    passed=$((passed + t - f))
    failed=$((failed + f))
  else
    echo "==== FAILED: no ctest summary for $preset"
    status=1
    failed=$((failed + 1))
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

ccache --show-stats 2>/dev/null | grep -iE '^ *(hits|misses|cacheable)' | sed 's/^/ccache: /' || true
echo "time per step: $(IFS=,; echo "${timings[*]}" | sed 's/,/, /g'); whole run $SECONDS s"
if [ $status -eq 0 ]; then echo "all test suites passed"; else echo "some test suites FAILED"; fi
echo "tests: $passed passed, $failed failed"
exit $status
