// The spawner's services: toasts with their kinds, colours and kill streaks, icons, damage numbers,
// icon flights, loot and spawn points, and effects by path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "engine/data/assets.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/ui_sprite.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Color;
using engine::Vec3;
using zevo_test::SpawnerScene;

// A content root of its own with a few assets, restored to the previous root afterwards.
class TempContent {
 public:
  // The random suffix keeps parallel runs apart. The old root must be read before the new one is
  // set, or the destructor would have nothing to go back to.
  TempContent() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("zevo-spawner-" + std::to_string(rd()));
    previous_ = engine::assets().root();
    engine::assets().set_root(root_);
  }
  ~TempContent() {
    engine::assets().set_root(previous_);
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // end the test run from inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void Write(const std::string& path, const std::string& json) {
    // Maps an asset path to its file: Icons/Carn becomes assets/Icons/Carn.json under the root,
    // and the folders between are made on demand.
    const auto file = root_ / "assets" / (path + ".json");
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything loads it.
    std::ofstream(file) << json;
  }
  // Writes the smallest template there is, a node with a name and nothing else. The name comes
  // from the path, so Effect/LevelUpEffect gives LevelUpEffect and the tests can find the spawned
  // node by it.
  void Template(const std::string& path) {
    Write(path, R"({"template": {"name": ")" + std::string(engine::Assets::name_of(path)) + R"("}})");
  }

 private:
  std::filesystem::path root_, previous_;
};

void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-4f);
  EXPECT_NEAR(actual.g, expected.g, 1e-4f);
  EXPECT_NEAR(actual.b, expected.b, 1e-4f);
  EXPECT_NEAR(actual.a, expected.a, 1e-4f);
}

TEST(SpawnerToasts, KillStreakHeadersByTheTimeBetweenKills) {
  SpawnerScene s;
  // Sets the world clock directly instead of stepping frames, so the gap between two kills is
  // exact. The header passed in is replaced by the streak's name, which is what the helper
  // returns.
  auto killAt = [&](double t) {
    s.world.time().time = t;
    s.spawner->SpawnUI("Kill", "ignored", "Exp:120", "", "");
    return zevo_test::SpawnerScene::Line(s.NewestToast(), "Header")->text();
  };
  // The gap is measured from the previous kill and its limit is inclusive: 110 is exactly 10 after
  // 100 and continues the streak, while 120.1 is 10.1 after 110 and starts a new one.
  EXPECT_EQ(killAt(100.0), "OneKill");
  EXPECT_EQ(killAt(110.0), "DoubleKill") << "10.0 s apart";
  EXPECT_EQ(killAt(120.1), "OneKill") << "10.1 s apart";
  // The streak goes on from the kill at 120.1, so 121 is already the second in a row. The kills at
  // 122, 123 and 124 climb to UltraKill, and the one at 125 shows that the name stays there.
  const char* quick[] = {"DoubleKill", "TripleKill", "MultiKill", "UltraKill", "UltraKill"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(killAt(121.0 + i), quick[i]);
  engine::Node* toast = s.NewestToast();
  ExpectColor(SpawnerScene::Line(toast, "Header")->color(), s.spawner->colorPurple);
  ExpectColor(SpawnerScene::Line(toast, "Header")->outline_color(), Color::black());
  EXPECT_EQ(toast->transform().local_position(), (Vec3{0.0f, 64.0f, 0.0f}));
  EXPECT_EQ(toast->transform().parent(), &s.pickUps->transform());

  // Every older toast went blank.
  int withText = 0;
  // Each active header adds 1 to the sum. killAt has run eight times by now, so a sum of 1 means
  // that the newest toast blanked the others.
  for (int i = 0; i < s.pickUps->child_count(); ++i) withText += s.pickUps->child(i)->find("Header")->active_self();
  EXPECT_EQ(withText, 1);
}

TEST(SpawnerToasts, KindsSetColoursAndTheRestCarryOver) {
  SpawnerScene s;
  // This toast is shown only for the colours it leaves behind in the spawner; the next kind sets
  // some of them and inherits the rest.
  s.spawner->SpawnUI("Headshot", "Head", "Shot", "", "");
  s.spawner->SpawnUI("NoMana", "No mana", "Wait", "", "");
  engine::Node* toast = s.NewestToast();
  ExpectColor(SpawnerScene::Line(toast, "Header")->color(), Color::gray());
  ExpectColor(SpawnerScene::Line(toast, "Header")->outline_color(), Color::white());
  ExpectColor(SpawnerScene::Line(toast, "Description")->color(), Color::white());
  ExpectColor(SpawnerScene::Line(toast, "Description")->outline_color(), Color::black());  // kept from Headshot

  // An empty header shows only the description; an unknown kind is black on green.
  s.spawner->SpawnUI("Whatever", "", "Only this", "", "");
  toast = s.NewestToast();
  EXPECT_FALSE(toast->find("Header")->active_self());
  EXPECT_FALSE(toast->find("Icon")->active_self());
  ASSERT_TRUE(toast->find("Description")->active_self());
  EXPECT_EQ(SpawnerScene::Line(toast, "Description")->text(), "Only this");
  EXPECT_EQ(s.spawner->_c, Color::black());
  ExpectColor(s.spawner->_cStroke, s.spawner->colorGreen);

  // With the toast holder inactive nothing is shown.
  const int before = s.Spawned("PickUp");
  s.pickUps->set_active(false);
  s.spawner->SpawnUI("Gold", "Gold", "+5", "Gold", "");
  EXPECT_EQ(s.Spawned("PickUp"), before);
}

TEST(SpawnerToasts, AnIconNamesTheSpriteToShow) {
  // Declared before the scene, so it is destroyed after it and the content root outlives
  // everything that may load from it.
  TempContent content;
  content.Write("Icons/Carn", R"({"type": "UiSprite", "name": "Carn", "texture_size": [64, 32]})");
  SpawnerScene s;
  s.spawner->SpawnUI("PickUp", "Found", "", "", "Icons/Carn");
  engine::Node* toast = s.NewestToast();
  ASSERT_NE(toast, nullptr);
  engine::Node* icon = toast->find("Icon");
  ASSERT_TRUE(icon->active_self());
  const engine::UiSprite* sprite = icon->get_component<engine::UiImage>()->sprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->name, "Carn");
  // No frame has run since SpawnUI, so this position and the scale below are the toast's starting
  // values.
  EXPECT_EQ(toast->transform().local_position(), (Vec3{0.0f, 128.0f, 0.0f}));
  EXPECT_NEAR(toast->transform().local_scale().x, 0.001f, 1e-7f);
}

TEST(SpawnerServices, DamageNumbersShowTheWholeDamageAndLeaveAfterASecond) {
  SpawnerScene s;
  // The damage is cut and not rounded: 7.9 shows as -7. The number is expected 2.5 above the given
  // point for the height of 2.0 passed here, so y = 1.0 becomes 3.5 before the projection to the
  // screen.
  s.spawner->SpawnBloodDecreased({0.0f, 1.0f, 10.0f}, 2.0f, 7.9f);
  ASSERT_EQ(s.Spawned("BloodDecreased"), 1);
  engine::Node* number = s.pickBlood->child(0);
  EXPECT_EQ(number->find("Text")->get_component<engine::UiText>()->text(), "-7");
  const Vec3 expected = s.camera->world_to_screen_point({0.0f, 3.5f, 10.0f});
  EXPECT_NEAR(number->transform().position().x, expected.x, 1e-3f);
  EXPECT_NEAR(number->transform().position().y, expected.y, 1e-3f);
  // The two checks bracket the lifetime: the number is still out after 45 frames and back in the
  // pool after 55.
  s.Frames(45);
  EXPECT_EQ(s.Spawned("BloodDecreased"), 1);
  s.Frames(10);
  EXPECT_EQ(s.Spawned("BloodDecreased"), 0);
}

TEST(SpawnerServices, IconFlightsStartAtTheScreenPointAndEndAtTheirTarget) {
  const Vec3 at{2.0f, 1.0f, 10.0f};
  {
    // Outside a game scene's screen nothing flies.
    SpawnerScene home(false);
    home.spawner->SpawnPickEffect("Zevo", at);
    EXPECT_EQ(home.Spawned("Pickeffect2"), 0);
  }
  SpawnerScene s;
  s.spawner->SpawnPickEffect("Coin", at);
  ASSERT_EQ(s.Spawned("Pickeffect"), 1);
  const Vec3 screen = s.camera->world_to_screen_point(at);
  const engine::Vec2 pixels = s.canvas->pixel_size();
  const float scale = s.canvas->scale_factor();
  // The expected value moves the screen point's origin to the middle of the canvas and then
  // divides by the scale. On an 800 by 600 canvas with scale 2, the screen point (600, 300) would
  // give (100, 0).
  EXPECT_NEAR(s.spawner->PickVec.x, (screen.x - pixels.x / 2) / scale, 1e-3f);
  EXPECT_NEAR(s.spawner->PickVec.y, (screen.y - pixels.y / 2) / scale, 1e-3f);
  EXPECT_EQ(s.spawner->PickVec.z, 0.0f);

  EffectMove* move = nullptr;
  // The flight is a direct child of the canvas node, next to the holders and targets, which have
  // no EffectMove; the component is what tells it apart.
  for (int i = 0; i < s.canvas->node().child_count(); ++i) {
    if (auto* m = s.canvas->node().child(i)->get_component<EffectMove>()) move = m;
  }
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->pickName, "Coin");
  EXPECT_EQ(move->duration, 1.0f);
  // This is the local position of CoinPos, so the flight ends at the coin target and not at
  // ZevoPos.
  EXPECT_EQ(move->endPosition, (Vec3{400.0f, 300.0f, 0.0f}));
  s.Frames(60);
  // move can still be read after the flight, because the arrived node goes back to the pool
  // instead of being destroyed.
  EXPECT_FALSE(move->isMove);
  EXPECT_FLOAT_EQ(move->tweenTimer, 1.0f);
  EXPECT_EQ(s.Spawned("Pickeffect"), 0) << "back in the pool once it arrived";
}

TEST(SpawnerServices, LootComesFromTheTableOfTheAnimalsStrength) {
  TempContent content;
  // The templates are bare named nodes, so the drops can be counted by name among the world's
  // roots.
  for (const char* p : {"ItemDrop/InventoryBlood", "ItemDrop/InventoryMana", "ItemDrop/InventoryRevival",
                        "ItemDrop/InventoryLevelExperience", "ItemDrop/InventorySkillExperience"}) {
    content.Template(p);
  }
  // AddPlayer needs a fresh store, so the app comes before the scene.
  zevo_test::FreshApp app;
  SpawnerScene s;
  engine::Node* ground = s.world.create_node("Ground");
  ground->set_layer(engine::kLayerWalk);
  // A box 1 high centred at -0.5 has its top at y = 0, which makes the expected loot height
  // exactly the raise of 2.
  ground->transform().set_position({0.0f, -0.5f, 0.0f});
  ground->add_component<engine::BoxCollider>()->set_size({400.0f, 1.0f, 400.0f});
  s.AddPlayer({0.0f, 5.0f, 0.0f});
  s.player->SpawnForwardLength = 10.0f;

  // Spawns n drops without stepping, then counts the items among the roots by name and destroys
  // them, so the next call starts without them once the frame at the end has run. Coins come from
  // the pool and are counted there.
  auto drops = [&](float health, int n) {
    std::map<std::string, int> seen;
    for (int i = 0; i < n; ++i) s.spawner->SpawnInventoryItems(health);
    for (engine::Node* root : s.world.roots()) {
      if (root->name().starts_with("Inventory")) {
        ++seen[root->name()];
        EXPECT_NEAR(root->transform().position().y, 2.0f, 1e-3f) << "on the ground, raised by 2";
        EXPECT_NEAR(root->transform().position().z, 10.0f, 1e-3f) << "ahead of the player";
        s.world.destroy(root);
      }
    }
    // This is the number of coins out of the pool at the moment, not the number this call added;
    // the strong run therefore leaves it unused.
    seen["Coin"] = s.Spawned("Coin");
    s.Frames(1);
    return seen;
  };
  const auto weak = drops(100.0f, 140);  // 100 is still the weak table
  // The draws are checked for presence and not for their shares. at throws when a name never
  // dropped, which fails the test as well.
  EXPECT_GT(weak.at("Coin"), 0);
  EXPECT_GT(weak.at("InventoryBlood"), 0);
  EXPECT_GT(weak.at("InventoryMana"), 0);
  EXPECT_EQ(weak.count("InventoryRevival") + weak.count("InventoryLevelExperience") +
                weak.count("InventorySkillExperience"),
            0u);
  // With every kind accounted for, the total of 140 shows that each call in the weak table drops
  // exactly one thing.
  EXPECT_EQ(weak.at("Coin") + weak.at("InventoryBlood") + weak.at("InventoryMana"), 140);

  // 101 lies just past the limit, so together with the 100 above it pins the boundary between the
  // tables.
  const auto strong = drops(101.0f, 140);
  for (const char* name : {"InventoryRevival", "InventoryLevelExperience", "InventorySkillExperience"}) {
    EXPECT_GT(strong.count(name), 0u) << name;
  }
}

TEST(SpawnerServices, SpawnPointsLandOnTheGroundInsideTheMap) {
  SpawnerScene s;
  engine::Node* ground = s.world.create_node("Ground");
  ground->set_layer(engine::kLayerWalk);
  // The box's top is at y = 10, so 12 is the ground raised by 2. It reaches 150 to each side of
  // the centre, more than the range of 100, so no try can miss it.
  ground->transform().set_position({500.0f, 9.5f, 500.0f});
  ground->add_component<engine::BoxCollider>()->set_size({300.0f, 1.0f, 300.0f});
  s.Frames(1);
  for (int i = 0; i < 20; ++i) {
    const Vec3 p = s.spawner->GetSpawnPos({500.0f, 0.0f, 500.0f}, 100.0f);
    EXPECT_NEAR(p.y, 12.0f, 0.01f);
    EXPECT_LE(std::abs(p.x - 500.0f), 100.0f);
    EXPECT_LE(std::abs(p.z - 500.0f), 100.0f);
  }
  // Over nothing the last try is kept high above the centre, and x and z stay inside the map.
  const Vec3 lost = s.spawner->GetSpawnPos({3000.0f, 20.0f, -50.0f}, 10.0f);
  // The height is the centre's own plus 400: 20 + 400 = 420. With a range of 10 no draw can bring
  // x below 2990 or z above -40, so both end exactly on the map's limits whatever was drawn.
  EXPECT_EQ(lost.y, 420.0f);
  EXPECT_EQ(lost.x, s.spawner->MaxPos);
  EXPECT_EQ(lost.z, s.spawner->MinPos);
}

TEST(SpawnerServices, EffectsComeFromTheirResourcePathUnrotatedAtThePoint) {
  TempContent content;
  content.Template("Effect/LevelUpEffect");
  SpawnerScene s;
  engine::Node* effect = s.spawner->SpawnEffect({1.0f, 2.0f, 3.0f}, "Effect/LevelUpEffect");
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->name(), "LevelUpEffect");
  EXPECT_EQ(effect->transform().position(), (Vec3{1.0f, 2.0f, 3.0f}));
  // The effect is a root of the world, so nothing moves it after it is placed.
  EXPECT_EQ(effect->transform().parent(), nullptr);
  // A path without an asset gives null and no node, so a caller has to check the result before
  // using it.
  EXPECT_EQ(s.spawner->SpawnEffect({}, "Effect/Missing"), nullptr);
}

}  // namespace
