/*
 * Builds the worlds the benchmarks measure and times the phases of their frames. A scenario world
 * is loaded from a scene, cleared of its AI animals and given an exact herd on dry ground. Its
 * bodies and their velocities can then be copied out to drive a floor world that runs without the
 * animals' code. The two phase marks share the clock's time stamps, one mark closing the span
 * another opened, so begin_frame has to come before the frame being measured. One shared scenario
 * is kept between benchmarks until another animal count or a release ends it.
 */
#include "bench/bench_world.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/app/engine_types.hpp"
#include "engine/app/session.hpp"
#include "engine/core/random.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/creatures/large_bipeds/bary.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/pachy.hpp"
#include "game/creatures/large_bipeds/rex.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"
#include "game/creatures/large_bipeds/spino_no_swim.hpp"
#if __has_include("game/game_types.hpp")
#include "game/game_types.hpp"
#define ZEVO_BENCH_HAS_GAME_TYPES 1
#endif

namespace zevo_bench {

namespace {

constexpr const char* kMap = "MapTest";
constexpr const char* kGameScene = "GameScene";
// The map's start point on dry ground near the lake; the herd is placed around it.
constexpr engine::Vec3 kCentre{902.57f, 0.0f, 1245.92f};
// Grid step between neighbouring places, in world units along x and z.
constexpr float kSpacing = 16.0f;
// Places closer than this to the terrain's edge are rejected.
constexpr float kMapMargin = 30.0f;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

}  // namespace

// ---------------------------------------------------------------- the phase clock

class PhaseMarkFirst : public engine::WorldSystem {
 public:
  explicit PhaseMarkFirst(PhaseClock& c) : c_(c) {}
  // The lowest possible order puts this mark ahead of the other systems in each phase, so its
  // stamps open a phase or close the gap before it.
  int order() const override { return INT_MIN; }
  void fixed_begin(engine::World&, double) override { c_.fixed_start_ = Clock::now(); }
  // Component steps run between the last fixed-begin system and the first fixed-advance system, so
  // the span is closed here although no system runs in it.
  void fixed_advance(engine::World&, double) override {
    c_.components_end_ = Clock::now();
    c_.frame_.component_steps += seconds(c_.components_start_, c_.components_end_);
  }
  // Closes the frame steps, which run from the end of the latest physics step to the first
  // animation system.
  void animate(engine::World&, double) override {
    c_.animation_start_ = Clock::now();
    c_.frame_.frame_steps += seconds(c_.physics_end_, c_.animation_start_);
  }
  // Being first in render, this closes the after-animation span before the other render systems
  // run, so their time is not in it.
  void render(engine::World&) override {
    c_.frame_.after_animation += seconds(c_.animation_end_, Clock::now());
  }

 private:
  PhaseClock& c_;
};

class PhaseMarkLast : public engine::WorldSystem {
 public:
  explicit PhaseMarkLast(PhaseClock& c) : c_(c) {}
  int order() const override { return INT_MAX; }
  void fixed_begin(engine::World&, double) override {
    c_.components_start_ = Clock::now();
    c_.frame_.fixed_begin += seconds(c_.fixed_start_, c_.components_start_);
    // The spans are summed with +=, so a frame with two fixed steps of 2 ms physics each reports 4
    // ms of physics and a count of 2. Divide by this count for the time of one step.
    ++c_.frame_.fixed_steps;
  }
  void fixed_advance(engine::World&, double) override {
    c_.physics_end_ = Clock::now();
    c_.frame_.physics += seconds(c_.components_end_, c_.physics_end_);
  }
  void animate(engine::World&, double) override {
    c_.animation_end_ = Clock::now();
    c_.frame_.animation += seconds(c_.animation_start_, c_.animation_end_);
  }

 private:
  PhaseClock& c_;
};

// Both systems keep a reference to this clock and write into it on every step, so the clock must
// stay at its address for as long as the world is stepped.
PhaseClock::PhaseClock(engine::World& world) {
  world.add_system<PhaseMarkFirst>(*this);
  world.add_system<PhaseMarkLast>(*this);
}

// Call before each measured frame, or the sums of earlier frames stay in. The marks do not fill
// `whole`; it is zero after this until the caller sets it through frame().
void PhaseClock::begin_frame() {
  frame_ = PhaseTimes{};
  // A frame without a physics step measures its frame steps from the frame's start.
  physics_end_ = Clock::now();
}

// ---------------------------------------------------------------- content

void prepare_content() {
  // Later calls return at once, so each entry point that needs content can call this itself.
  static bool done = false;
  if (done) return;
  done = true;
  engine::register_engine_types();
#ifdef ZEVO_BENCH_HAS_GAME_TYPES
  register_game_types();
#endif
  (void)engine::type_of<Manager>();
  (void)engine::type_of<SpawnManager>();
  (void)engine::type_of<Carn>();
  (void)engine::type_of<Bary>();
  (void)engine::type_of<Rex>();
  (void)engine::type_of<Spino_NoSwim>();
  (void)engine::type_of<Pachy>();
  if (!engine::load_layer_table()) throw std::runtime_error("content/layers.json could not be read");
}

bool has_game_scene() {
  prepare_content();
  engine::World probe;
  // A negative index means the scene is not in the content's list. The probe world is destroyed on
  // return, before a caller builds its own.
  return engine::scenes(probe).build_index(kGameScene) >= 0;
}

// The order matters: animal i takes entry i modulo the size, so a change here changes the mix of
// every scenario.
const std::vector<std::string>& species_paths() {
  static const std::vector<std::string> paths = {"Dinos/Carn", "Dinos/Bary", "Dinos/Rex", "Dinos/Spino_NoSwim",
                                                 "Dinos/Pachy"};
  return paths;
}

namespace {

// A successful load only accepts the request. One frame of zero length lets the switch happen, and
// the active name is then compared to prove that it did.
void load_scene(engine::World& world, const std::string& name) {
  if (!engine::scenes(world).load(name)) throw std::runtime_error("scene " + name + " could not be loaded");
  world.step_frame(0.0);  // the switch happens at the end of the frame
  if (engine::scenes(world).active_scene_name() != name) throw std::runtime_error("scene " + name + " not active");
}

// Returns the node of the first camera with the main tag, or null if there is none.
engine::Node* main_camera(engine::World& world) {
  for (engine::Camera* c : world.find_all<engine::Camera>()) {
    if (c->node().tag() == engine::Camera::kMainCameraTag) return &c->node();
  }
  return nullptr;
}

// Dry ground around the start point, outward ring by ring, at constant density.
std::vector<engine::Vec3> dry_places(const engine::Terrain& terrain, float water, int count) {
  std::vector<engine::Vec3> out;
  const engine::Vec3 t = terrain.position(), s = terrain.size();
  // Ring 0 is the centre alone and ring r adds 8r places, so rings 0 to 3 offer 49 and a herd of
  // 50 reaches ring 4 even when all of them are dry. The limit of 200 rings ends the search on a
  // map with too little dry ground; the result is then shorter than count and the caller must
  // check it.
  for (int ring = 0; static_cast<int>(out.size()) < count && ring < 200; ++ring) {
    for (int i = -ring; i <= ring && static_cast<int>(out.size()) < count; ++i) {
      for (int j = -ring; j <= ring && static_cast<int>(out.size()) < count; ++j) {
        // Keeps only the border of the square, since smaller rings have covered the inside. In
        // ring 2, i=1 and j=0 gives 1 and is skipped, while i=2 and j=0 is kept.
        if (std::max(std::abs(i), std::abs(j)) != ring) continue;
        engine::Vec3 p{kCentre.x + static_cast<float>(i) * kSpacing, 0.0f, kCentre.z + static_cast<float>(j) * kSpacing};
        if (p.x < t.x + kMapMargin || p.z < t.z + kMapMargin || p.x > t.x + s.x - kMapMargin ||
            p.z > t.z + s.z - kMapMargin)
          continue;
        p.y = terrain.world_height(p);
        // The ground has to stand at least 1.5 units above the water level to count as dry.
        if (p.y < water + 1.5f) continue;
        out.push_back(p);
      }
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the scenario

ScenarioWorld::ScenarioWorld(const ScenarioOptions& options) {
  prepare_content();
  // An explicit scene name wins. The check for the game scene uses a world of its own, so it has
  // to finish before world_ is created below.
  scene_ = options.scene.empty() ? (has_game_scene() ? kGameScene : kMap) : options.scene;
  world_ = std::make_unique<engine::World>(engine::WorldSettings{.seed = options.seed});
  engine::World& w = *world_;
  load_scene(w, scene_);

  engine::Node* cam = main_camera(w);
  if (!cam) throw std::runtime_error("scene " + scene_ + " has no main camera");
  manager_ = cam->get_component<Manager>();
  if (!manager_) {
    manager_ = cam->add_component<Manager>();
    manager_->UseIK = options.use_ik;
    manager_->UseRaycast = options.use_raycast;
  }
  // Set for a Manager found in the scene as well as for one added here, unlike the two options
  // above.
  manager_->RealtimeGame = true;

  // The scene's own population gives way to an exact count: the spawner's species rows are emptied
  // before its start step and animals the scene placed for the AI are removed.
  for (SpawnManager* s : w.find_all<SpawnManager>(true)) s->Dinos.clear();
  for (SpeciesFrame* a : w.find_all<SpeciesFrame>(true)) {
    // Animals without AI stay in the scene but are not listed in animals_, so they are not part of
    // the measured count.
    if (a->UseAI) w.destroy(&a->node());
  }

  engine::Terrain* terrain = w.find_first<engine::Terrain>();
  if (!terrain) throw std::runtime_error("scene " + scene_ + " has no terrain");
  const std::vector<engine::Vec3> places = dry_places(*terrain, manager_->WaterAlt, options.animals);
  if (static_cast<int>(places.size()) < options.animals) throw std::runtime_error("not enough dry ground");

  std::vector<std::shared_ptr<const engine::Template>> templates;
  for (const std::string& p : species_paths()) {
    auto t = engine::assets().load<engine::Template>(p);
    if (!t) throw std::runtime_error("template " + p + " could not be loaded");
    templates.push_back(t);
  }
  // The headings come from their own generator, so the same seed gives the same herd. Seed 1
  // becomes 7936 here.
  engine::Random rng(options.seed * 7919u + 17u);
  for (int i = 0; i < options.animals; ++i) {
    // Takes the species in turn: with five templates, animal 7 gets index 2. Twelve animals give
    // three each of the first two species and two each of the rest.
    const std::size_t k = static_cast<std::size_t>(i) % templates.size();
    const engine::Quat yaw = engine::Quat::euler(0.0f, rng.range(0.0f, 360.0f), 0.0f);
    engine::Node* n = engine::instantiate(w, *templates[k], places[static_cast<std::size_t>(i)], yaw);
    auto* a = n ? n->get_component<SpeciesFrame>() : nullptr;
    if (!a) throw std::runtime_error("template " + species_paths()[k] + " has no species class");
    // No frame has been stepped since the animal was created, so its first step already sees both
    // flags.
    a->UseAI = true;
    a->IsAlwaysVisible = options.all_visible;
    // Plain pointers into world_, which owns the animals; they are of no use once the world is
    // gone.
    animals_.push_back(a);
  }
}

ScenarioWorld::~ScenarioWorld() = default;

int ScenarioWorld::ready_count() const {
  return static_cast<int>(std::count_if(animals_.begin(), animals_.end(), [](SpeciesFrame* a) { return a->IsSetUp(); }));
}

double ScenarioWorld::fixed_delta() const { return world_->time().fixed_delta; }

// The frame time equals the fixed step, which is what gives one physics step per frame.
void ScenarioWorld::step() { world_->step_frame(world_->time().fixed_delta); }

void ScenarioWorld::steps(int n) {
  for (int i = 0; i < n; ++i) step();
}

namespace {
std::unique_ptr<ScenarioWorld> shared;
// -1 stands for no world, so the first request for a real count builds one.
int shared_count = -1;
}  // namespace

// `settle` counts only when a world is built. Asking for 50 animals again returns the same world
// in whatever state the last user left it, and asking for 200 destroys it, which invalidates
// references handed out before.
ScenarioWorld& shared_scenario(int animals, int settle) {
  if (shared_count != animals) {
    // The old world goes first so that two never live together.
    release_shared_scenario();
    ScenarioOptions o;
    o.animals = animals;
    shared = std::make_unique<ScenarioWorld>(o);
    shared->steps(settle);
    // Recorded last: if the build or the settling throws, the count is still -1 and the next call
    // builds again.
    shared_count = animals;
  }
  return *shared;
}

void release_shared_scenario() {
  shared.reset();
  shared_count = -1;
}

// ---------------------------------------------------------------- the floor

std::vector<BodyCopy> copy_bodies(const ScenarioWorld& scenario) {
  std::vector<BodyCopy> out;
  for (SpeciesFrame* a : scenario.animals()) {
    engine::Body* b = a->body.get();
    // An animal without a body is skipped, so positions in the result can differ from those in
    // animals(). body_velocities skips by the same test, which keeps the two lists in step.
    if (!b) continue;
    const engine::Transform& root = b->transform();
    BodyCopy c;
    c.position = root.position();
    c.rotation = root.rotation();
    c.scale = root.world_scale();
    c.layer = b->node().layer();
    c.mass = b->mass();
    c.linear_damping = b->linear_damping();
    c.angular_damping = b->angular_damping();
    c.friction = b->friction();
    c.use_gravity = b->use_gravity();
    c.constraints = b->constraints();
    for (engine::Collider* col : b->parts()) {
      ShapeCopy s;
      const engine::Transform& ct = col->transform();
      s.position = root.inverse_transform_point(ct.position());
      // Takes the body's rotation out of the shape's: a body turned 90 degrees about y with a
      // shape at 120 leaves 30.
      s.rotation = engine::inverse(root.rotation()) * ct.rotation();
      s.on_body_node = &col->node() == &b->node();
      s.scale = ct.world_scale();
      s.trigger = col->is_trigger();
      s.layer = col->node().layer();
      if (auto* sp = dynamic_cast<engine::SphereCollider*>(col)) {
        s.kind = ShapeCopy::Kind::Sphere;
        s.center = sp->center();
        s.radius = sp->radius();
      } else if (auto* cp = dynamic_cast<engine::CapsuleCollider*>(col)) {
        s.kind = ShapeCopy::Kind::Capsule;
        s.center = cp->center();
        s.radius = cp->radius();
        s.height = cp->height();
        s.direction = cp->direction();
      } else if (auto* bx = dynamic_cast<engine::BoxCollider*>(col)) {
        s.kind = ShapeCopy::Kind::Box;
        s.center = bx->center();
        s.size = bx->size();
      } else {
        // Other collider types are left out of the copy and only counted, so a caller can tell
        // that the floor has fewer shapes than the herd.
        ++c.unsupported_shapes;
        continue;
      }
      c.shapes.push_back(s);
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<engine::Vec3> body_velocities(const ScenarioWorld& scenario) {
  std::vector<engine::Vec3> out;
  out.reserve(scenario.animals().size());
  for (SpeciesFrame* a : scenario.animals()) {
    if (engine::Body* b = a->body.get()) out.push_back(b->velocity());
  }
  return out;
}

namespace {

// The animals' motion without their code: each physics step every body is given the velocity its
// animal had after the same step of the scenario (one call per body), so the bodies walk the same
// ways, meet the same ground and touch each other as the herd did.
class BenchReplay : public engine::Component {
  ZEVO_COMPONENT(BenchReplay, engine::Component)
  std::vector<engine::Body*> bodies;
  // Points at the caller's recording: the outer index is the step, the inner one the body.
  const std::vector<std::vector<engine::Vec3>>* velocities = nullptr;
  std::size_t next = 0;
  void on_fixed_step() override {
    // Without a recording the bodies are left to physics alone.
    if (!velocities || velocities->empty()) return;
    // The recording repeats when it runs out: with 3 recorded steps, the fourth step uses the
    // first row again.
    const std::vector<engine::Vec3>& v = (*velocities)[next % velocities->size()];
    ++next;
    for (std::size_t i = 0; i < bodies.size() && i < v.size(); ++i) bodies[i]->set_velocity(v[i]);
  }
};

}  // namespace

FloorWorld::FloorWorld(const std::vector<BodyCopy>& bodies, const std::vector<std::vector<engine::Vec3>>& velocities,
                       std::uint64_t seed) {
  prepare_content();
  world_ = std::make_unique<engine::World>(engine::WorldSettings{.seed = seed});
  engine::World& w = *world_;
  // The first map holds no game component at all; the game scene stands on the same terrain, lake
  // and trees.
  load_scene(w, kMap);

  // Bodies are added to this component further down. No frame is stepped in between, so it does
  // not run with a partial list.
  auto* replay = w.create_node("Replay")->add_component<BenchReplay>();
  replay->velocities = &velocities;
  for (const BodyCopy& c : bodies) {
    // The node stays dormant while its shapes and body are put together and is woken once
    // everything is set.
    engine::Node* n = w.create_dormant_node("Body");
    n->set_layer(c.layer);
    n->transform().set_position(c.position);
    n->transform().set_rotation(c.rotation);
    n->transform().set_local_scale(c.scale);
    for (const ShapeCopy& s : c.shapes) {
      engine::Node* holder = n;
      // Shapes from child nodes get a child of their own to hold their offset, rotation and layer.
      // Those on the body's node share its transform and layer.
      if (!s.on_body_node) {
        holder = w.create_dormant_node("Shape", n);
        holder->set_layer(s.layer);
        holder->transform().set_local_position(s.position);
        holder->transform().set_local_rotation(s.rotation);
        // Turns the world scale into one relative to the body: a shape at 3 under a body at 2 gets
        // 1.5. The body's scale must not be zero on any axis.
        holder->transform().set_local_scale({s.scale.x / c.scale.x, s.scale.y / c.scale.y, s.scale.z / c.scale.z});
      }
      engine::Collider* col = nullptr;
      // Each kind must set col, because it is used right after the switch; a new kind needs a case
      // here and in copy_bodies.
      switch (s.kind) {
        case ShapeCopy::Kind::Sphere: {
          auto* sp = holder->add_component<engine::SphereCollider>();
          sp->set_center(s.center);
          sp->set_radius(s.radius);
          col = sp;
          break;
        }
        case ShapeCopy::Kind::Capsule: {
          auto* cp = holder->add_component<engine::CapsuleCollider>();
          cp->set_center(s.center);
          cp->set_radius(s.radius);
          cp->set_height(s.height);
          cp->set_direction(s.direction);
          col = cp;
          break;
        }
        case ShapeCopy::Kind::Box: {
          auto* bx = holder->add_component<engine::BoxCollider>();
          bx->set_center(s.center);
          bx->set_size(s.size);
          col = bx;
          break;
        }
      }
      col->set_trigger(s.trigger);
    }
    auto* b = n->add_component<engine::Body>();
    b->set_mass(c.mass);
    b->set_linear_damping(c.linear_damping);
    b->set_angular_damping(c.angular_damping);
    b->set_friction(c.friction);
    b->set_use_gravity(c.use_gravity);
    b->set_constraints(c.constraints);
    w.wake(n);
    // Added in the order of the copies, because the replay matches bodies to velocities by index
    // alone.
    replay->bodies.push_back(b);
  }
}

FloorWorld::~FloorWorld() = default;

void FloorWorld::step() { world_->step_frame(world_->time().fixed_delta); }

std::size_t FloorWorld::body_count() const { return engine::PhysicsWorld::of(*world_).body_count(); }

}  // namespace zevo_bench
