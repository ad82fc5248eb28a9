#pragma once
// Shared scaffolding for the species tests: one animal of any species class on a plain skeleton with
// named clips and a transition-free controller (tests pick state and time), and the same species
// loaded from its content template into a scene with terrain, camera and orbit rig.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/animation_types.hpp"
#include "engine/animation/controller.hpp"
#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/steps_manager.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/large_bipeds/carn_fixture.hpp"

namespace zevo_test {

inline std::shared_ptr<const engine::AnimationGraph> plain_controller(const std::string& prefix,
                                                                          const std::vector<std::string>& states) {
  nlohmann::json doc;
  doc["parameters"] = nlohmann::json::array({{{"name", "Move"}, {"type", "int"}},
                                             {{"name", "Idle"}, {"type", "int"}},
                                             {{"name", "Attack"}, {"type", "bool"}},
                                             {{"name", "Turn"}, {"type", "float"}},
                                             {{"name", "Delta"}, {"type", "int"}},
                                             {{"name", "Pitch"}, {"type", "float"}},
                                             {{"name", "OnGround"}, {"type", "bool"}},
                                             {{"name", "Spit"}, {"type", "bool"}}});
  doc["default_state"] = prefix + "|" + states.front();
  for (const std::string& s : states) doc["states"].push_back({{"name", prefix + "|" + s}, {"length", 1.0}});
  return engine::AnimationGraph::parse(doc, "Controllers/Test" + prefix);
}

// The state "<prefix>|<name>" of a controller at normalised time t, as the animator reports it.
inline engine::StateInfo state_in(const engine::AnimationGraph& controller, const std::string& prefix,
                                  std::string_view name, float t) {
  engine::StateInfo s;
  const int i = controller.find_state(prefix + "|" + std::string(name));
  if (i >= 0) s.def = &controller.states()[static_cast<std::size_t>(i)];
  s.index = i;
  s.normalized_time = t;
  return s;
}

// The states of the one-set layout (the head-butting biped's).
inline const std::vector<std::string>& one_set_states() {
  static const std::vector<std::string> names = {
      "IdleA", "IdleB", "IdleC", "IdleD", "Walk", "WalkGrowl", "Walk-", "WalkGrowl-", "Strafe+", "Strafe-", "Run",
      "RunGrowl", "RunAtk", "IdleAtk", "EatA", "EatB", "EatC", "ToSleep", "Sleep", "ToSleep-", "Die", "Die-"};
  return names;
}

struct PlayedClip {
  std::string clip;
  float volume;
};

// The clips the world's audio has played since its recording was last cleared.
inline std::vector<PlayedClip> played_in(engine::World& world) {
  std::vector<PlayedClip> out;
  for (const auto& p : world.system<engine::AudioSystem>()->recording()->plays())
    out.push_back({std::string(p.clip_name()), p.volume});
  return out;
}

template <class Species>
struct SpeciesFixture {
  engine::World world;
  engine::Node* root = nullptr;
  Species* animal = nullptr;
  std::string prefix;
  std::shared_ptr<const engine::AnimationGraph> controller;

  // before_wake: template values to set before the creation step checks them.
  // bone_list: the bones in chain order (default: the walking biped's); a chain ends after the head,
  // the last tail bone, the second arm bone and each foot.
  SpeciesFixture(std::string prefix_, const std::vector<std::string>& states, const std::vector<std::string>& clips,
                 const std::function<void(Species&)>& before_wake = {},
                 const std::vector<std::string>* bone_list = nullptr)
      : prefix(std::move(prefix_)), controller(plain_controller(prefix, states)) {
    static const std::vector<std::string> walking = {"Spine0", "Spine1", "Spine2", "Neck0", "Neck1", "Neck2",
                                                     "Head", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6",
                                                     "Left_Hips", "Left_Leg", "Left_Foot0", "Right_Hips",
                                                     "Right_Leg", "Right_Foot0"};
    const std::vector<std::string>& bones = bone_list ? *bone_list : walking;
    const std::string last_tail = [&] {
      std::string t;
      for (const std::string& b : bones)
        if (b.rfind("Tail", 0) == 0) t = b;
      return t;
    }();
    root = world.create_dormant_node(prefix);
    root->set_tag("Creature");
    for (int i = 0; i < 2; ++i) root->add_component<engine::AudioSource>();
    animal = root->add_component<Species>();
    engine::Node* parent = root;
    for (const std::string& b : bones) {
      engine::Node* n = world.create_dormant_node(b, parent);
      if (b == "Head") world.create_dormant_node("JawTip", world.create_dormant_node("Jaw", n));
      if (b == "Left_Foot0" || b == "Right_Foot0") add_foot_bones(world, n);
      parent = (b == "Head" || b == last_tail || b == "Arm2" || b == "Left_Foot0" || b == "Right_Foot0") ? root : n;
      engine::FieldSlot slot = animal->type().locate(animal, b);
      if (slot) *static_cast<engine::Handle<engine::Node>*>(slot.address) = engine::Handle<engine::Node>(n);
    }
    for (engine::AudioSource* s : root->get_components<engine::AudioSource>()) animal->source.emplace_back(s);
    for (const std::string& c : clips) {
      engine::FieldSlot slot = animal->type().locate(animal, c);
      if (slot) static_cast<engine::AssetRef<engine::AudioClip>*>(slot.address)->asset = engine::AudioClip::make(c, 0.5f);
    }
    if (before_wake) before_wake(*animal);
    world.wake(root);
  }

  engine::StateInfo state(std::string_view name, float t) const { return state_in(*controller, prefix, name, t); }

  std::vector<PlayedClip> played() { return played_in(world); }
  void clear() { world.system<engine::AudioSystem>()->recording()->clear(); }

  // One sound event at a fresh slot; the clip it played, or "" for none.
  PlayedClip sound(std::string_view event) {
    clear();
    animal->currframe = 5.0f;
    animal->lastframe = -1.0f;
    animal->PlaySound(event, 5);
    std::vector<PlayedClip> p = played();
    return p.empty() ? PlayedClip{"", 0.0f} : p.front();
  }
};

// The animal of a SpeciesFixture under the stick: the main camera turned 90 degrees (so the camera's
// heading and the body's forward differ), an orbit rig with three rigs, the scene's Player (speed 20)
// and a body without gravity; the animal reads the stick (IsPlayer).
template <class T>
struct StickScene : SpeciesFixture<T> {
  engine::Body* body = nullptr;
  engine::Node* camNode = nullptr;
  engine::InputSystem& input;

  StickScene(std::string prefix, const std::vector<std::string>& states,
             const std::function<void(T&)>& before_wake = {}, const std::vector<std::string>* bones = nullptr)
      : SpeciesFixture<T>(std::move(prefix), states, {}, before_wake, bones),
        input(engine::InputSystem::of(this->world)) {
    PlayerPrefsKey::MoveControlType = 0;
    camNode = this->world.create_node("Main Camera");
    camNode->set_tag(engine::Camera::kMainCameraTag);
    camNode->add_component<engine::Camera>();
    camNode->add_component<Manager>();
    camNode->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
    auto* orbit = this->world.create_node("Orbit")->template add_component<engine::OrbitCamera>();
    orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
    this->root->template add_component<Player>();
    body = this->root->template add_component<engine::Body>();
    body->set_use_gravity(false);
    this->animal->body = body;
    this->animal->IsPlayer = true;
    this->world.step_frame(0.0);  // start steps
  }
};

// Where a stick push must point: along the body, along the stick turned by the camera's yaw, nowhere
// (the horizontal velocity is stopped) or not at all (no push that step, the velocity as it was).
enum class StickAlong { Body, Camera, Stop, None };

// One physics step's push from the stick (x, y) in a state, under a control type (0 body-relative,
// 1 camera-relative), on the ground or not; `push` is the expected push along the heading.
template <class T>
void check_stick_push(StickScene<T>& s, int control, float x, float y, const char* state, bool ground,
                      StickAlong along, float push) {
  ASSERT_TRUE(s.animal->IsSetUp()) << s.animal->SetUp();
  ASSERT_TRUE(s.animal->IsControlled());
  PlayerPrefsKey::MoveControlType = control;
  s.animal->IsOnGround = ground;
  s.body->set_velocity({3.0f, -2.0f, 4.0f});
  s.input.controller().set_stick({x, y});
  s.animal->MoveFixedUpdate(s.state(state, 0.3f));
  PlayerPrefsKey::MoveControlType = 0;
  if (along == StickAlong::Stop || along == StickAlong::None) {
    const engine::Vec3 v = along == StickAlong::Stop ? engine::Vec3{0.0f, -2.0f, 0.0f} : engine::Vec3{3.0f, -2.0f, 4.0f};
    EXPECT_EQ(s.body->velocity(), v);
    EXPECT_EQ(s.animal->MoveVec, along == StickAlong::Stop ? v : engine::Vec3{});
    return;
  }
  engine::Vec3 heading = s.animal->transform().forward();
  if (along == StickAlong::Camera) {
    const float yaw = std::atan2(x, y) + s.camNode->transform().euler_angles().y * engine::kDeg2Rad;
    heading = {std::sin(yaw), 0.0f, std::cos(yaw)};
  }
  EXPECT_NEAR((s.animal->MoveVec - heading * push).length(), 0.0f, 1e-4f) << "pushed by " << s.animal->MoveVec;
}

// One row of a state-chain table: state and time at a slot -> flags and the clips that sound
// ("A|B": either).
struct ChainExpect {
  const char* state;
  float t;
  int slot;
  bool reset, attack, constrained;
  std::vector<std::string> clips;
};

template <class Species>
void check_chain(SpeciesFixture<Species>& f, const std::vector<ChainExpect>& cases) {
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  for (const ChainExpect& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " t " + std::to_string(c.t) + " slot " + std::to_string(c.slot));
    f.clear();
    f.animal->OnReset = f.animal->OnAttack = f.animal->IsConstrained = false;
    f.animal->IsDead = false;
    f.animal->IsOnGround = true;
    f.animal->currframe = static_cast<float>(c.slot);
    f.animal->lastframe = -1.0f;
    f.animal->RunStateChain(f.state(c.state, c.t));
    EXPECT_EQ(f.animal->OnReset, c.reset);
    EXPECT_EQ(f.animal->OnAttack, c.attack);
    EXPECT_EQ(f.animal->IsConstrained, c.constrained);
    std::vector<PlayedClip> got = f.played();
    ASSERT_EQ(got.size(), c.clips.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NE(("|" + c.clips[i] + "|").find("|" + got[i].clip + "|"), std::string::npos) << got[i].clip;
  }
}

// The fixture's animals have no animator; tests that read or write its parameters add one.
template <class T>
void add_animator(SpeciesFixture<T>& f) {
  auto* a = f.root->template add_component<engine::Animator>();
  a->set_controller(f.controller);
  f.animal->anm = engine::Handle<engine::Animator>(a);
}

// What a whole physics step needs to run: the main camera with a real-time scene manager.
inline void add_scene(engine::World& world) {
  engine::Node* cam = world.create_node("Main Camera");
  cam->set_tag(engine::Camera::kMainCameraTag);
  cam->add_component<engine::Camera>();
  auto* m = cam->add_component<Manager>();
  m->RealtimeGame = true;
  m->WaterAlt = -1000.0f;
}

// An animal whose own steps are off: the test runs the chain, then one physics advance turns the
// gathered pushes into velocity (no damping, no gravity) for it to read.
template <class T>
struct ChainPushes : SpeciesFixture<T> {
  static constexpr float kDt = 0.02f;  // the world's physics step
  engine::Body* body = nullptr;
  ChainPushes(std::string prefix, const std::vector<std::string>& states, const std::vector<std::string>& clips,
              const std::vector<std::string>* bones = nullptr, const std::function<void(T&)>& before_wake = {})
      : SpeciesFixture<T>(std::move(prefix), states, clips, before_wake, bones) {
    body = this->root->template add_component<engine::Body>();
    body->set_use_gravity(false);
    this->animal->body = body;
    this->animal->speed = 1.0f;
    this->animal->IsOnGround = true;
    this->animal->set_enabled(false);
    add_animator(*this);
  }
  // The velocity one chain step on (state, nt) with "Move" = move gives a body at v0.
  engine::Vec3 push(const char* state, float nt, int move, engine::Vec3 v0 = {}) {
    this->animal->anm->set_int("Move", move);
    body->set_velocity(v0);
    body->set_linear_damping(4.0f);
    this->animal->RunStateChain(this->state(state, nt));
    body->set_linear_damping(0.0f);
    this->world.step_frame(kDt);
    return body->velocity();
  }
};

// The ground of a ContentWorld: flat and dry, or the varied ground: flat and dry around the origin
// (x -20..20), a slope rising to the east (x 20..50, up 12, a little over 20 degrees) onto a plateau,
// and to the west a shore going down under the water (level -2, crossed near x -26) to a flat bottom
// 12 below the land from x -50 on: deep water.
// Varied: dry land, slopes to a shore and water 10 deep (on -x); Sea: the same with the water falling
// on to 38 deep beyond the shallows, deep enough for the sea's swimmers.
enum class Ground { FlatDry, Varied, Sea };

// Terrain, main camera with the scene manager and an orbit rig; animals come from content templates.
struct ContentWorld {
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  engine::Node* camNode = nullptr;
  engine::OrbitCamera* orbit = nullptr;
  engine::Terrain* terrain = nullptr;
  Ground ground = Ground::FlatDry;
  static constexpr float kWaterLevel = -2.0f;  // varied ground only

  // The varied ground's height at x (the same for every z).
  static float VariedHeight(float x) {
    if (x > 50.0f) return 12.0f;
    if (x > 20.0f) return (x - 20.0f) * 0.4f;
    if (x > -20.0f) return 0.0f;
    if (x > -50.0f) return (x + 20.0f) * 0.4f;
    return -12.0f;
  }
  static float SeaHeight(float x) { return x > -50.0f ? VariedHeight(x) : std::max(-40.0f, -12.0f + (x + 50.0f) * 1.4f); }
  float GroundHeight(float x) const { return ground == Ground::Sea ? SeaHeight(x) : VariedHeight(x); }
  // Places on the varied ground, at the terrain's height there.
  engine::Vec3 SlopeAt() const { return On({35.0f, 0.0f, 0.0f}); }
  engine::Vec3 ShoreAt() const { return On({-24.0f, 0.0f, 0.0f}); }
  engine::Vec3 DeepAt() const { return On({-70.0f, 0.0f, 0.0f}); }
  // The sea ground's open water, 38 deep.
  engine::Vec3 SeaAt() const { return On({-85.0f, 0.0f, 0.0f}); }
  engine::Vec3 On(engine::Vec3 p) const { return {p.x, terrain->world_height(p), p.z}; }

  // extent: the side of the terrain square centred on the origin.
  explicit ContentWorld(float extent = 200.0f, Ground ground_ = Ground::FlatDry) : ground(ground_) {
    engine::register_animation_types();
    engine::register_audio_types();
    (void)engine::type_of<engine::AudioSource>();
    (void)engine::type_of<engine::Body>();
    (void)engine::type_of<engine::SphereCollider>();
    (void)engine::type_of<engine::CapsuleCollider>();
    (void)engine::type_of<engine::MeshDrawer>();
    (void)engine::type_of<engine::Material>();
    (void)engine::type_of<engine::Animator>();
    (void)engine::type_of<engine::SkinnedMeshDrawer>();
    // The player's Carnotaurus prints its steps.
    (void)engine::type_of<StepsManager>();
    (void)engine::type_of<StepTrigger>();
    (void)engine::type_of<engine::ParticleEmitter>();
    engine::Node* t = world.create_node("Terrain");
    t->set_layer(engine::kLayerWalk);
    const bool varied = ground != Ground::FlatDry;
    // The varied ground reaches below 0: its zero lies a fifth of the height range up (the sea's half).
    const float below = ground == Ground::Sea ? 50.0f : 20.0f;
    t->transform().set_position({-extent * 0.5f, varied ? -below : 0.0f, -extent * 0.5f});
    terrain = t->add_component<engine::Terrain>();
    terrain->set_size({extent, 100.0f, extent});
    terrain->set_resolution(varied ? 129 : 65);
    if (varied) {
      const int n = terrain->resolution();
      std::vector<float> h(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
      for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
          const float wx = -extent * 0.5f + extent * static_cast<float>(x) / static_cast<float>(n - 1);
          h[static_cast<std::size_t>(z) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)] =
              (GroundHeight(wx) + below) / 100.0f;
        }
      terrain->set_heights(0, 0, n, n, h);
    }
    t->add_component<engine::TerrainCollider>();
    if (ground == Ground::Sea) {
      // The sea runs to the terrain's edge: walls there keep the swimmers on the map, as on the coast.
      const float half = extent * 0.5f;
      const engine::Vec3 at[] = {{-half, 0, 0}, {half, 0, 0}, {0, 0, -half}, {0, 0, half}};
      const engine::Vec3 size[] = {{2, 120, extent}, {2, 120, extent}, {extent, 120, 2}, {extent, 120, 2}};
      for (int i = 0; i < 4; ++i) {
        engine::Node* wall = world.create_node("SeaEdge");
        wall->transform().set_position(at[i]);
        wall->add_component<engine::BoxCollider>()->set_size(size[i]);
      }
    }
    camNode = world.create_node("Main Camera");
    camNode->set_tag(engine::Camera::kMainCameraTag);
    camNode->add_component<engine::Camera>();
    camNode->add_component<engine::ShotBlender>()->default_blend = 0.0f;
    auto* manager = camNode->add_component<Manager>();
    manager->RealtimeGame = true;
    manager->WaterAlt = varied ? kWaterLevel : -1000.0f;
    orbit = world.create_node("Orbit")->add_component<engine::OrbitCamera>();
    orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
    input.push(engine::InputEvent::mouse_presence(false));
  }

  template <class Species>
  Species* Spawn(const std::string& path, engine::Vec3 at, bool player) {
    (void)engine::type_of<Species>();
    engine::Node* n = engine::instantiate(world, *engine::assets().load<engine::Template>(path), at,
                                          engine::Quat::identity());
    Species* s = n->get_component<Species>();
    if (!s) return nullptr;
    s->IsAlwaysVisible = true;
    if (player) {
      n->add_component<Player>();
      orbit->set_follow(n);
      orbit->set_look_at(n);
    } else {
      s->UseAI = true;
    }
    return s;
  }
  void Seconds(double s) { world.run_for(s, 0.02); }
};

// How far above the terrain the bone a field of the animal names stands (a wrist or ankle).
inline float bone_above_ground(const ContentWorld& w, Creature& a, const char* field) {
  engine::FieldSlot slot = a.type().locate(&a, field);
  const engine::Transform& bone = static_cast<engine::Handle<engine::Node>*>(slot.address)->get()->transform();
  return bone.position().y - w.terrain->world_height(bone.position());
}

// Every wrist and ankle of a four-legged animal stands between `lo` and `hi` above the terrain.
inline void check_four_feet_above_ground(const ContentWorld& w, Creature& a, float lo, float hi) {
  for (const char* foot : {"Right_Foot", "Left_Foot", "Right_Hand", "Left_Hand"}) {
    SCOPED_TRACE(foot);
    const float above = bone_above_ground(w, a, foot);
    EXPECT_GT(above, lo);
    EXPECT_LT(above, hi);
  }
}

// The life of an AI animal from its template: it stands, walks and runs forward, attacks, eats and
// drinks (constrained), sleeps, dies (the death sound sets IsDead) and gets up, in the species' short
// state names.
struct LifeStates {
  const char *stand, *walk, *run, *attack, *eat, *sleep, *die, *up;
};

// Plays one state of the animal's (transition-free) controller for `secs`: whether the state chain
// attacked and held the body (constrained) meanwhile.
inline std::pair<bool, bool> hold_state(ContentWorld& w, Creature& a, const std::string& prefix, const char* st,
                                        double secs) {
  a.anm->play(prefix + "|" + st);
  bool attack = false, constrained = false;
  for (int i = 0; i < static_cast<int>(secs / 0.02); ++i) {
    w.world.step_frame(0.02);
    attack = attack || a.OnAttack;
    constrained = constrained || a.IsConstrained;
  }
  return {attack, constrained};
}

// Attacks, eats and drinks (head held down), sleeps, dies (the death sound sets IsDead) and gets up,
// each state held by the test.
inline void check_held_states(ContentWorld& w, Creature& a, const std::string& prefix, const LifeStates& n) {
  auto hold = [&](const char* st, double secs) { return hold_state(w, a, prefix, st, secs); };
  if (n.attack) {  // null: a species that never attacks
    EXPECT_TRUE(hold(n.attack, 0.3).first) << "attacks";
  }
  a.body->set_velocity({});  // eating and drinking start from a standstill
  const engine::Vec3 atEat = a.transform().position();
  hold(n.eat, 0.3);
  EXPECT_TRUE(a.OnReset || a.IsConstrained) << "eats and drinks with its head held down";
  EXPECT_LT((a.transform().position() - atEat).length(), 0.5f);
  EXPECT_TRUE(hold(n.sleep, 0.3).second) << "sleeps";
  hold(n.die, 1.2);
  EXPECT_TRUE(a.IsDead) << "dies";
  hold(n.up, 1.2);
  EXPECT_FALSE(a.IsDead) << "gets up";
}

template <class Species>
void check_ai_life(ContentWorld& w, Species* a, const std::string& prefix, const std::vector<std::string>& states,
                   const LifeStates& n) {
  ASSERT_NE(a, nullptr);
  w.Seconds(0.2);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  engine::Animator* anm = a->anm.get();
  ASSERT_NE(anm, nullptr);
  // The test holds each state: the same states without transitions, so the AI's parameters cannot
  // move the animal on; everything else of the template and the frame stays.
  anm->set_controller(plain_controller(prefix, states));
  ASSERT_EQ(a->SetUp(), "");
  auto hold = [&](const char* st, double secs) { return hold_state(w, *a, prefix, st, secs); };
  // From rest and upright each time, over a short window: the push of the state, not how far the body
  // carries on from the previous one.
  auto moved = [&](const char* st) {
    engine::Body* b = a->body.get();
    b->set_velocity({});
    b->set_angular_velocity({});
    b->set_rotation(engine::Quat::identity());
    w.world.step_frame(0.02);
    const engine::Vec3 p0 = a->transform().position();
    const engine::Vec3 f0 = a->transform().forward();
    hold(st, 0.3);
    const engine::Vec3 d = a->transform().position() - p0;
    return engine::dot(d, f0);
  };
  // The body first settles: the first physics step runs before any ground sensing (the animal falls
  // until it knows where the ground is) and the AI may have set off walking meanwhile.
  hold(n.stand, 1.0);
  const engine::Vec3 p0 = a->transform().position();
  hold(n.stand, 0.5);
  EXPECT_LT((a->transform().position() - p0).length(), 0.1f) << "stands";
  EXPECT_TRUE(a->IsOnGround);
  const float walk = moved(n.walk);
  const float run = moved(n.run);
  EXPECT_GT(walk, 0.2f) << "walks";
  EXPECT_GT(run, walk) << "runs faster than it walks";
  check_held_states(w, *a, prefix, n);
}

// The player's animal from its template: set up, controlled, and the stick runs it ahead.
template <class Species>
void check_player_runs(ContentWorld& w, Species* p) {
  ASSERT_NE(p, nullptr);
  w.Seconds(0.5);
  ASSERT_TRUE(p->IsSetUp()) << p->SetUp();
  ASSERT_TRUE(p->IsControlled());
  const engine::Vec3 start = p->transform().position();
  const engine::Vec3 ahead = p->transform().forward();
  w.input.controller().set_stick({0.0f, 1.0f});
  w.Seconds(3.0);
  EXPECT_GT(engine::dot(p->transform().position() - start, ahead), 3.0f) << "the player's animal ran ahead";
  w.input.controller().set_stick({0.0f, 0.0f});
  w.Seconds(1.0);
  const engine::Vec3 v = p->body->velocity();
  EXPECT_LT(std::hypot(v.x, v.z), 0.5f);
}

// The player's animal from its template: it runs on the stick (above), then lives the held states
// through the same state chain the AI's animal uses.
template <class Species>
void check_player_life(ContentWorld& w, Species* p, const std::string& prefix, const std::vector<std::string>& states,
                       const LifeStates& n) {
  check_player_runs(w, p);
  if (::testing::Test::HasFatalFailure()) return;
  p->anm->set_controller(plain_controller(prefix, states));
  ASSERT_EQ(p->SetUp(), "");
  hold_state(w, *p, prefix, n.stand, 0.5);
  check_held_states(w, *p, prefix, n);
}

}  // namespace zevo_test
