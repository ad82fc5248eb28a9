/*
 * Covers the game while the ads network reports a video and counts down its seconds. The nodes are
 * built at the first showing and switched on and off afterwards. frame_begin() follows the network
 * each frame, while press() asks it directly instead of relying on the last frame's state.
 */
#include "engine/window/video_overlay.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/standins.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_text.hpp"

namespace engine {

namespace {

UiRect* stretch(Node* n) {
  auto* rect = n->add_component<UiRect>();
  rect->set_anchors({0.0f, 0.0f}, {1.0f, 1.0f});
  rect->set_size_delta({0.0f, 0.0f});
  return rect;
}

}  // namespace

void VideoOverlay::build(World& world) {
  Node* root = world.create_node("VideoOverlay");
  // Lets the cover stay up when a scene load happens during a video.
  world.keep_across_loads(root);
  auto* canvas = root->add_component<UiCanvas>();
  canvas->set_sort_order(kSortOrder);
  canvas->set_override_sorting(true);
  Node* shade = world.create_node("Shade", root);
  stretch(shade);
  // The shade takes every pointer, so nothing of the game underneath lights up or reacts.
  shade->add_component<UiImage>()->set_color({0.02f, 0.02f, 0.03f, 0.92f});
  Node* label = world.create_node("Countdown", root);
  stretch(label);
  auto* text = label->add_component<UiText>();
  text->set_font_size(40);
  text->set_alignment(UiAlign::MiddleCenter);
  text->set_color({1.0f, 1.0f, 1.0f, 1.0f});
  // Leaves pointer hits to the shade behind the label.
  text->set_raycast_target(false);
  root_ = root;
  label_ = text;
}

void VideoOverlay::frame_begin(World& world, double) {
  AdsNetwork* ads = platform_services().ads;
  const bool showing = ads && ads->is_video_showing();
  if (showing && !root_) build(world);
  if (Node* root = root_.get(); root && root->active_self() != showing) root->set_active(showing);
  showing_ = showing;
  // No countdown value equals -1, so the next video writes its text whatever second it starts at.
  if (!showing) {
    shown_seconds_ = -1;
    text_.clear();
    return;
  }
  // The text changes once a second, not every frame.
  const int seconds = static_cast<int>(std::ceil(std::max(0.0, ads->video_seconds_left())));
  // Rounded up: 4.2 seconds left reads 5, and 0 appears once no time remains.
  if (seconds == shown_seconds_) return;
  shown_seconds_ = seconds;
  text_ = fmt::format("Video: {} s left\nClick to close", seconds);
  if (UiText* label = label_.get()) label->set_text(text_);
}

bool VideoOverlay::press() {
  AdsNetwork* ads = platform_services().ads;
  if (!ads || !ads->is_video_showing()) return false;
  ads->close_video();
  return true;
}

}  // namespace engine
