#!/usr/bin/env bash
# Builds the program and starts it (VP_JOBS compile jobs, default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
source scripts/node.sh
vp_node_use
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVP_BUILD_TESTS=OFF -DVP_BUILD_BENCH=OFF
cmake --build build/release -j "$jobs" --target velloran-planner
exec build/release/src/main/velloran-planner
