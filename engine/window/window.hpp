#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context that drives the world's loop,
// draws it with the GL renderer, turns the mouse, keyboard, touch screen and gamepads into engine
// input (see sdl_input.hpp) and plays its audio through SDL (the recording backend stays when there
// is no audio device).
//
// The loop: events, then one world frame (which renders every camera by depth, on-demand cameras
// into their textures, then the UI), then the swap. Paced runs measure the frame delta on the wall
// clock (at most 0.25 s), follow the quality settings' vsync count and, with vsync off, cap the rate
// at the application's frame-rate target. A run given `seconds` steps exactly seconds / frame_dt
// frames of frame_dt, like a headless run, and never pauses; otherwise the loop pauses while the
// window has lost the focus (after telling the world's focus steps and the registered ads network).
//
// Window keys: F1 shows and hides the developer inspector (inspector.hpp), F3 toggles the renderer's
// debug view (skeletons and physics colliders instead of the skinned bodies), F11 toggles fullscreen,
// F12 writes a PNG screenshot into the data folder. Closing the window quits (the loop also ends
// when the application's quit is requested); the store is flushed when the loop ends. The safe area
// is the whole window. While the registered ads network shows a video, the video overlay
// (video_overlay.hpp) covers the game and takes the presses.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/scene/world.hpp"

namespace engine {

class GlRenderer;

struct WindowOptions {
  std::string title = "Zevo";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  // Runs this many simulated seconds in frames of frame_dt, then returns (0: until closed).
  double seconds = 0.0;
  double frame_dt = 1.0 / 60.0;
  // Starts in the renderer's debug view (F3 toggles it in any run).
  bool debug_view = false;
  // Wall-clock pacing (vsync or the frame cap); off runs as fast as the machine can.
  bool paced = true;
  // Written from the last frame of a run given seconds (PNG); empty for none. F12 works in any run.
  std::filesystem::path screenshot;
  // Called at the start of every frame, before the events are read (tests push SDL events here).
  std::function<void(World&, std::int64_t frame)> on_frame;
};

enum class WindowStatus {
  Closed,       // the window was closed or quit was requested
  Finished,     // the given seconds ran out
  Unavailable,  // no display, or SDL video or the GL context could not start: run headless instead
  Failed,       // the run went wrong after the window opened (a screenshot could not be written)
};

struct WindowRun {
  WindowStatus status = WindowStatus::Closed;
  std::string error;
  std::int64_t frames = 0;
  std::int64_t fixed_steps = 0;
  double game_seconds = 0.0;
  double wall_seconds = 0.0;
  std::filesystem::path screenshot;  // the last one written
};

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY set and not empty).
bool display_available();

// Opens the window and runs the world's loop in it until it is closed or the seconds run out.
// Returns Unavailable without stepping the world when no window can be opened.
WindowRun run_window(World& world, const WindowOptions& options);

// A name for a screenshot in `folder` that is not taken yet ("screenshot-20240501-101500.png",
// then "-2", "-3" ...).
std::filesystem::path next_screenshot_path(const std::filesystem::path& folder);

const char* to_string(WindowStatus status);

}  // namespace engine
