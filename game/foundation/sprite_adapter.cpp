/*
 * Rescales each member so that its bounds match the height or width of the orthographic view.
 * Creation takes the camera from the same node and runs one pass; each later frame then repeats
 * it, skips it, or repeats it only if the aspect has changed, depending on TickType. Without a
 * camera nothing is scaled.
 */
#include "game/foundation/sprite_adapter.hpp"

#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"

void SpriteAdapter::SpriteInfo::describe(engine::TypeBuilder<SpriteInfo>& t) {
  t.field("Value", &SpriteInfo::Value);
  t.field("Model", &SpriteInfo::Model);
}

void SpriteAdapter::describe(engine::TypeBuilder<SpriteAdapter>& t) {
  t.field("TickType", &SpriteAdapter::TickType);
  t.field("Members", &SpriteAdapter::Members);
  t.method("UpdateAll", &SpriteAdapter::UpdateAll);
}

void SpriteAdapter::on_create() {
  Viewport = node().get_component<engine::Camera>();
  UpdateAll();
}

void SpriteAdapter::on_frame() {
  const engine::Camera* camera = Viewport.get();
  if (!camera) return;
  // Compares with the aspect recorded by the last pass; a new orthographic size alone doesn't
  // trigger an update.
  if (TickType == EUpdateType::UpdateAlways ||
      (TickType == EUpdateType::UpdateOnViewportChanged && camera->aspect() != ScreenRatio)) {
    UpdateAll();
  }
}

void SpriteAdapter::UpdateAll() {
  const engine::Camera* camera = Viewport.get();
  if (!camera) return;
  for (const SpriteInfo& member : Members) Adapt(member, *camera);
  ScreenRatio = camera->aspect();
}

void SpriteAdapter::Adapt(const SpriteInfo& member, const engine::Camera& camera) {
  engine::Renderer* r = member.Value.get();
  if (!r) return;
  const engine::Material* material = r->drawn_material(0);
  const std::shared_ptr<engine::Texture> texture = material ? material->main_texture() : nullptr;
  if (!texture || texture->height() <= 0) return;

  const float viewHeight = 2.0f * camera.orthographic_size();
  const float viewWidth = viewHeight * camera.aspect();
  if (viewHeight <= 0.0f) return;
  const float spriteRatio = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
  const float viewRatio = viewWidth / viewHeight;

  bool byHeight = true;
  switch (member.Model) {
    case EFillModel::WithHeight: byHeight = true; break;
    case EFillModel::WithWidth: byHeight = false; break;
    // For a view ratio of 1.78 and a square sprite, ShowAll matches the height and leaves the
    // sides uncovered, while Full matches the width and overflows vertically.
    case EFillModel::ShowAll: byHeight = viewRatio >= spriteRatio; break;
    case EFillModel::Full: byHeight = viewRatio < spriteRatio; break;
  }

  // A sprite of no size cannot be scaled to anything.
  const engine::Vec3 half = r->bounds().extents;
  const float extent = byHeight ? half.y : half.x;
  if (extent <= 0.0f) return;
  // Relative to the present size, so repeating a pass in an unchanged view gives 1. With
  // orthographic size 5 and a half height of 2 it is 10 / 4 = 2.5, applied to all axes to keep the
  // proportions.
  const float factor = (byHeight ? viewHeight : viewWidth) / (2.0f * extent);
  engine::Transform& t = r->transform();
  t.set_local_scale(t.local_scale() * factor);
}
