#!/usr/bin/env bash
# Installs what is missing, builds and runs every test suite: the debug build (warnings as errors),
# g++ with address and undefined-behaviour sanitizers, clang with the same, and the thread sanitizer
# over the tests that use threads.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
suites=(${ZEVO_SUITES:-dev asan clang-asan tsan})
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
done

if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed: ${suites[*]}"
