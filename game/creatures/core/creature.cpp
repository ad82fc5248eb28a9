/*
 * Runs what animals of every species share: joining the scene, size, the per-step status update,
 * appearance, and a lookup cache from scene objects to their components. Enabling ties the animal
 * to the main camera's Manager, and StatusUpdate then decides on each physics step whether it is
 * simulated, put to sleep or taken out of the scene. Simulated steps go through RunActive, which
 * reads the animation, updates the vitals and refreshes the health display when Health has
 * changed. The two lookup maps are shared by all animals, so destroying one also removes its
 * entries.
 */
#include "game/creatures/core/creature.hpp"

#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/world.hpp"
#include "game/rpg/skills.hpp"

namespace {

// Beyond this an unseen animal stops being simulated.
constexpr float kActiveDistance = 100.0f;
// An auto-hidden spawn leaves only this long after its spawn and this far from the camera.
constexpr double kAutoHideDelay = 20.0;
constexpr float kAutoHideDistance = 200.0f;
// Once currframe holds this value, RunActive starts over at 0 on the next step instead of reading
// the clip again.
constexpr float kLastFrameSlot = 15.0f;
constexpr int kFrameSlots = 15;
// The map-marker element every animal template carries among its children.
constexpr std::string_view kMarkerChild = "HUD Element Pivot";
constexpr std::string_view kDeadBehavior = "Dead";

// Keyed by generation-checked handles: an entry of a destroyed object can never answer for a new
// object that took over its slot.
struct ComponentCaches {
  std::unordered_map<engine::Handle<engine::Node>, engine::Handle<Creature>> creatures;
  std::unordered_map<engine::Handle<engine::Node>, engine::Handle<engine::Body>> bodies;
};

// Built on first use and shared by every animal. The maps carry no lock, so lookups and removals
// must not run on several threads at once.
ComponentCaches& caches() {
  static ComponentCaches c;
  return c;
}

// Answers from the map only while the remembered component is still alive; otherwise it asks the
// object and stores the result. A miss is not remembered, so a component added to the object later
// is still found.
template <class T>
T* cached_lookup(std::unordered_map<engine::Handle<engine::Node>, engine::Handle<T>>& map, engine::Node* object) {
  if (!object) return nullptr;
  const engine::Handle<engine::Node> key(object);
  auto it = map.find(key);
  if (it != map.end()) {
    if (T* hit = it->second.get()) return hit;
  }
  T* found = object->get_component<T>();
  if (!found) {
    if (it != map.end()) map.erase(it);
    return nullptr;
  }
  if (it != map.end()) {
    // The dead entry has to be overwritten in place: emplace does nothing for a key that already
    // exists and would leave the dead handle there, forcing a full lookup on every call.
    it->second = found;
  } else {
    map.emplace(key, found);
  }
  return found;
}

// The renderer's first material as an instance of its own, shared with the cache so a later
// material change on the renderer can never leave the cache pointing at freed memory.
std::shared_ptr<engine::Material> own_first_material(engine::Renderer& r) {
  // Copying the drawn material keeps its look while separating this animal from others that share
  // it. A renderer that draws nothing gets a default material, so the result is never null.
  const engine::Material* drawn = r.drawn_material(0);
  auto instance = drawn ? std::make_shared<engine::Material>(*drawn) : std::make_shared<engine::Material>();
  r.set_material(instance, 0);
  return instance;
}

}  // namespace

// ---------------------------------------------------------------- registration

void Creature::_PathEditor::describe(engine::TypeBuilder<_PathEditor>& t) {
  t.field("_Waypoint", &_PathEditor::_Waypoint);
  t.field("_PathType", &_PathEditor::_PathType);
  t.field("_TargetAction", &_PathEditor::_TargetAction);
  t.field("_Priority", &_PathEditor::_Priority);
}

void Creature::_TargetEditor::describe(engine::TypeBuilder<_TargetEditor>& t) {
  t.field("_TargetObject", &_TargetEditor::_TargetObject);
  t.field("_TargetType", &_TargetEditor::_TargetType);
  t.field("MaxRange", &_TargetEditor::MaxRange);
}

// The body and eye textures are not registered because code sets them, and working state such as
// the current target and behavior is not listed either.
void Creature::describe(engine::TypeBuilder<Creature>& t) {
  t.field("CreatureName", &Creature::CreatureName);
  t.field("UseAI", &Creature::UseAI);
  t.field("PathEditor", &Creature::PathEditor);
  t.field("TargetEditor", &Creature::TargetEditor);
  t.field("bodyTexture", &Creature::bodyTexture);
  t.field("eyesTexture", &Creature::eyesTexture);
  t.field("Health", &Creature::Health);
  t.field("MaxHealth", &Creature::MaxHealth);
  t.field("Water", &Creature::Water);
  t.field("Food", &Creature::Food);
  t.field("Stamina", &Creature::Stamina);
  t.field("DamageMultiplier", &Creature::DamageMultiplier);
  t.field("ArmorMultiplier", &Creature::ArmorMultiplier);
  t.field("AnimSpeed", &Creature::AnimSpeed);
  t.field("Herbivorous", &Creature::Herbivorous);
  t.field("CanAttack", &Creature::CanAttack);
  t.field("CanTailAttack", &Creature::CanTailAttack);
  t.field("CanWalk", &Creature::CanWalk);
  t.field("CanJump", &Creature::CanJump);
  t.field("CanFly", &Creature::CanFly);
  t.field("CanSwim", &Creature::CanSwim);
  t.field("LowAltitude", &Creature::LowAltitude);
  t.field("CanInvertBody", &Creature::CanInvertBody);
  t.field("BaseMass", &Creature::BaseMass);
  t.field("Ang_T", &Creature::Ang_T);
  t.field("Crouch_Max", &Creature::Crouch_Max);
  t.field("Yaw_Max", &Creature::Yaw_Max);
  t.field("Pitch_Max", &Creature::Pitch_Max);
  t.field("body", &Creature::body);
  t.field("anm", &Creature::anm);
  t.field("source", &Creature::source);
  t.field("rend", &Creature::rend);
  t.field("Head", &Creature::Head);
  t.field("IsPlayer", &Creature::IsPlayer);
  t.field("IsFollower", &Creature::IsFollower);
  t.field("IsSpawned", &Creature::IsSpawned);
  t.field("IsAutoHide", &Creature::IsAutoHide);
  t.field("IsAlwaysVisible", &Creature::IsAlwaysVisible);
  t.field("IsClosed", &Creature::IsClosed);
  t.field("AutoHideTime", &Creature::AutoHideTime);
  t.field("RoarAniID", &Creature::RoarAniID);
  t.field("EatLayer", &Creature::EatLayer);
  t.field("SkillExperience", &Creature::SkillExperience);
  t.field("LevelExperience", &Creature::LevelExperience);
  t.field("Coins", &Creature::Coins);
  t.field("AttackRange", &Creature::AttackRange);
  t.field("FollowBlood", &Creature::FollowBlood);
  t.field("isFrozen", &Creature::isFrozen);
  t.method("Frozen", &Creature::Frozen);
  t.method("RevivalPlayer", &Creature::RevivalPlayer);
  t.method("BoostDamage", &Creature::BoostDamage);
  t.method("RestoreDamage", &Creature::RestoreDamage);
}

// ---------------------------------------------------------------- lifecycle

bool Creature::JoinScene() {
  // Both handles are written even on failure, so a failed attempt leaves no camera or settings
  // from an earlier scene behind. The animal enters the Manager's list only on success.
  engine::Camera* camera = engine::Camera::main();
  Manager* settings = camera ? camera->get_component<Manager>() : nullptr;
  _mainCamera = camera;
  main = settings;
  if (!settings) return false;
  settings->AddCreature(&node());
  return true;
}

void Creature::on_enable() {
  // A scene builds its camera after some of its animals as often as before them: an animal that
  // finds no settings yet tries once more at its first status update.
  joinPending_ = !JoinScene();
  SetScale(transform().local_scale().x);
  loop = world().random().range(0, 100);
  // The first child's name becomes the prefix of animator state names: a child called "Rex" leads
  // to "Rex|Sleep". Renaming that child in a template therefore breaks the match with its states.
  const engine::Node* model = node().child(0);
  specie = model ? model->name() : std::string();
  IsDead = false;
}

void Creature::on_start() {
  static const engine::Name kEffectPool("EffectPool");
  EffectPool = engine::Pool::find(world(), kEffectPool);
  skills = node().get_component<Skills>();
}

void Creature::on_destroy() {
  ForgetCachedComponents(&node());
  if (Manager* settings = main.get()) {
    settings->RemoveCreature(&node());
    settings->RemoveDead(&node());
  }
}

// The ended contact is not compared with objCOL: the end of any contact clears it.
void Creature::on_contact_exit(const engine::Contact&) { objCOL.reset(); }

// ---------------------------------------------------------------- size

void Creature::SetScale(float resize) {
  // Derives everything that depends on size but does not scale the transform; a caller changing
  // the scale must do that first. Mass grows linearly, so a BaseMass of 2 at size 0.5 gives 1.
  size = resize;
  if (engine::Body* b = body.get()) b->set_mass(BaseMass * size);

  const engine::Node* first = node().child(0);
  const engine::Node* grandchild = first ? first->child(0) : nullptr;
  // Measured from the root to the first child of the first child, at its position at this moment;
  // a model without that level gets 0.
  withersSize = grandchild ? engine::distance(transform().position(), grandchild->transform().position()) : 0.0f;

  if (!rend.empty()) {
    if (const engine::SkinnedMeshDrawer* r = rend[0].get()) boxscale = r->bounds().extents;
  }

  // Hearing distance stops growing at full size. At size 0.5 the voice carries 175 and the steps
  // 100; at size 1 and above they stay at 300 and 150.
  const float t = engine::clamp01(size);
  if (!source.empty()) {
    if (engine::AudioSource* voice = source[0].get()) voice->set_max_distance(50.0f + 250.0f * t);
  }
  if (source.size() > 1) {
    if (engine::AudioSource* steps = source[1].get()) steps->set_max_distance(50.0f + 100.0f * t);
  }
}

void Creature::ResetSize() { SetScale(transform().local_scale().x); }

// ---------------------------------------------------------------- status update

void Creature::Deactivate() {
  IsActive = false;
  if (engine::Animator* a = anm.get()) a->set_culling_mode(engine::CullingMode::CullCompletely);
}

void Creature::StatusUpdate() {
  Manager* settings = main.get();
  engine::Camera* camera = _mainCamera.get();
  if (!settings || !camera) {
    // Clearing the flag before the attempt limits the retry to one per enabling. JoinScene runs
    // again only after it failed, so this cannot list the animal twice.
    if (joinPending_) {
      joinPending_ = false;
      if (JoinScene()) {
        settings = main.get();
        camera = _mainCamera.get();
      }
    }
    if (!settings || !camera) {
      if (!missingSettingsLogged_) {
        missingSettingsLogged_ = true;
        engine::log_error("Creature '{}': no main camera with a Manager in the scene; the animal stays inactive",
                          node().name());
      }
      Deactivate();
      return;
    }
  }

  // 1. Seen this step?
  if (IsPlayer || IsAlwaysVisible) {
    IsVisible = true;
  } else {
    // One visible renderer is enough. An animal with no live renderer counts as unseen.
    IsVisible = false;
    for (const auto& h : rend) {
      const engine::SkinnedMeshDrawer* r = h.get();
      if (r && r->is_visible()) {
        IsVisible = true;
        break;
      }
    }
  }
  // Comes after the checks above so that a pause also overrides the player's animal and those
  // marked as always visible.
  if (settings->IsPause) IsVisible = false;

  // 2. A frozen animal does nothing else.
  if (FrozenJudge()) return;

  // 3. Simulated: seen, or a real-time scene.
  if (settings->RealtimeGame || IsVisible) {
    IsActive = true;
    if (engine::Animator* a = anm.get()) a->set_culling_mode(engine::CullingMode::AlwaysAnimate);
    RunActive();
    return;
  }

  // 4. Not seen.
  if (IsActive) {
    // A pause puts the animal to sleep at any distance, and returning here skips the removal of a
    // dead one further down.
    if (settings->IsPause) {
      Deactivate();
      return;
    }
    const float d = engine::distance(camera->transform().position(), transform().position());
    // Distance only keeps an active animal going; it never wakes one. Unseen at 60 it continues,
    // at 120 it goes to sleep, and back at 60 it stays asleep until it is seen or the scene runs
    // in real time.
    if (d <= kActiveDistance) {
      RunActive();
      return;
    }
    Deactivate();
    // Only on the step the animal turns inactive, never per step.
    if (behavior == kDeadBehavior) RemovePlayer();
    return;
  }

  // Reached only by an animal that is already inactive. With AutoHideTime at 50, it can leave from
  // time 70 on, provided the camera is at least 200 away.
  if (IsAutoHide && world().time().time - static_cast<double>(AutoHideTime) >= kAutoHideDelay &&
      engine::distance(camera->transform().position(), transform().position()) >= kAutoHideDistance) {
    if (engine::Node* marker = node().find(kMarkerChild)) marker->set_active(false);
    if (GetFollowBlood* bar = FollowBlood.get()) bar->Hide();
    RemovePlayer();
  }
}

void Creature::RunActive() {
  engine::Animator* a = anm.get();
  if (a) {
    a->set_speed(AnimSpeed);
    // During a blend the incoming clip takes precedence, so OnAnm already describes the state
    // being entered.
    if (a->has_next_clip()) {
      OnAnm = a->next_state();
    } else if (a->has_current_clip()) {
      OnAnm = a->current_state();
    }
  }

  const bool pastMiddleOfTransition = a && a->in_transition() && a->transition_time() > 0.5f;
  // Resetting lastframe to -1 makes it differ from the restarted slot 0, so that slot reads as a
  // new one. Through the second half of a transition this repeats on every step, holding currframe
  // at 0.
  if (currframe == kLastFrameSlot || pastMiddleOfTransition) {
    currframe = 0.0f;
    lastframe = -1.0f;
  } else {
    currframe = static_cast<float>(engine::frame_slot(OnAnm, kFrameSlots));
  }

  // Runs before the comparison below so that a change of Health made here is displayed in the same
  // step.
  UpdateHealth();

  // RunActive is entered only while active, so the repeated check matters when the vitals update
  // has switched the animal off. beforeHealth starts at 100: an animal starting at 80 refreshes
  // its display on its first active step, one at 100 does not.
  if (IsActive && Health != beforeHealth) {
    beforeHealth = Health;
    if (!IsPlayer && !IsFollower) {
      if (GetFollowBlood* bar = FollowBlood.get()) {
        if (Health > 0.0f) {
          bar->Show();
        } else {
          bar->Hide();
        }
      }
    }
    SetBlood();
  }
}

// ---------------------------------------------------------------- AI switch and appearance

void Creature::SetAI(bool useAI) {
  UseAI = useAI;
  if (useAI) return;
  // Dropping the goal matters for switching the AI back on: a zero posTGT makes the next AI step
  // begin with a search instead of resuming an old target.
  behaviorCount = 0.0f;
  objTGT.reset();
  objCOL.reset();
  posTGT = engine::Vec3();
}

void Creature::SetMaterials(int bodyindex, int eyesindex) {
  if (IsPlayer) return;
  static const engine::Name kMainTexture("_MainTexture");
  bodyTexture = static_cast<Skin>(bodyindex);
  eyesTexture = static_cast<Eyes>(eyesindex);
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one. An index without a texture is still stored in the fields above, but the renderers keep
  // what they have.
  const bool haveBody = bodyindex >= 0 && static_cast<std::size_t>(bodyindex) < skin.size();
  const bool haveEyes = eyesindex >= 0 && static_cast<std::size_t>(eyesindex) < eyes.size();
  for (const auto& h : rend) {
    engine::SkinnedMeshDrawer* r = h.get();
    if (!r) continue;
    if (haveBody) r->material(0)->set_texture(kMainTexture, skin[static_cast<std::size_t>(bodyindex)]);
    // The eyes are the second material; a renderer without one has no eyes to change.
    if (haveEyes && r->material_count() > 1) {
      r->material(1)->set_main_texture(eyes[static_cast<std::size_t>(eyesindex)]);
    }
  }
}

void Creature::CachRendMaterials() {
  // Rebuilds only when the number of renderers has changed, so repeated calls do not create new
  // instances. A dead renderer leaves a null entry, which keeps both lists aligned by index for
  // SetDamageEffect.
  if (!rend.empty() && _cachedRendMaterials.size() != rend.size()) {
    _cachedRendMaterials.assign(rend.size(), nullptr);
    for (std::size_t i = 0; i < rend.size(); ++i) {
      if (engine::SkinnedMeshDrawer* r = rend[i].get()) _cachedRendMaterials[i] = own_first_material(*r);
    }
  }
  // Follows the caching because the tint is written to the cached instances and would reach
  // nothing while the list is empty.
  SetBlood();
}

void Creature::SetDamageEffect(float percent) {
  static const engine::Name kTrans("_Trans5");
  static const engine::Name kAlpha("_Alpth5");
  for (std::size_t i = 0; i < _cachedRendMaterials.size(); ++i) {
    std::shared_ptr<engine::Material>& m = _cachedRendMaterials[i];
    if (!m) continue;
    // Skin and colour loading may have put another material in the slot since the cache was made:
    // the tint follows what the renderer draws.
    if (i < rend.size()) {
      engine::SkinnedMeshDrawer* r = rend[i].get();
      // Taking a new copy of the drawn material, rather than putting the cached one back,
      // preserves the newly loaded skin under the tint.
      if (r && r->drawn_material(0) != m.get()) m = own_first_material(*r);
    }
    m->set_float(kTrans, percent);
    m->set_float(kAlpha, percent);
  }
}

// ---------------------------------------------------------------- shared lookups

Creature* Creature::GetCachedCreature(engine::Node* object) { return cached_lookup(caches().creatures, object); }

engine::Body* Creature::GetCachedRigidbody(engine::Node* object) { return cached_lookup(caches().bodies, object); }

// Costs only speed: the next lookup of each object fills its entry again.
void Creature::ClearComponentCache() {
  caches().creatures.clear();
  caches().bodies.clear();
}

void Creature::ForgetCachedComponents(engine::Node* object) {
  if (!object) return;
  const engine::Handle<engine::Node> key(object);
  caches().creatures.erase(key);
  caches().bodies.erase(key);
}

// Counts stored entries, including those whose animal is gone but which have not yet been replaced
// or forgotten.
std::size_t Creature::CachedCreatureCount() { return caches().creatures.size(); }

std::size_t Creature::CachedRigidbodyCount() { return caches().bodies.size(); }
