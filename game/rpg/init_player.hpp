#pragma once
// Puts the player's animal into the scene being entered: the lobby model, the playable animal of a
// game scene or of the home base, and the small preview model the interface camera shows. It picks
// the selected skin, places the animal (the map's placement, the stored position, or a pose that
// depends on the application) and hands it to the scene's components that follow the player.

#include <memory>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "game/foundation/data_assets.hpp"

namespace engine {
class SkySystem;
class MarkerLayer;
class OrbitCamera;
}  // namespace engine
namespace GameUI {
class UISceneBase;
}
namespace Home {
class UIHomeScene;
}
class UIMainScene;
class QualitySet;
class SpawnManager;

// Where the player's animal stands in the lobby and in the home base for one application.
struct PlayerPoseRow {
  std::string_view identifier;
  engine::Vec3 lobbyPosition;
  float lobbyYaw = 0.0f;
  float lobbyScale = 0.3f;
  engine::Vec3 homePosition;
  float homeScale = 0.36f;
};

class InitPlayer : public engine::Component {
  ZEVO_COMPONENT(InitPlayer, engine::Component)
  static void describe(engine::TypeBuilder<InitPlayer>& t);

  engine::AssetRef<SkinDataBase> SkinDatas;
  engine::Handle<engine::Node> PlayerUIParent;
  engine::Handle<engine::Node> PlayerParent;
  engine::Handle<GameUI::UISceneBase> PreparScene;
  engine::Handle<UIMainScene> MainScene;
  engine::Handle<engine::SkySystem> SkySystem;
  engine::Handle<engine::MarkerLayer> MarkerSystem;
  engine::Handle<Home::UIHomeScene> HomeScene;
  engine::Handle<QualitySet> Quality;
  engine::Handle<SpawnManager> _SpawnManager;
  engine::Handle<engine::OrbitCamera> OrbitCameraControl;

  // Filled by the set-up.
  engine::Handle<engine::Node> PlayerObj;
  engine::Handle<engine::Node> PlayerUIObj;
  std::shared_ptr<const SkinData> selectedSkin;

  // The family members' preview in the home base.
  static constexpr std::string_view kFamilyPreviewPath = "PrefabUI/PlayerUI_1";

  void on_create() override;

  // The skin named by "SelectedSkin" (empty: the list's default skin). A name no listed skin has
  // falls back to the default skin with a warning: without a skin nothing could be built.
  void GetCurrentSkin();
  // Builds the animal and the preview for the active scene ("PrepareScene", "GameScene",
  // "HomeScene"; nothing elsewhere). The lobby's skin screen calls it again with showUI true.
  void ClonePlayer(std::shared_ptr<const SkinData> data, bool showUI);
  // The pose (position, Euler degrees, scale) in the lobby, a game scene and the home base.
  static void SetPlayerPosPrepare(engine::Vec3& pos, engine::Vec3& rot, engine::Vec3& scale);
  static void SetPlayerPos(engine::Vec3& pos, engine::Vec3& rot, engine::Vec3& scale);
  static void SetPlayerPosHome(engine::Vec3& pos, engine::Vec3& rot, engine::Vec3& scale);
  // Rebuilds the home base's preview: the player's own (isPlayer) or the family members'.
  void ResetUIPlayer(bool isPlayer);

  // The row of an application identifier (compared exactly), or the row of every other one.
  static const PlayerPoseRow& PoseOf(std::string_view identifier);

  // The game scene's pose when no placement asset exists for the selected map.
  static constexpr engine::Vec3 kFallbackPosition{902.2f, 106.0744f, 1242.632f};
  static constexpr engine::Vec3 kFallbackRotation{6.36f, 78.203f, 4.875f};
  static constexpr float kFallbackScale = 0.36f;

 private:
  // Destroys the previous preview and creates `path` under PlayerUIParent at local zero, active or not.
  void RebuildPreview(std::string_view path, bool showUI);
  // The preview camera's colour correction becomes the quality levels' second colour effect.
  void GivePreviewEffect();
  // Hands the preview's camera effect to the quality levels, the animal to the population director
  // and the orbit camera.
  void WireCommon(engine::Node& animal);
  // The playable animal at the scene's root, placed; it becomes PlayerObj.
  engine::Node* CreateAnimal(const SkinData& data, engine::Vec3 pos, engine::Vec3 rot, engine::Vec3 scale);
  void ClonePrepare(const SkinData& data, bool showUI);
  void CloneGame(const SkinData& data, bool showUI);
  void CloneHome(const SkinData& data, bool showUI);
};
