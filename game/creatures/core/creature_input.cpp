// The player's controls of one physics step (stick, numbered actions, a few desktop keys) turned
// into animator parameters, activities and vitals, and the player's food search.

#include <cmath>

#include "engine/input/input.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/combat_state_manager.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/ui/ui_main_scene.hpp"

namespace {

// Controller actions.
constexpr int kActionAttack = 1;
constexpr int kActionDrink = 2;
constexpr int kActionEat = 3;
// Also the control for getting up: with a non-zero rise id, step 13 plays it while this is held
// and no earlier action applies.
constexpr int kActionJump = 4;
constexpr int kActionSleep = 5;
constexpr int kActionRoar = 6;
constexpr int kActionSpit = 7;
constexpr int kActionPitchDown = 8;
constexpr int kActionPitchUp = 9;
constexpr int kRightMouse = 1;

// The stick counts as "run" beyond this sideways, or forward (pulling back never runs).
constexpr float kRunThreshold = 0.6f;
// Physics steps an attack keeps the animal hunting.
constexpr float kHuntSteps = 500.0f;
// Per physics step while the button is held.
constexpr float kVitalGain = 0.05f;
constexpr float kHealthGain = 0.1f;
// Eating also quenches a little thirst, only while the animal is this thirsty.
constexpr float kThirstyBelow = 25.0f;
constexpr float kFullVital = 100.0f;

// Tall browsers eat from trees; the others graze.
constexpr float kBrowserWithers = 8.0f;
constexpr float kTreeFanHalfAngle = 30.0f;
// From -30 up to but not including +30 this gives 30 lines, the last at +28 degrees.
constexpr float kTreeFanStep = 2.0f;
constexpr float kTreeFanReach = 50.0f;
// A corpse lies in reach within the body's half length plus this.
constexpr float kCorpseReachAdd = 5.0f;

const engine::Name& quest_eat() {
  static const engine::Name n("Eat");
  return n;
}
const engine::Name& quest_food() {
  static const engine::Name n("Food");
  return n;
}
const engine::Name& quest_drink() {
  static const engine::Name n("Drink");
  return n;
}
const engine::Name& quest_water() {
  static const engine::Name n("Water");
  return n;
}

// fmod keeps the sign and leaves less than a full turn, so one correction is enough: 350 becomes
// -10 and -190 becomes 170. Exactly 180 and -180 both stay as they are.
float wrap180(float deg) {
  deg = std::fmod(deg, 360.0f);
  if (deg > 180.0f) deg -= 360.0f;
  if (deg < -180.0f) deg += 360.0f;
  return deg;
}

// A value already at or above the cap comes back unchanged, never lowered. Near the cap the gain
// is cut short: 99.98 plus 0.05 gives 100.
float raise_capped(float value, float gain, float cap) {
  return value < cap ? engine::min(value + gain, cap) : value;
}

}  // namespace

// The activity countdown runs for every animal, the controls only for the player's. Step order
// matters: Move is read before step 11 overwrites it, the run flag is settled before a glide
// overrides the stick, and step 15 reads back the heading step 11 may have written.
void Creature::GetUserInputs(int idle1, int idle2, int idle3, int idle4, int eat, int drink, int sleep, int rise) {
  engine::Animator* a = anm.get();
  InputAnimatorCache& p = inputAnimator_;
  // Parameter handles are looked up once and kept until the animator or its controller changes,
  // since handles found for one controller must not be used on another.
  if (a && (p.animator != a || p.controller != a->controller())) {
    static const engine::Name kMove("Move"), kIdle("Idle"), kTurn("Turn"), kPitch("Pitch"), kAttack("Attack"),
        kSpit("Spit");
    p.animator = a;
    p.controller = a->controller();
    p.move = a->parameter(kMove);
    p.idle = a->parameter(kIdle);
    p.turn = a->parameter(kTurn);
    p.pitch = a->parameter(kPitch);
    p.attack = a->parameter(kAttack);
    p.spit = a->parameter(kSpit);
    // Rebuilt only together with the handles, so a change of specie alone does not reach it.
    p.sleep = engine::Name(specie + "|Sleep");
  }
  // A parameter the species' controller lacks is not written (and reads as 0).
  auto setInt = [a](const engine::AnimatorParam& q, int v) {
    if (a && q.valid()) a->set_int(q, v);
  };
  auto setFloat = [a](const engine::AnimatorParam& q, float v) {
    if (a && q.valid()) a->set_float(q, v);
  };
  auto setBool = [a](const engine::AnimatorParam& q, bool v) {
    if (a && q.valid()) a->set_bool(q, v);
  };
  // The value left from before this call; it tells step 1 whether a resting animal has started to
  // move.
  const int moveBefore = a && p.move.valid() ? a->get_int(p.move) : 0;

  // 1. Activity.
  if (behavior == Behavior::Repose && moveBefore != 0) {
    // This branch leaves behaviorCount alone, so a remaining countdown resumes on the next call.
    behavior = Behavior::Player;
  } else if (behaviorCount > 0.0f) {
    // The activity stands while the count runs down. After an attack sets 500, it takes 500 calls
    // to reach zero and the next one resets the activity.
    behaviorCount -= 1.0f;
  } else {
    // Runs on each call with no countdown left, so a corpse chosen by the food search stays in
    // objTGT only until the next such call; posTGT survives.
    objTGT.reset();
    behaviorCount = 0.0f;
    behavior = Behavior::Player;
  }

  // 2. Only the player's animal reads the controls.
  if (!IsPlayer) {
    // Cleared so that an animal that is not the player's does not go on with the last command.
    // Turn is left alone, which keeps its heading.
    setInt(p.move, 0);
    setInt(p.idle, 0);
    if (CanAttack) setBool(p.attack, false);
    if (CanFly || CanSwim) setFloat(p.pitch, 0.0f);
    return;
  }

  // 3. The controls.
  engine::InputSystem& input = engine::InputSystem::of(world());
  const engine::ControllerLayer& controls = input.controller();
  const engine::Vec2 stick = controls.stick();
  float x = stick.x, y = stick.y;
  const bool attackHeld = controls.action_held(kActionAttack);
  const bool drinkHeld = controls.action_held(kActionDrink);
  const bool eatHeld = controls.action_held(kActionEat);
  const bool jumpHeld = controls.action_held(kActionJump);
  const bool sleepHeld = controls.action_held(kActionSleep);
  const bool roarHeld = controls.action_held(kActionRoar);
  const bool spitHeld = controls.action_held(kActionSpit);
  const bool flyOrSwim = CanFly || CanSwim;
  const bool pitchDownHeld = flyOrSwim && controls.action_held(kActionPitchDown);
  const bool pitchUpHeld = flyOrSwim && controls.action_held(kActionPitchUp);
  const bool crouchKey = input.key_held(engine::Key::LeftControl);
  // Pressed, not held: step 12 toggles on it, and a held key would flip the body on every step.
  const bool invertKey = input.key_pressed(engine::Key::R);
  const bool idleKey = input.key_held(engine::Key::E);
  const bool rightMouse = input.mouse_held(kRightMouse);

  Manager* settings = main.get();
  const bool gameMap = settings && settings->environmentState == Manager::EnvironmentState::GameScene;
  // Null outside the game scene, which also switches off the food button update and the glide
  // override.
  UIMainScene* screen = gameMap ? UIMainScene::Instance.get() : nullptr;

  // 4. The eat button follows whether there is food in reach.
  if (screen) screen->SetFoodState(FindPlayerFood(false));

  // 5. Quest messages on release (a disabled action never reports one).
  if (controls.action_released(kActionEat) || controls.action_released(kActionDrink)) {
    engine::QuestSystem& quests = engine::quest_system(world());
    if (controls.action_released(kActionEat)) quests.bus().send(&node(), nullptr, quest_eat(), quest_food());
    if (controls.action_released(kActionDrink)) quests.bus().send(&node(), nullptr, quest_drink(), quest_water());
  }

  // 6., 7. Run, and the glide that counts as the stick pushed forward.
  bool run = x < -kRunThreshold || x > kRunThreshold || y > kRunThreshold;
  if (screen && CanFly && screen->isGliding) {
    // Full forward without run: a flyer in the air gets Move 2, one on the ground Move 1.
    y = 1.0f;
    run = false;
  }

  // 8. Attack.
  if (CanAttack) {
    if (attackHeld || spitHeld) {
      // Restarted on each step the button is held, so the hunt runs out 500 steps after release,
      // not after the first press.
      behaviorCount = kHuntSteps;
      behavior = Behavior::Hunt;
      setBool(p.attack, true);
      if (spitHeld) setBool(p.spit, true);
      if (CombatStateManager* combat = CombatStateManager::Instance.get()) combat->RecordPlayerAttack();
    } else {
      setBool(p.attack, false);
    }
  }

  // 9. Crouch.
  OnCrouch = settings && settings->UseIK && crouchKey;
  // Written only while crouching; releasing the key clears OnCrouch but not this value.
  // GetGroundPos lowers the body and its water line by it, and zeroes it for a living constrained
  // animal.
  if (OnCrouch) crouch = Crouch_Max * size;

  // 10. Pitch.
  float pitchValue = 0.0f;
  if (flyOrSwim) {
    // Up wins when both are held.
    pitchValue = pitchUpHeld ? 1.0f : (pitchDownHeld ? -1.0f : 0.0f);
    setFloat(p.pitch, pitchValue);
  }

  // 11. Locomotion.
  const engine::Camera* camera = _mainCamera.get();
  const float cameraYaw = camera ? camera->transform().euler_angles().y : 0.0f;
  int move = 0;
  if (CanJump && jumpHeld && !OnJump) {
    // A jump takes precedence over the stick, so the heading is not updated on this step.
    move = 3;
  } else if (x != 0.0f || y != 0.0f) {
    // A flyer in the air flies fast with the stick half-way and slowly with it pushed fully.
    const bool airborneFlyer = !CanSwim && CanFly && !IsOnGround;
    move = airborneFlyer ? (run ? 1 : 2) : (run ? 2 : 1);
    // With x first, the angle is measured from straight ahead, clockwise: a stick at (1, 0) gives
    // 90, and a camera yaw of 350 makes the heading 440. The sum is not wrapped here; step 15 does
    // that for the difference.
    setFloat(p.turn, cameraYaw + std::atan2(x, y) * engine::kRad2Deg);
  } else if (CanSwim && !IsOnGround && pitchValue != 0.0f && !rightMouse) {
    // Pitch alone moves a swimmer slowly when the stick is at rest, and the heading stays as it
    // was.
    move = 1;
  }
  setInt(p.move, move);

  // 12. Invert.
  if (CanInvertBody && invertKey) OnInvert = !OnInvert;

  // 13. Actions, the first that applies.
  if (idleKey) {
    // Only the number of positive ids limits the draw, so usable ids must come first: with three
    // of them r is 1 to 3 and picks idle1 to idle3. With none, r is 1 and idle1 is written as it
    // is.
    const int idles[4] = {idle1, idle2, idle3, idle4};
    int n = 0;
    for (int v : idles) n += v > 0 ? 1 : 0;
    const int r = n > 0 ? world().random().range(1, n + 1) : 1;
    rndIdle = r;
    setInt(p.idle, idles[r - 1]);
  } else if (drinkHeld) {
    if (posTGT == engine::Vec3::zero()) FindPlayerFood(true);
    if (IsOnWater) {
      setInt(p.idle, drink);
      if (Water < kFullVital) {
        Water = engine::min(Water + kVitalGain, kFullVital);
        behavior = Behavior::Water;
      }
      Health = raise_capped(Health, kHealthGain, MaxHealth);
      posTGT = controls.action_released(kActionDrink) ? engine::Vec3::zero() : transform().position();
    }
  } else if (eatHeld) {
    // A zero posTGT means no food chosen yet. A step that has to search does not feed; feeding
    // starts on the next one if the search succeeded. In the game scene step 4 may already have
    // filled posTGT for plant eaters.
    if (posTGT == engine::Vec3::zero()) {
      FindPlayerFood(true);
    } else {
      setInt(p.idle, eat);
      behavior = Behavior::Food;
      Food = raise_capped(Food, kVitalGain, kFullVital);
      // Needs no cap: the gain stops at the threshold, so it can pass 25 by less than one step.
      if (Water < kThirstyBelow) Water += kVitalGain;
      Health = raise_capped(Health, kHealthGain, MaxHealth);
      if (controls.action_released(kActionEat)) posTGT = engine::Vec3::zero();
    }
  } else if (sleepHeld) {
    // Moving cancels the sleep animation even while the button is held.
    setInt(p.idle, move != 0 ? 0 : sleep);
  } else if (rise != 0 && jumpHeld) {
    setInt(p.idle, rise);
  } else {
    setInt(p.idle, roarHeld ? RoarAniID : 0);
    // With no other action running the target is dropped, so the next meal starts from a new
    // search.
    posTGT = engine::Vec3::zero();
  }

  // 14.
  OnHeadMove = false;

  // 15. The wanted heading against the camera's, -180..180.
  const float turn = a && p.turn.valid() ? a->get_float(p.turn) : 0.0f;
  // From a heading of 10 and a camera yaw of 350, -340 wraps to 20. With the stick at rest the
  // last heading is still the one compared.
  delta = wrap180(turn - cameraYaw);

  // 16. Resting.
  if (OnAnm.is_name(p.sleep)) {
    Stamina = raise_capped(Stamina, kVitalGain, kFullVital);
    // Follows the sleep animation, not the button. It comes after step 1, which may have just
    // reset the activity, so Repose holds until Move is non-zero.
    behavior = Behavior::Repose;
  }
}

// Returns whether food is in reach. Plant eaters can change posTGT even when isEat is false; for
// meat eaters that call is a pure query.
bool Creature::FindPlayerFood(bool isEat) {
  Manager* settings = main.get();
  const engine::Node* head = Head.get();
  const engine::Vec3 headPos = head ? head->transform().position() : transform().position();

  if (Herbivorous) {
    const engine::Terrain* terrain = settings ? settings->T.get() : nullptr;
    if (!terrain) {
      // Browsers need the terrain too, although their search reads only the tree layer.
      objTGT.reset();
      posTGT = engine::Vec3::zero();
      return false;
    }
    engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
    const engine::QueryFilter trees(static_cast<engine::LayerMask>(settings->treeLayer));

    if (withersSize > kBrowserWithers) {
      if (isEat) {
        // Eating asks only whether a tree is near the head, and the target becomes the head's own
        // position. A miss leaves the old target in place.
        if (!physics.check_sphere(headPos, withersSize + settings->TreeAddSize, trees)) return false;
        posTGT = headPos;
        return true;
      }
      const engine::Vec3 pos = transform().position();
      const engine::Vec3 lift = engine::Vec3::up() * (withersSize * 0.5f);
      const float bodyYaw = transform().euler_angles().y;
      // Swept from one side to the other, and the first line that meets a tree wins, which need
      // not be the nearest tree.
      for (Foodi = -kTreeFanHalfAngle; Foodi < kTreeFanHalfAngle; Foodi += kTreeFanStep) {
        // Only the body's yaw is used, so the fan stays level when the animal is pitched or
        // rolled.
        FoodV1 = pos + (engine::Quat::angle_axis(bodyYaw + Foodi, engine::Vec3::up()) * engine::Vec3::forward()) *
                           kTreeFanReach;
        if (physics.linecast(FoodV1 + lift, pos + lift, Foodhit, trees)) {
          behavior = Behavior::ToFood;
          posTGT = Foodhit.point;
          return true;
        }
      }
      objTGT.reset();
      posTGT = engine::Vec3::zero();
      return false;
    }

    // Grazers: the grass density of the detail layer under the animal.
    if (EatLayer < 0 || EatLayer >= terrain->detail_layer_count()) return false;
    const engine::Vec3 pos = transform().position();
    const engine::Vec3 corner = terrain->position();
    const engine::Vec3 extent = terrain->size();
    const float tres = settings->tres;
    // World position to detail cell: 250 units from the corner of a 1000-unit terrain with tres
    // 512 gives cell 128.
    const float cx = (pos.x - corner.x) / extent.x * tres;
    const float cz = (pos.z - corner.z) / extent.z * tres;
    // Written so that a degenerate terrain (NaN cells) counts as outside.
    if (!(cx >= 0.0f && cx < tres) || !(cz >= 0.0f && cz < tres)) return false;
    if (terrain->detail_density(EatLayer, static_cast<int>(cx), static_cast<int>(cz)) < 1) return false;
    // Undoes the scaling without rounding, so the target is the spot under the animal, not the
    // cell's corner. The height is filled in next from x and z.
    GrassV = {corner.x + cx * extent.x / tres, 0.0f, corner.z + cz * extent.z / tres};
    GrassV.y = terrain->world_height(GrassV);
    posTGT = GrassV;
    objTGT.reset();
    return true;
  }

  // Meat eaters: the first corpse of the scene's list in reach of the head.
  if (!settings) return false;
  const float reach = boxscale.z + kCorpseReachAdd;
  for (const engine::Handle<engine::Node>& h : settings->deadList) {
    engine::Node* corpse = h.get();
    // Handles that no longer resolve are skipped, and the distance test comes before the component
    // lookups.
    if (!corpse || engine::distance(corpse->transform().position(), headPos) > reach) continue;
    const Creature* dead = GetCachedCreature(corpse);
    if (!dead || !dead->IsDead) continue;
    if (isEat) {
      objTGT = corpse;
      const engine::Body* corpseBody = GetCachedRigidbody(corpse);
      // Aims at the body's centre of mass, or at the node's position when the corpse has no rigid
      // body.
      posTGT = corpseBody ? corpseBody->world_centre_of_mass() : corpse->transform().position();
    }
    return true;
  }
  return false;
}
