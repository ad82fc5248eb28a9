#pragma once
// The command line of the game executable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
  bool headless = false;
  std::string app_id = "com.tarnwick.carnotaurus";
  std::string data_dir;        // empty: the per-user data folder
  double seconds = 60.0;       // headless run length
  bool seconds_given = false;  // windowed runs with --seconds end by themselves
  std::uint64_t seed = 1;
  bool seed_given = false;     // a replay takes its seed from the log
  std::string screenshot;      // write a screenshot after the run
  bool debug_view = false;     // start the window in the renderer's debug view
  std::string replay;          // an input log to replay
  std::string record;          // write the run's input log here
  bool help = false;
  int map = 1;                 // the map whose game scene the run loads
  std::string scene;           // a scene by name or path to start in; empty: the run's own first scene
  bool map_given = false;      // --map was given (it and --scene both pick the first scene)
};

// Parses the arguments (without the program name). On a bad argument returns nothing and sets `error`.
std::optional<AppOptions> parse_app_options(const std::vector<std::string>& args, std::string& error);
std::string app_usage();

}  // namespace engine
