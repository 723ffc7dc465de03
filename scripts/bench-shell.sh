#!/usr/bin/env bash
# Prints the shell's figures beside a bare WebKitGTK window: exec to page painted (seen from outside the
# process), cold start, command round trip and raw-byte throughput. Builds what it needs in build/bench
# (optimised, without the test build's automation; VP_JOBS compile jobs, default: the number of cores).
# `--only painted|start|channel|memory` runs one part; `--only breakdown` shows where the time from exec to
# page painted goes, step by step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
source scripts/node.sh
vp_node_use
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVP_TEST_BUILD=OFF >/dev/null
cmake --build build/bench -j "$jobs" --target velloran-planner vp-shell-probe bare-webkit-host paint-watch \
  vp-start-trace
exec dbus-run-session -- env NO_AT_BRIDGE=1 /usr/bin/python3 bench/shell/bench.py \
  build/bench/tests/shell/vp-shell-probe build/bench/bench/shell/bare-webkit-host \
  build/bench/src/main/velloran-planner build/bench/bench/shell/paint-watch "$@"
