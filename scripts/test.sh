#!/usr/bin/env bash
# Lints first, then builds everything and runs every test: the C++ tests in a plain and in a sanitizer
# build, the page's tests, the end-to-end tests of the real executable under Xvfb, and a bounded
# fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== lint"
# The page's ESLint. The C++ formatting and static checks go beside it, so that every check of the
# sources runs before anything is built.
(cd page && npx eslint .)

echo "== test build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVP_TEST_BUILD=ON
cmake --build build/test -j "$jobs"

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVP_SANITIZE=ON -DVP_BUILD_BENCH=OFF \
  -DVP_BUILD_PAGE=OFF -DVP_PAGE_DIST="$PWD/build/test/page-dist"
cmake --build build/asan -j "$jobs"

echo "== page tests"
(cd page && npx vitest run)

echo "== C++ tests"
ctest --test-dir build/test --output-on-failure --timeout 600 -j "$jobs" -LE 'e2e|slow'

echo "== C++ tests under ASan + UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure --timeout 600 -j "$jobs" -LE 'e2e|slow|no-sanitizer'

echo "== end-to-end tests"
ctest --test-dir build/test --output-on-failure --timeout 600 -j 4 -L 'e2e|slow'

if [[ -x scripts/fuzz.sh ]]; then
  echo "== fuzzing"
  scripts/fuzz.sh
fi
