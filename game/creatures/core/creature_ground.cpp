// Ground and water sensing and the body placement that follows from it, once per rendered frame.

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/data/scenes.hpp"
#include "engine/physics/layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/creature.hpp"

namespace {

using engine::Quat;
using engine::Vec3;

// Only the walkable ground layer carries the surfaces animals stand on.
constexpr engine::LayerMask kWalkMask = engine::layer_bit(engine::kLayerWalk);
constexpr float kMaxPitch = 45.0f;
constexpr float kMaxRoll = 10.0f;
constexpr float kDeadDepenetration = 0.25f;
constexpr float kLivingDepenetration = 5.0f;
constexpr int kHeldConstraints =
    engine::kFreezePositionX | engine::kFreezePositionZ | engine::kFreezeRotation;  // 122
constexpr int kUprightConstraints = engine::kFreezeRotationZ;                       // 64
constexpr float kMinMergeCross = 0.00001f;

// One ray straight down from `from`; on a hit, the point and the normal.
bool CastDown(engine::PhysicsWorld* physics, const engine::Node& self, Vec3 from, float length, Vec3& point,
              Vec3& normal) {
  if (!physics) return false;
  engine::RayHit hit;
  // The animal's own colliders never count as its ground.
  const engine::QueryFilter filter(kWalkMask, engine::TriggerHits::Collide, &self);
  if (!physics->raycast(from, Vec3::down(), hit, length, filter)) return false;
  point = hit.point;
  normal = hit.normal;
  return true;
}

Vec3 FootPosition(const engine::Transform* bone, Vec3 root) { return bone ? bone->position() : root; }

// A scene that senses by terrain samples but has none: reported once per scene settings object.
void ReportMissingTerrain(engine::World& world, Manager& settings) {
  static engine::Handle<Manager> reported;
  if (reported == &settings) return;
  reported = &settings;
  const engine::Scenes* scenes = world.system<engine::Scenes>();
  const std::string& scene = scenes ? scenes->active_scene_name() : std::string();
  engine::log_error(
      "scene '{}': ground sensing samples the terrain (UseRaycast off) but the scene has no terrain; "
      "its animals hold their places",
      scene.empty() ? std::string("(unnamed)") : scene);
}

}  // namespace

void Creature::GetGroundPos(IkType ikType, engine::Transform* RLeg1, engine::Transform* RLeg2,
                            engine::Transform* RLeg3, engine::Transform* LLeg1, engine::Transform* LLeg2,
                            engine::Transform* LLeg3, engine::Transform* RArm1, engine::Transform* RArm2,
                            engine::Transform* RArm3, engine::Transform* LArm1, engine::Transform* LArm2,
                            engine::Transform* LArm3, float FeetOffset) {
  Manager* settings = main.get();
  if (!settings) return;  // the status update reports a scene without settings

  engine::Transform& root = transform();
  const Vec3 rootPos = root.position();
  const float marker = -rootPos.y;
  engine::Body* b = body.get();

  // 1. What stays when no ground is found.
  posY = marker;

  // 2. Feet are sensed one by one only while standing; airborne, submerged and dead animals take
  // one body probe until they are back on the ground.
  const bool perFoot = ikType != IkType::None && !IsDead && !IsInWater && IsOnGround;
  const bool twoLegged = ikType == IkType::SmBiped || ikType == IkType::LgBiped;
  const bool fourFeet = ikType == IkType::Convex || ikType == IkType::Quad;
  const bool flying = ikType == IkType::Flying;
  const Vec3 up = Vec3::up();
  const Vec3 fr = FootPosition(RArm3, rootPos), fl = FootPosition(LArm3, rootPos);
  const Vec3 br = FootPosition(RLeg3, rootPos), bl = FootPosition(LLeg3, rootPos);

  // The merge of the two hind feet with the body's own reading in posY and normal.
  auto mergeTwoFeet = [&]() {
    const float higher = engine::max(BR_HIT.y, BL_HIT.y);
    const float lower = engine::min(BR_HIT.y, BL_HIT.y);
    posY = (posY > BR_HIT.y && posY > BL_HIT.y) ? higher : lower;
    normal = (BL_Norm + BR_Norm + normal) / 3.0f;
  };
  auto mergeFourFeet = [&]() {
    const float lowest = engine::min(engine::min(FR_HIT.y, FL_HIT.y), engine::min(BR_HIT.y, BL_HIT.y));
    const float sum = FR_HIT.y + FL_HIT.y + BR_HIT.y + BL_HIT.y;
    if (ikType == IkType::Convex) {
      posY = IsConstrained ? lowest : sum * 0.25f;
    } else {
      posY = (!settings->UseIK || IsConstrained) ? lowest : (sum - size) * 0.25f;
    }
    const Vec3 c = engine::cross(FR_HIT - BL_HIT, BR_HIT - FL_HIT);
    normal = c.length() < kMinMergeCross ? Vec3::zero() : c / c.length();
  };

  bool holding = false;  // terrain sensing without a terrain: the animal keeps its place
  if (settings->UseRaycast) {
    // 3. Ray casts on the walkable layer.
    engine::PhysicsWorld* physics = world().system<engine::PhysicsWorld>();
    const engine::Node& self = node();
    Vec3 p, n;
    // A foot that finds nothing keeps its ground point's x and z and takes the marker altitude.
    auto castFoot = [&](Vec3 foot, float length, Vec3& hitPoint, Vec3& hitNorm) {
      if (CastDown(physics, self, foot + up * withersSize, length, p, n)) {
        hitPoint = p;
        hitNorm = n;
        return true;
      }
      hitPoint.y = marker;
      return false;
    };
    if (!perFoot) {
      if (CastDown(physics, self, rootPos + up * withersSize, withersSize * 1.5f, p, n)) {
        posY = p.y;
        normal = n;
      }
    } else if (twoLegged) {
      if (CastDown(physics, self, rootPos + root.forward() * 2.0f + up, 2.0f * withersSize, p, n)) {
        posY = p.y;
        normal = n;
      }
      castFoot(br, 2.0f * withersSize, BR_HIT, BR_Norm);
      castFoot(bl, 2.0f * withersSize, BL_HIT, BL_Norm);
      mergeTwoFeet();
    } else if (flying) {
      Vec3 bodyHit;
      if (CastDown(physics, self, rootPos + up * withersSize, 4.0f * withersSize, bodyHit, n)) {
        normal = n;
        const float length = 4.0f * withersSize;
        if (!castFoot(fr, length, FR_HIT, FR_Norm)) FR_Norm = normal;
        if (!castFoot(fl, length, FL_HIT, FL_Norm)) FL_Norm = normal;
        if (!castFoot(br, length, BR_HIT, BR_Norm)) BR_Norm = normal;
        if (!castFoot(bl, length, BL_HIT, BL_Norm)) BL_Norm = normal;
        posY = bodyHit.y;
      }
    } else if (fourFeet) {
      const float length = 2.0f * withersSize;
      castFoot(fr, length, FR_HIT, FR_Norm);
      castFoot(fl, length, FL_HIT, FL_Norm);
      castFoot(br, length, BR_HIT, BR_Norm);
      castFoot(bl, length, BL_HIT, BL_Norm);
      mergeFourFeet();
    }
  } else if (const engine::Terrain* terrain = settings->T.get()) {
    // 4. Terrain samples.
    const Vec3 tpos = settings->tpos;
    const Vec3 tsize = terrain->size();
    auto sample = [&](Vec3 at, float& altitude, Vec3& n) {
      altitude = terrain->sample_height(at) + tpos.y;
      n = terrain->interpolated_normal((at.x - tpos.x) / tsize.x, (at.z - tpos.z) / tsize.z);
    };
    auto sampleFoot = [&](Vec3 foot, Vec3& hitPoint, Vec3& hitNorm) {
      float altitude = 0.0f;
      sample(foot, altitude, hitNorm);
      hitPoint = Vec3{foot.x, altitude, foot.z};
    };
    if (!perFoot) {
      sample(rootPos, posY, normal);
    } else if (twoLegged) {
      sampleFoot(br, BR_HIT, BR_Norm);
      sampleFoot(bl, BL_HIT, BL_Norm);
      mergeTwoFeet();
    } else if (flying) {
      sample(rootPos, posY, normal);
      sampleFoot(br, BR_HIT, BR_Norm);
      sampleFoot(bl, BL_HIT, BL_Norm);
      sampleFoot(fr, FR_HIT, FR_Norm);
      sampleFoot(fl, FL_HIT, FL_Norm);
    } else if (fourFeet) {
      sampleFoot(br, BR_HIT, BR_Norm);
      sampleFoot(bl, BL_HIT, BL_Norm);
      sampleFoot(fr, FR_HIT, FR_Norm);
      sampleFoot(fl, FL_HIT, FL_Norm);
      mergeFourFeet();
    }
  } else {
    ReportMissingTerrain(world(), *settings);
    holding = true;
    if (!holdingPlace_) heldAltitude_ = rootPos.y;
    posY = heldAltitude_;
  }
  holdingPlace_ = holding;

  // 5. Contact and water state.
  const Vec3 com = b ? b->world_centre_of_mass() : rootPos;
  IsOnGround = rootPos.y - size <= posY;
  waterY = settings->WaterAlt - crouch;
  IsOnWater = rootPos.y < waterY && com.y > waterY;
  IsInWater = com.y < waterY;

  // 6. Rigid-body limits.
  if (b) {
    float depenetration = kLivingDepenetration;
    int constraints = lastHit != 0.0f ? engine::kFreezeNone : kUprightConstraints;  // a hit may tip it
    if (IsDead) {
      depenetration = kDeadDepenetration;
      constraints = engine::kFreezeNone;
    } else if (IsConstrained) {
      depenetration = 0.0f;
      constraints = kHeldConstraints;
    }
    if (b->max_depenetration_velocity() != depenetration) b->set_max_depenetration_velocity(depenetration);
    if (b->constraints() != constraints) b->set_constraints(constraints);
  }
  if (IsConstrained && !IsDead) crouch = 0.0f;

  // 7. Target orientation, heading "Turn".
  static const engine::Name kTurn("Turn");
  const engine::Animator* a = anm.get();
  const float turn = (a && a->controller()) ? a->get_float(kTurn) : 0.0f;
  if (IsOnGround && !IsInWater) {
    if (holding) {
      normAng = Quat::euler(0.0f, turn, 0.0f);
    } else {
      // A merge of opposite or coincident readings leaves no up to tilt to: keep the last tilt.
      if (normal.sqr_length() >= engine::kZeroSqrLength) {
        const Quat q = Quat::look_rotation(engine::cross(root.right(), normal), normal);
        const Vec3 e = q.euler_angles();
        normAng = CanFly ? Quat::euler(e.x, turn, e.z)
                         : Quat::euler(engine::clamp(Wrap(e.x), -kMaxPitch, kMaxPitch), turn,
                                       engine::clamp(Wrap(e.z), -kMaxRoll, kMaxRoll));
      }
      posY -= crouch;
    }
  } else if (IsOnWater || IsInWater) {
    normAng = Quat::euler(0.0f, turn, 0.0f);
    // The centre of mass floats at the surface.
    posY = waterY - (b ? b->centre_of_mass().y : 0.0f);
  } else {
    normAng = Quat::euler(0.0f, turn, 0.0f);
    posY = marker;
  }

  // 8. Feet, for animals that are seen.
  if (holding || !IsVisible || !settings->UseIK) return;
  switch (ikType) {
    case IkType::Convex:
      Convex(RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3, RArm1, RArm2, RArm3, LArm1, LArm2, LArm3);
      break;
    case IkType::Quad:
      Quad(RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3, RArm1, RArm2, RArm3, LArm1, LArm2, LArm3, FeetOffset);
      break;
    case IkType::Flying:
      Flying(RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3, RArm1, RArm2, RArm3, LArm1, LArm2, LArm3);
      break;
    case IkType::SmBiped:
      SmBiped(RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3);
      break;
    case IkType::LgBiped:
      LgBiped(RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3);
      break;
    default:
      break;
  }
}
