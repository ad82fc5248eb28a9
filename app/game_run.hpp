#pragma once
// A run of a game scene without a display: the content the game needs before its first scene (types,
// texts), loading the scene, and stepping it with a fixed frame delta as fast as the machine allows
// while a RunMonitor samples it. The game executable and the end-to-end tests share it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/run_summary.hpp"
#include "engine/scene/world.hpp"

namespace engine {
class InputPlayer;
class StandInPlatform;
}  // namespace engine

// The desktop's platform services for the application's data folder: ads, analytics (written as JSON
// lines to the data folder once started), notifications, review and HTTP, registered in
// engine::platform_services() for as long as the returned object lives. With `open_urls` the
// application opens http(s) URLs in the desktop's browser; without it nothing can open them and
// open_url says so. Made once, after the application is configured and before the first scene.
// Nothing, with the reason, when the folder's settings file for the services is unreadable or bad.
std::unique_ptr<engine::StandInPlatform> start_desktop_services(bool open_urls, std::string* error = nullptr);

// Registers the engine's and the game's types and loads the English texts (content/assets/Localization/).
// Safe to call more than once.
void prepare_game_content();

// Loads a scene by name or path and activates it (one frame). False with the reason when the build
// has no such scene (naming the content folder looked in) or it fails to load.
bool load_game_scene(engine::World& world, std::string_view scene, std::string* error = nullptr);

struct GameRunOptions {
  double seconds = 60.0;
  double frame_dt = 1.0 / 60.0;
  // Replays logged input frames (with their own deltas) until the log ends; then frames of frame_dt.
  engine::InputPlayer* replay = nullptr;
  // Ends when the replay's log does, whatever `seconds` says.
  bool replay_to_end = false;
  // Asked before every frame; true ends the run there (an interrupted run).
  std::function<bool()> stop;
  // Before every frame (a scripted driver); the frame index counts from 0.
  std::function<void(engine::World&, std::int64_t frame)> before_frame;
  // After each full simulated minute.
  std::function<void(const RunSummary&)> on_minute;
};

// Steps `world` (its scene loaded) for `seconds` of game time from now, sampling every frame.
RunSummary run_game(engine::World& world, RunMonitor& monitor, const GameRunOptions& options);
