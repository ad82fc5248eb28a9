// The game scene's heads-up canvas and the effect templates its pool serves, loaded from content:
// the bars and texts the simulation feeds, the coin balance, kill toasts, damage numbers and health
// bars over animals.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/engine_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/particles.hpp"
#include "engine/kits/pool.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/creatures/core/blood_bar_follow.hpp"
#include "game/creatures/core/blood_progress_control.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"
#include "game/ui/tween/x_tween_kinds.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// The content the scene pools: each effect template under its sub-pool name.
constexpr const char* kEffects[] = {"Effects/Blood", "Effects/BloodDecreased", "Effects/PickUp",
                                    "Effects/Pickeffect", "Effects/Pickeffect2", "Effects/Coin"};

struct HudScene {
  zevo_test::FreshApp app;
  engine::World world;
  engine::Node* hud = nullptr;
  UIMainScene* screen = nullptr;
  engine::Pool* pool = nullptr;
  SpawnManager* spawner = nullptr;

  HudScene() {
    engine::register_engine_types();
    register_game_types();
    PlayerPrefsKey::ResetRunState();
    engine::app().set_screen_size(1280, 720);
    engine::Pool::set_template_factory([](std::string_view path) -> engine::NodeFactory {
      auto t = engine::assets().load<engine::Template>(path);
      if (!t) return {};
      return [t](engine::Vec3 p, engine::Quat r, engine::Node* parent) { return engine::instantiate(*t, p, r, parent); };
    });

    engine::Node* cam = world.create_node("Main Camera");
    cam->set_tag(engine::Camera::kMainCameraTag);
    cam->add_component<engine::Camera>();

    auto hudTemplate = engine::assets().load<engine::Template>("UI/GameHud");
    if (!hudTemplate) return;
    hud = engine::instantiate(world, *hudTemplate);
    screen = hud->get_component<UIMainScene>();

    // The pool reads its sub-pools in its creation step, as it does from a scene.
    engine::Node* poolNode = world.create_dormant_node("EffectPool");
    pool = poolNode->add_component<engine::Pool>();
    pool->pool_name_ = "EffectPool";
    for (const char* path : kEffects) {
      engine::SubPoolSettings s;
      s.template_path = path;
      pool->sub_pools.push_back(s);
    }
    world.wake(poolNode);
    spawner = world.create_node("SpawnManager")->add_component<SpawnManager>();
    spawner->UICanvas = hud->get_component<engine::UiCanvas>();
    spawner->PickUps = hud->find("PickUps");
    spawner->PickBlood = hud->find("PickBlood");
    spawner->CoinPos = hud->find("CoinPos");
    world.step_frame(1.0 / 60.0);
  }
  ~HudScene() { engine::Pool::set_template_factory({}); }

  std::string Text(const char* path) {
    engine::Node* n = hud->find(path);
    engine::UiText* t = n ? n->get_component<engine::UiText>() : nullptr;
    return t ? t->text() : "<none>";
  }
};

TEST(GameHud, ShowsWhatTheSimulationFeedsAndTheCoinBalance) {
  HudScene s;
  ASSERT_NE(s.screen, nullptr);
  EXPECT_EQ(UIMainScene::Instance.get(), s.screen);
  ASSERT_TRUE(s.screen->PlayerHealth && s.screen->PlayerLevelExp && s.screen->PlayerMana && s.screen->TextLevel);

  struct Case {
    const char* data;
    float current, max;
    engine::Handle<engine::UiImage> UIMainScene::*bar;
    float fill;
  };
  const Case cases[] = {{"Health", 30.0f, 120.0f, &UIMainScene::PlayerHealth, 0.25f},
                        {"LevelExp", 50.0f, 200.0f, &UIMainScene::PlayerLevelExp, 0.25f},
                        {"Mana", 75.0f, 100.0f, &UIMainScene::PlayerMana, 0.75f}};
  for (const Case& c : cases) {
    s.screen->UpdateData(c.data, c.current, c.max);
    EXPECT_FLOAT_EQ((s.screen->*c.bar)->fill_amount(), c.fill) << c.data;
  }
  // Each bar is its own image: feeding one leaves the others.
  EXPECT_FLOAT_EQ(s.screen->PlayerHealth->fill_amount(), 0.25f);
  // No maximum yet: an empty bar, not NaN.
  s.screen->UpdateData("Mana", 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(s.screen->PlayerMana->fill_amount(), 0.0f);
  s.screen->UpdateData("Level", 3.0f, 0.0f);
  EXPECT_EQ(s.Text("Status/Level/Text"), "3");

  // The balance shows from the start and follows every change while the screen is enabled.
  EXPECT_EQ(s.Text("Coins/Text"), std::to_string(PlayerPrefsKey::GameCoins()));
  const int before = PlayerPrefsKey::GameCoins();
  PlayerPrefsKey::AddGameCoins(7);
  EXPECT_EQ(s.Text("Coins/Text"), std::to_string(before + 7));
  s.hud->set_active(false);
  PlayerPrefsKey::AddGameCoins(5);
  EXPECT_EQ(s.Text("Coins/Text"), std::to_string(before + 7));
}

TEST(GameHud, PoolServesToastsDamageNumbersBloodAndFlights) {
  HudScene s;
  ASSERT_NE(s.spawner, nullptr);
  for (const char* path : kEffects) {
    EXPECT_NE(s.pool->sub_pool(engine::Assets::name_of(path)), nullptr) << path;
  }

  // A kill toast under the toast holder, its header in the kill colour, gone after its time.
  s.spawner->SpawnUI("Kill", "", "", "", "");
  engine::Node* holder = s.hud->find("PickUps");
  ASSERT_EQ(holder->child_count(), 1);
  engine::Node* toast = holder->child(0);
  EXPECT_TRUE(toast->active_in_hierarchy());
  engine::Node* header = toast->find("Header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->get_component<engine::UiText>()->text(), "OneKill");
  EXPECT_FALSE(toast->find("Description")->active_self());
  s.world.run_for(2.5, 1.0 / 60.0);
  EXPECT_FALSE(s.pool->is_spawned(toast));

  // A damage number on the damage layer, showing the whole damage, back in the pool after a second.
  s.spawner->SpawnBloodDecreased({0.0f, 0.0f, 10.0f}, 1.0f, 12.7f);
  engine::Node* layer = s.hud->find("PickBlood");
  ASSERT_EQ(layer->child_count(), 1);
  engine::Node* number = layer->child(0);
  EXPECT_EQ(number->find("Text")->get_component<engine::UiText>()->text(), "-12");
  s.world.run_for(1.2, 1.0 / 60.0);
  EXPECT_FALSE(s.pool->is_spawned(number));

  // The coin's flight reaches its heads-up element and goes back to the pool.
  s.spawner->SpawnPickEffect("Coin", {0.0f, 0.0f, 10.0f});
  engine::SubPool* flights = s.pool->sub_pool("Pickeffect");
  ASSERT_NE(flights, nullptr);
  EXPECT_EQ(flights->spawned_count(), 1);
  s.world.run_for(1.5, 1.0 / 60.0);
  EXPECT_EQ(flights->spawned_count(), 0);

  // The blood burst is a particle effect.
  engine::Node* blood = s.pool->spawn("Blood", {0.0f, 0.0f, 0.0f}, engine::Quat::identity());
  ASSERT_NE(blood, nullptr);
  EXPECT_NE(blood->get_component<engine::ParticleEmitter>(), nullptr);
}

TEST(GameHud, HealthBarsFollowTheirAnimal) {
  HudScene s;
  ASSERT_NE(BloodProgressControl::Instance.get(), nullptr);
  engine::Node* animal = s.world.create_node("Animal");
  animal->transform().set_position({0.0f, 0.0f, 20.0f});
  BloodBarFollow* bar = BloodProgressControl::Instance->GetBloodFollow(animal, {0.0f, 2.0f, 0.0f}, engine::Vec3::one());
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->BloodImage);
  bar->SetProgress(0.4f);
  EXPECT_FLOAT_EQ(bar->BloodImage->fill_amount(), 0.4f);
  s.world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(bar->on_screen());
  // Straight ahead of the camera: the bar sits near the middle of the screen, above the centre.
  EXPECT_NEAR(bar->screen_point().x, 640.0f, 1.0f);
  EXPECT_GT(bar->screen_point().y, 360.0f);
}

}  // namespace

// The glide flag: false at the start; setting it shows the glide button's sprite for it, as sprite
// and override sprite, and the button toggles it. A screen without the button's sprites keeps the
// flag alone.
TEST(GameHud, TheGlideFlagShowsItsSpriteOnTheGlideButton) {
  HudScene s;
  ASSERT_NE(s.screen, nullptr);
  EXPECT_FALSE(s.screen->IsGliding());
  s.screen->SetGlideState(true);
  EXPECT_TRUE(s.screen->IsGliding()) << "no button: the flag alone";
  s.screen->SetGlideState(false);

  engine::Node* button = s.world.create_node("Glide", s.hud);
  auto* image = button->add_component<engine::UiImage>();
  s.screen->GlideImage = image;
  for (const char* name : {"GlideOff", "GlideOn"}) {
    auto sprite = std::make_shared<engine::UiSprite>();
    sprite->name = name;
    s.screen->GlideSprites.emplace_back().asset = sprite;
  }
  s.screen->ChangeGlideState();
  EXPECT_TRUE(s.screen->isGliding);
  ASSERT_NE(image->sprite(), nullptr);
  EXPECT_EQ(image->sprite()->name, "GlideOn");
  ASSERT_NE(image->override_sprite(), nullptr);
  EXPECT_EQ(image->override_sprite()->name, "GlideOn");
  s.screen->ChangeGlideState();
  EXPECT_FALSE(s.screen->IsGliding());
  EXPECT_EQ(image->active_sprite()->name, "GlideOff");
  // The handler is reachable by name, as the button's scene data binds it.
  EXPECT_TRUE(s.screen->type().find_method("ChangeGlideState"));
}

// A damage number drifts up from where it was spawned, and a respawned one does it again from its
// new place. The game runs at half speed for the first one: its second of game time outlasts its
// rise, so that tween has ended (and disabled itself) before the number goes back to the pool.
TEST(GameHud, DamageNumbersRiseFromWhereTheySpawnEveryTime) {
  HudScene s;
  ASSERT_NE(s.spawner, nullptr);
  engine::Node* layer = s.hud->find("PickBlood");
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);

  struct Rise {
    engine::Node* number;
    float rise;
  };
  const auto spawnAndRise = [&](engine::Vec3 at) -> Rise {
    s.spawner->SpawnBloodDecreased(at, 1.0f, 5.0f);
    engine::Node* number = layer->child(layer->child_count() - 1);
    const engine::Vec3 screen = camera->world_to_screen_point({at.x, at.y + 1.5f, at.z});
    const engine::UiRect* rect = number->get_component<engine::UiRect>();
    const engine::Vec2 start = rect->anchored_position();
    s.world.step_frame(1.0 / 60.0);
    const engine::Vec3 placed = number->transform().position();
    EXPECT_NEAR(placed.x, screen.x, 0.5f) << "the number starts where it was spawned";
    EXPECT_NEAR(placed.y, screen.y, 5.0f);
    s.world.run_for(0.5, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(rect->anchored_position().x, start.x) << "straight up";
    return {number, rect->anchored_position().y - start.y};
  };

  s.world.time().time_scale = 0.5;
  const Rise first = spawnAndRise({0.0f, 0.0f, 10.0f});
  EXPECT_GT(first.rise, 40.0f);
  s.world.run_for(1.6, 1.0 / 60.0);
  ASSERT_FALSE(s.pool->is_spawned(first.number));

  s.world.time().time_scale = 1.0;
  const Rise again = spawnAndRise({3.0f, -1.0f, 10.0f});
  EXPECT_EQ(again.number, first.number) << "the pool hands the same number out again";
  EXPECT_NEAR(again.rise, first.rise, 2.0f) << "it rises again, as far in the same time";
}

// Plain toasts slide up; a toast with an icon pops in from nothing while its icon spins, and does
// not slide. Each tween runs once and disables itself, ready for the next toast.
TEST(GameHud, ToastsPlayTheirTweens) {
  HudScene s;
  ASSERT_NE(s.spawner, nullptr);
  engine::Node* holder = s.hud->find("PickUps");

  s.spawner->SpawnUI("Kill", "", "", "", "");
  engine::Node* plain = holder->child(holder->child_count() - 1);
  auto* slide = plain->get_component<GameUI::XTweenPosition>();
  ASSERT_NE(slide, nullptr);
  EXPECT_TRUE(slide->enabled());
  const float startY = plain->get_component<engine::UiRect>()->anchored_position().y;
  s.world.run_for(0.3, 1.0 / 60.0);
  EXPECT_GT(plain->get_component<engine::UiRect>()->anchored_position().y, startY + 20.0f);
  s.world.run_for(0.5, 1.0 / 60.0);
  EXPECT_FALSE(slide->enabled());

  s.spawner->SpawnUI("PickUp", "Header", "", "", "UI/PanelBg");
  engine::Node* withIcon = holder->child(holder->child_count() - 1);
  ASSERT_NE(withIcon, plain);
  engine::Node* icon = withIcon->find("Icon");
  ASSERT_TRUE(icon && icon->active_self());
  EXPECT_FALSE(withIcon->get_component<GameUI::XTweenPosition>()->enabled());
  EXPECT_TRUE(withIcon->get_component<GameUI::XTweenScale>()->enabled());
  EXPECT_TRUE(icon->get_component<GameUI::XTweenRotation>()->enabled());
  const float iconStartY = withIcon->get_component<engine::UiRect>()->anchored_position().y;
  EXPECT_LT(withIcon->transform().local_scale().x, 0.01f);
  s.world.run_for(0.3, 1.0 / 60.0);
  EXPECT_NEAR(icon->transform().euler_angles().z, 180.0f, 8.0f);
  s.world.run_for(0.5, 1.0 / 60.0);
  EXPECT_EQ(withIcon->transform().local_scale(), engine::Vec3::one());
  EXPECT_FLOAT_EQ(withIcon->get_component<engine::UiRect>()->anchored_position().y, iconStartY);
  EXPECT_FALSE(withIcon->get_component<GameUI::XTweenScale>()->enabled());
  EXPECT_FALSE(icon->get_component<GameUI::XTweenRotation>()->enabled());
}
