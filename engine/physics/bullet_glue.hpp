#pragma once
// Conversions between our maths and Bullet's, for the physics and terrain modules only (game code never
// includes Bullet). Bullet's quaternion and cross-product formulas are the component formulas ours use,
// so values pass through unchanged in our left-handed world.

#include <btBulletDynamicsCommon.h>

#include "engine/core/math.hpp"

namespace engine::bullet {

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform to_bt(Vec3 p, const Quat& q) { return btTransform(to_bt(q), to_bt(p)); }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Tags in btCollisionObject::getUserIndex() saying what getUserPointer() holds.
inline constexpr int kTagCollider = 1;  // a Collider standing alone (static or trigger)
inline constexpr int kTagBody = 2;      // a Body's rigid body (its compound holds the parts)

}  // namespace engine::bullet
