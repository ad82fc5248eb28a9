// Banner-adapting containers: the margin follows the banner height and the screen height, and only
// adapting containers move when the height is set.

#include <gtest/gtest.h>

#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/ui/ui_position_banner.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

TEST(UIPositionBanner, SettingTheBannerHeightMovesAdaptingContainers) {
  zevo_test::FreshApp app;
  PlayerPrefsKey::ResetRunState();
  engine::app().set_screen_size(1920, 1080);
  engine::World world;
  engine::Node* canvas = world.create_node("Canvas");
  canvas->add_component<engine::UiCanvas>();
  auto make = [&](const char* name, bool adapt) {
    engine::Node* n = world.create_node(name, canvas);
    auto* rect = n->add_component<engine::UiRect>();
    auto* banner = n->add_component<UIPositionBanner>();
    banner->ContainerUGUI = rect;
    banner->Offset = {10.0f, 50.0f, 0.0f};
    banner->IsBannerAdapt = adapt;
    return std::pair{rect, banner};
  };
  auto [adapting, a] = make("Adapting", true);
  auto [fixed, f] = make("Fixed", false);
  world.step_frame(1.0 / 60.0);  // start steps lay out with the initial 160-pixel height
  EXPECT_NEAR(adapting->anchored_position().y, 50.0f - 160.0f * 720.0f / 1080.0f, 1e-3f);
  EXPECT_NEAR(fixed->anchored_position().y, 50.0f, 1e-6f);

  PlayerPrefsKey::UpdateBannerHeight(150.0f);
  EXPECT_NEAR(a->BannerHeight, 720.0f / 1080.0f, 1e-5f);
  EXPECT_NEAR(adapting->anchored_position().y, 50.0f - 0.6667f, 1e-3f);
  EXPECT_NEAR(adapting->anchored_position().x, 10.0f, 1e-6f);
  EXPECT_NEAR(fixed->anchored_position().y, 50.0f, 1e-6f);
  EXPECT_FLOAT_EQ(f->BannerHeight, 160.0f * 720.0f / 1080.0f);  // not updated: not adapting
}

}  // namespace
