#!/usr/bin/env bash
# Builds the request-path fuzzer with clang (libFuzzer, ASan, UBSan) in build/fuzz and runs it for a
# bounded time (VP_FUZZ_SECONDS, default 60). Fails when the fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${VP_FUZZ_SECONDS:-60}

cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz

# The seeds stay as they are; what the run learns goes to a scratch corpus in the build folder.
mkdir -p build/fuzz/corpus build/fuzz/artifacts
build/fuzz/asset_path_fuzz build/fuzz/corpus fuzz/corpus \
  -max_total_time="$seconds" -max_len=512 -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/artifacts/ 2>build/fuzz/last-run.log \
  || { tail -n 60 build/fuzz/last-run.log; echo "fuzz: crash found, see build/fuzz/artifacts/"; exit 1; }
grep -E '^stat::number_of_executed_units|^Done' build/fuzz/last-run.log || true
