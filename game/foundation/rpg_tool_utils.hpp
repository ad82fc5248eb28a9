#pragma once
// Small text and rotation helpers shared by the RPG layer (skill tooltips, camera pitch limits).

#include <span>
#include <string>
#include <unordered_map>

#include "engine/core/math.hpp"
#include "engine/input/key.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/layers.hpp"
#include "engine/scene/node.hpp"

namespace RPGTool {

class Utils {
 public:
  // Whether any key of the list was released in this frame, pressed in this frame, or is held.
  static bool AnyKeyUp(std::span<const engine::Key> keys);
  static bool AnyKeyDown(std::span<const engine::Key> keys);
  static bool AnyKeyPressed(std::span<const engine::Key> keys);

  // The sign (-1, 0 or 1) of the mouse wheel's vertical movement in this frame.
  static float GetAxisRawScrollUniversal();
  // With exactly two touches, how much farther apart they are than one frame earlier, in pixels;
  // otherwise 0.
  static float GetPinch();
  // The zoom input of the platform: the wheel's sign with a mouse, else the two-finger pinch (0
  // without touches).
  static float GetZoomUniversal();

  // Whether the mouse pointer, or any current touch, lies over a user-interface element. The engine
  // has no immediate-mode controls, so none can be active.
  static bool IsCursorOverUserInterface();

  // A random point within `radiusMultiplier` of `position` in the horizontal plane, moved to the
  // nearest walkable point within twice that distance; `position` itself when there is none.
  static engine::Vec3 RandomUnitCircleOnNavMesh(engine::Vec3 position, float radiusMultiplier);
  // Up to `solverAttempts` such points; the first that a straight walk from `position` reaches
  // without leaving walkable ground, else `position`.
  static engine::Vec3 ReachableRandomUnitCircleOnNavMesh(engine::Vec3 position, float radiusMultiplier,
                                                         int solverAttempts);

  // 0 when the bounding boxes overlap; else the distance between the point of `a` closest to b's
  // position and the point of `b` closest to a's position.
  static float ClosestDistance(const engine::Collider& a, const engine::Collider& b);

  // A duration as "1d 2h 3m 4s": parts of zero are left out, each part after the days is preceded by
  // a blank (so a duration under a day starts with one), tenths of a second show when the duration
  // has milliseconds, and nothing at all reads "0s". Negative or non-finite durations read "0s".
  static std::string PrettySeconds(double seconds);

  // `q` with its turn about the x axis limited to [minDeg, maxDeg]; y and z are scaled alongside, so
  // the result is not normalised (w = 1), which is what pitch-limiting callers expect.
  static engine::Quat ClampRotationAroundXAxis(engine::Quat q, float minDeg, float maxDeg);

  // Casts that cannot hit `ignore` or any of its children (inactive ones included): for the length
  // of the cast they sit on the layer "Ignore Raycast", which the cast never tests, whatever the
  // mask asks for. Main thread only; they do not nest.
  static bool RaycastWithout(engine::Vec3 origin, engine::Vec3 direction, engine::RayHit& hit, float maxDistance,
                             engine::Node* ignore, engine::LayerMask layerMask = engine::kDefaultQueryLayers);
  static bool LinecastWithout(engine::Vec3 start, engine::Vec3 end, engine::RayHit& hit, engine::Node* ignore,
                              engine::LayerMask layerMask = engine::kDefaultQueryLayers);
  static bool SphereCastWithout(engine::Vec3 origin, float sphereRadius, engine::Vec3 direction, engine::RayHit& hit,
                                float maxDistance, engine::Node* ignore,
                                engine::LayerMask layerMask = engine::kDefaultQueryLayers);

  // Whether `other` can be seen from `origin` along one of six lines (origin's centre and top to
  // other's centre, top and bottom) within maxDistance; lines from the top reach half origin's
  // height less far.
  static bool IsReachableVertically(engine::Collider& origin, const engine::Collider& other, float maxDistance);

  // Layers of the ignored hierarchy during a cast without it.
  static inline std::unordered_map<engine::Transform*, int> castBackups;

 private:
  static void HideFromCasts(engine::Node* ignore);
  static void RestoreLayers();
};

}  // namespace RPGTool
