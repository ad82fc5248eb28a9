#pragma once
// The scene's shared spawner: heads-up prompts and kill toasts, effects from resources, damage
// numbers, loot and the player's family.

#include <memory>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {
class UiSprite;
}

class SpawnManager : public engine::Component {
  ZEVO_COMPONENT(SpawnManager, engine::Component)
  static void describe(engine::TypeBuilder<SpawnManager>& t);

  // The spawner of the current scene; tests false while the scene has none.
  static inline engine::Handle<SpawnManager> Instance;

  void on_create() override;
  void on_destroy() override;

  // A prompt toast of `pickUpName`'s kind; the texts are already translated, an empty one hides its line.
  void SpawnUI(std::string_view pickUpName, std::string_view pickUpHeader, std::string_view pickUpDescription,
               std::string_view pickUpSound, std::shared_ptr<const engine::UiSprite> icon = nullptr);
  // Instantiates the effect template at the resource path `path` at `pos`, unrotated and unparented.
  void SpawnEffect(engine::Vec3 pos, std::string_view path);
};
