// Foot placement: after the animator has posed the skeleton, every limb of the body plan is bent
// toward the ground point that ground sensing found under it, its foot is tilted to the ground
// normal, and the foot's altitude and ground tilts are measured for the next physics steps, where
// RotateBone eases the limb angles toward them.
//
// One scheme serves every plan and leg rig; the rows below say which bones it turns, about which
// axes and with which combination of the limb's four angles (lift, compensation, foot, toe).

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "game/creatures/core/creature.hpp"

namespace {

using engine::Quat;
using engine::Transform;
using engine::Vec3;

// A bone at or below a limb's lower bone A, as child indices from A (depth 0 is A itself).
struct BoneRef {
  int depth = 0;
  std::array<int, 3> child{};
};
constexpr BoneRef kA{};
constexpr BoneRef kA0{1, {0}};
constexpr BoneRef kA1{1, {1}};
constexpr BoneRef kA2{1, {2}};
constexpr BoneRef kA00{2, {0, 0}};
constexpr BoneRef kA01{2, {0, 1}};
constexpr BoneRef kA003{3, {0, 0, 3}};

// One Euler angle of a bone turn as a sum over the limb's angles: the lift, the compensation C, the
// side factor times C, the foot angle P and the toe angle W.
struct Terms {
  float lift = 0.0f;
  float comp = 0.0f;
  float sideComp = 0.0f;
  float foot = 0.0f;
  float toe = 0.0f;
};
// A turn in the bone's own axes, Euler(x, y, z).
struct Turn {
  Terms x, y, z;
};

enum class Axis { Right, Up, Forward };
// A ground tilt: angle(normalSign x N, the bone's axis) - offset.
struct Tilt {
  float normalSign = 1.0f;
  BoneRef bone;
  Axis axis = Axis::Right;
  float offset = 90.0f;
};

struct LimbRow {
  // The sole lies depth below the sole bone: |lengthFrom - lengthTo| / soleDivisor (no depth for a
  // divisor of 0), plus FeetOffset where the plan takes it.
  BoneRef lengthFrom, lengthTo;
  float soleDivisor = 1.0f;
  bool addsFeetOffset = false;
  BoneRef sole;
  BoneRef reach;   // the hip reference angle is angle(H - K, H - reach)
  BoneRef mirror;  // the ground point is mirrored about this bone
  bool usesSide = false;
  BoneRef side;  // the foot of the side factor
  Turn upper, middle;
  bool hasAnkle = false;
  Turn ankle;  // on A, before the tilts are taken
  Tilt toeTilt, footTilt;
  bool toeTiltAfterLower = false;
  int lowerCount = 1;
  std::array<BoneRef, 2> lower{};
  Turn lowerTurn;
  BoneRef childrenOf;
  int childCount = 0;
  Turn childTurn;
  // The reference point above the sole: at the hip's distance straight up (bipeds and hind legs of
  // flyers), or the sole mirrored about the middle of hip and ground altitude.
  bool aboveAtHipDistance = true;
};

// ---- two-legged rigs: right leg, then left leg

struct BipedRig {
  LimbRow right, left;
  Creature::IkType plan;
  std::string_view name;
};

// clang-format off
// The rows read like the variant table: one leg per block, right leg first.
constexpr BipedRig kLgBipedRig{
    .right = {.lengthFrom = kA0, .lengthTo = kA01, .sole = kA0, .reach = kA, .mirror = kA0,
              .usesSide = true, .side = kA0,
              .upper = {.y = {.comp = -1}}, .middle = {.y = {.lift = -2}},
              .hasAnkle = true, .ankle = {.y = {.lift = 1, .sideComp = -1}},
              .toeTilt = {-1, kA01, Axis::Right, 90}, .footTilt = {-1, kA0, Axis::Up, 90},
              .lower = {kA0}, .lowerTurn = {.x = {.foot = 1}},
              .childrenOf = kA0, .childCount = 3, .childTurn = {.y = {.toe = -1}}},
    .left = {.lengthFrom = kA0, .lengthTo = kA01, .sole = kA0, .reach = kA, .mirror = kA0,
             .usesSide = true, .side = kA0,
             .upper = {.y = {.comp = -1}}, .middle = {.y = {.lift = -2}},
             .hasAnkle = true, .ankle = {.y = {.lift = 1, .sideComp = 1}},
             .toeTilt = {-1, kA01, Axis::Up, 90}, .footTilt = {-1, kA0, Axis::Up, 90},
             .lower = {kA0}, .lowerTurn = {.x = {.foot = 1}},
             .childrenOf = kA0, .childCount = 3, .childTurn = {.y = {.toe = 1}}},
    .plan = Creature::IkType::LgBiped,
    .name = "LgBiped"};

constexpr BipedRig kSmBipedRig{
    .right = {.lengthFrom = kA0, .lengthTo = kA00, .sole = kA0, .reach = kA, .mirror = kA00,
              .usesSide = true, .side = kA0,
              .upper = {.y = {.comp = -1}}, .middle = {.y = {.lift = -2}},
              .hasAnkle = true, .ankle = {.y = {.lift = 1, .sideComp = -1}},
              .toeTilt = {-1, kA00, Axis::Right, 90}, .footTilt = {-1, kA0, Axis::Up, 90},
              .lower = {kA0}, .lowerTurn = {.x = {.foot = 1}},
              .childrenOf = kA0, .childCount = 1, .childTurn = {.y = {.toe = -1}}},
    .left = {.lengthFrom = kA0, .lengthTo = kA00, .sole = kA0, .reach = kA, .mirror = kA00,
             .usesSide = true, .side = kA0,
             .upper = {.x = {.comp = -1}}, .middle = {.x = {.lift = -2}},
             .hasAnkle = true, .ankle = {.x = {.lift = 1, .sideComp = 1}},
             .toeTilt = {1, kA00, Axis::Up, 90}, .footTilt = {-1, kA0, Axis::Up, 90},
             .lower = {kA0}, .lowerTurn = {.x = {.foot = 1}},
             .childrenOf = kA0, .childCount = 1, .childTurn = {.z = {.toe = 1}}},
    .plan = Creature::IkType::SmBiped,
    .name = "SmBiped"};

constexpr BipedRig kAllosaurusRig{
    .right = {.lengthFrom = kA0, .lengthTo = kA01, .sole = kA0, .reach = kA, .mirror = kA0,
              .usesSide = true, .side = kA0,
              .upper = {.x = {.comp = -1}}, .middle = {.x = {.lift = -2}},
              .hasAnkle = true, .ankle = {.x = {.lift = 1, .sideComp = -1}},
              .toeTilt = {1, kA0, Axis::Right, 90}, .footTilt = {1, kA0, Axis::Forward, 99},
              .lower = {kA0}, .lowerTurn = {.x = {.foot = 1}, .z = {.toe = -1}}},
    .left = {.lengthFrom = kA0, .lengthTo = kA01, .sole = kA0, .reach = kA, .mirror = kA0,
             .usesSide = true, .side = kA0,
             .upper = {.x = {.comp = -1}}, .middle = {.x = {.lift = -2}},
             .hasAnkle = true, .ankle = {.x = {.lift = 1, .sideComp = 1}},
             .toeTilt = {1, kA0, Axis::Right, 90}, .footTilt = {1, kA0, Axis::Up, 61},
             .lower = {kA0}, .lowerTurn = {.x = {.foot = 1}, .z = {.toe = -1}}},
    .plan = Creature::IkType::LgBiped,
    .name = "LgBiped (Allosaurus leg rig)"};

constexpr BipedRig kCeratosaurusRig{
    .right = {.lengthFrom = kA0, .lengthTo = kA01, .sole = kA0, .reach = kA, .mirror = kA0,
              .usesSide = true, .side = kA0,
              .upper = {.z = {.comp = 1}}, .middle = {.z = {.lift = 2}},
              .hasAnkle = true, .ankle = {.z = {.lift = -1, .sideComp = 1}},
              .toeTilt = {1, kA0, Axis::Up, 90}, .footTilt = {-1, kA0, Axis::Forward, 90},
              .lower = {kA0}, .lowerTurn = {.y = {.foot = -1}},
              .childrenOf = kA0, .childCount = 1, .childTurn = {.z = {.toe = 1}}},
    .left = {.lengthFrom = kA0, .lengthTo = kA01, .sole = kA0, .reach = kA, .mirror = kA0,
             .usesSide = true, .side = kA0,
             .upper = {.z = {.comp = 1}}, .middle = {.z = {.lift = 2}},
             .hasAnkle = true, .ankle = {.z = {.lift = -1, .sideComp = -1}},
             .toeTilt = {1, kA0, Axis::Up, 90}, .footTilt = {-1, kA0, Axis::Forward, 90},
             .lower = {kA0}, .lowerTurn = {.y = {.foot = 1}},
             .childrenOf = kA0, .childCount = 1, .childTurn = {.z = {.toe = -1}}},
    .plan = Creature::IkType::LgBiped,
    .name = "LgBiped (Ceratosaurus leg rig)"};

constexpr BipedRig kGiganotosaurusRig{
    .right = {.lengthFrom = kA00, .lengthTo = kA003, .sole = kA00, .reach = kA, .mirror = kA00,
              .usesSide = true, .side = kA00,
              .upper = {.x = {.comp = -1}}, .middle = {.x = {.lift = -2}},
              .hasAnkle = true, .ankle = {.x = {.lift = 1, .sideComp = -1}},
              .toeTilt = {-1, kA00, Axis::Right, 90}, .footTilt = {-1, kA00, Axis::Forward, 90},
              .lower = {kA00}, .lowerTurn = {.x = {.foot = -1}, .z = {.toe = 1}}},
    .left = {.lengthFrom = kA00, .lengthTo = kA003, .sole = kA00, .reach = kA, .mirror = kA00,
             .usesSide = true, .side = kA00,
             .upper = {.x = {.comp = -1}}, .middle = {.x = {.lift = -2}},
             .hasAnkle = true, .ankle = {.x = {.lift = 1, .sideComp = 1}},
             .toeTilt = {-1, kA00, Axis::Right, 90}, .footTilt = {-1, kA00, Axis::Forward, 90},
             .lower = {kA00}, .lowerTurn = {.x = {.foot = 1}, .z = {.toe = -1}}},
    .plan = Creature::IkType::LgBiped,
    .name = "LgBiped (Giganotosaurus leg rig)"};
// clang-format on

const BipedRig& biped_rig(Creature::LegRig rig) {
  switch (rig) {
    case Creature::LegRig::SmBiped:
      return kSmBipedRig;
    case Creature::LegRig::Allosaurus:
      return kAllosaurusRig;
    case Creature::LegRig::Ceratosaurus:
      return kCeratosaurusRig;
    case Creature::LegRig::Giganotosaurus:
      return kGiganotosaurusRig;
    case Creature::LegRig::LgBiped:
      break;
  }
  return kLgBipedRig;
}

// ---- four-limbed plans: front right, front left, back right, back left

using FourLimbRows = std::array<LimbRow, 4>;

// The sole lies the foot length plus FeetOffset below the wrist or ankle.
constexpr LimbRow quad_limb(Turn upper, Turn middle, float toeOffset, float footOffset) {
  return {.lengthFrom = kA,
          .lengthTo = kA00,
          .addsFeetOffset = true,
          .sole = kA,
          .reach = kA,
          .mirror = kA,
          .upper = upper,
          .middle = middle,
          .toeTilt = {1, kA, Axis::Right, toeOffset},
          .footTilt = {-1, kA, Axis::Up, footOffset},
          .lower = {kA},
          .lowerTurn = {.x = {.foot = 1}, .y = {.toe = 1}},
          .aboveAtHipDistance = false};
}

// clang-format off
constexpr FourLimbRows kQuadRows{
    quad_limb({.y = {.comp = 1}}, {.y = {.lift = 2, .comp = -1}}, 100, 90),
    quad_limb({.x = {.comp = 1}}, {.x = {.lift = 2, .comp = -1}}, 90, 100),
    quad_limb({.y = {.comp = -1}}, {.y = {.lift = -2, .comp = 1}}, 90, 90),
    quad_limb({.y = {.comp = -1}}, {.y = {.lift = -2, .comp = 1}}, 90, 90),
};

// The sprawlers' walker carries the same bone axes in the limbs of both sides (x along the body, y
// across it to the right, z up), so one row serves both limbs of a pair (rows that turn the left
// limbs about other axes than the right ones lift one side's feet off the ground). The bends are
// about the across axis: a hind leg flexes its forward-pointing knee and its hip turn keeps the ankle
// on its animated line; a foreleg swings its upper arm back by the lift and its forearm forward by
// twice that, which keeps the wrist under the shoulder. The toes pitch about the across axis and the
// foot rolls about the length axis, the wrist or ankle and its first child by half the angle each.
// The sole is the wrist or ankle itself, so the altitude is 0 while it stands on the ground under it.
constexpr LimbRow convex_limb(bool front) {
  return {.soleDivisor = 0, .sole = kA, .reach = kA, .mirror = kA,
          .upper = front ? Turn{.y = {.lift = -1}} : Turn{.y = {.comp = -1}},
          .middle = front ? Turn{.y = {.lift = 2}} : Turn{.y = {.lift = -2, .comp = 1}},
          .toeTilt = {1, kA0, Axis::Right, 90}, .footTilt = {-1, kA0, Axis::Up, 90},
          .lowerCount = 2, .lower = {kA, kA0}, .lowerTurn = {.x = {.foot = -0.5f}, .y = {.toe = -0.5f}},
          .aboveAtHipDistance = false};
}

constexpr FourLimbRows kConvexRows{convex_limb(true), convex_limb(true), convex_limb(false), convex_limb(false)};

// Wings: the sole is the wing's second child itself. Hind legs: the sole lies two thirds of the
// distance to the ankle's third child below the ankle; the ankle's first four children are toes.
constexpr LimbRow flying_wing(float side) {
  return {.soleDivisor = 0, .sole = kA1, .reach = kA1, .mirror = kA1,
          .upper = {.x = {.lift = side}, .y = {.comp = 1}, .z = {.lift = side}},
          .middle = {.z = {.lift = -2.4f * side, .comp = -side}},
          .toeTilt = {1, kA, Axis::Right, 90}, .footTilt = {-1, kA, Axis::Up, 90},
          .lower = {kA}, .lowerTurn = {.x = {.foot = 1}, .y = {.toe = 1}}, .aboveAtHipDistance = false};
}

constexpr LimbRow kFlyingHindLeg{
    .lengthFrom = kA, .lengthTo = kA2, .soleDivisor = 1.5f, .sole = kA, .reach = kA2, .mirror = kA2,
    .usesSide = true, .side = kA2,
    .upper = {.y = {.comp = -1}}, .middle = {.y = {.lift = -2}},
    .toeTilt = {1, kA2, Axis::Right, 90}, .footTilt = {1, kA2, Axis::Up, 90}, .toeTiltAfterLower = true,
    .lower = {kA}, .lowerTurn = {.y = {.lift = 1, .sideComp = -1}, .z = {.foot = 1}},
    .childrenOf = kA, .childCount = 4, .childTurn = {.y = {.toe = -1}}};

constexpr FourLimbRows kFlyingRows{flying_wing(1), flying_wing(-1), kFlyingHindLeg, kFlyingHindLeg};
// clang-format on

// ---- the scheme

// Where one limb's angles, measurements and scratch points live in the animal.
struct LimbFields {
  float& lift;
  float& toe;
  float& foot;
  float& comp;
  float& alt;
  float& ref;
  float& toeTilt;
  float& footTilt;
  const Vec3& ground;
  const Vec3& normal;
  Vec3& sole;
  Vec3& above;
  Vec3& mirrored;
};

// The bones that the compensation is measured on once every limb is bent.
struct PlacedLimb {
  Transform* hip = nullptr;
  Transform* knee = nullptr;
  Transform* reach = nullptr;
};

Transform* follow(Transform* a, const BoneRef& ref) {
  for (int i = 0; i < ref.depth && a; ++i) a = a->child(ref.child[static_cast<std::size_t>(i)]);
  return a;
}

Vec3 axis_of(const Transform& bone, Axis axis) {
  switch (axis) {
    case Axis::Up:
      return bone.up();
    case Axis::Forward:
      return bone.forward();
    case Axis::Right:
      break;
  }
  return bone.right();
}

struct LimbAngles {
  float lift, comp, sideComp, foot, toe;
};

float evaluate(const Terms& t, const LimbAngles& v) {
  return t.lift * v.lift + t.comp * v.comp + t.sideComp * v.sideComp + t.foot * v.foot + t.toe * v.toe;
}

// A turn in the bone's own axes: its world rotation multiplied on the right.
void turn(Transform& bone, const Turn& by, const LimbAngles& v) {
  bone.set_rotation(bone.rotation() * Quat::euler(evaluate(by.x, v), evaluate(by.y, v), evaluate(by.z, v)));
}

float tilt(const Tilt& t, const Transform& bone, Vec3 normal) {
  return engine::angle(normal * t.normalSign, axis_of(bone, t.axis)) - t.offset;
}

// Bends one limb and measures it. A limb whose bones lack a child that its row uses is left as
// the animator posed it (templates are checked for this when they are set up).
PlacedLimb place_limb(const LimbRow& row, Transform* hip, Transform* knee, Transform* ankle, LimbFields& f, Vec3 up,
                      Vec3 root, float feetOffset) {
  if (!hip || !knee || !ankle) return {};
  Transform* lengthFrom = follow(ankle, row.lengthFrom);
  Transform* lengthTo = follow(ankle, row.lengthTo);
  Transform* sole = follow(ankle, row.sole);
  Transform* reach = follow(ankle, row.reach);
  Transform* mirror = follow(ankle, row.mirror);
  Transform* side = row.usesSide ? follow(ankle, row.side) : ankle;
  Transform* toeTiltBone = follow(ankle, row.toeTilt.bone);
  Transform* footTiltBone = follow(ankle, row.footTilt.bone);
  std::array<Transform*, 2> lower{};
  for (int i = 0; i < row.lowerCount; ++i) lower[static_cast<std::size_t>(i)] = follow(ankle, row.lower[i]);
  Transform* childrenOf = row.childCount > 0 ? follow(ankle, row.childrenOf) : ankle;
  if (!lengthFrom || !lengthTo || !sole || !reach || !mirror || !side || !toeTiltBone || !footTiltBone || !lower[0] ||
      (row.lowerCount > 1 && !lower[1]) || !childrenOf || childrenOf->child_count() < row.childCount) {
    return {};
  }

  // Measured on the animated pose.
  const float length = engine::distance(lengthFrom->position(), lengthTo->position());
  const float depth =
      (row.soleDivisor > 0.0f ? length / row.soleDivisor : 0.0f) + (row.addsFeetOffset ? feetOffset : 0.0f);
  f.sole = sole->position() - up * depth;
  const Vec3 hipPosition = hip->position();
  float s = 0.0f;
  if (row.usesSide) {
    const Vec3 foot = side->position() - root;
    const Vec3 thigh = hipPosition - root;
    s = engine::clamp(foot.z * thigh.x - foot.x * thigh.z, -1.0f, 1.0f);
  }
  const LimbAngles v{f.lift, f.comp, s * f.comp, f.foot, f.toe};

  turn(*hip, row.upper, v);
  f.ref = engine::angle(hipPosition - knee->position(), hipPosition - reach->position());
  turn(*knee, row.middle, v);
  if (row.hasAnkle) turn(*ankle, row.ankle, v);
  f.footTilt = tilt(row.footTilt, *footTiltBone, f.normal);
  if (!row.toeTiltAfterLower) f.toeTilt = tilt(row.toeTilt, *toeTiltBone, f.normal);
  for (int i = 0; i < row.lowerCount; ++i) turn(*lower[static_cast<std::size_t>(i)], row.lowerTurn, v);
  if (row.toeTiltAfterLower) f.toeTilt = tilt(row.toeTilt, *toeTiltBone, f.normal);
  for (int i = 0; i < row.childCount; ++i) turn(*childrenOf->child(i), row.childTurn, v);

  f.mirrored = f.ground + (f.ground - mirror->position()) + up * depth;
  if (row.aboveAtHipDistance) {
    f.above = f.sole + up * engine::distance(f.sole, hipPosition);
  } else {
    f.above = Vec3{f.sole.x, hipPosition.y + f.ground.y - f.sole.y, f.sole.z};
  }
  // With the sole at the reference point the ratio has no value; the last one stands rather than
  // a non-finite angle that the easing would carry on forever.
  const float span = engine::distance(f.sole, f.above);
  if (span > engine::kEpsilon) f.alt = (span - engine::distance(f.mirrored, f.above)) * (100.0f / span);
  return {hip, knee, reach};
}

void remeasure(const PlacedLimb& limb, LimbFields& f) {
  if (!limb.hip) return;
  const Vec3 hip = limb.hip->position();
  f.comp = engine::angle(hip - limb.knee->position(), hip - limb.reach->position()) - f.ref;
}

// Whether the limbs of the plan follow the ground this step (else they relax to the animated pose);
// the same test decides whether foot placement re-measures the compensation angles.
bool limbs_follow_ground(const Creature& c, Creature::IkType plan) {
  const bool grounded = !c.IsDead && c.IsOnGround;
  switch (plan) {
    case Creature::IkType::LgBiped:
      return grounded;
    case Creature::IkType::SmBiped:
      return grounded && !c.IsConstrained;
    case Creature::IkType::Quad:
      return grounded && !c.IsConstrained;
    case Creature::IkType::Convex:
      return grounded && !c.IsConstrained && !c.IsInWater;
    case Creature::IkType::Flying:
      return grounded && !c.IsConstrained && !c.IsOnLevitation;
    case Creature::IkType::None:
      break;
  }
  return false;
}

void ease_limb(float& lift, float& toe, float& foot, float& comp, float alt, float toeTilt, float footTilt,
               float maxLift, float f, bool followGround) {
  if (followGround) {
    lift = Creature::Lerp(lift, engine::clamp(-alt, -maxLift, 0.0f), f);
    toe = Creature::Lerp(toe, toeTilt, f);
    foot = Creature::Lerp(foot, footTilt, f);
  } else {
    lift = Creature::Lerp(lift, 0.0f, f);
    toe = Creature::Lerp(toe, 0.0f, f);
    foot = Creature::Lerp(foot, 0.0f, f);
    comp = Creature::Lerp(comp, 0.0f, f);
  }
}

std::string_view plan_name(Creature::IkType plan) {
  switch (plan) {
    case Creature::IkType::Convex:
      return "Convex";
    case Creature::IkType::Quad:
      return "Quad";
    case Creature::IkType::Flying:
      return "Flying";
    case Creature::IkType::SmBiped:
      return "SmBiped";
    case Creature::IkType::LgBiped:
      return "LgBiped";
    case Creature::IkType::None:
      break;
  }
  return "None";
}

// The bone's path below the animal's root ("Model/Root/Right_Hips"), or from its topmost ancestor
// when it lies elsewhere.
std::string bone_path(const Transform& root, const Transform& bone) {
  std::string path = bone.node().name();
  for (const Transform* p = bone.parent(); p && p != &root; p = p->parent()) path = p->node().name() + "/" + path;
  return path;
}

struct LimbNames {
  std::string_view upper, middle, lower;
};

// Empty when every bone the row turns or measures exists, else the message.
std::string check_limb(const LimbRow& row, const LimbNames& names, Transform* hip, Transform* knee, Transform* ankle,
                       const Transform& root, std::string_view animal, std::string_view plan) {
  const std::array<std::pair<Transform*, std::string_view>, 3> chain{
      {{hip, names.upper}, {knee, names.middle}, {ankle, names.lower}}};
  for (const auto& [bone, name] : chain) {
    if (!bone) return fmt::format("{}: the {} foot placement needs the bone {}, which is not set", animal, plan, name);
  }
  std::array<BoneRef, 11> refs{row.lengthFrom,   row.sole,          row.reach,   row.mirror,
                               row.toeTilt.bone, row.footTilt.bone, row.lower[0]};
  std::size_t count = 7;
  if (row.soleDivisor > 0.0f) refs[count++] = row.lengthTo;
  if (row.usesSide) refs[count++] = row.side;
  if (row.lowerCount > 1) refs[count++] = row.lower[1];
  if (row.childCount > 0) refs[count++] = row.childrenOf;
  for (std::size_t r = 0; r < count; ++r) {
    Transform* bone = ankle;
    for (int i = 0; i < refs[r].depth; ++i) {
      const int index = refs[r].child[static_cast<std::size_t>(i)];
      Transform* next = bone->child(index);
      if (!next) {
        return fmt::format("{}: the {} foot placement needs child {} of bone '{}' (the bone has {})", animal, plan,
                           index, bone_path(root, *bone), bone->child_count());
      }
      bone = next;
    }
  }
  if (row.childCount > 0) {
    Transform* parent = follow(ankle, row.childrenOf);
    if (parent->child_count() < row.childCount) {
      return fmt::format("{}: the {} foot placement needs {} children of bone '{}' (the bone has {})", animal, plan,
                         row.childCount, bone_path(root, *parent), parent->child_count());
    }
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------- two-legged plans

void Creature::LgBiped(Transform* RLeg1, Transform* RLeg2, Transform* RLeg3, Transform* LLeg1, Transform* LLeg2,
                       Transform* LLeg3) {
  PlaceBipedFeet(LegRig::LgBiped, RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3);
}

void Creature::SmBiped(Transform* RLeg1, Transform* RLeg2, Transform* RLeg3, Transform* LLeg1, Transform* LLeg2,
                       Transform* LLeg3) {
  PlaceBipedFeet(LegRig::SmBiped, RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3);
}

void Creature::PlaceBipedFeet(LegRig rig, Transform* RLeg1, Transform* RLeg2, Transform* RLeg3, Transform* LLeg1,
                              Transform* LLeg2, Transform* LLeg3) {
  const BipedRig& r = biped_rig(rig);
  const bool small = rig == LegRig::SmBiped;
  const Vec3 up = transform().up();
  const Vec3 root = transform().position();
  LimbFields right{BR1,
                   BR2,
                   BR3,
                   BR_Add,
                   alt1,
                   a1,
                   b1,
                   c1,
                   BR_HIT,
                   BR_Norm,
                   small ? smbip_va1 : lgbip_va1,
                   small ? smbip_va2 : lgbip_va2,
                   small ? smbip_va3 : lgbip_va3};
  LimbFields left{BL1,
                  BL2,
                  BL3,
                  BL_Add,
                  alt2,
                  a2,
                  b2,
                  c2,
                  BL_HIT,
                  BL_Norm,
                  small ? smbip_vb1 : lgbip_vb1,
                  small ? smbip_vb2 : lgbip_vb2,
                  small ? smbip_vb3 : lgbip_vb3};
  const PlacedLimb placedRight = place_limb(r.right, RLeg1, RLeg2, RLeg3, right, up, root, 0.0f);
  const PlacedLimb placedLeft = place_limb(r.left, LLeg1, LLeg2, LLeg3, left, up, root, 0.0f);
  // The next frame's hip turn cancels the change the knee and ankle bends made to the hip-to-ankle
  // angle, so the bent leg keeps the ankle on its animated line.
  if (limbs_follow_ground(*this, r.plan)) {
    remeasure(placedRight, right);
    remeasure(placedLeft, left);
  }
}

// ---------------------------------------------------------------- four-limbed plans

namespace {

struct FourLimbScratch {
  Vec3 *a1, *a2, *a3, *b1, *b2, *b3, *c1, *c2, *c3, *d1, *d2, *d3;
};

void place_four(Creature& c, Creature::IkType plan, const FourLimbRows& rows, const FourLimbScratch& v,
                const std::array<Transform*, 12>& bones, float feetOffset) {
  const Vec3 up = c.transform().up();
  const Vec3 root = c.transform().position();
  std::array<LimbFields, 4> limbs{{
      {c.FR1, c.FR2, c.FR3, c.FR_Add, c.alt1, c.a1, c.b1, c.c1, c.FR_HIT, c.FR_Norm, *v.a1, *v.a2, *v.a3},
      {c.FL1, c.FL2, c.FL3, c.FL_Add, c.alt2, c.a2, c.b2, c.c2, c.FL_HIT, c.FL_Norm, *v.b1, *v.b2, *v.b3},
      {c.BR1, c.BR2, c.BR3, c.BR_Add, c.alt3, c.a3, c.b3, c.c3, c.BR_HIT, c.BR_Norm, *v.c1, *v.c2, *v.c3},
      {c.BL1, c.BL2, c.BL3, c.BL_Add, c.alt4, c.a4, c.b4, c.c4, c.BL_HIT, c.BL_Norm, *v.d1, *v.d2, *v.d3},
  }};
  // Bones in the argument order (right hind, left hind, right front, left front); limbs front first.
  constexpr std::array<std::size_t, 4> kFirstBone{6, 9, 0, 3};
  std::array<PlacedLimb, 4> placed{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t b = kFirstBone[i];
    placed[i] = place_limb(rows[i], bones[b], bones[b + 1], bones[b + 2], limbs[i], up, root, feetOffset);
  }
  if (limbs_follow_ground(c, plan)) {
    for (std::size_t i = 0; i < 4; ++i) remeasure(placed[i], limbs[i]);
  }
}

}  // namespace

void Creature::Convex(Transform* RLeg1, Transform* RLeg2, Transform* RLeg3, Transform* LLeg1, Transform* LLeg2,
                      Transform* LLeg3, Transform* RArm1, Transform* RArm2, Transform* RArm3, Transform* LArm1,
                      Transform* LArm2, Transform* LArm3) {
  place_four(*this, IkType::Convex, kConvexRows,
             {&con_va1, &con_va2, &con_va3, &con_vb1, &con_vb2, &con_vb3, &con_vc1, &con_vc2, &con_vc3, &con_vd1,
              &con_vd2, &con_vd3},
             {RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3, RArm1, RArm2, RArm3, LArm1, LArm2, LArm3}, 0.0f);
}

void Creature::Quad(Transform* RLeg1, Transform* RLeg2, Transform* RLeg3, Transform* LLeg1, Transform* LLeg2,
                    Transform* LLeg3, Transform* RArm1, Transform* RArm2, Transform* RArm3, Transform* LArm1,
                    Transform* LArm2, Transform* LArm3, float FeetOffset) {
  place_four(*this, IkType::Quad, kQuadRows,
             {&quad_va1, &quad_va2, &quad_va3, &quad_vb1, &quad_vb2, &quad_vb3, &quad_vc1, &quad_vc2, &quad_vc3,
              &quad_vd1, &quad_vd2, &quad_vd3},
             {RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3, RArm1, RArm2, RArm3, LArm1, LArm2, LArm3}, FeetOffset);
}

void Creature::Flying(Transform* RLeg1, Transform* RLeg2, Transform* RLeg3, Transform* LLeg1, Transform* LLeg2,
                      Transform* LLeg3, Transform* RArm1, Transform* RArm2, Transform* RArm3, Transform* LArm1,
                      Transform* LArm2, Transform* LArm3) {
  place_four(*this, IkType::Flying, kFlyingRows,
             {&fly_va1, &fly_va2, &fly_va3, &fly_vb1, &fly_vb2, &fly_vb3, &fly_vc1, &fly_vc2, &fly_vc3, &fly_vd1,
              &fly_vd2, &fly_vd3},
             {RLeg1, RLeg2, RLeg3, LLeg1, LLeg2, LLeg3, RArm1, RArm2, RArm3, LArm1, LArm2, LArm3}, 0.0f);
}

// ---------------------------------------------------------------- smoothing (a step of RotateBone)

void Creature::SmoothLimbAngles(IkType ikType) {
  const bool followGround = limbs_follow_ground(*this, ikType);
  switch (ikType) {
    case IkType::LgBiped:
    case IkType::SmBiped: {
      const float maxLift = ikType == IkType::SmBiped ? 60.0f : 55.0f;
      // The compensation keeps what foot placement measured while the legs follow the ground.
      ease_limb(BR1, BR2, BR3, BR_Add, alt1, b1, c1, maxLift, 0.25f, followGround);
      ease_limb(BL1, BL2, BL3, BL_Add, alt2, b2, c2, maxLift, 0.25f, followGround);
      return;
    }
    case IkType::Quad:
    case IkType::Convex:
    case IkType::Flying: {
      const float f = ikType == IkType::Flying ? 0.25f : 0.1f;
      const float maxFront = ikType == IkType::Flying ? 100.0f : (ikType == IkType::Quad ? 50.0f : 55.0f);
      const float maxHind = ikType == IkType::Flying ? 60.0f : maxFront;
      ease_limb(FR1, FR2, FR3, FR_Add, alt1, b1, c1, maxFront, f, followGround);
      ease_limb(FL1, FL2, FL3, FL_Add, alt2, b2, c2, maxFront, f, followGround);
      ease_limb(BR1, BR2, BR3, BR_Add, alt3, b3, c3, maxHind, f, followGround);
      ease_limb(BL1, BL2, BL3, BL_Add, alt4, b4, c4, maxHind, f, followGround);
      return;
    }
    case IkType::None:
      return;
  }
}

// ---------------------------------------------------------------- template checks

std::string Creature::ValidateRig(IkType ikType, const LimbBones& bones, LegRig legRig) const {
  const Transform& root = transform();
  const std::string& animal = node().name();
  switch (ikType) {
    case IkType::LgBiped:
    case IkType::SmBiped: {
      const BipedRig& r = biped_rig(ikType == IkType::SmBiped ? LegRig::SmBiped : legRig);
      std::string error =
          check_limb(r.right, {"RLeg1", "RLeg2", "RLeg3"}, bones.RLeg1, bones.RLeg2, bones.RLeg3, root, animal, r.name);
      if (error.empty()) {
        error = check_limb(r.left, {"LLeg1", "LLeg2", "LLeg3"}, bones.LLeg1, bones.LLeg2, bones.LLeg3, root, animal,
                           r.name);
      }
      return error;
    }
    case IkType::Quad:
    case IkType::Convex:
    case IkType::Flying: {
      const FourLimbRows& rows =
          ikType == IkType::Quad ? kQuadRows : (ikType == IkType::Convex ? kConvexRows : kFlyingRows);
      const std::array<LimbNames, 4> names{{{"RArm1", "RArm2", "RArm3"},
                                            {"LArm1", "LArm2", "LArm3"},
                                            {"RLeg1", "RLeg2", "RLeg3"},
                                            {"LLeg1", "LLeg2", "LLeg3"}}};
      const std::array<std::array<Transform*, 3>, 4> limbs{{{bones.RArm1, bones.RArm2, bones.RArm3},
                                                            {bones.LArm1, bones.LArm2, bones.LArm3},
                                                            {bones.RLeg1, bones.RLeg2, bones.RLeg3},
                                                            {bones.LLeg1, bones.LLeg2, bones.LLeg3}}};
      for (std::size_t i = 0; i < 4; ++i) {
        std::string error =
            check_limb(rows[i], names[i], limbs[i][0], limbs[i][1], limbs[i][2], root, animal, plan_name(ikType));
        if (!error.empty()) return error;
      }
      return {};
    }
    case IkType::None:
      break;
  }
  return {};
}
