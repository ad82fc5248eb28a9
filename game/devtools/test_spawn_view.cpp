/*
 * Places copies of a prefab around a camera while a key is held. Each frame step with the key down
 * draws a distance and then a yaw, and spawns one copy there. The last distance stays in
 * spawnDistance, which the view test also uses.
 */
#include "game/devtools/test_spawn_view.hpp"

#include <cmath>

#include "engine/input/input.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

void TestSpawnView::describe(engine::TypeBuilder<TestSpawnView>& t) {
  t.field("npcPrefab", &TestSpawnView::npcPrefab)
      .field("mainCamera", &TestSpawnView::mainCamera)
      .field("spawnDistance", &TestSpawnView::spawnDistance)
      .field("spawnAngle", &TestSpawnView::spawnAngle)
      .field("cameraFieldOfView", &TestSpawnView::cameraFieldOfView)
      .field("TestAngle", &TestSpawnView::TestAngle);
}

// Replaces the inspector's value; this is the half-angle, in degrees, that splits the spawn yaws.
void TestSpawnView::on_start() { TestAngle = 45.74642f; }

void TestSpawnView::on_frame() {
  if (!engine::Input::key_held(engine::Key::G)) return;
  const engine::Template* prefab = npcPrefab.get();
  if (!prefab || !mainCamera) return;
  engine::instantiate(world(), *prefab, GetSpawnPosition(), engine::Quat::identity());
}

float TestSpawnView::CalculateHorizontalFOV(float verticalFOV, float aspectRatio) {
  // The aspect scales the view's width, not its angle, so the sum goes through the tangent: 90
  // degrees at aspect 2 gives 2 * atan(2), about 126.9.
  return 2.0f * std::atan(std::tan(verticalFOV * 0.5f * engine::kDeg2Rad) * aspectRatio) * engine::kRad2Deg;
}

engine::Vec3 TestSpawnView::GetSpawnPosition() {
  engine::Random& random = world().random();
  const int d = random.range(10, 100);
  spawnDistance = static_cast<float>(d);
  // The distance is drawn first because it picks the range: from 80 up the yaw lies within about
  // 45.7 degrees of forward, nearer spawns take the rest of the circle.
  const float yaw = d >= 80 ? random.range(-TestAngle, TestAngle) : random.range(TestAngle, 360.0f - TestAngle);
  const engine::Camera* cam = mainCamera.get();
  if (!cam) return {};
  const engine::Transform& t = cam->transform();
  return t.position() + engine::Quat::angle_axis(yaw, engine::Vec3::up()) * t.forward() * spawnDistance;
}

bool TestSpawnView::IsInView(engine::Vec3 direction) const {
  const engine::Camera* cam = mainCamera.get();
  if (!cam) return false;
  const engine::Vec3 v = cam->world_to_viewport_point(cam->transform().position() + direction * spawnDistance);
  // A point behind the camera can still project into the 0 to 1 square, so the depth is tested
  // too.
  return v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
}
