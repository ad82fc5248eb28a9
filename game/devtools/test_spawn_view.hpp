#pragma once
// Developer tool: spawns test animals around the camera while G is held, one per frame: near ones
// (10..79) outside the view cone, far ones (80..99) inside it, to check what the player sees spawn.

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/data/template.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"

class TestSpawnView : public engine::Component {
  ZEVO_COMPONENT(TestSpawnView, engine::Component)
  static void describe(engine::TypeBuilder<TestSpawnView>& t);

  engine::AssetRef<engine::Template> npcPrefab;
  engine::Handle<engine::Camera> mainCamera;
  float spawnDistance = 10.0f;
  float spawnAngle = 120.0f;         // shown in the inspector only
  float cameraFieldOfView = 60.0f;   // shown in the inspector only
  // Half the width of the view cone in degrees: half the horizontal field of view of a 60-degree
  // camera at 16:9.
  float TestAngle = 45.74642f;

  void on_start() override;
  void on_frame() override;

  static float CalculateHorizontalFOV(float verticalFOV, float aspectRatio);
  // A random distance 10..99 (kept in spawnDistance) and a heading inside the view cone for 80 and
  // more, outside it below; the point that far from the camera along that heading.
  engine::Vec3 GetSpawnPosition();
  // Whether the point camera + direction * spawnDistance lies in front of the camera and strictly
  // inside its viewport.
  bool IsInView(engine::Vec3 direction) const;
};
