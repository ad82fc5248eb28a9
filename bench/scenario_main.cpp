// The scenario benchmark: the map with 10, 50, 200, 500 and 1000 AI animals of mixed species, every one
// simulated every step, stepped one physics step per frame. Per step it reports the median and the
// 99th percentile of the whole frame and of its parts, the simulated-to-real time ratio, and the
// floor: the physics engine alone stepping the same bodies and shapes on the same map.
//
//   zevo_bench_scenario [--animals 10,50,200,500,1000] [--steps 500] [--warmup 100] [--scene MapTest]
//                       [--out FILE.json] [--smoke]
//
// --smoke: 10 animals, a few seconds in all, for the CI; it fails (exit 1) when the scenario does not
// set up or does not step.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_world.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

#ifndef ZEVO_BENCH_RESULTS_DIR
// Used when the build defines no directory; being relative, it depends on where the program is
// started.
#define ZEVO_BENCH_RESULTS_DIR "bench/results"
#endif

namespace {

using zevo_bench::Clock;
using zevo_bench::PhaseTimes;

// Values as parse leaves them: steps is at least 1, warmup at least 0, and out is never empty. An
// empty scene is handed on to the scenario as it is.
struct Options {
  std::vector<int> animals{10, 50, 200, 500, 1000};
  int steps = 500;
  int warmup = 100;
  std::string scene;
  std::string out;
  bool smoke = false;
  bool verbose = false;
};

// Stays all zero when there were no samples, so a zero here can mean that nothing was measured.
struct Stat {
  double median = 0.0, p99 = 0.0, mean = 0.0;  // milliseconds
};

// Takes seconds and returns milliseconds. The vector is passed by value because it is sorted here,
// while the caller's samples keep their frame order.
Stat stat_of(std::vector<double> v) {
  Stat s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) {
    // Nearest rank.
    const auto k = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    // Ranks count from one and indexes from zero: for 250 samples 0.99 gives 247.5, rounded up to
    // rank 248, index 247. With only 10 samples the result is simply the largest.
    return v[std::min(v.size() - 1, k == 0 ? 0 : k - 1)] * 1e3;
  };
  // An even count averages the two middle values, so 1, 2, 3 and 4 ms give 2.5.
  s.median = v.size() % 2 ? v[v.size() / 2] * 1e3 : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]) * 1e3;
  s.p99 = at(0.99);
  double sum = 0.0;
  for (double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size()) * 1e3;
  return s;
}

// Parallel lists in seconds with one entry per counted frame; add keeps them equally long, so an
// index means the same frame in each.
struct Samples {
  std::vector<double> whole, fixed_begin, component_steps, physics, frame_steps, animation, after_animation, other;
  // The rest of the frame is found by subtracting the six timed parts from the whole. It is held
  // at zero, since separately taken times can add up to slightly more than the whole.
  void add(const PhaseTimes& t) {
    whole.push_back(t.whole);
    // Frame-begin, render and frame-end systems, after-render and interface steps, destroys.
    other.push_back(std::max(0.0, t.whole - t.fixed_begin - t.component_steps - t.physics - t.frame_steps -
                                      t.animation - t.after_animation));
    fixed_begin.push_back(t.fixed_begin);
    component_steps.push_back(t.component_steps);
    physics.push_back(t.physics);
    frame_steps.push_back(t.frame_steps);
    animation.push_back(t.animation);
    after_animation.push_back(t.after_animation);
  }
};

// Steps `n` frames of one physics step each under the clock; frames that ran another number of
// physics steps are not counted. `after` runs after each frame, outside the measurement.
template <class StepFn, class AfterFn>
Samples measure(zevo_bench::PhaseClock& clock, int n, StepFn&& step, AfterFn&& after) {
  Samples s;
  for (int i = 0; i < n; ++i) {
    // Must come before the step, so that the phase times and the step count read below belong to
    // this frame.
    clock.begin_frame();
    const auto t0 = Clock::now();
    step();
    clock.frame().whole = std::chrono::duration<double>(Clock::now() - t0).count();
    // A frame with no physics step or with several would distort figures meant per step. The
    // result can therefore hold fewer than n samples, even none.
    if (clock.frame().fixed_steps == 1) s.add(clock.frame());
    // Runs for uncounted frames too, so whatever it records has one entry per frame, not per
    // sample.
    after();
  }
  return s;
}

nlohmann::json to_json(const Stat& s) { return {{"median_ms", s.median}, {"p99_ms", s.p99}, {"mean_ms", s.mean}}; }

// In units per second; a body must exceed it to count as thrown.
constexpr float kLaunchSpeed = 100.0f;

// Results for one animal count. The first half comes from the full scenario, the floor fields from
// the replay of the same bodies with physics alone.
struct Row {
  int animals = 0;
  // ready is taken after the warm-up, active and alive at the end of the measured steps.
  int ready = 0, active = 0, alive = 0;
  std::size_t listed = 0;  // the scene's creature list: the placed animals and the player's, if any
  // bodies counts the whole physics world of the scenario, copied only the bodies handed to the
  // floor, and floor_bodies those the floor world really holds. The last two must agree for the
  // run to pass.
  std::size_t bodies = 0, copied = 0, floor_bodies = 0;
  int unsupported_shapes = 0;
  int launched = 0;  // animals the physics threw faster than kLaunchSpeed during the run
  Stat whole, fixed_begin, component_steps, physics, frame_steps, animation, after_animation, other;
  Stat floor_whole, floor_physics;
  double sim_real = 0.0, floor_sim_real = 0.0;
  double whole_over_floor = 0.0;
  std::size_t samples = 0, floor_samples = 0;
};

double sum(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

// Measures the scenario first, because the floor replays what it recorded. scene_used receives the
// name of the scene that was actually loaded.
Row run(int animals, const Options& o, std::string& scene_used) {
  Row r;
  r.animals = animals;
  std::vector<zevo_bench::BodyCopy> bodies;
  std::vector<std::vector<engine::Vec3>> velocities;
  double fixed_delta = 0.02;
  {
    // The scenario lives in its own block and is destroyed before the floor world is built, so the
    // two never run side by side. Only the copied bodies, velocities, step length and results
    // outlive it.
    zevo_bench::ScenarioOptions so;
    so.animals = animals;
    so.scene = o.scene;
    zevo_bench::ScenarioWorld scenario(so);
    scene_used = scenario.scene_name();
    fixed_delta = scenario.fixed_delta();
    zevo_bench::PhaseClock clock(scenario.world());
    // Warm-up steps bypass measure, so they give no samples and no recorded velocities.
    scenario.steps(o.warmup);
    r.ready = scenario.ready_count();
    // Start positions are matched to the animals by index at the end, which relies on the order of
    // animals() staying the same during the run.
    std::vector<engine::Vec3> start;
    for (SpeciesFrame* a : scenario.animals()) start.push_back(a->transform().position());
    // The floor starts from the bodies as they are now and replays their velocities.
    bodies = zevo_bench::copy_bodies(scenario);
    velocities.reserve(static_cast<std::size_t>(o.steps));
    // One flag per copied body. The same index is used for the flags, the velocities and
    // animals(), so all three must keep the same order.
    std::vector<bool> launched(bodies.size(), false);
    const Samples s = measure(
        clock, o.steps, [&] { scenario.step(); },
        [&] {
          // Recorded after every frame, counted or not, which gives the floor one set of
          // velocities for each of its steps.
          velocities.push_back(zevo_bench::body_velocities(scenario));
          // A body faster than any animal runs was thrown by the physics; counted once per animal.
          const auto& v = velocities.back();
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i].length() > kLaunchSpeed && !launched[i]) {
              launched[i] = true;
              // Counted before the verbose check, so the total does not depend on that option.
              ++r.launched;
              if (!o.verbose) continue;
              SpeciesFrame* a = scenario.animals()[i];
              const engine::Vec3 p = a->transform().position();
              std::fprintf(stderr, "  step %zu: %s #%zu speed %.0f at (%.1f %.1f %.1f) posY %.2f ground %d water %d %s\n",
                           velocities.size(), a->type().name.c_str(), i, v[i].length(), p.x, p.y, p.z, a->posY,
                           a->IsOnGround, a->IsInWater, a->behavior.c_str());
            }
          }
        });
    std::map<std::string, int> behaviours;
    double moved = 0.0;
    for (std::size_t i = 0; i < scenario.animals().size(); ++i) {
      SpeciesFrame* a = scenario.animals()[i];
      r.active += a->IsActive ? 1 : 0;
      r.alive += a->IsDead ? 0 : 1;
      ++behaviours[a->behavior.str()];
      // Straight-line distance from the position after warm-up, not the length of the path walked.
      const float d = engine::distance(a->transform().position(), start[i]);
      moved += d;
      if (o.verbose && d > 500.0f) {
        const engine::Vec3 p = a->transform().position();
        std::fprintf(stderr, "  far: %s #%zu from (%.0f %.0f %.0f) to (%.0f %.0f %.0f), %s, dead %d, scale %.2f\n",
                     a->type().name.c_str(), i, start[i].x, start[i].y, start[i].z, p.x, p.y, p.z, a->behavior.c_str(),
                     a->IsDead ? 1 : 0, a->transform().world_scale().x);
      }
    }
    if (o.verbose) {
      // The lower bound of 1 avoids dividing by zero when there are no animals.
      std::fprintf(stderr, "  moved %.1f on average over %d steps; activities:", moved / std::max<std::size_t>(1, start.size()),
                   o.steps);
      for (const auto& [b, n] : behaviours) std::fprintf(stderr, " %s %d", b.empty() ? "(none)" : b.c_str(), n);
      std::fprintf(stderr, "\n");
    }
    // Read here because the scenario's world is gone once this block ends.
    r.bodies = engine::PhysicsWorld::of(scenario.world()).body_count();
    r.listed = scenario.manager()->creaturesList.size();
    r.samples = s.whole.size();
    r.whole = stat_of(s.whole);
    r.fixed_begin = stat_of(s.fixed_begin);
    r.component_steps = stat_of(s.component_steps);
    r.physics = stat_of(s.physics);
    r.frame_steps = stat_of(s.frame_steps);
    r.animation = stat_of(s.animation);
    r.after_animation = stat_of(s.after_animation);
    r.other = stat_of(s.other);
    // Simulated time over measured time: 500 samples of 0.02 s are 10 s, and if they took 2 s the
    // ratio is 5. The tiny lower bound prevents a division by zero when nothing was sampled.
    r.sim_real = static_cast<double>(s.whole.size()) * fixed_delta / std::max(1e-12, sum(s.whole));
  }
  r.copied = bodies.size();
  for (const auto& b : bodies) r.unsupported_shapes += b.unsupported_shapes;
  {
    zevo_bench::FloorWorld floor(bodies, velocities, 1);
    zevo_bench::PhaseClock clock(floor.world());
    // Runs as many steps as velocities were recorded, through the same measure function, so both
    // sides are timed and filtered alike. Nothing needs doing between frames.
    const Samples s = measure(clock, o.steps, [&] { floor.step(); }, [] {});
    r.floor_bodies = floor.body_count();
    r.floor_samples = s.whole.size();
    r.floor_whole = stat_of(s.whole);
    r.floor_physics = stat_of(s.physics);
    r.floor_sim_real = static_cast<double>(s.whole.size()) * fixed_delta / std::max(1e-12, sum(s.whole));
  }
  // Compares medians, which single slow frames hardly move: 6 ms over a floor of 1.5 ms gives 4.
  // Zero stands for a floor that was not measured.
  r.whole_over_floor = r.floor_whole.median > 0.0 ? r.whole.median / r.floor_whole.median : 0.0;
  return r;
}

// Splits at commas and keeps the given order, so the runs and table rows follow it. Zero, negative
// and non-numeric items throw, as does the gap in "10,,50", because atoi turns it into 0.
std::vector<int> parse_counts(const std::string& s) {
  std::vector<int> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ',')) {
    const int n = std::atoi(item.c_str());
    if (n <= 0) throw std::runtime_error("bad animal count: " + item);
    out.push_back(n);
  }
  return out;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i onto the value, so the loop doesn't read it again as an option. A missing value
    // throws, which main reports with exit code 1.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--animals") {
      o.animals = parse_counts(value());
    } else if (a == "--steps") {
      // Text that is not a number becomes 0 and is raised to 1, so at least one frame is always
      // run.
      o.steps = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--warmup") {
      o.warmup = std::max(0, std::atoi(value().c_str()));
    } else if (a == "--scene") {
      o.scene = value();
    } else if (a == "--out") {
      o.out = value();
    } else if (a == "--smoke") {
      o.smoke = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("zevo_bench_scenario [--animals 10,50,200,500,1000] [--steps 500] [--warmup 100] [--scene NAME] "
                  "[--out FILE.json] [--smoke] [--verbose]\n");
      std::exit(0);
    } else {
      throw std::runtime_error("unknown argument " + a);
    }
  }
  // Applied after all arguments are read, so the position of --smoke doesn't matter. It replaces
  // any --animals list but only caps the steps: 500 become 100, while 40 stay 40.
  if (o.smoke) {
    o.animals = {10};
    o.steps = std::min(o.steps, 100);
    o.warmup = std::min(o.warmup, 25);
  }
  // Chosen last because the name depends on smoke; a smoke run thus doesn't overwrite the results
  // of a full one.
  if (o.out.empty()) {
    o.out = std::string(ZEVO_BENCH_RESULTS_DIR) + (o.smoke ? "/scenario-smoke.json" : "/scenario.json");
  }
  return o;
}

std::string utc_now() {
  const std::time_t t = std::time(nullptr);
  char buf[32];
  // The text takes 20 characters and a terminator, which fits the buffer.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return buf;
}

void print_table(const std::vector<Row>& rows, const std::string& scene, unsigned cores, const std::string& date) {
  std::printf("\nScenario %s, %s, %u cores; ms per physics step, median / p99\n", scene.c_str(), date.c_str(), cores);
  std::printf("%7s | %13s | %13s | %13s | %13s | %13s | %13s | %13s | %8s | %13s | %6s\n", "animals",
              "whole step", "physics", "creature step", "frame steps", "animation", "after anim", "other",
              "sim/real", "floor", "/floor");
  const auto cell = [](const Stat& s) {
    // All cells of a row are formatted before printf reads them, so each needs its own buffer. A
    // row uses exactly eight, seven for the scenario and one for the floor; a ninth column would
    // overwrite the first unless this ring grows as well.
    static char buf[8][32];
    static int k = 0;
    k = (k + 1) % 8;
    // Two fields of six characters and the slash make 13, the width of the column.
    std::snprintf(buf[k], sizeof buf[k], "%6.3f/%6.3f", s.median, s.p99);
    return buf[k];
  };
  for (const Row& r : rows) {
    std::printf("%7d | %13s | %13s | %13s | %13s | %13s | %13s | %13s | %8.1f | %13s | %6.1f\n", r.animals,
                cell(r.whole), cell(r.physics), cell(r.component_steps), cell(r.frame_steps), cell(r.animation),
                cell(r.after_animation), cell(r.other), r.sim_real, cell(r.floor_whole), r.whole_over_floor);
  }
  for (const Row& r : rows) {
    if (r.launched > 0) {
      std::printf("animals %d: %d thrown by the physics faster than %.0f units/s during the run\n", r.animals,
                  r.launched, static_cast<double>(kLaunchSpeed));
    }
    // Printed only when a count is off, so a table without such lines means that all animals were
    // set up and active and all shapes and bodies were carried over.
    if (r.ready != r.animals || r.active != r.animals || r.unsupported_shapes != 0 || r.floor_bodies != r.copied) {
      std::printf("animals %d: set up %d, active %d, alive %d, bodies %zu, copied %zu, floor bodies %zu, shapes not "
                  "copied %d\n",
                  r.animals, r.ready, r.active, r.alive, r.bodies, r.copied, r.floor_bodies, r.unsupported_shapes);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    // May be 0 when the platform can't tell.
    const unsigned cores = std::thread::hardware_concurrency();
    const std::string date = utc_now();
    std::vector<Row> rows;
    std::string scene;
    for (int n : o.animals) {
      // Progress goes to stderr, which keeps the table on stdout free of it.
      std::fprintf(stderr, "scenario: %d animals...\n", n);
      // Each run writes scene again, so the table and the file carry the name from the last one.
      rows.push_back(run(n, o, scene));
    }
    print_table(rows, scene, cores, date);

    nlohmann::json doc;
    doc["date"] = date;
    doc["cores"] = cores;
    doc["scene"] = scene;
    doc["steps"] = o.steps;
    doc["warmup_steps"] = o.warmup;
    doc["fixed_delta"] = 0.02;
    doc["smoke"] = o.smoke;
#ifdef NDEBUG
    // Stored with the results because times from builds with and without assertions are not
    // comparable.
    doc["build"] = "release";
#else
    doc["build"] = "debug";
#endif
    for (const Row& r : rows) {
      // The entry starts as null and the first push_back turns it into an array.
      doc["results"].push_back({{"animals", r.animals},
                                {"set_up", r.ready},
                                {"active", r.active},
                                {"creatures_listed", r.listed},
                                {"alive", r.alive},
                                {"bodies", r.bodies},
                                {"samples", r.samples},
                                {"whole", to_json(r.whole)},
                                {"physics", to_json(r.physics)},
                                {"creature_steps", to_json(r.component_steps)},
                                {"fixed_begin", to_json(r.fixed_begin)},
                                {"frame_steps", to_json(r.frame_steps)},
                                {"animation", to_json(r.animation)},
                                {"after_animation", to_json(r.after_animation)},
                                {"other", to_json(r.other)},
                                {"sim_real", r.sim_real},
                                {"launched", r.launched},
                                {"floor",
                                 {{"bodies", r.floor_bodies},
                                  {"samples", r.floor_samples},
                                  {"whole", to_json(r.floor_whole)},
                                  {"physics", to_json(r.floor_physics)},
                                  {"sim_real", r.floor_sim_real}}},
                                {"whole_over_floor", r.whole_over_floor}});
    }
    std::filesystem::create_directories(std::filesystem::path(o.out).parent_path());
    std::ofstream(o.out) << doc.dump(2) << "\n";
    std::printf("\nresults: %s\n", o.out.c_str());

    // Checked after the table and file are written, so a failed run still leaves its figures to
    // look at. Thrown or dead animals and shapes that were not copied are reported but don't fail
    // the run.
    bool ok = true;
    for (const Row& r : rows) {
      if (r.ready != r.animals || r.active != r.animals || r.samples == 0 || r.floor_samples == 0 ||
          r.floor_bodies != r.copied) {
        ok = false;
      }
    }
    if (!ok) {
      std::fprintf(stderr, "scenario: not every animal was set up and active, or a run measured nothing\n");
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    // Bad arguments and errors thrown during a run end here with exit code 1; after such an error
    // no results file is written for the counts already finished.
    std::fprintf(stderr, "zevo_bench_scenario: %s\n", e.what());
    return 1;
  }
}
