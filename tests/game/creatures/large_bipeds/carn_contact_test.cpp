/*
 * Tests what a Carnotaurus does when another one's jaw touches it, how a dead one behaves under
 * the stick, and whether a fleeing one runs steadily. For the contact tests a Victim is built in a
 * fixture's world and AddAttacker puts a biting animal into the same world. The contact or trigger
 * handler is then called directly, so no physics step has to bring the two together. The other
 * tests step whole frames and read velocity, heading and animation state afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animation_types.hpp"
#include "engine/audio/audio_backend.hpp"
#include "engine/data/assets.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/render/camera.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/large_bipeds/carn_fixture.hpp"

namespace {

// A second, complete Carnotaurus in the fixture's world, striking with a collider named "jaw".
struct Attacker {
  // Both pointers refer to objects in the fixture's world and must not be used after that fixture
  // is gone.
  Carn* carn = nullptr;
  engine::Collider* jaw = nullptr;
};

// Builds the animal dormant and wakes it once its sounds, bones, body and collider are in place,
// so its set-up finds them all. It comes out already attacking.
template <class Fixture>
Attacker AddAttacker(Fixture& f, std::string tag, engine::Vec3 at) {
  engine::World& world = f.world;
  engine::Node* root = world.create_dormant_node("Attacker");
  root->set_tag(std::move(tag));
  root->transform().set_position(at);
  for (int i = 0; i < 2; ++i) root->add_component<engine::AudioSource>();
  Attacker a;
  a.carn = root->add_component<Carn>();
  for (engine::AudioSource* s : root->get_components<engine::AudioSource>()) a.carn->source.emplace_back(s);
  engine::Node* parent = root;
  // The bones form chains: each hangs from the one before, until Head, Tail6 or a foot ends a
  // chain and the next bone starts again at the root. The result therefore depends on the order of
  // bone_names.
  for (const std::string& b : f.bone_names) {
    engine::Node* n = world.create_dormant_node(b, parent);
    // The inner call runs first and makes Jaw under the head; JawTip then hangs from Jaw.
    if (b == "Head") world.create_dormant_node("JawTip", world.create_dormant_node("Jaw", n));
    if (b == "Left_Foot0" || b == "Right_Foot0") zevo_test::add_foot_bones(world, n);
    parent = (b == "Head" || b == "Tail6" || b == "Left_Foot0" || b == "Right_Foot0") ? root : n;
    // The animal's field is found by the bone's name and written through its raw address. This
    // holds only while each name in the list belongs to a field of type Handle<Node>.
    engine::FieldSlot slot = a.carn->type().locate(a.carn, b);
    *static_cast<engine::Handle<engine::Node>*>(slot.address) = engine::Handle<engine::Node>(n);
  }
  auto* body = root->add_component<engine::Body>();
  body->set_use_gravity(false);
  a.carn->body = body;
  // This node is separate from the bone named Jaw and hangs from the root, so its place does not
  // depend on the skeleton's pose.
  engine::Node* jaw = world.create_dormant_node("jaw", root);
  jaw->transform().set_local_position({0.0f, 1.0f, 1.5f});
  auto* ball = jaw->add_component<engine::SphereCollider>();
  ball->set_radius(0.3f);
  a.jaw = ball;
  world.wake(root);
  a.carn->OnAttack = true;  // mid-bite
  a.carn->DamageMultiplier = 20.0f;
  return a;
}

// An animal to be struck: a body, a collider, full health and armour 2 (a bite of 20 takes 10).
template <class Species>
struct Victim : zevo_test::BasicCarnFixture<Species> {
  engine::Collider* hull = nullptr;

  // The base fixture is asked not to wake the animal, so that the body, the collider and the
  // health are there before it starts.
  Victim() : zevo_test::BasicCarnFixture<Species>("", 2, /*wake=*/false) {
    auto* body = this->root->template add_component<engine::Body>();
    body->set_use_gravity(false);
    auto* ball = this->root->template add_component<engine::SphereCollider>();
    ball->set_center({0.0f, 1.0f, 0.0f});
    hull = ball;
    this->carn->body = body;
    this->carn->MaxHealth = 100.0f;
    this->carn->Health = 100.0f;
    this->carn->ArmorMultiplier = 2.0f;
    this->world.wake(this->root);
  }

  // Builds the contact as the victim would receive it: its own hull comes first and the jaw is the
  // other side. The normal points along -z, from the attacker at z = 2 toward the victim at the
  // origin.
  engine::Contact PressedBy(const Attacker& a) const {
    engine::Contact c;
    c.collider = hull;
    c.other_collider = a.jaw;
    c.body = this->carn->body.get();
    c.other_body = a.carn->body.get();
    c.point = {0.0f, 1.0f, 1.0f};
    c.normal = {0.0f, 0.0f, -1.0f};
    return c;
  }

  // Lists the clips played in the whole world since it was made, the attacker's included, so
  // counts taken after several hits add up.
  std::vector<std::string> Played() {
    std::vector<std::string> out;
    for (const auto& p : this->world.template system<engine::AudioSystem>()->recording()->plays())
      out.emplace_back(p.clip_name());
    return out;
  }
};

bool Has(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Carn2 is left out because it does not belong to the pain set; the first contact test checks that
// it stays silent.
int PainClips(const std::vector<std::string>& v) {
  return static_cast<int>(std::count(v.begin(), v.end(), "Carn1") + std::count(v.begin(), v.end(), "Carn3") +
                          std::count(v.begin(), v.end(), "Carn4"));
}

}  // namespace

TEST(CarnContact, AttackingJawPressingAnotherCarnHurtsIt) {
  Victim<Carn> v;
  ASSERT_TRUE(v.carn->IsSetUp());
  Attacker a = AddAttacker(v, "Creature", {0.0f, 0.0f, 2.0f});
  ASSERT_TRUE(a.carn->IsSetUp());

  v.carn->on_contact_stay(v.PressedBy(a));
  // The bite of 20 is divided by the armour of 2, which takes 10 from 100.
  EXPECT_FLOAT_EQ(v.carn->Health, 90.0f);
  EXPECT_FLOAT_EQ(v.carn->lastHit, 50.0f) << "the hit recoil";
  EXPECT_EQ(v.carn->objCOL.get(), &a.carn->node());
  const std::vector<std::string> played = v.Played();
  EXPECT_TRUE(Has(played, "Hit_jaw")) << "the bite's impact clip";
  EXPECT_EQ(PainClips(played), 1) << "one pain clip from the species' pain set";
  EXPECT_FALSE(Has(played, "Carn2")) << "never a pain clip";

  // Pressing on during the recoil does not bite again.
  v.carn->on_contact_stay(v.PressedBy(a));
  EXPECT_FLOAT_EQ(v.carn->Health, 90.0f);

  // A jaw at rest (no attack under way) only touches.
  Victim<Carn> calm;
  // A fresh victim is needed here: the recoil of the first one would block the bite whether or not
  // the jaw was attacking.
  Attacker idle = AddAttacker(calm, "Creature", {0.0f, 0.0f, 2.0f});
  idle.carn->OnAttack = false;
  calm.carn->on_contact_stay(calm.PressedBy(idle));
  EXPECT_FLOAT_EQ(calm.carn->Health, 100.0f);
  EXPECT_FLOAT_EQ(calm.carn->lastHit, 0.0f);
}

TEST(CarnContact, TriggerStepReactsOnlyToCreatureRoots) {
  struct Case {
    const char* tag;
    float health;
    float lastHit;
    bool touched;
  } cases[] = {
      {"Creature", 90.0f, 50.0f, true},
      {"Untagged", 100.0f, 0.0f, false},
      {"Player", 100.0f, 0.0f, false},
  };
  // Every case gets a new victim and an attacker that differs in its tag alone, so the tag decides
  // the outcome and no recoil is left over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Victim<Carn> v;
    Attacker a = AddAttacker(v, c.tag, {0.0f, 0.0f, 2.0f});
    v.carn->on_trigger_enter(*a.jaw);
    EXPECT_FLOAT_EQ(v.carn->Health, c.health);
    EXPECT_FLOAT_EQ(v.carn->lastHit, c.lastHit);
    EXPECT_EQ(v.carn->objCOL.get() == &a.carn->node(), c.touched);
    EXPECT_EQ(PainClips(v.Played()), c.touched ? 1 : 0);
  }
}

TEST(CarnContact, PlayerClassTakesContactButNotTheTriggerPath) {
  Victim<CarnMove> v;
  v.carn->UseAI = true;  // even an AI-driven CarnMove leaves triggers alone
  Attacker a = AddAttacker(v, "Creature", {0.0f, 0.0f, 2.0f});
  // The trigger comes before the contact, while health is full and objCOL is empty; the other way
  // round, the contact's own effects would hide whether the trigger did anything.
  v.carn->on_trigger_enter(*a.jaw);
  EXPECT_FLOAT_EQ(v.carn->Health, 100.0f);
  EXPECT_FALSE(v.carn->objCOL) << "the trigger form never ran";

  v.carn->on_contact_stay(v.PressedBy(a));
  EXPECT_FLOAT_EQ(v.carn->Health, 90.0f);
  EXPECT_FLOAT_EQ(v.carn->lastHit, 50.0f);
}

// A controlled player Carnotaurus pushed by the stick: alive it turns toward the stick, dead it
// neither turns nor keeps any velocity, frame after frame.
TEST(CarnContact, DeadAnimalTurnsNoFurtherAndStaysStill) {
  // The living pass is the control: it shows that this stick does turn the animal, which gives the
  // dead one's standing still a meaning.
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "dead" : "alive");
    PlayerPrefsKey::MoveControlType = 1;  // camera-relative: the stick names a heading
    zevo_test::BasicCarnFixture<CarnMove> f("", 2, /*wake=*/false);
    engine::Node* cam = f.world.create_node("Main Camera");
    cam->set_tag(engine::Camera::kMainCameraTag);
    cam->add_component<engine::Camera>();
    cam->add_component<Manager>();
    auto* orbit = f.world.create_node("Orbit")->add_component<engine::OrbitCamera>();
    orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
    f.root->add_component<Player>();
    auto* body = f.root->add_component<engine::Body>();
    body->set_use_gravity(false);
    f.carn->body = body;
    f.carn->IsPlayer = true;
    f.world.wake(f.root);
    f.world.step_frame(0.0);
    ASSERT_TRUE(f.carn->IsControlled());
    if (dead) {
      // Death is set by hand through both values, so no dying animation has to play first.
      f.carn->Health = 0.0f;
      f.carn->IsDead = true;
    }
    engine::InputSystem::of(f.world).controller().set_stick({1.0f, 0.0f});
    const float yaw0 = f.carn->transform().euler_angles().y;
    for (int i = 0; i < 5; ++i) {
      // The velocity, about 3.7 long, is imposed again before each frame, so the dead animal has
      // to cancel it every time and not just once.
      body->set_velocity({3.0f, 2.0f, -1.0f});
      f.world.step_frame(0.02);
      if (dead) {
        EXPECT_LT(body->velocity().length(), 1e-4f) << "frame " << i;
      }
    }
    const float turned = std::abs(f.carn->transform().euler_angles().y - yaw0);
    if (dead) {
      EXPECT_LT(turned, 1e-3f);
    } else {
      EXPECT_GT(turned, 1.0f);
    }
    // The setting is static and outlives the fixture; left at 1, it would change the steering in
    // tests that run later.
    PlayerPrefsKey::MoveControlType = 0;
  }
}

// Fleeing, the AI chooses "Move" 2 (run) and the content controller's own transitions carry it into Run,
// where the frame pushes it forward until the speed settles.
TEST(CarnRun, MoveTwoThroughTheContentControllerRunsSteadily) {
  engine::register_animation_types();
  zevo_test::CarnFixture f("", 2, /*wake=*/false);
  engine::Node* t = f.world.create_node("Terrain");
  t->set_layer(engine::kLayerWalk);
  // The ground is 200 by 200, so this offset puts its centre at the origin, where there is room to
  // run in every direction.
  t->transform().set_position({-100.0f, 0.0f, -100.0f});
  auto* terrain = t->add_component<engine::Terrain>();
  terrain->set_size({200.0f, 100.0f, 200.0f});
  terrain->set_resolution(65);
  t->add_component<engine::TerrainCollider>();
  engine::Node* cam = f.world.create_node("Main Camera");
  cam->set_tag(engine::Camera::kMainCameraTag);
  cam->add_component<engine::Camera>();
  auto* manager = cam->add_component<Manager>();
  manager->RealtimeGame = true;
  // Puts the water far below the ground, so that swimming plays no part in the run.
  manager->WaterAlt = -1000.0f;
  auto* body = f.root->add_component<engine::Body>();
  body->set_use_gravity(false);
  auto* ball = f.root->add_component<engine::SphereCollider>();
  ball->set_center({0.0f, 1.0f, 0.0f});
  auto* animator = f.root->add_component<engine::Animator>();
  auto controller = engine::assets().load<engine::AnimationGraph>("Controllers/Carn");
  ASSERT_TRUE(controller);
  animator->set_controller(controller);
  f.carn->body = body;
  f.carn->anm = animator;
  f.carn->IsAlwaysVisible = true;
  f.carn->UseAI = true;
  engine::Node* threat = f.world.create_node("Threat");
  f.world.wake(f.root);

  static const engine::Name kRun("Carn|Run");
  // Threat, goal and behaviour are written anew before each step, because the animal moves on and
  // the AI may change its mind. At z = 10 and facing +z, the threat stands at z = 5 and the goal
  // at z = 90.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // Fleeing from a threat at its heels toward a point far ahead keeps the AI running straight.
      threat->transform().set_position(f.carn->transform().position() - f.carn->transform().forward() * 5.0f);
      f.carn->objTGT = threat;
      f.carn->posTGT = f.carn->transform().position() + f.carn->transform().forward() * 80.0f;
      f.carn->behavior = Behavior::ToFlee;
      f.carn->behaviorCount = 500.0f;
      f.world.step_frame(0.02);
    }
  };
  // 150 frames of 0.02 are three seconds, time for the transitions to reach Run and for the speed
  // to settle.
  frames(150);
  // Checked before the animation state, so a failure tells whether the AI chose wrongly or the
  // controller did not follow.
  ASSERT_EQ(animator->get_int("Move"), 2) << "behaviour " << f.carn->behavior.str();
  ASSERT_EQ(animator->current_state().full_name(), kRun) << animator->current_state().full_name().str();
  const engine::Vec3 p0 = f.carn->transform().position();
  const float v0 = body->velocity().length();
  frames(50);
  EXPECT_EQ(animator->current_state().full_name(), kRun);
  const float v1 = body->velocity().length();
  // Without this lower bound an animal standing still would pass the steadiness check below, since
  // both speeds would be zero.
  EXPECT_GT(v0, 1.0f);
  EXPECT_NEAR(v1, v0, 0.05f * v0);
  EXPECT_GT(engine::dot(f.carn->transform().position() - p0, f.carn->transform().forward()), 0.0f);
  // Running on flat ground keeps the body upright: contacts never roll it over.
  frames(300);
  // The start point p0 was taken before the previous 50 frames, so the distance covers 350 frames,
  // or seven seconds.
  EXPECT_GT(engine::distance(f.carn->transform().position(), p0), 10.0f);
  EXPECT_LT(engine::angle(f.carn->transform().up(), engine::Vec3::up()), 10.0f);
}
