#!/usr/bin/env bash
# Lints first, then builds everything and runs every test: the C++ tests in a plain and in a sanitizer
# build, the file service's concurrency tests under ThreadSanitizer, the page's tests, the end-to-end tests
# of the real executable under Xvfb, and a bounded fuzzing run. VP_JOBS (default: the number of cores) is
# how many compile, clang-tidy and test jobs run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
source scripts/node.sh
vp_node_use

echo "== lint"
# The page's ESLint and the C++ formatting need nothing built; clang-tidy runs after the test build,
# which writes the compile commands it reads.
(cd page && npx eslint .)
(cd page && npx prettier --check .)
# The shell's page scripts: plain browser scripts, with a configuration of their own.
page/node_modules/.bin/eslint -c page/eslint.shell-scripts.config.js src/shell
page/node_modules/.bin/prettier --config page/.prettierrc.json --check 'src/shell/**/*.js'
git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format-16 --dry-run --Werror

echo "== test build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVP_TEST_BUILD=ON
cmake --build build/test -j "$jobs"

echo "== clang-tidy"
# clang 16 names C++23 c++2b, and libstdc++ 12 offers std::expected only to a compiler that announces
# C++20 concepts in full.
run-clang-tidy-16 -p build/test -quiet -j "$jobs" -extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts \
  -extra-arg=-D__cpp_concepts=202002L -extra-arg=-Wno-builtin-macro-redefined \
  -extra-arg=-Wno-unknown-warning-option \
  "$PWD/(src|tests|tools|bench)/" > build/test/clang-tidy.log 2>&1 || {
  grep -E "(warning|error):" build/test/clang-tidy.log | sort -u
  echo "clang-tidy found faults (full output: build/test/clang-tidy.log)"
  exit 1
}

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVP_SANITIZE=ON -DVP_BUILD_BENCH=OFF \
  -DVP_BUILD_PAGE=OFF -DVP_PAGE_DIST="$PWD/build/test/page-dist"
cmake --build build/asan -j "$jobs"

echo "== ThreadSanitizer build (the file service's concurrency tests)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVP_SANITIZE=thread -DVP_BUILD_BENCH=OFF \
  -DVP_BUILD_PAGE=OFF -DVP_PAGE_DIST="$PWD/build/test/page-dist"
cmake --build build/tsan -j "$jobs" --target fsops_tests

echo "== page tests"
(cd page && npx vitest run)

echo "== C++ tests"
ctest --test-dir build/test --output-on-failure --timeout 600 -j "$jobs" -LE 'e2e|slow'

echo "== C++ tests under ASan + UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure --timeout 600 -j "$jobs" -LE 'e2e|slow|no-sanitizer'

echo "== C++ tests under TSan"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure --timeout 600 -j "$jobs" -R '^Concurrency\.'

echo "== end-to-end tests"
# Each suite runs its own X server, WebDriver and program: at most four at once.
ctest --test-dir build/test --output-on-failure --timeout 600 -j "$((jobs < 4 ? jobs : 4))" -L 'e2e|slow'

if [[ -x scripts/fuzz.sh ]]; then
  echo "== fuzzing"
  scripts/fuzz.sh
fi
