// The window's frame time at each graphics quality level, on the game scene at its default
// population: the same world drawn for a while at every level in turn, unpaced. Needs a display
// (run it under xvfb-run for the software renderer). Prints one line per level and the ratio of
// each level's mean frame time to the lowest level's.
//
//   render_quality [--seconds N] [--width W] [--height H]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/kits/pool.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/window.hpp"

int main(int argc, char** argv) {
  double seconds = 3.0;
  int width = 1280, height = 720;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
  }
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "zevo-render-quality";
  std::filesystem::create_directories(data);
  engine::app().configure("com.tarnwick.carnotaurus", data);
  int status = 0;
  {
    engine::World world{engine::WorldSettings{.seed = 20}};
    engine::AppSession session{world};
    prepare_game_content();
    engine::app().set_screen_size(width, height);
    std::string error;
    if (!load_game_scene(world, "GameScene", &error)) {
      std::fprintf(stderr, "render_quality: %s\n", error.c_str());
      return 1;
    }
    engine::GraphicsQuality& q = engine::GraphicsQuality::instance();
    const std::vector<std::string> names = q.names();
    std::vector<double> ms;
    for (int level = 0; level < static_cast<int>(names.size()); ++level) {
      q.set_level(level);
      engine::WindowOptions o;
      o.width = width;
      o.height = height;
      o.paced = false;
      o.seconds = 0.5;  // uploads and warm-up, not counted
      engine::WindowRun run = engine::run_window(world, o);
      o.seconds = seconds;
      if (run.status == engine::WindowStatus::Finished) run = engine::run_window(world, o);
      if (run.status != engine::WindowStatus::Finished || run.frames <= 0) {
        std::fprintf(stderr, "render_quality: no window run: %s\n", run.error.c_str());
        status = 1;
        break;
      }
      ms.push_back(run.wall_seconds * 1000.0 / static_cast<double>(run.frames));
      std::printf("level %d %-10s %7.2f ms/frame (%lld frames)\n", level, names[static_cast<std::size_t>(level)].c_str(),
                  ms.back(), static_cast<long long>(run.frames));
      std::fflush(stdout);
    }
    for (std::size_t i = 0; i < ms.size(); ++i) {
      std::printf("%s%.2f", i ? " : " : "ratios to level 0: ", ms[i] / ms[0]);
    }
    std::printf("\n");
  }
  engine::Pool::set_template_factory({});
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return status;
}
