// The micro-benchmarks' main: Google Benchmark's, plus the release of the shared scenario world
// before the process's statics go.

#include <benchmark/benchmark.h>

#include <clocale>

#include "bench/bench_world.hpp"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  zevo_bench::release_shared_scenario();
  benchmark::Shutdown();
  return 0;
}
