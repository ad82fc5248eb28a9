// The potion buffs and the frost bomb of the buff manager, and the potions that start them: their
// scene rule, their effects by kind and the unit each use takes from its slot.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/physics/collider.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/buff_manager.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/player_inventory.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using Type = BuffManager::BuffType;

// A game scene with the spawner and the player (level 1), the buff manager made at the clock's 0.
struct BuffScene : ::testing::Test {
  // Declared before the scene so that it is in place first and outlives it.
  zevo_test::FreshApp app;
  zevo_test::SpawnerScene scene;
  BuffManager* buffs = nullptr;

  // The run state is cleared before the player is made, so the player starts from a new run. The
  // destructor clears it again for whichever test comes next.
  BuffScene() {
    PlayerPrefsKey::ResetRunState();
    scene.AddPlayer();
    buffs = BuffManager::Instance();
  }
  ~BuffScene() override { PlayerPrefsKey::ResetRunState(); }

  double Now() const { return scene.world.time().time; }
  // Runs the clock on to `t` seconds after the manager was made.
  void Until(double t) { scene.world.run_for(t - Now(), 0.02); }

  // An animal of three colliders (its root and two limbs) that moves at `speed`.
  zevo_test::TestCreature* Animal(engine::Vec3 at, float speed) {
    // Health and speed are set in the spawn callback. 1000 health is far above the bomb's damage,
    // so no animal dies in these tests.
    zevo_test::TestCreature* c = scene.Spawn(at, [speed](zevo_test::TestCreature& a) {
      a.MaxHealth = a.Health = 1000.0f;
      a.speed = speed;
    });
    c->loop = 0;
    c->node().add_component<engine::SphereCollider>()->set_radius(1.0f);
    // The limbs are child nodes with colliders of their own, so an area query can find the same
    // animal three times. The damage test needs this.
    for (const char* limb : {"LegL", "LegR"}) {
      engine::Node* n = scene.world.create_node(limb, &c->node());
      n->transform().set_local_position({0.0f, -1.0f, 0.0f});
      n->add_component<engine::SphereCollider>()->set_radius(0.5f);
    }
    // One frame with the colliders in place before a test asks for what lies in an area.
    scene.Frames(1);
    return c;
  }
};

// With stacking the attack would be 1.25 x 1.25 = 1.5625 times the base. The second use also
// restarts the time: 10 + 30 = 40, so the buff still holds at 39.7, long after the first would
// have ended at 30.
TEST_F(BuffScene, ASecondTonicRestartsTheAttackBuffInsteadOfStacking) {
  const float base = scene.player->GetBaseAttack();
  EXPECT_FLOAT_EQ(scene.player->PlayerAttack(), base);
  buffs->ApplyBuff(Type::Attack, 1.25f, 30.0f, "Berserk Tonic");
  Until(10.0);
  buffs->ApplyBuff(Type::Attack, 1.25f, 30.0f, "Berserk Tonic");
  EXPECT_FLOAT_EQ(scene.player->PlayerAttack(), 1.25f * base);
  Until(39.7);
  EXPECT_FLOAT_EQ(scene.player->PlayerAttack(), 1.25f * base);
  // The checks lie 0.3 seconds before the end and 0.7 after it, which leaves room for an end
  // noticed a little late.
  Until(40.7);
  EXPECT_FLOAT_EQ(scene.player->PlayerAttack(), base);
  EXPECT_FALSE(buffs->IsActive(Type::Attack));
}

// The speed is written into the player's field and not computed on reading, so a second use must
// first put the old value back. Otherwise it would give 28.8, and the end would restore 24. The
// end moves to 5 + 20 = 25.
TEST_F(BuffScene, ASecondHasteRestoresTheSpeedBeforeSettingItAndEndsWithItsOwnTime) {
  scene.player->MoveSpeed = 20.0f;
  buffs->ApplyBuff(Type::Speed, 1.2f, 20.0f, "Haste Elixir");
  EXPECT_FLOAT_EQ(scene.player->MoveSpeed, 24.0f);
  Until(5.0);
  buffs->ApplyBuff(Type::Speed, 1.2f, 20.0f, "Haste Elixir");
  EXPECT_FLOAT_EQ(scene.player->MoveSpeed, 24.0f);  // 20 x 1.2, not 24 x 1.2
  Until(24.7);
  EXPECT_FLOAT_EQ(scene.player->MoveSpeed, 24.0f);
  Until(25.7);
  EXPECT_FLOAT_EQ(scene.player->MoveSpeed, 20.0f);
}

TEST_F(BuffScene, ALureScentOnlyLogsTheSpawnRateOnce) {
  // The capture has to exist before the buff is applied, or the line would be missed.
  engine::LogCapture log;
  const float attack = scene.player->PlayerAttack(), speed = scene.player->MoveSpeed;
  buffs->ApplyBuff(Type::SpawnRate, 1.2f, 600.0f, "Lure Scent");
  Until(3.0);
  // The factor 1.2 is reported as 20 percent. Three seconds of updates with a single line show
  // that it is logged on applying and not on each update.
  EXPECT_EQ(log.count_containing("Rare creature spawn rate increased by 20"), 1u);
  EXPECT_FLOAT_EQ(scene.player->PlayerAttack(), attack);
  EXPECT_FLOAT_EQ(scene.player->MoveSpeed, speed);
  EXPECT_TRUE(buffs->IsActive(Type::SpawnRate));
}

TEST_F(BuffScene, TheDefenceBuffMultipliesTheEquipmentDefence) {
  scene.player->DefenseBonus = 8;
  // Despite the name, the result is the equipment defence times the factor: 8 without a buff, and
  // 8 x 1.25 = 10 with it.
  EXPECT_FLOAT_EQ(buffs->GetDefenseMultiplier(), 8.0f);
  buffs->ApplyBuff(Type::Defense, 1.25f, 30.0f, "Ironhide Draught");
  EXPECT_FLOAT_EQ(buffs->GetDefenseMultiplier(), 10.0f);
  buffs->RemoveBuff(Type::Defense);
  EXPECT_FLOAT_EQ(buffs->GetDefenseMultiplier(), 8.0f);
}

// The two animals and the player each stand 1 unit from the centre of the bomb, so what differs
// between them is not the distance but what they are.
TEST_F(BuffScene, AFrostBombHitsEachAnimalOnceAndSlowsThoseThatMove) {
  zevo_test::TestCreature* animal = Animal({20.0f, 0.0f, 20.0f}, 10.0f);
  zevo_test::TestCreature* still = Animal({22.0f, 0.0f, 20.0f}, 0.0f);
  const float playerHealth = scene.playerAnimal->Health;
  // The player is put inside the area so that unchanged health proves an exception and not a miss.
  scene.playerAnimal->transform().set_position({21.0f, 0.0f, 21.0f});
  scene.Frames(1);
  const double start = Now();

  // Damage 120 within a radius of 8, then a slow of 0.4 for 5 seconds: health 1000 - 120 = 880,
  // speed 10 x (1 - 0.4) = 6.
  buffs->UseFrostBomb({21.0f, 0.0f, 20.0f}, 120.0f, 8.0f, 5.0f, 0.4f);
  EXPECT_FLOAT_EQ(animal->Health, 880.0f);  // three colliders, one loss
  EXPECT_FLOAT_EQ(animal->speed, 6.0f);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, 0.6f);
  EXPECT_FLOAT_EQ(still->Health, 880.0f);
  EXPECT_FLOAT_EQ(still->speed, 0.0f);
  EXPECT_EQ(buffs->frostBombTargets.size(), 1u);  // the still one is not recorded
  EXPECT_FLOAT_EQ(scene.playerAnimal->Health, playerHealth);

  Until(start + 2.0);
  // Read directly before the second bomb, so the recovery since the first one does not blur the
  // expected loss of 120.
  const float health = animal->Health;  // the vitals recover meanwhile
  buffs->UseFrostBomb({21.0f, 0.0f, 20.0f}, 120.0f, 8.0f, 5.0f, 0.4f);
  EXPECT_FLOAT_EQ(animal->Health, health - 120.0f);
  EXPECT_FLOAT_EQ(animal->speed, 6.0f);  // back to 10 first, then slowed again
  // Past the first bomb's end at 5 seconds but before the second's at 2 + 5 = 7, so an end left
  // over from the first would show here.
  Until(start + 6.0);
  EXPECT_FLOAT_EQ(animal->speed, 6.0f);  // the first slow's end is gone with it
  Until(start + 7.7);
  EXPECT_FLOAT_EQ(animal->speed, 10.0f);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, 1.0f);
  // Zero marks that no slow is running once the speeds are restored.
  EXPECT_FLOAT_EQ(buffs->frostBombEndTime, 0.0f);
}

TEST_F(BuffScene, ASlowedAnimalDestroyedBeforeTheRestoreIsPassedOver) {
  zevo_test::TestCreature* animal = Animal({20.0f, 0.0f, 20.0f}, 10.0f);
  zevo_test::TestCreature* other = Animal({21.0f, 0.0f, 20.0f}, 10.0f);
  buffs->UseFrostBomb({20.0f, 0.0f, 20.0f}, 120.0f, 8.0f, 5.0f, 0.4f);
  // The animal is recorded as slowed when it goes, so the restore meets an entry whose animal no
  // longer exists. It must still reach the other animal and empty the list.
  scene.world.destroy(&animal->node());
  Until(Now() + 6.0);
  EXPECT_FLOAT_EQ(other->speed, 10.0f);
  EXPECT_TRUE(buffs->frostBombTargets.empty());
}

// ---------------------------------------------------------------- potions

// The buff scene with the player's bag and the game's English texts, in a scene of the given name
// (the scene's own objects are kept across its load).
struct PotionScene : BuffScene {
  zevo_test::ItemContent content;
  // Made on the first call of Bag(), not in the constructor, so a test can load its scene first.
  PlayerInventory* bag = nullptr;

  PotionScene() {
    // Both at once: the build's scene list is read at the first load.
    for (const char* name : {"GameScene", "HomeScene"}) content.Scene(name, R"({"nodes": []})");
  }
  void Load(const std::string& sceneName) {
    // Keeping the roots carries the player, the buff manager and any bag into the loaded scene.
    // The loop runs over a copy of the list, so it is not disturbed if keeping a root changes the
    // original.
    for (engine::Node* root : std::vector<engine::Node*>(scene.world.roots())) scene.world.keep_across_loads(root);
    ASSERT_TRUE(engine::scenes(scene.world).load(sceneName));
    scene.Frames(3);
    ASSERT_EQ(engine::scenes(scene.world).active_scene_name(), sceneName);
    zevo_test::ItemContent::LoadEnglish();
  }
  // The name gives only the asset's path; the kind decides what a use does, and where names the
  // scene in which it may be used. All potions share one pair of text terms.
  void Potion(const std::string& name, const std::string& kind, float value, const std::string& where = "All") {
    content.Asset("Inventory/" + name,
                  R"({"type": "PotionItem", "maxStack": 10, "toolTip_Term_Name": "Item_BerserkTonic",
                      "toolTip_Term_Des": "Item_BerserkTonicDes", "CurrentType": ")" +
                      kind + R"(", "CurrentUsageScene": ")" + where +
                      R"(", "usageValue": )" + std::to_string(value) + "}");
  }
  PlayerInventory& Bag() {
    // The bag sits on the player's own node and gets one frame to start before a test touches its
    // slots. Later calls return the same bag.
    if (!bag) {
      bag = scene.playerAnimal->node().add_component<PlayerInventory>();
      scene.Frames(1);
    }
    return *bag;
  }
  void Give(const std::string& name, int amount) {
    // Overwrites the first slot directly, so whatever an earlier case left there does not matter.
    Bag().slots[0] = ItemSlot(Item(name, "Item_BerserkTonic"), amount);
  }
};

TEST_F(PotionScene, HealthAndManaAreCappedAndEachUseTakesOneUnitThatTheStoreForgets) {
  Load("GameScene");
  Potion("Blood", "Health", 30.0f);
  Potion("Mana", "Mana", 30.0f);
  struct Case {
    const char* potion;
    float before, after;
  };
  // Each potion gives 30: from 90 the result is cut to the cap of 100, while from 50 it is the
  // plain sum of 80.
  for (const Case& c : {Case{"Blood", 90.0f, 100.0f}, Case{"Blood", 50.0f, 80.0f}, Case{"Mana", 90.0f, 100.0f}}) {
    SCOPED_TRACE(std::string(c.potion) + " at " + std::to_string(c.before));
    const bool blood = std::string(c.potion) == "Blood";
    (blood ? scene.playerAnimal->Health : scene.player->CurrentMana) = c.before;
    // Two units, so the first use shows the count going down and the second shows the slot
    // becoming empty.
    Give(c.potion, 2);
    Bag().UseItem(0);
    EXPECT_FLOAT_EQ(blood ? scene.playerAnimal->Health : scene.player->CurrentMana, c.after);
    EXPECT_EQ(Bag().slots[0].amount, 1);
    Bag().UseItem(0);
    EXPECT_TRUE(Bag().slots[0].IsEmpty());
    // The stored bag agrees: a bag loaded from the store holds nothing in that slot.
    engine::Node* other = scene.world.create_node("Other");
    // A second inventory that reads the same store. It would still show a potion if emptying the
    // slot had not been saved.
    PlayerInventory* loaded = other->add_component<PlayerInventory>();
    scene.Frames(1);
    EXPECT_TRUE(loaded->slots[0].IsEmpty());
    scene.world.destroy(other);
  }
}

TEST_F(PotionScene, APotionOfTheWrongSceneStaysAndOnlyTheGameScenesOneSaysSo) {
  struct Case {
    const char* scene;
    const char* where;
    bool tip;
  };
  Potion("Tonic", "BerserkTonic", 0.0f, "GameScene");
  Potion("Home", "BerserkTonic", 0.0f, "HomeScene");
  // The middle value is the potion's name, not a scene. The potion for the game scene is tried at
  // home and must show the tip; the one for home is tried in the game scene and must stay silent.
  const Case c1{"HomeScene", "Tonic", true}, c2{"GameScene", "Home", false};
  for (const Case& c : {c1, c2}) {
    SCOPED_TRACE(c.scene);
    Load(c.scene);
    // Remembered so that silence can be checked as "the newest toast is still the same one", even
    // when older toasts are present.
    engine::Node* before = scene.NewestToast();
    Give(c.where, 1);
    Bag().UseItem(0);
    EXPECT_EQ(Bag().slots[0].amount, 1);
    EXPECT_FALSE(buffs->IsActive(Type::Attack));
    engine::Node* toast = scene.NewestToast();
    if (c.tip) {
      ASSERT_NE(toast, nullptr);
      EXPECT_EQ(zevo_test::SpawnerScene::Line(toast, "Description")->text(), LocalizedTerm("Tips_ItemUsageScene"));
      // If the term were missing, both sides of the comparison above could be empty and still
      // agree.
      EXPECT_FALSE(LocalizedTerm("Tips_ItemUsageScene").empty());
    } else {
      EXPECT_EQ(toast, before);
    }
  }
}

// One use of each kind, all on the same player and in this order. Each case checks that the effect
// was asked for and that the unit was used up.
TEST_F(PotionScene, EveryKindAsksForItsEffect) {
  Load("GameScene");
  // A round speed for the haste case: 20 x 1.2 = 24. The factor is not taken from the potion's
  // value, which is 7 for every kind here.
  scene.player->MoveSpeed = 20.0f;
  struct Case {
    const char* kind;
    std::function<bool()> done;
  };
  // A static flag, so it is cleared first; otherwise the first case could pass without the potion
  // doing anything.
  PlayerPrefsKey::HaveUseRevival = false;
  const float skill = scene.player->skillExperience;
  const Case cases[] = {
      {"Revival", [] { return PlayerPrefsKey::HaveUseRevival; }},
      {"SkillExperience", [&] { return scene.player->skillExperience == skill + 7.0f; }},
      {"LevelExperience", [&] { return scene.player->CurrentLevel == 2; }},
      {"BerserkTonic", [&] { return buffs->IsActive(Type::Attack); }},
      {"IronhideDraught", [&] { return buffs->IsActive(Type::Defense); }},
      {"HasteElixir", [&] { return scene.player->MoveSpeed == 24.0f; }},
      {"LureScent", [&] { return buffs->IsActive(Type::SpawnRate); }},
      {"Box", [] { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Potion(std::string("P") + c.kind, c.kind, 7.0f);
    // Dropped so that the item is looked up afresh after its asset has just been written.
    ScriptableItem::ClearCache();
    Give(std::string("P") + c.kind, 1);
    engine::LogCapture quiet;
    Bag().UseItem(0);
    EXPECT_TRUE(c.done());
    EXPECT_TRUE(Bag().slots[0].IsEmpty());
  }
}

TEST_F(PotionScene, AFrostBombWhileSwimmingIsCentredOnThePlayerWithTheWaterEffect) {
  Load("GameScene");
  Potion("Frost", "FrostBomb", 0.0f);
  // Seven below the player: inside the bomb at the player, far from the one thrown ahead and up.
  scene.playerAnimal->transform().set_position({30.0f, 0.0f, 30.0f});
  zevo_test::TestCreature* below = Animal({30.0f, -7.0f, 30.0f}, 10.0f);
  // Templates with nothing but a name, so that the effect shown can be found in the world by that
  // name.
  for (const char* effect : {"FrostBombWater", "FrostBombMobile"}) {
    content.Asset(std::string("ItemEffect/") + effect, std::string(R"({"template": {"name": ")") + effect + "\"}}");
  }
  const engine::Vec3 me = scene.playerAnimal->transform().position();
  // The throw goes 2 ahead and 6 up. The animal 7 below the player is then 13 lower and 2 aside,
  // about 13.2 away, against 7 from the player.
  const engine::Vec3 thrown = me + scene.playerAnimal->transform().forward() * 2.0f + engine::Vec3{0.0f, 6.0f, 0.0f};
  // The dry throw goes first because it must miss: the health is still 1000 when the bomb under
  // water takes its 120.
  for (const bool swimming : {false, true}) {
    SCOPED_TRACE(swimming);
    scene.playerAnimal->IsInWater = swimming;
    Give("Frost", 1);
    engine::LogCapture quiet;
    Bag().UseItem(0);
    EXPECT_FLOAT_EQ(below->Health, swimming ? 880.0f : 1000.0f);
    EXPECT_FLOAT_EQ(below->speed, swimming ? 6.0f : 10.0f);
    const engine::Node* shown = scene.world.find_node(swimming ? "FrostBombWater" : "FrostBombMobile");
    ASSERT_NE(shown, nullptr) << "the bomb's effect for its medium";
    EXPECT_LT(engine::distance(shown->transform().position(), swimming ? me : thrown), 1e-3f);
  }
}

}  // namespace
