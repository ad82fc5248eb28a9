#pragma once
// The base of every animal: the player's, the AI's, the partner, the children and display animals.
// Species classes derive from it and run its operations from their own engine steps; the status
// update comes first in each of their physics steps.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/kits/pool.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "game/creatures/core/behavior_name.hpp"
#include "game/creatures/core/get_follow_blood.hpp"
#include "game/creatures/core/manager.hpp"

class Skills;

class Creature : public engine::Component {
  ZEVO_COMPONENT(Creature, engine::Component)
  static void describe(engine::TypeBuilder<Creature>& t);

  // ---- nested enumerations ----
  enum class IkType : int { None = 0, Convex = 1, Quad = 2, Flying = 3, SmBiped = 4, LgBiped = 5 };
  enum class Skin : int { SkinA = 0, SkinB = 1, SkinC = 2 };
  enum class Eyes : int {
    Type0 = 0, Type1, Type2, Type3, Type4, Type5, Type6, Type7,
    Type8, Type9, Type10, Type11, Type12, Type13, Type14, Type15
  };
  enum class PathType : int { Walk = 0, Run = 1 };
  enum class TargetAction : int { None = 0, Sleep = 1, Eat = 2, Drink = 3 };
  enum class TargetType : int { Enemy = 0, Friend = 1 };
  enum class Vect : int { forward = 0, strafe = 1, backward = 2, zero = 3 };

  // ---- nested records ----
  struct _PathEditor {
    ZEVO_RECORD(_PathEditor)
    static void describe(engine::TypeBuilder<_PathEditor>& t);
    _PathEditor() = default;
    _PathEditor(engine::Handle<engine::Node> waypoint, PathType pathType, TargetAction targetAction, int priority)
        : _Waypoint(waypoint), _PathType(pathType), _TargetAction(targetAction), _Priority(priority) {}

    engine::Handle<engine::Node> _Waypoint;
    PathType _PathType = PathType::Walk;
    TargetAction _TargetAction = TargetAction::None;
    int _Priority = 0;  // percent chance of taking this waypoint instead of an own search
  };

  struct _TargetEditor {
    ZEVO_RECORD(_TargetEditor)
    static void describe(engine::TypeBuilder<_TargetEditor>& t);

    engine::Handle<engine::Node> _TargetObject;
    TargetType _TargetType = TargetType::Enemy;
    int MaxRange = 0;  // 0: no limit
  };

  // ---- class constants ----
  static constexpr int enemyMaxRange = 50;
  static constexpr int waterMaxRange = 200;
  static constexpr int foodMaxRange = 200;
  static constexpr int friendMaxRange = 300;
  static constexpr int preyMaxRange = 200;
  static float GetMaxEnemyRange() { return static_cast<float>(enemyMaxRange); }

  // ---- fields, in declaration order ----
  std::string CreatureName = "Zevo";
  bool UseAI = false;
  std::vector<_PathEditor> PathEditor;
  int nextPath = 0;
  std::vector<_TargetEditor> TargetEditor;
  Skin bodyTexture = Skin::SkinA;
  Eyes eyesTexture = Eyes::Type0;
  float Health = 100.0f;
  float MaxHealth = 100.0f;
  float Water = 100.0f;
  float Food = 100.0f;
  float Stamina = 100.0f;
  float DamageMultiplier = 1.0f;
  float DamageBoostFactor = 1.0f;
  float ArmorMultiplier = 1.0f;
  float AnimSpeed = 1.0f;
  bool Herbivorous = false;
  bool CanAttack = false;
  bool CanTailAttack = false;
  bool CanWalk = false;
  bool CanJump = false;
  bool CanFly = false;
  bool CanSwim = false;
  bool LowAltitude = false;
  bool CanInvertBody = false;
  float BaseMass = 1.0f;
  float Ang_T = 0.025f;
  float Crouch_Max = 0.0f;
  float Yaw_Max = 0.0f;
  float Pitch_Max = 0.0f;
  engine::Handle<engine::Body> body;
  engine::Handle<engine::Animator> anm;
  std::vector<engine::Handle<engine::AudioSource>> source;  // 0 voice, 1 impacts and steps
  std::vector<engine::Handle<engine::SkinnedMeshDrawer>> rend;  // 0 gives the body bounds
  // Body and eye textures, indexed by Skin and Eyes. Set by code until textures are content assets.
  std::vector<std::shared_ptr<engine::Texture>> skin;
  std::vector<std::shared_ptr<engine::Texture>> eyes;
  engine::Handle<engine::Node> Head;
  engine::Handle<Manager> main;
  engine::StateInfo OnAnm;
  bool IsActive = false;
  bool IsVisible = false;
  bool IsDead = false;
  bool IsOnGround = false;
  bool IsOnWater = false;
  bool IsInWater = false;
  bool IsConstrained = false;
  bool IsOnLevitation = false;
  bool OnAttack = false;
  bool OnJump = false;
  bool OnCrouch = false;
  bool OnReset = false;
  bool OnInvert = false;
  bool OnHeadMove = false;
  bool OnTailAttack = false;
  int rndX = 0, rndY = 0;
  int rndMove = 0;
  int rndIdle = 0;
  int loop = 0;
  BehaviorName behavior;  // text for content and tests, an id for per-step comparisons
  std::string specie;
  engine::Handle<engine::Node> objTGT;
  engine::Handle<engine::Node> objCOL;
  engine::Vec3 HeadPos;
  engine::Vec3 posCOL;
  engine::Vec3 posTGT;
  engine::Vec3 lookTGT;
  engine::Vec3 boxscale;
  engine::Vec3 normal;
  engine::Quat angTGT;
  engine::Quat normAng;
  float currframe = 0.0f;
  float lastframe = 0.0f;
  float lastHit = 0.0f;
  float crouch = 0.0f;
  float spineX = 0.0f, spineY = 0.0f, headX = 0.0f, headY = 0.0f;
  float pitch = 0.0f, roll = 0.0f;
  float reverse = 0.0f;  // working state of the species that swim backward or upside down; 0 otherwise
  float posY = 0.0f;
  float waterY = 0.0f;
  float withersSize = 0.0f;
  float size = 0.0f;
  float speed = 0.0f;
  float behaviorCount = 0.0f;
  float distTGT = 0.0f;
  float delta = 0.0f;
  float actionDist = 0.0f;
  float angleAdd = 0.0f, avoidDelta = 0.0f, avoidAdd = 0.0f;
  engine::Vec3 FR_HIT, FL_HIT, BR_HIT, BL_HIT;
  engine::Vec3 FR_Norm = engine::Vec3::up(), FL_Norm = engine::Vec3::up(), BR_Norm = engine::Vec3::up(),
               BL_Norm = engine::Vec3::up();
  float BR1 = 0.0f, BR2 = 0.0f, BR3 = 0.0f, BR_Add = 0.0f, BL1 = 0.0f, BL2 = 0.0f, BL3 = 0.0f, BL_Add = 0.0f;
  float alt1 = 0.0f, alt2 = 0.0f, a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f, c1 = 0.0f, c2 = 0.0f;
  float FR1 = 0.0f, FR2 = 0.0f, FR3 = 0.0f, FR_Add = 0.0f, FL1 = 0.0f, FL2 = 0.0f, FL3 = 0.0f, FL_Add = 0.0f;
  float alt3 = 0.0f, alt4 = 0.0f, a3 = 0.0f, a4 = 0.0f, b3 = 0.0f, b4 = 0.0f, c3 = 0.0f, c4 = 0.0f;
  bool IsPlayer = false;
  bool IsFollower = false;
  bool IsSpawned = false;
  bool IsFirstDead = true;
  bool IsPlayerAttack = false;
  bool IsAutoHide = false;
  bool IsAlwaysVisible = false;
  bool IsClosed = false;
  float AutoHideTime = 0.0f;
  int RoarAniID = 2;
  int EatLayer = 3;
  engine::Handle<engine::Camera> _mainCamera;
  float SkillExperience = 100.0f;
  float LevelExperience = 100.0f;
  int Coins = 5;
  int AttackRange = 15;
  engine::Handle<GetFollowBlood> FollowBlood;
  engine::Handle<engine::Pool> EffectPool;
  engine::Handle<Skills> skills;
  std::function<void(float health, float maxHealth)> OnReceivedDamage;
  // One material instance per renderer of `rend` (its first material), for the damage tint.
  std::vector<std::shared_ptr<engine::Material>> _cachedRendMaterials;
  engine::Vec3 SetParVec, SetVec, ForceVector;
  engine::Vec3 quad_va1, quad_va3, quad_va2, quad_vb1, quad_vb3, quad_vb2, quad_vc1, quad_vc3, quad_vc2, quad_vd1,
      quad_vd3, quad_vd2;
  engine::Vec3 smbip_va1, smbip_va3, smbip_va2, smbip_vb1, smbip_vb3, smbip_vb2;
  engine::Vec3 lgbip_va1, lgbip_va3, lgbip_va2, lgbip_vb1, lgbip_vb3, lgbip_vb2;
  engine::Vec3 con_va1, con_va3, con_va2, con_vb1, con_vb3, con_vb2, con_vc1, con_vc3, con_vc2, con_vd1, con_vd3,
      con_vd2;
  engine::Vec3 fly_va1, fly_va3, fly_va2, fly_vb1, fly_vb3, fly_vb2, fly_vc1, fly_vc3, fly_vc2, fly_vd1, fly_vd3,
      fly_vd2;
  engine::Vec3 FoodV1, GrassV;
  float Foodi = 0.0f;
  engine::RayHit Foodhit;
  engine::Vec3 FoodGrassV;
  engine::Handle<Creature> playerCrea;
  float beforeHealth = 100.0f;
  bool isFrozen = false;

  // ---- engine steps ----
  void on_enable() override;
  void on_start() override;
  void on_destroy() override;
  void on_contact_exit(const engine::Contact& contact) override;

  // ---- size, activity and appearance ----
  virtual void SetScale(float resize);
  // Places the feet of the large two-legged plan; species with their own leg rig override it.
  virtual void LgBiped(engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3,
                       engine::Transform* LLeg1, engine::Transform* LLeg2, engine::Transform* LLeg3);
  void ResetSize();
  // Runs first in every physics step of every species class.
  void StatusUpdate();
  void SetAI(bool useAI);
  void SetMaterials(int bodyindex, int eyesindex);
  void CachRendMaterials();
  void SetDamageEffect(float percent);

  // ---- vitals, death and removal (creature_vitals.cpp) ----
  // Run by the status update: the vitals tick every 102 active steps, death, kill rewards, the corpse.
  void UpdateHealth();
  // Brings the health display (tint, bar, heads-up display) up to date.
  void SetBlood();
  void Frozen(bool _Frozen);
  // True while the animal is frozen and alive: the status update ends there.
  bool FrozenJudge();
  void RevivalPlayer();
  // Takes the animal out of the scene's lists and caches; the player's animal stays in the scene.
  void RemovePlayer();

  // ---- player input (creature_input.cpp) ----
  // The player's controls of one physics step as animator parameters and actions: the species' idle
  // animation numbers (0 = none), its eat, drink and sleep numbers and its rise number (0 = cannot rise).
  void GetUserInputs(int idle1, int idle2, int idle3, int idle4, int eat, int drink, int sleep, int rise);
  // The player's food search: false only probes whether there is food in reach, true also takes it
  // as the target.
  bool FindPlayerFood(bool isEat);

  // ---- contact damage (creature_damage.cpp) ----
  using HitClip = std::shared_ptr<const engine::AudioClip>;
  // The contact form, from the species' contact step: `col` as seen from this animal's side.
  // pitch_max and crouch_max are handed over by the species and not used.
  void ManageCollision(const engine::Contact& col, float pitch_max, float crouch_max,
                       const std::vector<engine::Handle<engine::AudioSource>>& source, const HitClip& pain,
                       const HitClip& Hit_jaw, const HitClip& Hit_head, const HitClip& Hit_tail);
  // The trigger form, from an AI species' trigger-enter step: `col` is the collider that entered.
  void ManageCollision(engine::Collider& col, float pitch_max, float crouch_max,
                       const std::vector<engine::Handle<engine::AudioSource>>& source, const HitClip& pain,
                       const HitClip& Hit_jaw, const HitClip& Hit_head, const HitClip& Hit_tail);
  // Makes the player this animal's enemy when it has no custom targets yet.
  void AddPlayerToTarget();
  void SpawnBlood(engine::Vec3 position);
  engine::Vec3 GetHitPoint(engine::Vec3 startPos, engine::Vec3 dire);
  // A skill's hit: `skillDamage` is the damage its carrier holds.
  void OnParticleHit(int skillDamage);
  void BoostDamage(float factor);
  void RestoreDamage();
  bool IsDamageBoosted() const { return DamageBoostFactor != 1.0f; }

  // ---- ground sensing and body placement ----
  // Once per rendered frame, after the pose: where the ground or the water surface is, the medium,
  // the body's target tilt and its rigid-body limits; then the feet of the body plan. Limb bones in
  // the order right hind, left hind, right front, left front (upper, middle, lower bone each); a null
  // lower bone is sensed under the root.
  void GetGroundPos(IkType ikType, engine::Transform* RLeg1 = nullptr, engine::Transform* RLeg2 = nullptr,
                    engine::Transform* RLeg3 = nullptr, engine::Transform* LLeg1 = nullptr,
                    engine::Transform* LLeg2 = nullptr, engine::Transform* LLeg3 = nullptr,
                    engine::Transform* RArm1 = nullptr, engine::Transform* RArm2 = nullptr,
                    engine::Transform* RArm3 = nullptr, engine::Transform* LArm1 = nullptr,
                    engine::Transform* LArm2 = nullptr, engine::Transform* LArm3 = nullptr, float FeetOffset = 0.0f);
  void SmBiped(engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3, engine::Transform* LLeg1,
               engine::Transform* LLeg2, engine::Transform* LLeg3);
  void Convex(engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3, engine::Transform* LLeg1,
              engine::Transform* LLeg2, engine::Transform* LLeg3, engine::Transform* RArm1, engine::Transform* RArm2,
              engine::Transform* RArm3, engine::Transform* LArm1, engine::Transform* LArm2, engine::Transform* LArm3);
  void Quad(engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3, engine::Transform* LLeg1,
            engine::Transform* LLeg2, engine::Transform* LLeg3, engine::Transform* RArm1, engine::Transform* RArm2,
            engine::Transform* RArm3, engine::Transform* LArm1, engine::Transform* LArm2, engine::Transform* LArm3,
            float FeetOffset);
  void Flying(engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3, engine::Transform* LLeg1,
              engine::Transform* LLeg2, engine::Transform* LLeg3, engine::Transform* RArm1, engine::Transform* RArm2,
              engine::Transform* RArm3, engine::Transform* LArm1, engine::Transform* LArm2, engine::Transform* LArm3);

  // ---- foot placement (creature_feet.cpp) ----
  // The leg rigs of the two-legged plans: which bones below the ankle are the foot and the toe
  // reference, and about which axes hip, knee, ankle, foot and toes turn. Species with a leg rig of
  // their own override LgBiped with a call of PlaceBipedFeet for their rig.
  enum class LegRig : int { LgBiped, SmBiped, Allosaurus, Ceratosaurus, Giganotosaurus };
  void PlaceBipedFeet(LegRig rig, engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3,
                      engine::Transform* LLeg1, engine::Transform* LLeg2, engine::Transform* LLeg3);
  // The limb bones a species hands to GetGroundPos, in the same order.
  struct LimbBones {
    engine::Transform *RLeg1 = nullptr, *RLeg2 = nullptr, *RLeg3 = nullptr;
    engine::Transform *LLeg1 = nullptr, *LLeg2 = nullptr, *LLeg3 = nullptr;
    engine::Transform *RArm1 = nullptr, *RArm2 = nullptr, *RArm3 = nullptr;
    engine::Transform *LArm1 = nullptr, *LArm2 = nullptr, *LArm3 = nullptr;
  };
  // For the set-up of a template: empty when the bones carry every child the body plan turns or
  // measures, else a message naming the bone path that lacks one. legRig matters for LgBiped only.
  std::string ValidateRig(IkType ikType, const LimbBones& bones, LegRig legRig = LegRig::LgBiped) const;

  // ---- head and spine look-at (creature_lookat.cpp) ----
  // Angle helpers of the procedural bends, in degrees.
  static float Wrap(float a);                         // into (-180, 180]
  static float Lerp(float a, float b, float f);       // f clamped to 0..1
  static float AngleLerp(float a, float b, float f);  // the short way round, f clamped
  static float AngleStep(float a, float b, float m);  // at most m toward b; b once closer than m
  static float Nearest(float x);                      // to the nearest whole number, halves to even
  // Once per physics step after the species' state chain: speed factor, leg angle smoothing, hit
  // reaction, avoidance angle, look target and the spine and head angles the bends use.
  void RotateBone(IkType ikType, float maxX, float maxY, bool CanMoveHead, float t);
  // For the set-up of a template: empty when the look-at limits give finite gains (and, for species
  // whose neck twist divides by Yaw_Max, a non-zero Yaw_Max), else a message saying which is wrong.
  std::string ValidateLookLimits(bool neckTwistDividesByYawMax) const;

  // ---- body locomotion (every active physics step) ----
  // Turns the body toward normAng and pushes it along dir (a zero dir only turns it).
  void Move(engine::Vec3 dir, float force = 0.0f, bool jump = false);
  // Move without its follower rule: the turn toward normAng (faster while attacking) and the push.
  void TurnAndPush(engine::Vec3 dir, float force, bool jump);
  void ApplyGravity(float multiplier = 1.0f);
  // Drives the body toward posY and slides it off slopes steeper than the scene allows.
  void ApplyYPos();
  // Lifts a body that has sunk below the terrain back onto it: in the air, a root below the surface, and
  // levitating (a flyer, also near the ground) any solid part below it; standing, a sunken trunk
  // (LiftSunkenTrunk).
  void PreventTerrainTunneling();
  // Lifts a body whose centre of mass lies below the terrain under it, past a margin, so that both its
  // root and its centre of mass are on the surface again. Standing sensing cannot do it: a body under
  // the height field still reads the surface above it as its ground, and the field's faces it touches
  // from below hold it down.
  void LiftSunkenTrunk();
  // Holds a submerged swimmer above the floor of the water, alive or dead: no solid part of it goes
  // below the terrain, and at the floor the body sinks no further. Under water nothing else holds a
  // swimmer up (neither the altitude drive nor the terrain guards above, which leave the water
  // alone), and a body diving at swimming speed, or pitched steeply with its long trunk reaching
  // below it, would pass into the ground and sink out of the world.
  void HoldAboveSeabed();

  // ---- AI core and behaviour dispatcher (creature_ai.cpp) ----
  // One AI step: a search when the animal has no goal (posTGT zero), else the dispatcher. The
  // arguments are the species' idle animation numbers (0: no such idle) and those of eating,
  // drinking and resting.
  void AICore(int idle1, int idle2, int idle3, int idle4, int eat, int drink, int sleep);
  void ExecuteBehavior(int idle1, int idle2, int idle3, int idle4, int eat, int drink, int sleep);
  // Empties the custom targets unless this is the player's animal.
  void ResetTarget();
  void AddFriend(engine::Node* obj);

  // ---- AI target searches (creature_search.cpp) ----
  bool FindPlayer();
  bool FindWater();
  bool FindFood();
  bool FindPrey();
  bool FindFriend();
  // A random reachable point ahead, or with invert (and a threat in objTGT) an escape point.
  bool FindPath(bool invert);
  bool FindCustomTarget();
  bool FindEnemy();

  // ---- AI animation drivers (creature_anim_drivers.cpp) ----
  void anmStop();
  void AnmIdles(int rndIdle, int idle1, int idle2, int idle3, int idle4);
  void anmWalk(int rndMove, int rndIdle, int idle1, int idle2, int idle3, int idle4);
  void AnmRun(int rndMove);
  void AnmTurn(Vect type);
  void AnmSleep(int sleep);
  void AnmDrink(int drink);
  void AnmEat(int rndMove, int eat, int rndIdle, int idle1, int idle2, int idle3, int idle4);
  void AnmBattle(int rndMove, int idle1, int idle2, int idle3, int idle4, Creature* other);
  void AnmHunt(int rndMove, Creature* other);

  // ---- shared lookups by scene object ----
  // The animal on that object, or null. A live cached entry answers at once; otherwise the object's
  // component is looked up and remembered (replacing an entry whose animal is gone).
  static Creature* GetCachedCreature(engine::Node* object);
  static engine::Body* GetCachedRigidbody(engine::Node* object);
  static void ClearComponentCache();
  // Forgets the entries of one object (its removal from the scene).
  static void ForgetCachedComponents(engine::Node* object);
  static std::size_t CachedCreatureCount();
  static std::size_t CachedRigidbodyCount();

 private:
  // The main camera and its settings; false (with one logged error per animal) when the scene has
  // none, which leaves the animal inactive.
  bool JoinScene();
  void Deactivate();
  // The part of the status update that simulated animals run (from setting the playback speed on).
  void RunActive();

  bool missingSettingsLogged_ = false;
  bool joinPending_ = false;
  // Terrain sensing in a scene without terrain: the altitude the animal is held at.
  bool holdingPlace_ = false;
  float heldAltitude_ = 0.0f;

  // The player input's animator parameters and sleep state (specie + "|Sleep"), resolved once per
  // animator and controller (creature_input.cpp).
  struct InputAnimatorCache {
    const engine::Animator* animator = nullptr;
    const engine::AnimationGraph* controller = nullptr;
    engine::AnimatorParam move, idle, turn, pitch, attack, spit;
    engine::Name sleep;
  };
  InputAnimatorCache inputAnimator_;

  // Eases the foot placement angles of the body plan toward the last measured targets.
  void SmoothLimbAngles(IkType ikType);
  // Animator parameters the look-at reads, resolved once per controller.
  engine::AnimatorParam lookTurn_, lookMove_, lookPitch_;

  // The AI's animator parameters and state names, resolved once per animator and controller; writes
  // to a parameter the species' controller lacks are skipped (creature_anim_drivers.cpp).
  struct AiAnimator;
  struct AiAnimatorCache {
    const engine::Animator* animator = nullptr;
    const engine::AnimationGraph* controller = nullptr;
    engine::AnimatorParam move, idle, turn, pitch, attack, onGround;
    engine::Name sitIdle;  // specie + "|SitIdle"
  };
  AiAnimatorCache aiAnimator_;
  // The pitch command toward posTGT for flyers and swimmers, -1 (straight above) .. 1 (below).
  float AiPitchValue() const;
  // Moves the body a fraction k of the way to where the mouth point would touch target.
  void AiPull(engine::Vec3 target, const engine::Node* mouth, float k, bool withUp);
};

ZEVO_ENUM(Creature::IkType, {"None", 0}, {"Convex", 1}, {"Quad", 2}, {"Flying", 3}, {"SmBiped", 4}, {"LgBiped", 5})
ZEVO_ENUM(Creature::Skin, {"SkinA", 0}, {"SkinB", 1}, {"SkinC", 2})
ZEVO_ENUM(Creature::Eyes, {"Type0", 0}, {"Type1", 1}, {"Type2", 2}, {"Type3", 3}, {"Type4", 4}, {"Type5", 5},
          {"Type6", 6}, {"Type7", 7}, {"Type8", 8}, {"Type9", 9}, {"Type10", 10}, {"Type11", 11}, {"Type12", 12},
          {"Type13", 13}, {"Type14", 14}, {"Type15", 15})
ZEVO_ENUM(Creature::PathType, {"Walk", 0}, {"Run", 1})
ZEVO_ENUM(Creature::TargetAction, {"None", 0}, {"Sleep", 1}, {"Eat", 2}, {"Drink", 3})
ZEVO_ENUM(Creature::TargetType, {"Enemy", 0}, {"Friend", 1})
ZEVO_ENUM(Creature::Vect, {"forward", 0}, {"strafe", 1}, {"backward", 2}, {"zero", 3})
