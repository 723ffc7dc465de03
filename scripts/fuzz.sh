#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build/fuzz and runs each for a bounded
# time (VP_FUZZ_SECONDS, default 20), side by side. Every folder fuzz/corpus/<name>/ holds the seeds of
# the target <name>_fuzz; arguments name the targets to run (default: all). Fails when a fuzzer finds a
# crash or a broken property. VP_JOBS (default: the number of cores) is how many compile jobs build them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
seconds=${VP_FUZZ_SECONDS:-20}

cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build build/fuzz -j "$jobs"

if (($# == 0)); then
  set -- $(cd fuzz/corpus && ls -d */ | tr -d /)
fi

# The longest input worth trying for each target.
max_len() {
  case "$1" in
    version) echo 256 ;;
    asset_path | header | workspace_path) echo 512 ;;
    manifest | channel_args) echo 4096 ;;
    *) echo 1024 ;;
  esac
}

# The seeds stay as they are; what a run learns goes to a scratch corpus in the build folder.
pids=()
for name in "$@"; do
  mkdir -p "build/fuzz/corpus/$name" "build/fuzz/artifacts/$name"
  "build/fuzz/${name}_fuzz" "build/fuzz/corpus/$name" "fuzz/corpus/$name" \
    -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$name/" 2>"build/fuzz/$name.log" &
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  name=${*:i+1:1}
  if wait "${pids[$i]}"; then
    echo "fuzz $name: $(grep -E '^stat::number_of_executed_units' "build/fuzz/$name.log" | awk '{print $2}') runs, clean"
  else
    tail -n 60 "build/fuzz/$name.log"
    echo "fuzz $name: crash found, see build/fuzz/artifacts/$name/"
    failed=1
  fi
done
exit "$failed"
