#pragma once
// A world with a screen canvas and helpers to put rectangles, images and buttons on it.

#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_driver.hpp"

namespace ui_test {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    engine::reset_app();
    engine::app().set_screen_size(1280, 720);
    engine::InputSystem::of(world).push(engine::InputEvent::mouse_presence(false));
    canvas = make_canvas("Canvas");
  }
  ~UiFixture() override { engine::reset_app(); }

  engine::Node* make_canvas(const std::string& name, int sort_order = 0) {
    engine::Node* n = world.create_node(name);
    auto* c = n->add_component<engine::UiCanvas>();
    c->set_scale_mode(engine::UiScaleMode::ScaleWithScreenSize);
    c->set_sort_order(sort_order);
    return n;
  }

  // A rectangle anchored at its parent's lower-left corner: `r` is its place in the parent's units.
  engine::Node* make_rect(engine::Node* parent, const std::string& name, engine::Rect r) {
    engine::Node* n = world.create_node(name, parent);
    auto* rect = n->add_component<engine::UiRect>();
    rect->set_anchors({0.0f, 0.0f}, {0.0f, 0.0f});
    rect->set_pivot({0.0f, 0.0f});
    rect->set_anchored_position({r.x, r.y});
    rect->set_size_delta({r.width, r.height});
    return n;
  }

  engine::Node* make_image(engine::Node* parent, const std::string& name, engine::Rect r) {
    engine::Node* n = make_rect(parent, name, r);
    n->add_component<engine::UiImage>();
    return n;
  }

  // An image with a button whose clicks are counted in `*clicks`.
  engine::Node* make_button(engine::Node* parent, const std::string& name, engine::Rect r, int* clicks) {
    engine::Node* n = make_image(parent, name, r);
    auto* b = n->add_component<engine::UiButton>();
    if (clicks) b->on_click.connect([clicks] { ++*clicks; }).release();
    return n;
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) world.step_frame(1.0 / 60.0);
  }

  engine::World world;
  engine::UiEvents& events = engine::UiEvents::of(world);
  engine::UiDriver driver{world};
  engine::Node* canvas = nullptr;
};

}  // namespace ui_test
