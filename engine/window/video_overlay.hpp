#pragma once
// The desktop's stand-in for a phone's full-screen video player: while the registered ads network
// shows a rewarded video, a dark screen covers the game with the seconds the video has left, and a
// press anywhere (mouse button or touch) closes the video. The window installs it and hands it the
// presses first; a press it takes reaches nothing else.

#include <string>

#include "engine/core/handle.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class Node;
class UiText;

class VideoOverlay : public WorldSystem {
 public:
  // Above every canvas of the game.
  static constexpr int kSortOrder = 30000;

  // Follows the network at the start of each frame: shows, updates or hides the screen.
  void frame_begin(World& world, double dt) override;

  // A press while the video shows closes it and is taken (true); otherwise it is left alone.
  bool press();

  bool showing() const { return showing_; }
  // The countdown as it reads now ("" while hidden).
  const std::string& text() const { return text_; }

 private:
  void build(World& world);

  Handle<Node> root_;
  Handle<UiText> label_;
  bool showing_ = false;
  int shown_seconds_ = -1;
  std::string text_;
};

}  // namespace engine
