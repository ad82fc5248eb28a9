#pragma once
// The scene's factory of floating health bars, on the interface canvas.

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class BloodBarFollow;

class BloodProgressControl : public engine::Component {
  ZEVO_COMPONENT(BloodProgressControl, engine::Component)
  static void describe(engine::TypeBuilder<BloodProgressControl>& t);

  // The last factory created; tests false once it is gone.
  static inline engine::Handle<BloodProgressControl> Instance;

  // A bar; its root carries a BloodBarFollow.
  engine::AssetRef<engine::Template> BloodProgress;

  void on_create() override;

  // A new bar under this object, scaled by `size`, following `target` at `offset`. Null (logged)
  // when the bar template is missing or carries no BloodBarFollow.
  BloodBarFollow* GetBloodFollow(engine::Node* target, engine::Vec3 offset, engine::Vec3 size);
};
