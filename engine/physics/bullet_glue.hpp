#pragma once
// Conversions between our maths and Bullet's, for the physics and terrain modules only (game code never
// includes Bullet). Bullet's quaternion and cross-product formulas are the component formulas ours use,
// so values pass through unchanged in our left-handed world.

#include <btBulletDynamicsCommon.h>

#include <algorithm>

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

namespace engine {

// A rigid body whose rotation may be held about some world axes. Scaling the angular response per
// axis (the solver's angular factor) acts on one side of the inverse inertia only; for a body whose
// inertia is not diagonal in world axes that makes the contact system unsymmetric, and a packed
// crowd of such bodies diverges within one step and flings them away. Instead the held axes are
// taken out of the inertia: the inverse of the free block of the world inertia, zero elsewhere,
// which keeps the system symmetric and the held axes exactly still under every impulse.
class HeldRigidBody : public btRigidBody {
 public:
  using btRigidBody::btRigidBody;

  // free: 1 for a free world axis, 0 for a held one. Bullet recomputes the world inverse inertia
  // whenever the body moves, so this is applied again before each solve.
  void hold_rotation(const btVector3& free) {
    const bool fx = free.x() != 0, fy = free.y() != 0, fz = free.z() != 0;
    if (fx && fy && fz) return;
    const btVector3 inv = getInvInertiaDiagLocal();
    // The inverse of the free block, as principal values along principal axes (world axes unless said).
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    btVector3 values(0, 0, 0);
    if (inv.x() > 0 && inv.y() > 0 && inv.z() > 0) {
      const btMatrix3x3& r = getWorldTransform().getBasis();
      const btMatrix3x3 inertia =
          r.scaled(btVector3(1 / inv.x(), 1 / inv.y(), 1 / inv.z())) * r.transpose();
      int free_axes[3];
      int n = 0;
      if (fx) free_axes[n++] = 0;
      if (fy) free_axes[n++] = 1;
      if (fz) free_axes[n++] = 2;
      if (n == 1) {
        const int a = free_axes[0];
        values[a] = 1 / inertia[a][a];
      } else if (n == 2) {
        const int a = free_axes[0], b = free_axes[1];
        const btScalar det = inertia[a][a] * inertia[b][b] - inertia[a][b] * inertia[b][a];
        if (det > 0) {
          principal_2x2(a, b, inertia[b][b] / det, inertia[a][a] / det, -inertia[a][b] / det, axes, values);
        }
      }
    } else {
      // Infinite inertia about a body axis: project the (finite) inverse instead, still symmetric.
      const btMatrix3x3& w = getInvInertiaTensorWorld();
      const btScalar f[3] = {btScalar(fx), btScalar(fy), btScalar(fz)};
      btMatrix3x3 m;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = w[i][j] * f[i] * f[j];
      m.diagonalize(axes, btScalar(kJacobiThreshold), 32);
      values = btVector3(m[0][0], m[1][1], m[2][2]);
    }
    set_world_inverse_inertia(axes, values);
  }

  // The principal axes and values of the symmetric matrix that is zero outside the block of axes a < b
  // (diagonal entries da, db, off-diagonal o): one plane rotation, in the same floats as the general
  // Jacobi sweep takes for it, which needs exactly that one rotation.
  static void principal_2x2(int a, int b, btScalar da, btScalar db, btScalar o, btMatrix3x3& axes,
                            btVector3& values) {
    values.setZero();
    values[a] = da;
    values[b] = db;
    axes.setIdentity();
    const btScalar t_stop = btScalar(kJacobiThreshold) * (btFabs(da) + btFabs(db));
    if (btFabs(o) <= SIMD_EPSILON * t_stop) return;  // diagonal already
    const btScalar theta = (db - da) / (2 * o);
    const btScalar theta2 = theta * theta;
    btScalar t, c, s;
    if (theta2 * theta2 < btScalar(10 / SIMD_EPSILON)) {
      t = (theta >= 0) ? 1 / (theta + btSqrt(1 + theta2)) : 1 / (theta - btSqrt(1 + theta2));
      c = 1 / btSqrt(1 + t * t);
      s = c * t;
    } else {
      t = 1 / (theta * (2 + btScalar(0.5) / theta2));
      c = 1 - btScalar(0.5) * t * t;
      s = c * t;
    }
    values[a] = da - t * o;
    values[b] = db + t * o;
    axes[a][a] = c;
    axes[a][b] = s;
    axes[b][a] = -s;
    axes[b][b] = c;
  }

 private:
  static constexpr double kJacobiThreshold = 1e-9;

  // Bullet computes the world inverse inertia only as basis * diag(local) * basis^T; the symmetric
  // matrix is written through that as its principal axes and values, then the placement and the local
  // values are put back (neither write recomputes the inertia).
  void set_world_inverse_inertia(btMatrix3x3 axes, const btVector3& values) {
    if (axes.determinant() < 0) {
      for (int i = 0; i < 3; ++i) axes[i][2] = -axes[i][2];
    }
    const btTransform placement = getWorldTransform();
    const btVector3 local = getInvInertiaDiagLocal();
    getWorldTransform().setBasis(axes);
    setInvInertiaDiagLocal(btVector3(std::max(values[0], btScalar(0)), std::max(values[1], btScalar(0)),
                                     std::max(values[2], btScalar(0))));
    updateInertiaTensor();
    getWorldTransform() = placement;
    setInvInertiaDiagLocal(local);
  }
};

}  // namespace engine
