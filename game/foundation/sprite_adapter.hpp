#pragma once
// Scales sprites (textured quads) to fill the orthographic camera on the same object: each member
// keeps the whole sprite visible, covers the view, or fits the view's height or width.

#include <vector>

#include "engine/core/handle.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/component.hpp"

class SpriteAdapter : public engine::Component {
  ZEVO_COMPONENT(SpriteAdapter, engine::Component)
  static void describe(engine::TypeBuilder<SpriteAdapter>& t);

  enum class EUpdateType : int { UpdateOnAwake = 0, UpdateOnViewportChanged = 1, UpdateAlways = 2 };
  enum class EFillModel : int { ShowAll = 0, Full = 1, WithHeight = 2, WithWidth = 3 };

  // One sprite: its renderer (the sprite is the texture of the renderer's first material) and how it
  // fills the view.
  struct SpriteInfo {
    ZEVO_RECORD(SpriteInfo)
    static void describe(engine::TypeBuilder<SpriteInfo>& t);
    engine::Handle<engine::Renderer> Value;
    EFillModel Model = EFillModel::ShowAll;
  };

  EUpdateType TickType = EUpdateType::UpdateOnAwake;
  std::vector<SpriteInfo> Members;
  engine::Handle<engine::Camera> Viewport;
  float ScreenRatio = 0.0f;  // the camera's aspect at the last update

  void on_create() override;
  void on_frame() override;

  void UpdateAll();

 private:
  void Adapt(const SpriteInfo& member, const engine::Camera& camera);
};

ZEVO_ENUM(SpriteAdapter::EUpdateType, {"UpdateOnAwake", 0}, {"UpdateOnViewportChanged", 1}, {"UpdateAlways", 2})
ZEVO_ENUM(SpriteAdapter::EFillModel, {"ShowAll", 0}, {"Full", 1}, {"WithHeight", 2}, {"WithWidth", 3})
