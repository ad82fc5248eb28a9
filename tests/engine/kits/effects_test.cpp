/*
 * Steps a World by hand and watches what the effect components signal, draw or remove.
 * EffectSettings is the clock of a timed effect: waking or starting it makes it visible, its
 * lifetime ends that, and MaterialOnHit counts its removal time from there before it takes its
 * layer off again. Some components destroy their own node when done, so the tests keep counters
 * and copies outside them and read those afterwards. The image effect tests work from the list of
 * enabled effects on a camera's node.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/kits/effects.hpp"
#include "engine/kits/world_text.hpp"
#include "engine/kits/ui_particle.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"

using namespace engine;

namespace {

constexpr double kFrame = 0.1;

TEST(EffectSettings, StartsOnEnableAndTurnsInvisibleAfterItsLifetime) {
  World w;
  // The node stays dormant until the lifetime and the listener are set; waking it is what starts
  // the effect, so a later connection would lose the first "true".
  Node* n = w.create_dormant_node("Effect");
  auto* s = n->add_component<EffectSettings>();
  s->lifetime = 1.0f;
  s->layer_mask_ = (1 << 0) | (1 << 8);
  std::vector<bool> changes;
  Connection c = s->visibility_changed.connect([&](bool on) { changes.push_back(on); });
  w.wake(n);
  EXPECT_TRUE(s->visible());
  w.run_for(0.95, kFrame);
  EXPECT_TRUE(s->visible());
  w.run_for(0.2, kFrame);
  EXPECT_FALSE(s->visible());
  s->start();
  n->set_active(false);  // a deactivated effect shows nothing
  EXPECT_FALSE(s->visible());
  // In order: waking, the end of the lifetime, start(), and deactivation, which reports the change
  // although the second lifetime has not run out.
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(s->affects_layer(8));
  EXPECT_FALSE(s->affects_layer(4));
  // Layer 40 lies past a 32-bit mask. A shift count that wrapped would turn 40 into 8, whose bit
  // is set, so the answer must come from a range check or a wider shift.
  EXPECT_FALSE(s->affects_layer(40));
}

// An animal with two renderers, and a frost effect hung under its first renderer with its own renderer.
struct FrostFixture : ::testing::Test {
  World w;
  Node* body = w.create_node("Raptor");
  Node* head = w.create_node("Head", body);
  MeshDrawer* skin = body->add_component<MeshDrawer>();
  MeshDrawer* eyes = head->add_component<MeshDrawer>();
  std::shared_ptr<Material> skin_mat = std::make_shared<Material>("Skin");
  std::shared_ptr<Material> frost_mat = std::make_shared<Material>("Frost", "Ice");
  Node* effect = nullptr;
  EffectSettings* settings = nullptr;
  MaterialOnHit* hit = nullptr;
  int thawed = 0;
  Node* thawed_body = nullptr;

  void SetUp() override {
    skin->set_shared_material(skin_mat);
    // Two slots here against one on the skin, so the tests can tell a layer added after the last
    // slot from one that replaces a fixed slot.
    eyes->set_shared_materials({skin_mat, skin_mat});
    effect = w.create_dormant_node("FrostEffect", body);
    // This renderer sits below the body, so a plain search of the body's subtree would find it
    // too; laying the material has to leave it out.
    effect->add_component<MeshDrawer>();
    settings = effect->add_component<EffectSettings>();
    settings->lifetime = 2.0f;
    hit = effect->add_component<MaterialOnHit>();
    hit->set_material(frost_mat);
    hit->on_removed = [this](MaterialOnHit&, Node* b) {
      ++thawed;
      thawed_body = b;
    };
    w.wake(effect);
  }

  // The layer is looked for in the last slot only. Once it is removed the last slot is one of the
  // body's own again, so the same check then gives false.
  bool layered(Renderer* r) const {
    const Material* m = r->drawn_material(r->material_count() - 1);
    return m && m->shader() == "Ice";
  }
};

TEST_F(FrostFixture, LaysTheMaterialAndThawsAfterItsRemovalTimeOfInvisibility) {
  hit->lay_over(body->transform());
  EXPECT_EQ(hit->layered_count(), 2u);  // the effect's own renderer is not the body's
  EXPECT_EQ(skin->material_count(), 2);
  EXPECT_EQ(eyes->material_count(), 3);
  EXPECT_TRUE(layered(skin));
  EXPECT_TRUE(layered(eyes));
  EXPECT_EQ(skin->drawn_material(0), skin_mat.get());

  // The removal time is left at its default. The checks in this test place it between about 4.5
  // and 5.5 seconds of invisibility, so changing that default can break them.
  w.run_for(2.0 + 4.5, kFrame);  // visible for 2 s, then invisible for less than the removal time
  EXPECT_EQ(thawed, 0);
  EXPECT_TRUE(hit->laid());
  // If the countdown went on from its 4.5 seconds, the thaw would fall inside the next run and the
  // zero expected after it would fail.
  settings->start();  // visible again: the time starts over
  w.run_for(2.0 + 4.5, kFrame);
  EXPECT_EQ(thawed, 0);
  w.run_for(1.0, kFrame);
  EXPECT_EQ(thawed, 1);
  EXPECT_EQ(thawed_body, body);
  EXPECT_FALSE(layered(skin));
  EXPECT_FALSE(layered(eyes));
  EXPECT_EQ(skin->drawn_material(0), skin_mat.get());
  // The effect node is gone from here on, so effect, settings and hit must not be used again; the
  // thaw count lives in the fixture.
  EXPECT_TRUE(body->find("FrostEffect") == nullptr);  // the effect removed itself
  w.run_for(10.0, kFrame);
  EXPECT_EQ(thawed, 1);
}

TEST_F(FrostFixture, DestroyingTheEffectEarlyStillTakesTheLayerOffAndThaws) {
  hit->lay_over(body->transform());
  hit->lay_over(body->transform());  // a second lay replaces the first, reusing its slots
  // One own slot plus one layer; stacking the second lay on the first would give 3.
  EXPECT_EQ(skin->material_count(), 2);
  // Only one 0.1 second frame follows, far less than the 2 second lifetime, so the thaw must come
  // from the destruction and not from the countdown.
  w.destroy(effect);
  w.step_frame(kFrame);
  EXPECT_EQ(thawed, 1);
  EXPECT_FALSE(layered(skin));
  EXPECT_FALSE(layered(eyes));
}

TEST(ImageEffects, SwitchPerCameraAndCorrectColours) {
  World w;
  Node* main = w.create_node("Main");
  auto* cam = main->add_component<Camera>();
  auto* bloom = main->add_component<BloomEffect>();
  auto* aa = main->add_component<AntiAliasingEffect>();
  auto* cc = main->add_component<ColorCorrectionEffect>();
  Node* preview = w.create_node("Preview");
  auto* cam2 = preview->add_component<Camera>();
  auto* cc2 = preview->add_component<ColorCorrectionEffect>();

  aa->set_enabled(false);
  // The list holds the enabled effects on the camera's own node in the order they were added, so
  // switching one off closes the gap without moving the others.
  EXPECT_EQ(image_effects(*cam), (std::vector<ImageEffect*>{bloom, cc}));
  EXPECT_EQ(image_effects(*cam2), (std::vector<ImageEffect*>{cc2}));
  cc2->set_enabled(false);
  EXPECT_TRUE(image_effects(*cam2).empty());

  const Color orange{1.0f, 0.5f, 0.0f, 0.7f};
  EXPECT_TRUE(near(cc->apply(orange), orange, 1e-6f));  // defaults change nothing
  cc->saturation = 0.0f;
  const Color grey = cc->apply(orange);
  EXPECT_NEAR(grey.r, grey.g, 1e-6f);
  EXPECT_NEAR(grey.g, grey.b, 1e-6f);
  EXPECT_FLOAT_EQ(grey.a, 0.7f);
  cc->saturation = 1.0f;
  cc->contrast = 2.0f;
  cc->brightness = 0.1f;
  // The middle channel fixes the order of the steps: contrast about 0.5 leaves 0.5 alone, then
  // brightness makes it 0.6, while brightness first would give (0.6 - 0.5) * 2 + 0.5 = 0.7. Red
  // reaches 1.6 and blue -0.4, so both are clamped, and alpha stays out of it.
  EXPECT_TRUE(near(cc->apply(orange), Color{1.0f, 0.6f, 0.0f, 0.7f}, 1e-6f));
}

TEST(UiParticleEffect, FliesEveryParticleToTheMovingTargetThenFinishes) {
  World w;
  Node* canvas = w.create_node("Canvas");
  Node* counter = w.create_node("CoinText", canvas);
  counter->transform().set_position({400.0f, 300.0f, 0.0f});
  Node* fx = w.create_node("ParticleCoins", canvas);
  auto* p = fx->add_component<UiParticleEffect>();
  p->count = 5;
  p->set_target(counter->transform());
  std::vector<int> arrivals;
  int finished = 0;
  Connection c1 = p->particle_arrived.connect([&](int i) {
    arrivals.push_back(i);
    // Compared with where the target is at the moment of arrival, so a flight aimed at the
    // position read when play() was called would fail after the move below.
    EXPECT_TRUE(near(p->particles()[static_cast<std::size_t>(i)].position, counter->transform().position(), 1e-3f));
  });
  Connection c2 = p->finished.connect([&] { ++finished; });
  p->play();
  ASSERT_EQ(p->particles().size(), 5u);

  w.run_for(0.25, 0.05);  // the burst spreads them around the start
  for (const auto& q : p->particles()) {
    // The effect's node stands at the origin, so the length of a position is its distance from the
    // start.
    EXPECT_LE(q.position.length(), p->burst_radius + 1e-3f);
    EXPECT_FALSE(q.arrived);
  }
  w.run_for(0.3, 0.05);
  counter->transform().set_position({500.0f, 320.0f, 0.0f});  // the counter moves mid-flight
  EXPECT_TRUE(arrivals.empty());
  // With the scale at zero, scaled time stands still, so the arrivals below can come only from
  // unscaled time.
  w.time().time_scale = 0.0;  // a paused game still shows the flight
  w.run_for(1.0, 0.05);
  EXPECT_EQ(arrivals, (std::vector<int>{0, 1, 2, 3, 4}));  // staggered, first out first in
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(canvas->find("ParticleCoins"), nullptr);  // removed itself when done
}

TEST(WorldText, TextChangesBumpTheVersionAndShapeTheBounds) {
  World w;
  Node* n = w.create_node("Label");
  auto* t = n->add_component<WorldText>();
  t->character_size = 2.0f;
  const auto v0 = t->version();
  t->set_text("BodyLength: 5\nDamage: 12.5\nArmor: 3");
  EXPECT_NE(t->version(), v0);
  const auto v1 = t->version();
  t->set_text("BodyLength: 5\nDamage: 12.5\nArmor: 3");
  // Setting an equal text keeps the version, so a reader that compares versions rebuilds only
  // after a real change.
  EXPECT_EQ(t->version(), v1);
  EXPECT_EQ(t->line_count(), 3);
  EXPECT_EQ(t->lines()[1], "Damage: 12.5");

  // 13 characters against 12 in "Damage: 12.5", and three lines of height 2 make 6.
  const float w12 = 13 * WorldText::kAdvance * 2.0f, h = 3 * 2.0f;  // "BodyLength: 5" is the widest line
  struct Case {
    TextPlacement anchor;
    Vec3 min_corner;
  };
  // The anchor names the point of the text box that lies on the node's origin. UpperLeft hangs the
  // box below it, so its lowest corner is at y = -6; LowerRight puts the box up and to the left,
  // so only x is negative.
  const Case cases[] = {
      {TextPlacement::UpperLeft, {0.0f, -h, 0.0f}},
      {TextPlacement::MiddleCenter, {-w12 / 2, -h / 2, 0.0f}},
      {TextPlacement::LowerRight, {-w12, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    t->anchor = c.anchor;
    const Bounds b = t->local_bounds();
    EXPECT_TRUE(near(b.min(), c.min_corner, 1e-4f)) << static_cast<int>(c.anchor) << " " << b.min();
    EXPECT_TRUE(near(b.size(), Vec3{w12, h, 0.0f}, 1e-4f));
  }
  // The literal is in two pieces because a hex escape takes every hex digit after it, and the b
  // and e of "ber" would be read as part of it.
  t->set_text("\xC3\x9C" "ber");  // four characters in five bytes
  EXPECT_FLOAT_EQ(t->size().x, 4 * WorldText::kAdvance * 2.0f);
  n->send_message("SetText", std::string("x"));
  EXPECT_EQ(t->text(), "x");
}

// Writes down what it was handed, for the order of the effect step.
class RecordingEffect : public ImageEffect {
  ZEVO_COMPONENT(RecordingEffect, ImageEffect)
 public:
  // The call is logged before the base class does its work, so the entry shows the images and the
  // draw state as they were handed over.
  void render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) override {
    if (log) log->push_back({tag, source, destination, pass.draws()});
    ImageEffect::render_image(pass, source, destination);
  }
  struct Call {
    int tag;
    EffectImage source, destination;
    bool draws;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call>* log = nullptr;
  int tag = 0;
};

TEST(ImageEffects, HeadlessRunsKeepTheListOrderAndDrawNothing) {
  World w;
  Node* n = w.create_node("Camera");
  n->add_component<Camera>();
  std::vector<RecordingEffect::Call> calls;
  for (int tag : {1, 2, 3}) {
    auto* e = n->add_component<RecordingEffect>();
    e->log = &calls;
    e->tag = tag;
    if (tag == 2) e->set_enabled(false);
  }
  auto* copy = n->add_component<ScreenCopyEffect>();
  // Effect 1 reads image 0 and writes 1, then effect 3 reads 1 and writes 0. The two images swap
  // roles per effect that runs, not per effect in the list, or effect 3 would have been given 0 as
  // its source.
  w.step_frame(1.0 / 60.0);
  // Each effect reads what the one before it wrote; the switched-off one is skipped.
  EXPECT_EQ(calls, (std::vector<RecordingEffect::Call>{{1, 0, 1, false}, {3, 1, 0, false}}));
  EXPECT_EQ(copy->copies(), 0);  // no pixels to copy
}

}  // namespace
