// zevo: the game. Opens a window at the splash screen where there is a display and plays the whole
// flow; --headless (or no display) runs the game scene without one for --seconds of simulated time,
// printing a line per simulated minute and a JSON summary at the end. --scene starts in any scene.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "app/run_options.hpp"
#include "engine/app/options.hpp"
#include "engine/app/session.hpp"
#include "engine/input/input_log.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/window.hpp"

namespace {

int run_headless_game(engine::World& world, const engine::AppOptions& options, engine::InputPlayer* replay) {
  // Takes its starting time and frame count from the world here, after the scene's load, so the
  // loading frame is not counted.
  RunMonitor monitor(world);
  GameRunOptions run;
  run.seconds = run_seconds(options, replay ? &replay->log() : nullptr);
  run.replay = replay;
  // Without --seconds the log itself decides the end. With --seconds 90 and a log of 60 seconds,
  // the last 30 are played in fixed frames; with --seconds 30 the log is cut short.
  run.replay_to_end = replay && !options.seconds_given;
  run.stop = interrupt_requested;
  run.on_minute = [](const RunSummary& s) {
    std::printf("%s\n", summary_line(s).c_str());
    // Output to a pipe or file is usually buffered in blocks; the flush lets a reader follow the
    // run minute by minute.
    std::fflush(stdout);
  };
  const RunSummary s = run_game(world, monitor, run);
  std::printf("%s\n", summary_json(s).c_str());
  if (interrupt_requested()) {
    std::fprintf(stderr, "zevo: interrupted after %.3f simulated seconds\n", s.game_seconds);
    // The shell's convention for a process ended by a signal: SIGINT (2) gives 130, SIGTERM (15)
    // gives 143. The JSON summary has been printed by then, as for a full run.
    return 128 + interrupt_signal();
  }
  return 0;
}

}  // namespace

// Exit codes: 2 when the request or the setup is refused before a world exists, 1 when loading,
// the window or saving the log fails, 128 plus the signal for an interrupted headless run, else 0.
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

  // Read before the options are checked, because that check quotes the log's seed in its message.
  std::optional<engine::InputLog> log;
  if (!options->replay.empty()) {
    log = engine::InputLog::load(options->replay, &error);
    if (!log) {
      std::fprintf(stderr, "zevo: cannot replay: %s\n", error.c_str());
      return 2;
    }
  }
  const bool display = engine::display_available();
  if (const std::string bad = check_run_options(*options, display, log ? &*log : nullptr); !bad.empty()) {
    std::fprintf(stderr, "zevo: %s\n", bad.c_str());
    return 2;
  }
  const bool windowed = !options->headless && display;
  // Installed before the scratch folder is made, so that a signal from here on cannot kill the
  // process and leave the folder behind. One that arrives during setup takes effect at the run
  // loop's first poll.
  if (!windowed) install_interrupt_handler();
  // Declared before the services and the world, so it is destroyed after them and the folder
  // outlasts everything that was given it.
  std::unique_ptr<ScratchFolder> scratch;
  std::filesystem::path data_dir = options->data_dir;
  if (!windowed && data_dir.empty()) {
    scratch = std::make_unique<ScratchFolder>();
    data_dir = scratch->path();
  }
  // Must come before the services, which are built on the data folder configured here.
  if (!engine::app().configure(options->app_id, data_dir)) {
    std::fprintf(stderr, "zevo: cannot use the application identifier '%s'\n", options->app_id.c_str());
    return 2;
  }

  // A replay runs in a world built as the recorded one was.
  engine::WorldSettings settings{.seed = options->seed};
  if (log) {
    // A --seed beside --replay has already been refused, so this overrides only a default.
    settings.seed = log->seed;
    settings.fixed_delta = log->fixed_delta;
  }
  const std::unique_ptr<engine::StandInPlatform> services = start_desktop_services(windowed, &error);
  if (!services) {
    std::fprintf(stderr, "zevo: cannot start the platform services: %s\n", error.c_str());
    return 2;
  }
  int status = 0;
  {
    // The block destroys the world and its session before the services declared outside it.
    engine::World world(settings);
    engine::AppSession session(world);
    prepare_game_content();
    const std::string scene = start_scene(*options, windowed);
    if (!load_game_scene(world, scene, &error)) {
      std::fprintf(stderr, "zevo: %s\n", error.c_str());
      return 1;
    }
    // Player and recorder are made after the scene's load, so its one frame is neither replayed
    // nor recorded. Being declared after the world, they are also destroyed before it.
    std::unique_ptr<engine::InputPlayer> replay;
    if (log) replay = std::make_unique<engine::InputPlayer>(world, *log);
    std::unique_ptr<engine::InputRecorder> recorder;
    if (!options->record.empty()) recorder = std::make_unique<engine::InputRecorder>(world);

    bool ran = false;
    if (windowed) {
      engine::WindowOptions w;
      // A length is set only when something calls for an end: a replay without --seconds gets its
      // log's total, a screenshot without either the default length.
      if (options->seconds_given || !options->screenshot.empty() || log) {
        w.seconds = run_seconds(*options, log ? &*log : nullptr);
      }
      w.screenshot = options->screenshot;
      w.debug_view = options->debug_view;
      w.paced = options->screenshot.empty();
      const engine::WindowRun run = engine::run_window(world, w);
      // Only an unavailable window leaves ran false and leads to the headless run below; a window
      // that opened and then failed does not start a second run.
      if (run.status != engine::WindowStatus::Unavailable) {
        ran = true;
        std::printf("{\"window\": \"%s\", \"frames\": %lld, \"fixed_steps\": %lld, \"game_seconds\": %.3f, "
                    "\"wall_seconds\": %.3f}\n",
                    engine::to_string(run.status), static_cast<long long>(run.frames),
                    static_cast<long long>(run.fixed_steps), run.game_seconds, run.wall_seconds);
        if (run.status == engine::WindowStatus::Failed) {
          std::fprintf(stderr, "zevo: %s\n", run.error.c_str());
          status = 1;
        }
      } else if (!options->screenshot.empty()) {
        std::fprintf(stderr, "zevo: no window for --screenshot: %s\n", run.error.c_str());
        return 1;
      } else {
        std::fprintf(stderr, "zevo: no window (%s); running headless\n", run.error.c_str());
        // Skipped earlier because a window was expected; without it the headless loop would never
        // see an interrupt.
        install_interrupt_handler();
      }
    }
    if (!ran) status = run_headless_game(world, *options, replay.get());

    if (recorder) {
      recorder->stop();
      if (!recorder->log().save(options->record, &error)) {
        std::fprintf(stderr, "zevo: cannot write the input log '%s': %s\n", options->record.c_str(), error.c_str());
        // The log is written after an interrupted or failed run too, and a failed save keeps an
        // earlier status: 130 stays 130, while 0 becomes 1.
        status = status ? status : 1;
      }
    }
  }
  return status;
}
