// The population director of SpawnManager: species pools, refills around the camera or at spawner
// points, the set-up of each spawned animal over a few frames, and counting animals down again.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/type.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/get_follow_blood.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_prefs_quest.hpp"

namespace {

constexpr float kRadToDeg = 57.29577951308232f;
constexpr double kSpawnSpacing = 0.5;  // seconds between spawns started together
// Number of candidate points FindSpawnPoint draws before it gives up; the spawn is then dropped,
// and a later refill can start it afresh.
constexpr int kSpawnTries = 5;
// The ground probe starts this far above a candidate and runs kProbeLength down, so it reaches
// surfaces from 200 above the candidate to 200 below it.
constexpr float kProbeRise = 200.0f;
constexpr float kProbeLength = 400.0f;
constexpr float kCullDelay = 30.0f;
constexpr int kCullPerPass = 2;

engine::LayerMask WalkAndWater() {
  static const engine::LayerMask mask = engine::layer_bit(engine::kLayerWalk) | engine::layer_bit(engine::kLayerWater);
  return mask;
}


}  // namespace

void DinosState::describe(engine::TypeBuilder<DinosState>& t) {
  t.field("ZevoName", &DinosState::ZevoName);
  t.field("MinNumber", &DinosState::MinNumber);
  t.field("MaxNumber", &DinosState::MaxNumber);
  t.field("rndSkin", &DinosState::rndSkin);
  t.field("rndSize", &DinosState::rndSize);
  t.field("CurrentNumber", &DinosState::CurrentNumber);
  t.field("SpawnSize", &DinosState::SpawnSize);
  t.field("ZevoMoveType", &DinosState::ZevoMoveType);
  t.field("IsRandomPoint", &DinosState::IsRandomPoint);
  t.field("rndSetting", &DinosState::rndSetting);
  t.field("IsPoolCreated", &DinosState::IsPoolCreated);
  t.field("IsAutoHide", &DinosState::IsAutoHide);
  t.field("SpawnerPoints", &DinosState::SpawnerPoints);
}

// Registers no fields: SpawnerDinos fills the record at run time when it puts an animal into the
// world, and DespawnCall reads it back.
void SpawnedZevo::describe(engine::TypeBuilder<SpawnedZevo>&) {}

// on_start schedules "RespawnRange" by the name registered here, so the two strings have to change
// together.
void SpawnManager::DescribePopulation(engine::TypeBuilder<SpawnManager>& t) {
  t.field("StartSpawnTime", &SpawnManager::StartSpawnTime);
  t.field("SpawnTime", &SpawnManager::SpawnTime);
  t.field("RandomMinDistance", &SpawnManager::RandomMinDistance);
  t.field("RandomMaxDistance", &SpawnManager::RandomMaxDistance);
  t.field("MinDistanceInView", &SpawnManager::MinDistanceInView);
  t.field("SpawnSize", &SpawnManager::SpawnSize);
  t.field("Dinos", &SpawnManager::Dinos);
  t.method("RespawnRange", &SpawnManager::RespawnRange);
  t.method("RespawnEnter", &SpawnManager::RespawnEnter);
}

void SpawnManager::on_start() {
  EffectPoolNow();
  if (Player* player = Player::Instance.get()) playerCreature = player->PlayerCreature;
  Manager* manager = nullptr;
  if (engine::Camera* cam = MainCameraNow()) {
    cameraTrans = &cam->node();
    manager = cam->get_component<Manager>();
    // Half the horizontal angle: FindSpawnPoint compares it with the angle between the camera's
    // forward and a point to tell whether that point is within the view's width.
    cameraAngle = CalculateHorizontalFOV(cam->field_of_view(), cam->aspect()) * 0.5f;
  }
  mainManager = manager;
  if (manager && manager->environmentState == Manager::EnvironmentState::GameScene) {
    CreatureManager = manager;
    // The timed refill runs just in the game scene, while SpawnFamily below runs wherever the
    // camera carries a Manager.
    call_every("RespawnRange", static_cast<double>(StartSpawnTime), static_cast<double>(SpawnTime));
  }
  if (manager) SpawnFamily();
  IsInit = true;
}

// Takes and returns degrees, with the aspect as width over height. For 60 degrees vertical at
// 16:9, tan(30) * 1.778 is about 1.026, whose arctangent is 45.7 degrees, so the result is about
// 91.5.
float SpawnManager::CalculateHorizontalFOV(float verticalFOV, float aspectRatio) {
  return 2.0f * std::atan(std::tan(0.5f * verticalFOV / kRadToDeg) * aspectRatio) * kRadToDeg;
}

bool SpawnManager::IsInView(engine::Vec3 position) {
  engine::Camera* cam = MainCameraNow();
  if (!cam) return false;
  viewportPoint = cam->world_to_viewport_point(position);
  // A point behind the camera can still project into the 0 to 1 square, so the depth must be
  // positive too. Points exactly on the border count as out of view.
  return viewportPoint.x > 0.0f && viewportPoint.x < 1.0f && viewportPoint.y > 0.0f && viewportPoint.y < 1.0f &&
         viewportPoint.z > 0.0f;
}

// Matches a species to where the player is: no walkers while the player is in water, no swimmers
// while on the ground. Water is tested first and so wins when both flags are set; without a player
// nothing is held back.
bool SpawnManager::CanSpawnZevo(const DinosState& Zevo) const {
  const Creature* player = playerCreature.get();
  if (!player) return true;
  if (player->IsInWater) return Zevo.ZevoMoveType != MoveType::Walk;
  if (player->IsOnGround) return Zevo.ZevoMoveType != MoveType::Swim;
  return true;
}

void SpawnManager::RespawnRange() {
  for (std::size_t i = 0; i < Dinos.size(); ++i) {
    const DinosState& d = Dinos[i];
    // A species joins the timed refill once its pool flag is set. SpawnerDinos sets it on a first
    // spawn, which RespawnEnter or QuestSpawner can start without looking at the flag.
    if (!CanSpawnZevo(d) || d.CurrentNumber >= d.MinNumber || !d.IsPoolCreated) continue;
    // One routine per missing animal: with 1 alive and a MinNumber of 4, three start.
    // CurrentNumber rises only when an animal really appears, so a later tick may start routines
    // for the same gap; SpawnerDinos checks the number again after its wait.
    for (int n = d.CurrentNumber; n < d.MinNumber; ++n) start_routine(SpawnerDinos(static_cast<int>(i), false, 0));
  }
}

void SpawnManager::RespawnEnter(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= Dinos.size()) return;
  const DinosState& d = Dinos[static_cast<std::size_t>(index)];
  // Fills the species up to MinNumber without asking for an existing pool or for the player's
  // surroundings, unlike the timed refill.
  for (int n = d.CurrentNumber; n < d.MinNumber; ++n) start_routine(SpawnerDinos(index, false, 0));
}

void SpawnManager::CreateSpeciesPool(const std::string& zevoName, int minNumber) {
  engine::Pool* pool = EffectPoolNow();
  if (!pool) {
    engine::log_warning_once("SpawnManager:no-species-pool", "SpawnManager: no pool \"EffectPool\"; no animals spawn");
    return;
  }
  const std::string path = "Dinos/" + zevoName;
  engine::SubPoolSettings s;
  s.name = zevoName;
  s.template_path = path;
  s.preload = 0;
  s.limit = 0;
  s.cull = true;
  // The pool is told to trim above the species' normal population, so bodies from a larger quest
  // group need not stay parked for good.
  s.cull_above = minNumber;
  s.cull_delay = kCullDelay;
  s.cull_per_pass = kCullPerPass;
  engine::World* w = &world();
  // Without the template in the asset store the pool's own template factory is asked for it.
  engine::NodeFactory factory;
  if (auto tmpl = engine::assets().exists(path) ? engine::assets().load<engine::Template>(path) : nullptr) {
    // The template is captured by value because the pool calls this factory later, long after this
    // function has returned.
    factory = [w, tmpl](engine::Vec3 p, engine::Quat r, engine::Node* parent) {
      return engine::instantiate(*w, *tmpl, p, r, parent);
    };
  }
  pool->create_sub_pool(std::move(s), std::move(factory));
}

void SpawnManager::ResetDinosNumber(std::string_view zevoName) {
  for (DinosState& d : Dinos) {
    // The given name has to contain the species name, so an object name with a suffix still
    // matches. The first match in list order is the one counted down, and the count stops at zero.
    if (zevoName.find(d.ZevoName) == std::string_view::npos) continue;
    d.CurrentNumber = std::max(0, d.CurrentNumber - 1);
    return;
  }
}

void SpawnManager::DespawnCall(engine::Transform* obj) {
  if (!obj) return;
  engine::Node* n = &obj->node();
  // Counted down by the record the animal was spawned for, once per spawn: an object name holding
  // two species' names, or a second return of the same body, never counts the wrong record down.
  if (SpawnedZevo* record = n->get_component<SpawnedZevo>();
      record && record->Counted && record->Owner.get() == this && record->Index >= 0 &&
      static_cast<std::size_t>(record->Index) < Dinos.size()) {
    DinosState& d = Dinos[static_cast<std::size_t>(record->Index)];
    d.CurrentNumber = std::max(0, d.CurrentNumber - 1);
    record->Counted = false;
  }
  engine::Pool* pool = EffectPoolNow();
  // Three cases: a body in use goes back to the pool, a parked one is left alone, and a node the
  // pool does not know is destroyed.
  if (pool && pool->is_spawned(n)) {
    pool->despawn(n);
  } else if (pool && pool->sub_pool_of(n)) {
    // Already parked: the pool keeps it for the next spawn.
  } else {
    engine::log_warning("SpawnManager: '{}' did not come from the pool; removed instead", n->name());
    world().destroy(n);
  }
}

void SpawnManager::QuestSpawner(std::string_view Name, int number) {
  for (std::size_t i = 0; i < Dinos.size(); ++i) {
    const DinosState& d = Dinos[i];
    if (Name.find(d.ZevoName) == std::string_view::npos) continue;
    // The number is the total wanted, not an addition: with 2 alive and 5 asked for, three
    // routines start. It travels with each routine, which uses it as the ceiling in place of
    // MinNumber.
    for (int n = d.CurrentNumber; n < number; ++n) start_routine(SpawnerDinos(static_cast<int>(i), true, number));
    return;
  }
}

// Turns the camera's forward by yaw degrees about the world's up axis and goes that far along it;
// yaw 180 with a level camera lies straight behind. The camera's pitch is kept, so a tilted camera
// also changes the point's height.
engine::Vec3 SpawnManager::AroundCamera(float distance, float yaw) const {
  const engine::Node* cam = cameraTrans.get();
  const engine::Vec3 origin = cam ? cam->transform().position() : engine::Vec3{};
  const engine::Vec3 forward = cam ? cam->transform().forward() : engine::Vec3::forward();
  const engine::Vec3 dir = engine::Quat::angle_axis(yaw, engine::Vec3::up()) * forward;
  return origin + dir * distance;
}

// Draws a candidate, then probes down for a surface that suits the species. On success it returns
// true with the point in out; after the last failed try it returns false and leaves out untouched.
bool SpawnManager::FindSpawnPoint(const DinosState& state, engine::Vec3& out) {
  engine::Random& random = world().random();
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
  const engine::Node* cam = cameraTrans.get();
  const engine::Vec3 camPos = cam ? cam->transform().position() : engine::Vec3{};
  const engine::Vec3 camForward = cam ? cam->transform().forward() : engine::Vec3::forward();
  for (int attempt = 0; attempt < kSpawnTries; ++attempt) {
    engine::Vec3 p;
    if (state.IsRandomPoint || state.SpawnerPoints.empty()) {
      const float d = random.range(RandomMinDistance, RandomMaxDistance);
      // Far enough away, an animal may appear in any direction. Nearer than MinDistanceInView the
      // yaw leaves out the view: with a half angle of 45 degrees it is drawn from 45 to 315.
      const float a = d >= MinDistanceInView ? static_cast<float>(random.range(0, 360))
                                             : random.range(cameraAngle, 360.0f - cameraAngle);
      p = AroundCamera(d, a);
      spawnDirection = (p - camPos).normalized();
    } else {
      const float ox = random.range(-SpawnSize, SpawnSize);
      const float oz = random.range(-SpawnSize, SpawnSize);
      const std::size_t count = state.SpawnerPoints.size();
      const std::size_t pick = count == 1 ? 0 : static_cast<std::size_t>(random.range(0, static_cast<int>(count)));
      const engine::Node* base = state.SpawnerPoints[pick].get();
      p = (base ? base->transform().position() : camPos) + engine::Vec3{ox, 0.0f, oz};
      // The camera's height replaces the spawner's, so the probe below is centred on the level the
      // camera is at.
      p.y = camPos.y;
      // A spawner point that is both near and within the view's half angle is given up for a
      // random point outside the view, so the animal does not pop up before the player.
      if (engine::distance(p, camPos) < MinDistanceInView && engine::angle(camForward, p - camPos) < cameraAngle) {
        p = AroundCamera(random.range(RandomMinDistance, RandomMaxDistance),
                         random.range(cameraAngle, 360.0f - cameraAngle));
      }
    }
    p.x = engine::clamp(p.x, MinPos, MaxPos);
    p.z = engine::clamp(p.z, MinPos, MaxPos);
    SetVec = p;

    engine::RayHit hit;
    const engine::Vec3 down{0.0f, -1.0f, 0.0f};
    if (!physics.raycast({p.x, p.y + kProbeRise, p.z}, down, hit, kProbeLength, engine::QueryFilter(WalkAndWater())))
      continue;
    // Any type but Swim takes the first surface hit, lifted by 0.1 so that it does not start
    // inside it.
    if (state.ZevoMoveType != MoveType::Swim) {
      out = hit.point + engine::Vec3{0.0f, 0.1f, 0.0f};
      return true;
    }
    // Land as the topmost surface means there is no open water here, so a swimmer needs another
    // candidate.
    if (hit.layer() == engine::kLayerWalk) continue;
    const float top = hit.point.y - 5.0f;
    engine::RayHit floor;
    if (!physics.raycast({hit.point.x, top, hit.point.z}, down, floor, kProbeLength,
                         engine::QueryFilter(engine::layer_bit(engine::kLayerWalk))))
      continue;
    SetVec2 = floor.point;
    const float bottom = floor.point.y + 20.0f;
    // Swimmers stay 5 below the surface and 20 above the floor, so water shallower than 25 is
    // refused. With the surface at 100 and the floor at 60, the height is drawn between 80 and 95.
    if (top - bottom < 0.0f) continue;
    out = {hit.point.x, top - random.range(0.0f, top - bottom), hit.point.z};
    return true;
  }
  return false;
}

engine::Routine SpawnManager::SpawnerDinos(int index, bool isQuest, int questNumber) {
  ++SpawnerNumber;
  // Each waiting routine adds one spacing, so three started together from a count of zero wait
  // 0.5, 1.0 and 1.5 seconds and the spawns do not fall into one frame.
  co_await engine::wait_seconds(static_cast<double>(SpawnerNumber) * kSpawnSpacing);
  // The place in the queue is given back before any of the exits below, otherwise a dropped spawn
  // would lengthen the waits of later ones.
  SpawnerNumber = std::max(0, SpawnerNumber - 1);
  if (index < 0 || static_cast<std::size_t>(index) >= Dinos.size()) co_return;
  {
    DinosState& d = Dinos[static_cast<std::size_t>(index)];
    // Others may have filled the gap during the wait, so the number is compared again with the
    // ceiling that applies to this request.
    if (d.CurrentNumber >= (isQuest ? questNumber : d.MinNumber)) co_return;
    if (!d.IsPoolCreated) {
      d.IsPoolCreated = true;
      CreateSpeciesPool(d.ZevoName, d.MinNumber);
    }
  }
  engine::Vec3 at;
  if (!FindSpawnPoint(Dinos[static_cast<std::size_t>(index)], at)) co_return;
  engine::Pool* pool = EffectPoolNow();
  DinosState& d = Dinos[static_cast<std::size_t>(index)];
  engine::Node* n = pool ? pool->spawn(d.ZevoName, at, engine::Quat::identity()) : nullptr;
  if (!n) co_return;
  n->transform().set_parent(nullptr, true);
  n->transform().set_position(at);

  if (d.SpawnSize > 0.0f) {
    // Read before the new scale is written, because the bar is resized by the ratio of the two.
    // From 2 to a SpawnSize of 3 the factor is 1.5; an old scale of zero falls back to SpawnSize
    // to avoid the division. HaveSetSize keeps a reused body from being multiplied again.
    const float before = n->transform().local_scale().x;
    n->transform().set_local_scale(engine::Vec3::one() * d.SpawnSize);
    if (GetFollowBlood* bar = n->get_component_in_children<GetFollowBlood>(true); bar && !bar->HaveSetSize) {
      const float k = before != 0.0f ? d.SpawnSize / before : d.SpawnSize;
      bar->Offset = bar->Offset * k;
      bar->Size = bar->Size * k;
      bar->HaveSetSize = true;
    }
    // The enabling step sized the animal by its old scale; size, mass, withers height and hearing
    // follow the spawn size from this life on, a first life included.
    if (Creature* c = n->get_component<Creature>()) c->ResetSize();
  }
  // Counted only now that a body exists, so the failed exits above leave the population unchanged.
  ++d.CurrentNumber;
  // A body back from the pool may still carry its record, which is then refilled. Setting Counted
  // again lets DespawnCall take this new life off the number once.
  SpawnedZevo* record = n->get_component<SpawnedZevo>();
  if (!record) record = n->add_component<SpawnedZevo>();
  record->Owner = this;
  record->Index = index;
  record->Counted = true;
  start_routine(SetZevoState(d.ZevoName, engine::Handle<engine::Node>(n), index));
}

// Prepares the animal over several frames. The name is taken by value and the node by handle
// because both must survive the waits: the animal may be destroyed or the list changed meanwhile,
// so creature() and state() look them up afresh in each step.
engine::Routine SpawnManager::SetZevoState(std::string zevoName, engine::Handle<engine::Node> spawncreature,
                                           int index) {
  auto creature = [&]() -> Creature* {
    engine::Node* n = spawncreature.get();
    return n ? n->get_component<Creature>() : nullptr;
  };
  auto state = [&]() -> const DinosState* {
    return index >= 0 && static_cast<std::size_t>(index) < Dinos.size() ? &Dinos[static_cast<std::size_t>(index)]
                                                                         : nullptr;
  };
  // A pooled body can still hold the values of its last life, so the life flags and health are
  // reset before anything else.
  if (Creature* c = creature()) {
    c->UseAI = true;
    c->IsSpawned = true;
    c->IsFirstDead = true;
    c->IsClosed = false;
    c->Health = c->MaxHealth;
    c->beforeHealth = c->MaxHealth;
    if (const DinosState* s = state(); s && s->IsAutoHide) {
      c->IsAutoHide = true;
      c->AutoHideTime = static_cast<float>(world().time().time);  // the clock the auto-hide check reads
    }
  }
  co_await engine::end_of_frame();

  if (Creature* c = creature()) {
    c->ResetTarget();
    // A flyer that an active quest asks for comes looking for the player.
    if (c->CanFly && !PlayerPrefsQuest::QuestDict().empty()) {
      engine::QuestSystem& quests = engine::quest_system(world());
      for (const std::string& id : PlayerPrefsQuest::QuestKeys()) {
        const engine::QuestInstance* q = quests.find_instance(id);
        if (q && q->title().find(zevoName) != std::string::npos) {
          c->AddPlayerToTarget();
          // One matching quest is enough; going on could add the player as a target again.
          break;
        }
      }
    }
    c->Water = 100.0f;
    c->Food = 100.0f;
    c->Stamina = 100.0f;
  }
  co_await engine::end_of_frame();

  if (Creature* c = creature()) {
    c->SetBlood();
    // Clears motion left over from before the spawn, so the animal starts at rest.
    if (engine::Body* b = c->body.get()) b->set_velocity(engine::Vec3{});
    if (Manager* m = CreatureManager.get() ? CreatureManager.get() : mainManager.get()) m->AddCreature(&c->node());
    // Random values come last, since the steps above write full health, food, water and stamina
    // and would overwrite them. They are absolute numbers, not shares of MaxHealth.
    if (const DinosState* s = state(); s && s->rndSetting) {
      engine::Random& random = world().random();
      c->Health = static_cast<float>(random.range(25, 100));
      c->Stamina = static_cast<float>(random.range(25, 100));
      c->Food = static_cast<float>(random.range(25, 100));
      c->Water = static_cast<float>(random.range(25, 100));
    }
  }
  co_await engine::end_of_frame();

  if (engine::Node* n = spawncreature.get()) {
    if (engine::Node* marker = n->find("HUD Element Pivot")) marker->set_active(true);
  }
}
