#!/usr/bin/env bash
# Builds the benchmarks (their own preset, build/bench) and runs them: scripts/bench.sh [FILTER]
# [more benchmark flags]. Every figure is a ratio to a baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/ccache-env.sh
cmake --preset bench -Wno-dev >/dev/null
cmake --build --preset bench -j"$(nproc)"
filter="${1:-.}"
shift || true
for program in tessel_bench tessel_shell_bench tessel_editor_bench; do
  build/bench/bench/$program --benchmark_filter="$filter" "$@"
done
