// The small effect components: timed removal, icon flights, sprite fitting, the cloud layer, light
// fading, effect re-triggering and the two visibility switches.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/data/template.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/particles.hpp"
#include "engine/kits/pool.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/auto_destroy.hpp"
#include "game/foundation/cloud_behav.hpp"
#include "game/foundation/cloud_self.hpp"
#include "game/foundation/effect_auto_trigger.hpp"
#include "game/foundation/effect_move.hpp"
#include "game/foundation/fade_in_pixel_lights.hpp"
#include "game/foundation/hide_image.hpp"
#include "game/foundation/hide_show_buttons.hpp"
#include "game/foundation/sprite_adapter.hpp"

namespace {

using engine::Vec3;

// Frame counts turn into simulated time through this step: 45 frames are 0.9 s and 50 are one
// second.
constexpr double kFrame = 0.02;

void Frames(engine::World& w, int n, double dt = kFrame) {
  for (int i = 0; i < n; ++i) w.step_frame(dt);
}

// The node stays inactive while the component is added and named, so the pool already carries its
// name when activation comes. Neither caller hands the returned pointer to the component under
// test; it serves the test for spawning and for asking what is still out.
engine::Pool* MakeEffectPool(engine::World& w) {
  engine::Node* n = w.create_node("Pools");
  n->set_active(false);
  auto* pool = n->add_component<engine::Pool>();
  pool->pool_name_ = "EffectPool";
  n->set_active(true);
  return pool;
}

// Each deadline is checked from both sides, 0.9 s and 1.1 s around a DestroyTime of 1 s, so the
// exact frame of removal does not matter. Repeating the round shows that the timer starts again on
// every spawn: a timer that ran just once would leave the second spark spawned at 1.1 s.
TEST(AutoDestroy, APooledEffectGoesBackAfterEachSpawnAndAPlainOneIsDestroyed) {
  engine::World w;
  engine::Pool* pool = MakeEffectPool(w);
  engine::SubPoolSettings s;
  s.name = "Spark";
  // The factory sets the component up, so an instance keeps its settings through later spawns
  // without the test touching it again. It captures the world by reference, so the world has to
  // outlive the pool's use of it.
  pool->create_sub_pool(s, [&w](Vec3 p, engine::Quat r, engine::Node* parent) {
    engine::Node* n = w.create_node("Spark", parent);
    n->transform().set_position_and_rotation(p, r);
    auto* a = n->add_component<AutoDestroy>();
    // This flag selects the return to the pool. The plain node further down leaves it at its
    // default and is destroyed instead.
    a->IsDespawn = true;
    a->DestroyTime = 1.0f;
    return n;
  });
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    engine::Node* spark = pool->spawn("Spark", {}, engine::Quat::identity());
    ASSERT_NE(spark, nullptr);
    Frames(w, 45);  // 0.9 s
    EXPECT_TRUE(pool->is_spawned(spark));
    Frames(w, 10);  // 1.1 s
    EXPECT_FALSE(pool->is_spawned(spark));
  }
  EXPECT_EQ(pool->sub_pool("Spark")->total_count(), 1) << "the same instance each time";

  engine::Node* plain = w.create_node("Smoke");
  plain->add_component<AutoDestroy>()->DestroyTime = 0.5f;
  // A handle is used because the node is expected to die: it turns false once the node is gone,
  // where a raw pointer would dangle. The checks fall at 0.4 s and 0.6 s, on either side of the
  // 0.5 s limit.
  engine::Handle<engine::Node> h(plain);
  Frames(w, 20);
  EXPECT_TRUE(h);
  Frames(w, 10);
  EXPECT_FALSE(h);
}

TEST(EffectMove, AFlightAdvancesAtMostAFifthOfASecondPerFrameAndReturnsToThePool) {
  engine::World w;
  engine::Pool* pool = MakeEffectPool(w);
  engine::SubPoolSettings s;
  s.name = "Pickeffect";
  pool->create_sub_pool(s, [&w](Vec3, engine::Quat, engine::Node* parent) {
    engine::Node* n = w.create_node("Pickeffect", parent);
    n->add_component<EffectMove>();
    return n;
  });
  engine::Node* icon = pool->spawn("Pickeffect", {}, engine::Quat::identity());
  auto* move = icon->get_component<EffectMove>();
  // The flight takes 1 second from the first point to the second. The start position is expected
  // at once, before any frame has been stepped.
  move->StartMove({0, 0, 0}, {100, 50, 0}, 1.0f, "Coin");
  EXPECT_EQ(icon->transform().local_position(), (Vec3{0, 0, 0}));

  // The step of 1.0 s is counted as 0.2 s, so the icon is a fifth of the way along: x = 100 * 0.2
  // = 20. Without the cap this single frame would complete the whole flight.
  w.step_frame(1.0);  // a one-second stall
  EXPECT_FLOAT_EQ(move->tweenTimer, 0.2f);
  EXPECT_NEAR(icon->transform().local_position().x, 20.0f, 1e-3f);
  EXPECT_TRUE(move->isMove);

  // Four of these steps bring the timer from 0.2 to 1.0. The fifth must not push it to 1.2, so the
  // timer is expected to end at the duration itself.
  Frames(w, 5, 0.2);
  EXPECT_FLOAT_EQ(move->tweenTimer, 1.0f);
  EXPECT_FALSE(move->isMove);
  // The comparison is exact, so the flight has to end on the target itself and not merely near it.
  // The node can still be read after its release because the pool keeps the instance.
  EXPECT_EQ(icon->transform().local_position(), (Vec3{100, 50, 0}));
  EXPECT_FALSE(pool->is_spawned(icon));
}

// The sprite is 2 by 1 and the view 15 by 10, so fitting by width needs a scale of 7.5 and fitting
// by height needs 10. ShowAll takes the smaller and gives 15 by 7.5, inside the view; Full takes
// the larger and gives 20 by 10, which covers the view and runs over at the sides.
TEST(SpriteAdapter, ShowAllKeepsTheSpriteVisibleAndFullCoversTheView) {
  engine::World w;
  auto texture = std::make_shared<engine::ImageTexture>(200, 100);  // ratio 2
  auto material = std::make_shared<engine::Material>();
  material->set_main_texture(texture);
  // Shape, size and material are in place before the node becomes active. The box has the same 2
  // to 1 ratio as the texture, and the three sprites share one material, so they differ just in
  // the fill model they are given below.
  auto sprite = [&](const char* name) {
    engine::Node* n = w.create_node(name);
    n->set_active(false);
    auto* r = n->add_component<engine::MeshDrawer>();
    r->shape = engine::PrimitiveShape::Box;
    r->shape_size = {2.0f, 1.0f, 0.01f};  // half extents 1 by 0.5
    r->set_shared_material(material);
    n->set_active(true);
    return r;
  };
  engine::MeshDrawer* showAll = sprite("ShowAll");
  engine::MeshDrawer* full = sprite("Full");
  engine::MeshDrawer* height = sprite("WithHeight");

  engine::Node* camNode = w.create_node("Camera");
  camNode->set_active(false);
  auto* cam = camNode->add_component<engine::Camera>();
  cam->set_orthographic(true);
  cam->set_orthographic_size(5.0f);  // a view 10 high
  cam->set_aspect(1.5f);             // and 15 wide
  auto* adapter = camNode->add_component<SpriteAdapter>();
  adapter->TickType = SpriteAdapter::EUpdateType::UpdateOnViewportChanged;
  adapter->Members = {{showAll, SpriteAdapter::EFillModel::ShowAll},
                      {full, SpriteAdapter::EFillModel::Full},
                      {height, SpriteAdapter::EFillModel::WithHeight}};
  // Activation has to come after the camera and the adapter are set up, because it already
  // performs the first fit: the scales below are checked without stepping a frame.
  camNode->set_active(true);

  EXPECT_FLOAT_EQ(showAll->transform().local_scale().x, 7.5f) << "by width: 15 / 2";
  EXPECT_FLOAT_EQ(full->transform().local_scale().x, 10.0f) << "by height: 10 / 1";
  EXPECT_FLOAT_EQ(height->transform().local_scale().x, 10.0f);
  // ScreenRatio holds the width to height ratio of the view last fitted, 15 / 10 here and 30 / 10
  // after the change below.
  EXPECT_FLOAT_EQ(adapter->ScreenRatio, 1.5f);

  // Only a change of the view adapts again.
  Frames(w, 2);
  EXPECT_FLOAT_EQ(showAll->transform().local_scale().x, 7.5f);
  cam->set_aspect(3.0f);  // a view 30 wide: the whole sprite now fits by height, 10 high
  Frames(w, 1);
  EXPECT_FLOAT_EQ(showAll->transform().local_scale().x, 10.0f);
  EXPECT_FLOAT_EQ(adapter->ScreenRatio, 3.0f);
}

// Builds a one-node cloud template in memory, so the test needs no content files. The components
// are added before the node goes into the tree, because push_back stores a copy and later
// additions to n would not reach it.
std::shared_ptr<engine::Template> CloudTemplate(const char* name) {
  engine::NodeTree tree;
  engine::CompiledNode n;
  n.name = name;
  n.components.push_back({&engine::type_of<engine::ParticleEmitter>(), true, {}});
  n.components.push_back({&engine::type_of<cloud_self>(), true, {}});
  tree.nodes.push_back(n);
  return std::make_shared<engine::Template>(std::string("Clouds/") + name, tree);
}

TEST(Clouds, TheLayerHoldsAtMostItsLimitAndRefillsAtTheEntrySide) {
  engine::World w;
  // This is a copy of the generator's state, not a reference, and it has to be taken before the
  // layer exists. The last check compares it with the world's generator to show that nothing was
  // drawn in between.
  const engine::Random before = w.random();
  engine::Node* layerNode = w.create_node("Clouds");
  layerNode->set_active(false);
  auto* layer = layerNode->add_component<cloud_behav>();
  layer->cloud_1.asset = CloudTemplate("A");
  layer->cloud_2.asset = CloudTemplate("B");
  layer->cloud_3.asset = CloudTemplate("C");
  layer->clusterx = 100.0f;
  layer->clustery = 20.0f;
  layer->clusterz = 100.0f;
  layerNode->set_active(true);
  Frames(w, 1);

  // The layer's own count must agree with the number of child nodes. Both checks are assertions
  // that stop the test, since the steps below take child 0 and rely on a full layer.
  ASSERT_EQ(layer->cloud_count_cur, 10);
  ASSERT_EQ(layerNode->child_count(), 10);
  for (int i = 0; i < layerNode->child_count(); ++i) {
    engine::Node* cloud = layerNode->child(i);
    const Vec3 p = cloud->transform().local_position();
    // Positions, sizes and rotations are checked against bounds because the test fixes no exact
    // values for them.
    EXPECT_GE(p.x, 1.0f);
    EXPECT_LE(p.y, 20.0f);
    const auto* ps = cloud->get_component<engine::ParticleEmitter>();
    EXPECT_GE(ps->initial_size, 900.0f);
    EXPECT_LE(ps->initial_size, 2499.0f);
    EXPECT_GE(ps->initial_rotation.x, 1.0f);
    EXPECT_LE(ps->initial_rotation.x, 269.0f);
  }

  // One cloud drifts out of the box (the others are held still); within the spawn interval another
  // comes in at x = 10.
  for (int i = 1; i < layerNode->child_count(); ++i) layerNode->child(i)->get_component<cloud_self>()->speed = 0.0f;
  // Child 0 is the one cloud the loop above left moving. It is put 0.05 short of the box's x limit
  // of 100, so a little drift takes it out.
  engine::Node* leaving = layerNode->child(0);
  leaving->transform().set_local_position({99.95f, 5.0f, 50.0f});
  engine::Handle<engine::Node> gone(leaving);
  bool refilled = false;
  // The bound of 155 frames is 3.1 s; the loop ends sooner if the refill is seen.
  for (int i = 0; i < 155 && !refilled; ++i) {  // the interval, counted from the first frame
    Frames(w, 1);
    EXPECT_LE(layer->cloud_count_cur, 10);
    // The count alone proves nothing, as it is also 10 before the old cloud leaves. A refill means
    // that the old node is gone and the count is back at 10.
    if (!gone && layer->cloud_count_cur == 10) {
      refilled = true;
      // The entry position is read in the frame where the refill is noticed, before further frames
      // can move the new cloud.
      EXPECT_FLOAT_EQ(layer->new_cloud->transform().local_position().x, 10.0f);
    }
  }
  EXPECT_TRUE(refilled);
  EXPECT_EQ(layer->cloud_count_cur, 10);

  // Decoration never draws from (or reseeds) the game generator.
  engine::Random expected = before;
  EXPECT_EQ(w.random().next_u64(), expected.next_u64());
}

// The three distances lie before, inside and beyond the fade. At 65 the light is at half strength,
// which fits a linear fade from 60 to 70: (70 - 65) / 10 * 2 = 1.
TEST(FadeInPixelLights, ALightFadesOverTheLastTenUnits) {
  engine::World w;
  engine::Node* cam = w.create_node("Main Camera");
  cam->set_tag(engine::Camera::kMainCameraTag);
  cam->add_component<engine::Camera>();
  engine::Node* lamp = w.create_node("Lamp");
  auto* light = lamp->add_component<engine::Light>();
  auto* fade = lamp->add_component<FadeInPixelLights>();
  fade->Intensity = 2.0f;
  // The camera is never moved from the origin, so the lamp's z is the distance between them. The
  // component's Intensity holds the full value of 2, while the light's own intensity receives the
  // faded result.
  for (auto [distance, intensity] : {std::pair{50.0f, 2.0f}, std::pair{65.0f, 1.0f}, std::pair{75.0f, 0.0f}}) {
    lamp->transform().set_position({0.0f, 0.0f, distance});
    Frames(w, 1);
    EXPECT_NEAR(light->intensity, intensity, 1e-4f) << distance;
  }
}

TEST(EffectAutoTrigger, ThreeTriggersTwoSecondsApartThenTheScheduleEnds) {
  engine::World w;
  engine::Node* n = w.create_node("Effect");
  n->set_active(false);
  auto* effect = n->add_component<engine::EffectSettings>();
  // With auto_start on, the effect could begin by itself and add a start that the trigger did not
  // cause. The lifetime of 0.5 s ends well within the 2 s interval, so the effect can become
  // visible anew at each trigger.
  effect->auto_start = false;
  effect->lifetime = 0.5f;
  auto* trigger = n->add_component<EffectAutoTrigger>();
  trigger->maxTriggers = 3;
  trigger->triggerInterval = 2.0f;
  std::vector<double> starts;
  // Connecting before activation ensures that no start is missed. Only changes to visible are
  // recorded, as the end of each run reports a change too.
  engine::Connection c = effect->visibility_changed.connect([&](bool on) {
    if (on) starts.push_back(w.time().time);
  });
  n->set_active(true);
  Frames(w, 340);  // 6.8 s
  ASSERT_EQ(starts.size(), 3u);
  // The schedule begins at the start step, in the first frame; calls fire in the frame crossing them.
  EXPECT_NEAR(starts[0], 1.0, 0.05);
  EXPECT_NEAR(starts[1], 3.0, 0.05);
  EXPECT_NEAR(starts[2], 5.0, 0.05);
  // The third start does not yet end the schedule. One more call is due at 7 s, and it ends the
  // schedule without starting the effect: it is still pending at 6.8 s and gone at 7.2 s, with the
  // number of starts unchanged.
  EXPECT_TRUE(trigger->is_call_pending("TriggerEffect"));
  Frames(w, 20);  // past 7 s
  EXPECT_FALSE(trigger->is_call_pending("TriggerEffect"));
  EXPECT_EQ(starts.size(), 3u);

  // Stopping ends a schedule begun by the start step; starting again counts afresh.
  trigger->StopTriggering();
  trigger->StartTriggering();
  // The count stood at 3 after the finished run, so 0 shows that starting again resets it.
  EXPECT_EQ(trigger->triggerCount, 0);
  trigger->StopTriggering();
  EXPECT_FALSE(trigger->is_call_pending("TriggerEffect"));
}

TEST(VisibilitySwitches, HideImageAtStartAndTabTogglesTheButtons) {
  engine::World w;
  engine::Node* hint = w.create_node("Hint");
  engine::Node* buttons = w.create_node("Buttons");
  auto* hider = w.create_node("Hider")->add_component<HideImage>();
  hider->controlsImage = hint;
  auto* toggle = w.create_node("Toggle")->add_component<HideShowButtons>();
  toggle->buttons = buttons;
  Frames(w, 1);
  EXPECT_FALSE(hint->active_self());

  engine::InputSystem& input = engine::InputSystem::of(w);
  const auto tab = static_cast<int>(engine::Key::Tab);
  // The buttons begin active, so the first press hides them. Down and up get a frame each, which
  // makes every round a new press, and the check comes after the release to show that letting go
  // does not toggle again.
  for (bool expectedVisible : {false, true, false}) {
    input.push(engine::InputEvent::key_down(tab));
    Frames(w, 1);
    input.push(engine::InputEvent::key_up(tab));
    Frames(w, 1);
    EXPECT_EQ(buttons->active_self(), expectedVisible);
  }
}

}  // namespace
