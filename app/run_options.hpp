#pragma once
// What a run of the game executable is asked to do, checked against where it runs before anything
// starts: a screenshot needs a window and an end, a data folder must take the progress, a replay
// log is never overwritten by the run that reads it and sets the seed itself, the application
// identifier names one of the games. A request that cannot be met fails at once with its reason
// instead of running and quietly doing less.

#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/app/options.hpp"
#include "engine/input/input_log.hpp"

// Whether the identifier names one of the games ("com.tarnwick.carnotaurus").
bool known_app_id(std::string_view id);

// Empty when the run can go ahead, else the reason. `display`: a display is there to open a window
// on; `replay`: the log given by --replay, already read.
std::string check_run_options(const engine::AppOptions& options, bool display, const engine::InputLog* replay);

// The scene a run starts in: --scene, else the map of --map, else in a window the splash (the
// whole flow from the first screen; a replay plays the game scene it was recorded in), else the
// first map's game scene.
std::string start_scene(const engine::AppOptions& options, bool windowed);

// The simulated seconds a run plays: --seconds when given, else a replay's whole log, else the
// default length.
double run_seconds(const engine::AppOptions& options, const engine::InputLog* replay);

// Makes `dir` (and its parents) when missing and checks that a file can be written in it; false with
// the reason when it is not a folder or cannot be written.
bool prepare_data_folder(const std::filesystem::path& dir, std::string& error);

// A headless run's own data folder, removed when it goes out of scope (an interrupted run included,
// see interrupt_requested): runs are then reproducible and never touch the player's own progress.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Turns SIGINT and SIGTERM into a request that the headless run polls between frames, so an
// interrupted run ends like a finished one (its summary, its scratch folder removed) instead of
// dying where it stands.
void install_interrupt_handler();
bool interrupt_requested();
int interrupt_signal();  // the signal that asked, 0 for none
void clear_interrupt();
