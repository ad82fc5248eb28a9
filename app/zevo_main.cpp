// zevo: the game. Opens a window where there is a display; --headless (or no display) runs the same
// loop without one for --seconds of simulated time and prints a summary.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/headless.hpp"
#include "engine/app/options.hpp"
#include "engine/app/session.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/application.hpp"
#include "engine/window/window.hpp"
#include "engine/scene/world.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = engine::parse_app_options(args, error);
  if (!options) {
    std::fprintf(stderr, "zevo: %s\n%s", error.c_str(), engine::app_usage().c_str());
    return 2;
  }
  if (options->help) {
    std::printf("%s", engine::app_usage().c_str());
    return 0;
  }
  if (!engine::app().configure(options->app_id, options->data_dir)) {
    std::fprintf(stderr, "zevo: cannot use the application identifier '%s'\n", options->app_id.c_str());
    return 2;
  }
  engine::World world(engine::WorldSettings{.seed = options->seed});
  engine::AppSession session(world);
  // Until the game scene is assembled the executable shows the first map's terrain, lake and trees.
  if (engine::scenes(world).build_index("MapTest") >= 0) engine::scenes(world).load("MapTest");
  if (!options->headless && engine::display_available()) {
    engine::WindowOptions w;
    if (options->seconds_given || !options->screenshot.empty()) w.seconds = options->seconds;
    w.screenshot = options->screenshot;
    w.paced = options->screenshot.empty();
    const engine::WindowRun run = engine::run_window(world, w);
    if (run.status != engine::WindowStatus::Unavailable) {
      std::printf("{\"window\": \"%s\", \"frames\": %lld, \"fixed_steps\": %lld, \"game_seconds\": %.3f, "
                  "\"wall_seconds\": %.3f}\n",
                  engine::to_string(run.status), static_cast<long long>(run.frames),
                  static_cast<long long>(run.fixed_steps), run.game_seconds, run.wall_seconds);
      if (run.status == engine::WindowStatus::Failed) {
        std::fprintf(stderr, "zevo: %s\n", run.error.c_str());
        return 1;
      }
      return 0;
    }
    std::fprintf(stderr, "zevo: no window (%s); running headless\n", run.error.c_str());
  }
  const engine::HeadlessRun run = engine::run_headless(world, options->seconds);
  std::printf("{\"frames\": %lld, \"fixed_steps\": %lld, \"game_seconds\": %.3f, \"wall_seconds\": %.3f}\n",
              static_cast<long long>(run.frames), static_cast<long long>(run.fixed_steps), run.game_seconds,
              run.wall_seconds);
  return 0;
}
