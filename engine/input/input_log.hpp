#pragma once
// Input logs: every frame's delta and the input events it took, written as text so a log can go
// into a bug report and be replayed later. Replaying a log into a world built the same way (same
// seed, same content) reproduces the recorded run exactly.
//
// What a log holds: the platform events each frame took and the controller feeds made between
// frames. Feeds made inside a frame come from code that replays too (the on-screen controls react
// to the replayed touches), so they are not logged.
//
// Format (one item per line; numbers are written so they read back to the same bits):
//   zevo-input-log 2
//   seed 7
//   fixed_delta 0.02
//   screen 1280 720
//   frame 0.016666666666666666
//   touch_down 3 640 360
//   key_down 114 0 0
//   end 1
//
// The header's three lines come first; the last line counts the frames, so a log cut off anywhere
// is refused rather than replayed short. Logs of format 1 (no 'end' line) still read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_event.hpp"

namespace engine {

class World;

struct InputLog {
  struct Frame {
    double dt = 0.0;
    std::vector<InputEvent> events;
    bool operator==(const Frame&) const = default;
  };
  std::uint64_t seed = 0;
  double fixed_delta = 0.02;
  int screen_width = 1280;
  int screen_height = 720;
  std::vector<Frame> frames;

  bool operator==(const InputLog&) const = default;

  std::string to_text() const;
  // Nothing, with the line and reason in `error`, for text that is not a whole, well-formed log
  // (values beyond what a recorded run holds included); load() puts the file's path in front.
  static std::optional<InputLog> parse(std::string_view text, std::string* error = nullptr);
  bool save(const std::filesystem::path& path, std::string* error = nullptr) const;
  static std::optional<InputLog> load(const std::filesystem::path& path, std::string* error = nullptr);
};

// Records the world's input from its next frame until stopped or destroyed.
class InputRecorder {
 public:
  explicit InputRecorder(World& world);
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  void stop();
  bool recording() const { return world_ != nullptr; }
  const InputLog& log() const { return log_; }

  // Called by the input system once per frame.
  void record_frame(double dt, std::span<const InputEvent> events);

 private:
  World* world_;
  InputLog log_;
};

// Feeds a log into the world's input, one logged frame per world frame, in place of the platform.
// Build the world as the recorded one was (InputLog::seed and fixed_delta, the screen size) and
// step it with the logged deltas: step() and run() do that.
class InputPlayer {
 public:
  InputPlayer(World& world, InputLog log);
  ~InputPlayer();
  InputPlayer(const InputPlayer&) = delete;
  InputPlayer& operator=(const InputPlayer&) = delete;

  bool finished() const { return next_ >= log_.frames.size(); }
  std::size_t frame_index() const { return next_; }
  double next_delta() const { return finished() ? 0.0 : log_.frames[next_].dt; }
  // Steps the world by one logged frame; false when the log is exhausted.
  bool step();
  // Steps through every remaining frame.
  void run();
  // Detaches from the world (the platform feeds it again).
  void stop();
  const InputLog& log() const { return log_; }

  // Called by the input system at the start of each frame.
  void take_frame(std::vector<InputEvent>& out, double dt);

 private:
  World* world_;
  InputLog log_;
  std::size_t next_ = 0;
};

}  // namespace engine
