/*
 * Prepares and drives a run of one scene. The platform services and the content are set up first,
 * then a scene is loaded into the world, and a loop steps that world while a monitor samples it.
 * Setup failures come back as null or false, with the reason in an error string the caller may
 * leave out. The loop takes each frame from a replay while one has frames left, else from a fixed
 * delta, and the caller's hooks run between frames.
 */
#include "app/game_run.hpp"

#include <chrono>
#include <cmath>
#include <exception>
#include <fmt/format.h>

#include "engine/app/engine_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/input/input_log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/pool.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"

std::unique_ptr<engine::StandInPlatform> start_desktop_services(bool open_urls, std::string* error) {
  std::unique_ptr<engine::StandInPlatform> services;
  try {
    services = std::make_unique<engine::StandInPlatform>(engine::app().data_folder());
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  // Reached only once the services exist, so a failed start leaves the application's opener as it
  // was.
  engine::app().set_url_opener(open_urls ? engine::Application::UrlOpener(engine::open_url_in_desktop_browser)
                                         : engine::Application::UrlOpener());
  return services;
}

void prepare_game_content() {
  engine::register_engine_types();
  register_game_types();
  engine::Localization& texts = engine::Localization::instance();
  texts.load_content();
  texts.set_language("English");
}

bool load_game_scene(engine::World& world, std::string_view scene, std::string* error) {
  engine::Scenes& scenes = engine::scenes(world);
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // A negative index means the build does not know the name. When it has other scenes the message
  // lists them; an empty list falls through to the next check, which names the content folder
  // instead.
  if (scenes.build_index(scene) < 0 && scenes.scene_count() > 0) {
    std::string names;
    for (const std::string& s : scenes.build_list()) names += (names.empty() ? "" : ", ") + s;
    return fail(fmt::format("the build has no scene '{}'; its scenes are {}", scene, names));
  }
  if (scenes.build_index(scene) < 0) {
    // Most often the binary runs from outside the tree and found no content at all.
    return fail(fmt::format("the build has no scene '{}' (the content folder looked in is '{}'; set ZEVO_CONTENT_DIR "
                            "to the game's content folder)",
                            scene, engine::assets().root().string()));
  }
  // Started straight into the first map's scene, as the lobby would have selected it: the player's
  // placement and stored position are looked up per selected map.
  if (scene == "GameScene" && PlayerPrefsKey::SceneId() <= 0) PlayerPrefsKey::SetSceneId(1);
  if (!scenes.load(scene)) return fail("scene '" + std::string(scene) + "' failed to load");
  world.step_frame(1.0 / 60.0);  // the switch happens at the end of a frame
  // A true result from load is not enough, as the switch comes later: the active name after the
  // step proves it. The request may be a path, so it goes through name_of before the comparison.
  if (scenes.active_scene_name() != engine::Assets::name_of(scene)) {
    return fail("scene '" + std::string(scene) + "' did not become active");
  }
  return true;
}

RunSummary run_game(engine::World& world, RunMonitor& monitor, const GameRunOptions& options) {
  using clock = std::chrono::steady_clock;
  const double start = world.time().time;
  const double end = start + options.seconds;
  const auto wall0 = clock::now();
  double next_minute = start + 60.0;
  std::int64_t frame = 0;
  // Stop half a frame early rather than run one frame past the end.
  const bool to_end = options.replay_to_end && options.replay;
  // With steps of 1/60 and 60 seconds, frame 3600 still runs (59.983 + 0.008 < 60). After it the
  // time is about 60, and the half frame ends the loop even if rounding left it slightly below.
  while (to_end ? !options.replay->finished() : world.time().time + options.frame_dt * 0.5 < end) {
    if (options.stop && options.stop()) break;
    if (options.before_frame) options.before_frame(world, frame);
    const auto t0 = clock::now();
    if (options.replay && !options.replay->finished()) {
      options.replay->step();
    } else {
      world.step_frame(options.frame_dt);
    }
    // Times the step alone: the hooks stay out of the frame times but do count in wall_seconds.
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    monitor.sample(ms);
    ++frame;
    // The 1e-9 absorbs rounding, since 3600 additions of 1/60 can land just under 60.
    if (options.on_minute && world.time().time + 1e-9 >= next_minute) {
      options.on_minute(monitor.summary());
      next_minute += 60.0;
    }
  }
  RunSummary s = monitor.summary();
  // The monitor leaves these fields at their defaults, so the summaries handed to on_minute lack
  // them.
  s.scene = engine::scenes(world).active_scene_name();
  s.seed = world.seed();
  s.wall_seconds = std::chrono::duration<double>(clock::now() - wall0).count();
  s.sim_real_ratio = s.wall_seconds > 0.0 ? (world.time().time - start) / s.wall_seconds : 0.0;
  return s;
}
