// The lobby as a player uses it: the map list opened from the menu, a map picked, the list closed,
// and the play button through the loading scene into that map's game scene.

#include <gtest/gtest.h>

#include "engine/data/scenes.hpp"
#include "engine/ui/ui_driver.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/ui/ui_manager.hpp"
#include "game/ui/ui_prepar_scene.hpp"
#include "tests/app/game_scene_fixture.hpp"

namespace {

constexpr const char* kMenu = "UI/CommmonPanel";
constexpr const char* kPlay = "UI/CommmonPanel/RightColumn/PlayButton";
constexpr const char* kMaps = "UI/Panels/SelectMapPanel";

// Frames of game time until `done`; false after `seconds`.
template <class Done>
bool Until(engine::World& world, Done done, double seconds) {
  const double end = world.time().time + seconds;
  while (!done()) {
    if (world.time().time > end) return false;
    world.step_frame(1.0 / 60.0);
  }
  return true;
}

TEST(LobbyFlow, AMapPickedInTheListIsTheOneThePlayButtonLoads) {
  zevo_test::GameScene lobby(1, "PrepareScene");
  ASSERT_TRUE(lobby.loaded) << lobby.error;
  engine::World& world = *lobby.world;
  engine::UiDriver ui(world);
  engine::Scenes& scenes = engine::scenes(world);
  ui.step();  // the lobby's start step
  ASSERT_EQ(PlayerPrefsKey::SceneId(), 1) << "the default map was stored at the lobby's start";
  PlayerPrefsKey::SetSceneId(2);
  EXPECT_TRUE(ui.visible(kPlay));
  const float menuY = ui.screen_rect(kMenu).y;

  ASSERT_TRUE(ui.tap("UI/CommmonPanel/MapPreview"));
  ASSERT_TRUE(Until(world, [&] { return GameUI::UIManager::Instance->IsOpen("SelectMapPanel"); }, 2.0));
  ui.step(30);
  EXPECT_FALSE(ui.visible(kPlay)) << "the menu slid away";
  EXPECT_LT(ui.screen_rect(kMenu).y, menuY - 700.0f);
  ASSERT_NE(ui.find(std::string(kMaps) + "/Window/MapContainer/Map2"), nullptr) << "the stored map's row";
  ASSERT_TRUE(ui.tap(std::string(kMaps) + "/Window/MapContainer/Map1"));
  EXPECT_EQ(PlayerPrefsKey::SceneId(), 1);
  EXPECT_EQ(ui.text("UI/CommmonPanel/MapPreview/Name/Text"), "Lake Valley");
  ASSERT_TRUE(ui.tap(std::string(kMaps) + "/Window/Close"));
  EXPECT_FALSE(GameUI::UIManager::Instance->IsOpen("SelectMapPanel"));
  ui.step(30);
  EXPECT_TRUE(ui.visible(kPlay)) << "the menu came back";
  EXPECT_FLOAT_EQ(ui.screen_rect(kMenu).y, menuY);

  ASSERT_TRUE(ui.tap(kPlay));
  ASSERT_TRUE(Until(world, [&] { return scenes.active_scene_name() == "LoadingScene"; }, 5.0));
  ASSERT_TRUE(Until(world, [&] { return scenes.active_scene_name() == "GameScene"; }, 30.0));
  EXPECT_EQ(scenes.active_scene().path, "GameAsset/Scenes/Scene_1/GameScene");
}

}  // namespace
