#!/usr/bin/env bash
# Installs what is missing, builds and runs every test suite: the debug build (warnings as errors),
# g++ with address and undefined-behaviour sanitizers, clang with the same, the thread sanitizer
# over the tests that use threads, and the optimised build for the long end-to-end runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
suites=(${ZEVO_SUITES:-dev asan clang-asan tsan release})
failed=()
mkdir -p build
for preset in "${suites[@]}"; do
  echo "=== $preset ==="
  if ! cmake --preset "$preset" >"build/$preset.configure.log" 2>&1; then
    cat "build/$preset.configure.log"; failed+=("$preset"); continue
  fi
  rm -f "build/$preset.configure.log"
  if ! cmake --build --preset "$preset" -j "$jobs"; then
    failed+=("$preset"); continue
  fi
  if ! ctest --preset "$preset" -j "$jobs"; then
    failed+=("$preset")
  fi
  # CI machines share one disk with everything else: the sanitizer trees alone take tens of
  # gigabytes together, so a finished tree goes before the next is built. Release stays for the
  # benchmark smoke run.
  if [[ -n "${CI:-}" && "$preset" != release ]]; then rm -rf "build/$preset"; fi
done

# The benchmarks keep building and running: a seconds-long scenario in the optimised build.
if [[ " ${suites[*]} " == *" release "* ]]; then
  echo "=== bench smoke ==="
  if ! ZEVO_BENCH_JOBS="$jobs" bash bench/run.sh --smoke; then
    failed+=("bench-smoke")
  fi
  if [[ -n "${CI:-}" ]]; then rm -rf build/release; fi
fi

if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed: ${suites[*]}"
