// The interface's tweens: the shared timing (frame cap, start delay, time scale, play styles and the
// play operations), what each kind drives and leaves alone, the blink's own timing and the gradient
// the colour and alpha tweens feed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/game_types.hpp"
#include "game/ui/tween/x_gradient.hpp"
#include "game/ui/tween/x_tween_kinds.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using GameUI::XTweener;

// Frames of an eighth of a second add up exactly, so timer values can be compared exactly.
constexpr double kFrame = 0.125;

// Gives each case its own world, with the types registered before a node is built. The usual
// course is to set up a node in Make, step it with Frames and read the driven property; because
// the tween's enabling step runs on waking, its start value can be read before a frame has passed.
struct TweenWorld {
  zevo_test::FreshApp app;
  engine::World world;

  TweenWorld() {
    engine::register_engine_types();
    register_game_types();
  }

  // A node built dormant, set up, then woken: its tweens' enabling steps see the set-up values.
  engine::Node* Make(const std::function<void(engine::Node&)>& setup, engine::Node* parent = nullptr) {
    // Components added to a dormant node do not start yet, so setup can change from, to or the
    // delay after adding a tween. The world owns the node; callers just borrow the pointer.
    engine::Node* n = world.create_dormant_node("Tweened", parent);
    setup(*n);
    world.wake(n);
    return n;
  }
  // A count of 0 steps nothing, which a case uses to look at the value right after waking. dt can
  // be made larger than kFrame to reach the frame cap.
  void Frames(int count, double dt = kFrame) {
    for (int i = 0; i < count; ++i) world.step_frame(dt);
  }
};

// A width tween from 10 to 110 over `duration` on a fresh rectangle of width 100.
GameUI::XTweenWidth* AddWidth(engine::Node& n, float duration = 1.0f) {
  // The range of 100 makes widths easy to read as progress: width = 10 + 100 * progress, so 60 is
  // halfway. The rectangle's own width of 100 differs from `from`, so a start value that was not
  // applied would show.
  n.add_component<engine::UiRect>()->set_size_delta({100.0f, 40.0f});
  auto* w = n.add_component<GameUI::XTweenWidth>();
  w->from = 10.0f;
  w->to = 110.0f;
  w->duration = duration;
  return w;
}

// The node must have a UiRect; there is no check for a missing one.
float Width(const engine::Node& n) { return n.get_component<engine::UiRect>()->size_delta().x; }

TEST(Tween, FrameCapStartDelayAndTimeScale) {
  struct Case {
    const char* what;
    float startDelay;
    bool ignoreTimescale;
    double timeScale;
    double frameDt;
    int frames;
    float width;
  };
  // With a duration of 1 s, the capped frame gives 10 + 100 * 0.2 = 30. The delay of 1 s takes up
  // eight frames of 0.125 s, so the ninth is the first to move, to 10 + 12.5 = 22.5. Four frames
  // on real time make half a second, hence 60.
  const Case cases[] = {
      {"a 0.5 s frame advances 0.2 s", 0.0f, true, 1.0, 0.5, 1, 30.0f},
      {"with a delay the start value shows at once", 1.0f, true, 1.0, kFrame, 0, 10.0f},
      {"and holds until the delay is over", 1.0f, true, 1.0, kFrame, 8, 10.0f},
      {"then it moves", 1.0f, true, 1.0, kFrame, 9, 22.5f},
      {"a tween that respects the time scale stands still below 1", 0.0f, false, 0.5, kFrame, 4, 10.0f},
      {"one that ignores it runs on real time", 0.0f, true, 0.5, kFrame, 4, 60.0f},
  };
  for (const Case& c : cases) {
    TweenWorld w;
    // Set before the node is made, so the scale already holds when the tween wakes.
    w.world.time().time_scale = c.timeScale;
    engine::Node* n = w.Make([&](engine::Node& node) {
      auto* t = AddWidth(node);
      t->startDelay = c.startDelay;
      t->ignoreTimescale = c.ignoreTimescale;
    });
    w.Frames(c.frames, c.frameDt);
    EXPECT_FLOAT_EQ(Width(*n), c.width) << c.what;
  }
}

TEST(Tween, OnceDisablesItselfAndReplaysFromTheStartWhenEnabledAgain) {
  TweenWorld w;
  GameUI::XTweenWidth* t = nullptr;
  // The setup lambda hands the tween out through t, since Make returns just the node.
  engine::Node* n = w.Make([&](engine::Node& node) { t = AddWidth(node, 0.5f); });
  // Four frames of 0.125 s add up to exactly the 0.5 s duration, so the run ends on the last of
  // them.
  w.Frames(4);
  EXPECT_FLOAT_EQ(Width(*n), 110.0f);
  EXPECT_FALSE(t->enabled()) << "a finished Once run disables its component";
  EXPECT_FALSE(t->playing);

  // The play operations do not enable it: a disabled tween does not advance.
  t->PlayForward();
  // Time passes here to show that the width stays at 110 after PlayForward, not merely that the
  // call itself changed nothing.
  w.Frames(2);
  EXPECT_FALSE(t->enabled());
  EXPECT_FLOAT_EQ(Width(*n), 110.0f);

  t->set_enabled(true);
  // Read before a frame is stepped: the enabling step itself writes the start value.
  EXPECT_FLOAT_EQ(Width(*n), 10.0f) << "enabling restarts from `from`";
  // Two frames are 0.25 s of 0.5 s, half the range, so 10 + 50 = 60.
  w.Frames(2);
  EXPECT_FLOAT_EQ(Width(*n), 60.0f);
}

TEST(Tween, PlayReverseRunsFromWhereTheTargetIsBackToFrom) {
  TweenWorld w;
  GameUI::XTweenWidth* t = nullptr;
  engine::Node* n = w.Make([&](engine::Node& node) { t = AddWidth(node); });
  w.Frames(4);
  ASSERT_FLOAT_EQ(Width(*n), 60.0f);
  // Something else moves the target on; the backward run starts there.
  n->get_component<engine::UiRect>()->set_size_delta({80.0f, 40.0f});
  t->PlayReverse();
  EXPECT_EQ(t->reverse, -1);
  // The backward run starts a margin of 0.01 short of the end, so the timer is at 0.99 and not at
  // the 0.5 it had reached going forward.
  EXPECT_FLOAT_EQ(t->tweenTimer, 1.0f - XTweener::kTurnMargin);
  w.Frames(1);
  // The far end is now the 80 found on the target, so the range is 70: 10 + 70 * 0.865 = 70.55.
  EXPECT_NEAR(Width(*n), 10.0f + 70.0f * (0.99f - 0.125f), 1e-3f);
  // The timer drops below 0 on the eighth backward frame, 0.99 - 1.0 = -0.01. That makes nine
  // frames in all, one more than needed, and the width holds at 10.
  w.Frames(8);
  EXPECT_FLOAT_EQ(Width(*n), 10.0f);
  EXPECT_FALSE(t->enabled()) << "a backward Once run ends below 0";
}

TEST(Tween, PingPongTurnsJustBeforeTheEndAndWaitsAtTheNearEnd) {
  TweenWorld w;
  GameUI::XTweenWidth* t = nullptr;
  engine::Node* n = w.Make([&](engine::Node& node) {
    t = AddWidth(node, 0.5f);
    t->playStyle = XTweener::Style::PingPong;
  });
  std::vector<float> widths;
  // Stepped one frame at a time because the turns happen inside single frames; i is 3 on the
  // fourth frame, when the timer reaches 0.5.
  for (int i = 0; i < 10; ++i) {
    w.Frames(1);
    widths.push_back(Width(*n));
    if (i == 3) {
      EXPECT_EQ(t->reverse, -1) << "turned at the far end";
      EXPECT_FLOAT_EQ(t->tweenTimer, 0.5f - XTweener::kTurnMargin);
    }
    if (i == 7) {
      EXPECT_EQ(t->reverse, 1) << "turned at the near end";
      EXPECT_NEAR(t->tweenTimer, -0.01f, 1e-5f) << "the overshoot is waited out";
    }
  }
  // After the turn the timer goes 0.49, 0.365, 0.24, 0.115, -0.01, so frame 5 shows 10 + 100 *
  // 0.365 / 0.5 = 83. Frame 9 starts from -0.01 and still shows 10, while the time it adds counts:
  // frame 10 is at -0.01 + 0.25 = 0.24, which gives 58.
  const float expected[] = {35.0f, 60.0f, 85.0f, 110.0f, 83.0f, 58.0f, 33.0f, 10.0f, 10.0f, 58.0f};
  for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], expected[i], 1e-3f) << "frame " << i + 1;
  EXPECT_TRUE(t->enabled()) << "PingPong never ends by itself";
}

TEST(Tween, KindsDriveTheirPropertyAndKeepTheRest) {
  struct Case {
    const char* what;
    std::function<void(engine::Node&)> setup;  // the tween runs 1 s; the check comes at its middle
    std::function<void(engine::Node&)> check;
  };
  const Case cases[] = {
      {"alpha keeps the colour; the graphics below take the alpha with their own colour",
       [](engine::Node& n) {
         // Three different channels, so a tween that wrote more than the alpha would be noticed.
         n.add_component<engine::UiImage>()->set_color({0.2f, 0.4f, 0.6f, 1.0f});
         n.add_component<GameUI::XTweenAlpha>();
       },
       [](engine::Node& n) {
         EXPECT_EQ(n.get_component<engine::UiImage>()->color(), (engine::Color{0.2f, 0.4f, 0.6f, 0.5f}));
         EXPECT_EQ(n.find("Label")->get_component<engine::UiText>()->color(), (engine::Color{0.9f, 0.8f, 0.7f, 0.5f}));
         // The tween records which kind of graphic it found on its node.
         EXPECT_EQ(n.get_component<GameUI::XTweenAlpha>()->graphicType, "Image");
       }},
      {"colour keeps the alpha, even one changed during the run",
       [](engine::Node& n) {
         n.add_component<engine::UiText>()->set_color({1.0f, 1.0f, 1.0f, 0.3f});
         n.add_component<GameUI::XTweenColor>()->to = engine::Color::red();
       },
       [](engine::Node& n) {
         auto* text = n.get_component<engine::UiText>();
         EXPECT_EQ(text->color(), (engine::Color{1.0f, 0.5f, 0.5f, 0.3f}));
         // Changed from outside in the middle of the run. The next frame must write red, green and
         // blue without bringing back the 0.3 it started with.
         text->set_color({1.0f, 0.5f, 0.5f, 0.8f});
         n.world().step_frame(kFrame);
         EXPECT_FLOAT_EQ(text->color().a, 0.8f);
         // Five frames of 0.125 s are 0.625 of the way from 1 to 0, so green is 0.375.
         EXPECT_FLOAT_EQ(text->color().g, 0.375f);
       }},
      {"width keeps the height",
       [](engine::Node& n) { AddWidth(n); },
       [](engine::Node& n) {
         EXPECT_EQ(n.get_component<engine::UiRect>()->size_delta(), (engine::Vec2{60.0f, 40.0f}));
       }},
      {"height keeps the width",
       [](engine::Node& n) {
         n.add_component<engine::UiRect>()->set_size_delta({30.0f, 40.0f});
         n.add_component<GameUI::XTweenHeight>();
       },
       [](engine::Node& n) {
         EXPECT_EQ(n.get_component<engine::UiRect>()->size_delta(), (engine::Vec2{30.0f, 50.0f}));
       }},
      {"size",
       [](engine::Node& n) {
         n.add_component<engine::UiRect>();
         // Halfway to 300 by 0 is 200 by 50, which means the default start is 100 by 100.
         n.add_component<GameUI::XTweenSize>()->to = {300.0f, 0.0f};
       },
       [](engine::Node& n) {
         EXPECT_EQ(n.get_component<engine::UiRect>()->size_delta(), (engine::Vec2{200.0f, 50.0f}));
       }},
      {"position moves the anchored position and keeps z",
       [](engine::Node& n) {
         n.add_component<engine::UiRect>();
         // Both ends of the tween have z 0, so a z of 7 would be lost if the tween wrote all three
         // coordinates.
         n.transform().set_local_position({0.0f, 0.0f, 7.0f});
         auto* p = n.add_component<GameUI::XTweenPosition>();
         p->from = {10.0f, 20.0f, 0.0f};
         p->to = {30.0f, 60.0f, 0.0f};
       },
       [](engine::Node& n) {
         EXPECT_EQ(n.get_component<engine::UiRect>()->anchored_position(), (engine::Vec2{20.0f, 40.0f}));
         EXPECT_FLOAT_EQ(n.transform().local_position().z, 7.0f);
       }},
      {"rotation turns each world angle on its own",
       [](engine::Node& n) { n.add_component<GameUI::XTweenRotation>()->to = {0.0f, 90.0f, 40.0f}; },
       [](engine::Node& n) {
         // Angles are read back from the node's rotation, so they are compared with a tolerance
         // and not exactly.
         const engine::Vec3 e = n.transform().euler_angles();
         EXPECT_NEAR(e.y, 45.0f, 1e-3f);
         EXPECT_NEAR(e.z, 20.0f, 1e-3f);
       }},
      {"scale",
       [](engine::Node& n) {
         // Each axis gets its own end value, so mixed-up axes would show in the result 1, 2, 0.5.
         auto* s = n.add_component<GameUI::XTweenScale>();
         s->from = {0.0f, 0.0f, 0.0f};
         s->to = {2.0f, 4.0f, 1.0f};
       },
       [](engine::Node& n) { EXPECT_EQ(n.transform().local_scale(), (engine::Vec3{1.0f, 2.0f, 0.5f})); }},
      {"field of view of the own camera",
       [](engine::Node& n) {
         n.add_component<engine::Camera>();
         // 60 at the middle with an end of 70 means the default start is 50.
         n.add_component<GameUI::XTweenFOV>()->to = 70.0f;
       },
       [](engine::Node& n) { EXPECT_FLOAT_EQ(n.get_component<engine::Camera>()->field_of_view(), 60.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TweenWorld w;
    engine::Node* n = w.Make([&](engine::Node& node) {
      c.setup(node);
      // Added while the node is still dormant, so the tween finds the child when it is enabled. It
      // is there in every row, though just the alpha row looks at it.
      engine::Node* label = w.world.create_node("Label", &node);
      label->add_component<engine::UiText>()->set_color({0.9f, 0.8f, 0.7f, 1.0f});
    });
    // Half of the one-second run, where each property is midway between its ends.
    w.Frames(4);
    c.check(*n);
  }
}

TEST(Tween, TransformMovesBetweenTwoObjectsAndCameraTweensNeedACamera) {
  TweenWorld w;
  engine::Node* a = w.world.create_node("A");
  // The node keeps its default scale of 1, so halfway to the 3 of the other node is 2.
  a->transform().set_position({0.0f, 0.0f, 0.0f});
  a->add_component<engine::Camera>()->set_field_of_view(40.0f);
  engine::Node* b = w.world.create_node("B");
  b->transform().set_position({10.0f, 20.0f, 0.0f});
  b->transform().set_local_scale({3.0f, 3.0f, 3.0f});
  b->add_component<engine::Camera>()->set_field_of_view(80.0f);

  engine::Node* mover = w.Make([&](engine::Node& n) {
    auto* t = n.add_component<GameUI::XTweenTransformCamera>();
    t->from = a;
    t->to = b;
  });
  w.Frames(4);
  EXPECT_EQ(mover->transform().position(), (engine::Vec3{5.0f, 10.0f, 0.0f}));
  EXPECT_EQ(mover->transform().local_scale(), (engine::Vec3{2.0f, 2.0f, 2.0f}));
  // The driven camera also supplies the start value. (40 + 80) / 2 = 60 comes out only if the 40
  // is remembered from the outset; reading it anew after each frame would overshoot.
  EXPECT_FLOAT_EQ(a->get_component<engine::Camera>()->field_of_view(), 60.0f) << "drives the camera of `from`";

  // Without a camera anywhere the camera tweens log and change nothing.
  struct Case {
    const char* what;
    std::function<void(engine::Node&)> add;
    const char* error;
  };
  const Case cases[] = {
      {"field of view", [](engine::Node& n) { n.add_component<GameUI::XTweenFOV>(); },
       "Lonely is missing a Camera, Tween requires Camera component to do it's job."},
      {"transform and camera",
       [&](engine::Node& n) { n.add_component<GameUI::XTweenTransformCamera>()->to = b; },
       "Missing Camera on Lonely"},
  };
  for (const Case& c : cases) {
    // A new capture per row, so the counts below do not include the previous row's error.
    engine::LogCapture log;
    engine::Node* lonely = w.world.create_dormant_node("Lonely");
    // A position away from the origin, so an unwanted write of a default would be seen.
    lonely->transform().set_position({1.0f, 2.0f, 3.0f});
    c.add(*lonely);
    w.world.wake(lonely);
    w.Frames(4);
    // Four frames have passed, so a count of one shows that the error is logged once and not on
    // each frame. The total of errors confirms that no other one came with it.
    EXPECT_EQ(log.count_containing(c.error), 1u) << c.what;
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1u) << c.what;
    EXPECT_EQ(lonely->transform().position(), (engine::Vec3{1.0f, 2.0f, 3.0f})) << c.what;
    // The second row names this node as its target, yet its camera must stay as it was too.
    EXPECT_FLOAT_EQ(b->get_component<engine::Camera>()->field_of_view(), 80.0f) << c.what;
  }
}

TEST(Tween, BlinkShowsAndHidesCountTimesThenStops) {
  for (const bool deactivateWhenDone : {false, true}) {
    SCOPED_TRACE(deactivateWhenDone ? "deactivating when done" : "shown when done");
    TweenWorld w;
    GameUI::XTweenBlink* blink = nullptr;
    engine::Node* n = w.Make([&](engine::Node& node) {
      node.add_component<engine::UiImage>();
      w.world.create_node("Label", &node)->add_component<engine::UiText>();
      blink = node.add_component<GameUI::XTweenBlink>();
      blink->count = 2;
      blink->deactivateWhenDone = deactivateWhenDone;
    });
    auto* image = n->get_component<engine::UiImage>();
    auto* label = n->find("Label")->get_component<engine::UiText>();
    // Shown 0.5 s (4 frames), hidden 0.75 s (6 frames), twice; then the last state holds.
    struct Step {
      int frame;
      bool shown;
    };
    // Apart from the last hold check, the frames sit just before and on each switch: hidden at 4,
    // shown at 10 (4 + 6), hidden at 14, done at 20. The entry at 40 checks that nothing starts
    // again later.
    const Step steps[] = {{3, true}, {4, false}, {9, false}, {10, true}, {13, true},
                          {14, false}, {19, false}, {20, !deactivateWhenDone}, {40, !deactivateWhenDone}};
    int at = 0;
    for (const Step& s : steps) {
      // Steps just the difference from the last checked frame, so the entries must be in rising
      // order.
      w.Frames(s.frame - at);
      at = s.frame;
      EXPECT_EQ(image->enabled(), s.shown) << "frame " << s.frame;
      EXPECT_EQ(label->enabled(), s.shown) << "the graphics below follow, frame " << s.frame;
    }
    EXPECT_FALSE(blink->playing);
    // Unlike a finished Once tween, a finished blink leaves its component enabled, whichever way
    // deactivateWhenDone is set.
    EXPECT_TRUE(blink->enabled());
  }
}

TEST(Tween, GradientTakesTheTweensColourAndAlpha) {
  TweenWorld w;
  engine::Node* n = w.Make([&](engine::Node& node) {
    node.add_component<engine::UiRect>()->set_size_delta({100.0f, 40.0f});
    node.add_component<engine::UiImage>()->set_color({0.5f, 0.5f, 0.5f, 1.0f});
    node.add_component<GameUI::XGradient>();
    // Keeps the alpha tween to this node's own graphic, the one whose mesh is checked.
    node.add_component<GameUI::XTweenAlpha>()->includeChildren = false;
  });
  w.Frames(4);
  const engine::UiMesh& mesh = n->get_component<engine::UiImage>()->mesh();
  // Without this, an empty mesh would let the loop below pass without checking anything.
  ASSERT_FALSE(mesh.vertices.empty());
  float lowest = 0.0f;
  float highest = 0.0f;
  mesh.y_range(lowest, highest);
  for (const engine::UiVertex& v : mesh.vertices) {
    // The exact comparison works because the highest y is taken from these same vertices.
    const bool top = v.position.y == highest;
    // The image's grey does not appear: the gradient's white and black replace it. The tween's
    // alpha of 0.5 becomes 127.5, rounded to 128, at both ends.
    const engine::Rgba8 expected = top ? engine::Rgba8{255, 255, 255, 128} : engine::Rgba8{0, 0, 0, 128};
    EXPECT_EQ(v.color, expected) << "both ends fade, y " << v.position.y;
  }

  // A colour tween feeds the top; a flat mesh takes the bottom colour everywhere.
  auto* colour = n->add_component<GameUI::XTweenColor>();
  // Set directly with no frame stepped, so the gradient has to read the tween's current value when
  // it changes a mesh.
  colour->value = {1.0f, 0.5f, 0.25f, 1.0f};
  auto* gradient = n->get_component<GameUI::XGradient>();
  engine::UiMesh flat;
  // Both corners have y 5, so the mesh has no height over which to blend.
  flat.add_quad({0.0f, 5.0f}, {10.0f, 5.0f}, {9, 9, 9, 9}, {0.0f, 0.0f}, {1.0f, 1.0f});
  gradient->modify_mesh(flat);
  // The colour passes through 8-bit channels: 0.5 becomes 128 / 255 and 0.25 becomes 64 / 255. The
  // alpha still comes from the alpha tween and not from the 1.0 set here.
  EXPECT_EQ(gradient->topColor, (engine::Color{1.0f, 128.0f / 255.0f, 64.0f / 255.0f, 128.0f / 255.0f}));
  for (const engine::UiVertex& v : flat.vertices) EXPECT_EQ(v.color, (engine::Rgba8{0, 0, 0, 128}));

  // An inactive gradient leaves the mesh alone.
  gradient->set_enabled(false);
  // This quad does have height, so an active gradient would have recoloured it.
  engine::UiMesh kept;
  kept.add_quad({0.0f, 0.0f}, {10.0f, 10.0f}, {9, 9, 9, 9}, {0.0f, 0.0f}, {1.0f, 1.0f});
  gradient->modify_mesh(kept);
  for (const engine::UiVertex& v : kept.vertices) EXPECT_EQ(v.color, (engine::Rgba8{9, 9, 9, 9}));
}

}  // namespace
