#!/usr/bin/env bash
# Fuzzes the saved-state loader for a fixed time: fuzz/run.sh [seconds, default 60].
# New inputs go to a scratch corpus under build/fuzz; a crash, leak, hang (10 s), large allocation
# (over 64 MB) or failed property exits non-zero and leaves the input in build/fuzz/artifacts.
# Copy such an input into fuzz/regressions once fixed, so every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -Wno-dev >/dev/null
cmake --build "$build" -j2
mkdir -p "$build/corpus" "$build/artifacts"
exec "$build/state_load_fuzz" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=64 -rss_limit_mb=2048 \
  -max_len=8192 -dict=fuzz/state.dict -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
  "$build/corpus" fuzz/corpus fuzz/regressions
