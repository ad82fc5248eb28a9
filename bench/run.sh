#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks; results go to bench/results/ (not committed).
#
#   bench/run.sh            the scenario (10, 50, 200, 500, 1000 animals) and every micro-benchmark
#   bench/run.sh --smoke    the scenario with 10 animals for a few seconds (CI: it keeps building and running)
#
# ZEVO_BENCH_BUILD_DIR builds somewhere else than the preset's build/release (same release settings).
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
for a in "$@"; do
  case "$a" in
    --smoke) smoke=1 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "bench/run.sh: unknown argument $a" >&2; exit 2 ;;
  esac
done

jobs="${ZEVO_BENCH_JOBS:-6}"
targets=(zevo_bench_scenario)
[[ $smoke == 1 ]] || targets+=(zevo_bench)
if [[ -n "${ZEVO_BENCH_BUILD_DIR:-}" ]]; then
  build="$ZEVO_BENCH_BUILD_DIR"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEVO_WERROR=ON -DZEVO_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target "${targets[@]}" -j "$jobs"
else
  build=build/release
  cmake --preset release >/dev/null
  cmake --build --preset release --target "${targets[@]}" -j "$jobs"
fi

mkdir -p bench/results
if [[ $smoke == 1 ]]; then
  exec "$build/bench/zevo_bench_scenario" --smoke
fi

"$build/bench/zevo_bench_scenario" --out bench/results/scenario.json
"$build/bench/zevo_bench" --benchmark_out=bench/results/micro.json --benchmark_out_format=json
echo "results: bench/results/scenario.json bench/results/micro.json"
