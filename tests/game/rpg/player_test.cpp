// The player's progression: levels from experience with the stored keys and their events, the
// level cap, mana recovery, the vitals' first load per app run, the damaged stored level, and the
// bonuses, speed and attack read by the other subsystems.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// The store is looked up through engine::app() on each call and no reference is kept, so a test
// that restarts the app goes on with the store of the current run.
engine::KeyValueStore& store() { return engine::app().store(); }

// A scene with the player's animal and its Player, started (the start step has run).
struct PlayerScene {
  // The scene is declared before the two pointers, which own nothing: they point at components on
  // the scene's nodes and are useless once it is gone.
  zevo_test::CreatureScene scene;
  zevo_test::TestCreature* animal = nullptr;
  Player* player = nullptr;

  PlayerScene() {
    animal = scene.Spawn({0.0f, 0.0f, 5.0f}, [](zevo_test::TestCreature& c) { c.IsPlayer = true; });
    animal->loop = 0;  // keeps the vitals tick out of the measured seconds
    // Player goes on the animal's own node, next to the creature, and the frame that follows lets
    // it load its stored values. A test must therefore fill the store before it builds a
    // PlayerScene.
    player = animal->node().add_component<Player>();
    scene.Frames(1);
  }
  void Seconds(double s) { scene.world.run_for(s, 0.02); }
};

// A fresh app run with the analytics service started, so progression events can be read.
struct PlayerRun : ::testing::Test {
  zevo_test::FreshApp app;
  // The sink is handed to the platform and also held here, so a test can read or clear what the
  // services have sent.
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;

  PlayerRun() {
    // The first-load flags are static and outlive a test, so they are reset before the run and
    // again in the destructor. Otherwise an earlier test would decide whether the vitals start
    // full.
    PlayerPrefsKey::ResetRunState();
    // The platform needs the app's folder, so it is built after the app; being declared later, it
    // is also destroyed first.
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
  }
  ~PlayerRun() override { PlayerPrefsKey::ResetRunState(); }

  // Returns the level names in the order they were sent, skipping other event types. The fixed
  // parts of each progression event are checked on the way, so a malformed one fails the calling
  // test but is still collected.
  std::vector<std::string> LevelEvents() const {
    std::vector<std::string> out;
    for (const auto& e : sink->events()) {
      if (e.type != engine::AnalyticsEventType::Progression) continue;
      EXPECT_EQ(e.progression_status, engine::AnalyticsProgressionStatus::Complete);
      EXPECT_EQ(e.progression[0], "Player");
      EXPECT_EQ(e.progression[2], "LevelProgress");
      out.push_back(e.progression[1]);
    }
    return out;
  }
};

TEST_F(PlayerRun, ExperienceRaisesLevelsAndStoresWhatRemains) {
  struct Case {
    float gain;
    int level;
    float exp;
    std::vector<std::string> events;
  };
  // A gain of 70 pays 5 + 20 + 40 = 65 and leaves 5, short of the 100 that level 4 asks for. A
  // gain of 5 meets the first threshold exactly and still levels up; 4 stays below it.
  const Case cases[] = {
      {70.0f, 4, 5.0f, {"Level_2", "Level_3", "Level_4"}},  // 5, 20 and 40 are consumed
      {5.0f, 2, 0.0f, {"Level_2"}},
      {4.0f, 1, 4.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    // The cases share one app, so without this the level stored by the 70 case would be the
    // starting level of the next.
    store().delete_all();
    sink->clear();
    PlayerScene s;
    s.scene.world.create_node("Analytics")->add_component<AnalyticsManager>();
    s.scene.Frames(3);  // the analytics service reports its start
    sink->clear();
    // Both vitals are lowered first, so that the refill by a level-up can be seen.
    s.animal->Health = 30.0f;
    s.player->CurrentMana = 10.0f;

    s.player->AddLevelExp(c.gain);
    EXPECT_EQ(s.player->CurrentLevel, c.level);
    EXPECT_FLOAT_EQ(s.player->CurrentExp, c.exp);
    EXPECT_FLOAT_EQ(store().get_float("PlayerLevelExp", -1.0f), c.exp);
    // The fallback of -1 stands for a missing key: a gain too small for a level stores the
    // experience but no level.
    EXPECT_EQ(store().get_int("PlayerLevel", -1), c.level == 1 ? -1 : c.level) << "written only by a level-up";
    EXPECT_EQ(LevelEvents(), c.events);
    if (c.level > 1) {
      EXPECT_EQ(s.animal->Health, s.animal->MaxHealth) << "a level-up heals";
      EXPECT_EQ(s.player->Health, s.animal->MaxHealth);
      EXPECT_EQ(s.player->CurrentMana, 100.0f);
    }
  }

  // The next scene starts from the stored values.
  PlayerScene next;
  // The last case gained only 4, so no level key exists and the level falls back to 1, while the 4
  // points come from the store.
  EXPECT_EQ(next.player->CurrentLevel, 1);
  EXPECT_FLOAT_EQ(next.player->CurrentExp, 4.0f);
}

TEST_F(PlayerRun, AtTheLevelCapExperienceChangesNothing) {
  store().set_int("PlayerLevel", 50);
  store().set_float("PlayerLevelExp", 7.0f);
  PlayerScene s;
  s.scene.world.create_node("Analytics")->add_component<AnalyticsManager>();
  s.scene.Frames(3);
  ASSERT_EQ(s.player->CurrentLevel, 50);
  // The experience is already in memory, so removing the key leaves CurrentExp at 7 and makes any
  // later write show up as a key that exists again.
  store().delete_key("PlayerLevelExp");
  s.player->AddLevelExp(100000.0f);
  EXPECT_EQ(s.player->CurrentLevel, 50);
  EXPECT_FLOAT_EQ(s.player->CurrentExp, 7.0f);
  EXPECT_FALSE(store().has_key("PlayerLevelExp")) << "nothing is stored at the cap";
  // The sink was not cleared after the start, so this also shows that loading a stored level sends
  // no level event.
  EXPECT_TRUE(LevelEvents().empty());
}

TEST_F(PlayerRun, AGainThatReachesTheCapKeepsLevellingAtTheCap) {
  store().set_int("PlayerLevel", 49);  // 4900 leaves level 49, 5000 each further level-up at 50
  PlayerScene s;
  s.scene.world.create_node("Analytics")->add_component<AnalyticsManager>();
  s.scene.Frames(3);
  sink->clear();
  // The cap stops a gain only on entry. From 15023, 4900 lifts 49 to 50, two further payments of
  // 5000 level up at 50 again, and 123 remains, giving three events with the same name.
  s.player->AddLevelExp(4900.0f + 2 * 5000.0f + 123.0f);
  EXPECT_EQ(s.player->CurrentLevel, 50);
  EXPECT_FLOAT_EQ(s.player->CurrentExp, 123.0f);
  EXPECT_EQ(store().get_int("PlayerLevel", 0), 50);
  EXPECT_EQ(LevelEvents(), (std::vector<std::string>{"Level_50", "Level_50", "Level_50"}));
}

TEST_F(PlayerRun, AStoredLevelOutsideTheTablesIsClampedWithOneWarning) {
  const int stored[] = {0, -3, 77};
  const int expected[] = {1, 1, 50};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(stored[i]);
    store().set_int("PlayerLevel", stored[i]);
    // The capture starts before the scene because the level is loaded, and the warning written,
    // while the scene starts.
    engine::LogCapture log;
    PlayerScene s;
    EXPECT_EQ(s.player->CurrentLevel, expected[i]);
    EXPECT_EQ(log.count_containing("stored level"), 1u);
    // Attack and needed experience are looked up by level, so positive values show that the
    // clamped level has an entry in both tables.
    EXPECT_GT(s.player->GetBaseAttack(), 0.0f);
    EXPECT_GT(s.player->LevelExpNeeded(), 0.0f);
  }
}

TEST_F(PlayerRun, ManaRecoversOnePointASecondUpToTheCap) {
  PlayerScene s;
  s.player->CurrentMana = 97.0f;
  // The extra 0.05 seconds puts the check clearly past the second whole point: 97 + 2 = 99. The
  // next second reaches 100, and further time adds nothing.
  s.Seconds(2.05);
  EXPECT_EQ(s.player->CurrentMana, 99.0f);
  s.Seconds(1.0);
  EXPECT_EQ(s.player->CurrentMana, 100.0f);
  s.Seconds(2.0);
  EXPECT_EQ(s.player->CurrentMana, 100.0f);

  s.player->CurrentMana = 97.0f;
  // Recovery depends on the player's own Health field; the animal is left alone here.
  s.player->Health = 0.0f;  // the mirror of a dead animal
  s.Seconds(3.0);
  EXPECT_EQ(s.player->CurrentMana, 97.0f);
  s.player->Health = 50.0f;
  // Health is back above zero by now, so only the disabled component can be what stops the
  // recovery.
  s.player->set_enabled(false);
  s.Seconds(3.0);
  EXPECT_EQ(s.player->CurrentMana, 97.0f);

  s.player->AddMana(-30.0f);  // casting pays with no lower bound here
  EXPECT_EQ(s.player->CurrentMana, 67.0f);
  // 67 + 50 would be 117; the upper bound cuts it to 100.
  s.player->AddMana(50.0f);
  EXPECT_EQ(s.player->CurrentMana, 100.0f);
}

TEST_F(PlayerRun, VitalsStartFullOncePerRunAndLoadAfterwards) {
  // Five different values, none of them 100, so a vital that was loaded, or read from another's
  // key, would be noticed.
  store().set_float("PlayerMana", 20.0f);
  store().set_float("PlayerWater", 21.0f);
  store().set_float("PlayerFood", 22.0f);
  store().set_float("PlayerStamina", 23.0f);
  store().set_float("PlayerHealth", 24.0f);
  {
    PlayerScene first;
    // Health is loaded by the first RefreshEquip of a player and not by the start step, so the
    // call has to come before the health checks.
    first.player->RefreshEquip();
    EXPECT_EQ(first.player->CurrentMana, 100.0f);
    EXPECT_EQ(first.animal->Water, 100.0f);
    EXPECT_EQ(first.animal->Food, 100.0f);
    EXPECT_EQ(first.animal->Stamina, 100.0f);
    EXPECT_EQ(first.animal->Health, 100.0f);
    for (const char* key : {"PlayerMana", "PlayerWater", "PlayerFood", "PlayerStamina", "PlayerHealth"}) {
      EXPECT_EQ(store().get_float(key, 0.0f), 100.0f) << key;
    }
  }
  // A later scene of the same run loads what was stored since.
  store().set_float("PlayerMana", 40.0f);
  store().set_float("PlayerWater", 41.0f);
  store().set_float("PlayerHealth", 44.0f);
  {
    PlayerScene second;
    second.player->RefreshEquip();
    EXPECT_EQ(second.player->CurrentMana, 40.0f);
    EXPECT_EQ(second.animal->Water, 41.0f);
    EXPECT_EQ(second.animal->Health, 44.0f);
    // The store still holds 44, so a second load would show as 44 instead of 10.
    second.animal->Health = 10.0f;
    second.player->RefreshEquip();
    EXPECT_EQ(second.animal->Health, 10.0f) << "only the first refresh of a player loads health";
  }
  // A new run starts full again.
  app.restart();
  // The flags belong to PlayerPrefsKey and not to the app, so a new run takes this reset as well
  // as the restart.
  PlayerPrefsKey::ResetRunState();
  PlayerScene third;
  EXPECT_EQ(third.player->CurrentMana, 100.0f);
  EXPECT_EQ(third.animal->Water, 100.0f);
}

TEST_F(PlayerRun, AVitalNeverStoredLoadsFull) {
  // With the flags down the vitals take the loading path although nothing is stored, which leaves
  // the fallback of 100.
  PlayerPrefsKey::IsFirstLoadMana = PlayerPrefsKey::IsFirstLoadSurvival = PlayerPrefsKey::IsFirstLoadHealth = false;
  PlayerScene s;
  s.player->RefreshEquip();
  EXPECT_EQ(s.player->CurrentMana, 100.0f);
  EXPECT_EQ(s.animal->Food, 100.0f);
  EXPECT_EQ(s.animal->Health, 100.0f);
}

TEST_F(PlayerRun, HeadsUpDisplayFollowsLevelAndExperience) {
  PlayerScene s;
  engine::Node* hud = s.scene.world.create_node("Canvas");
  // The display is created after the player has started, and no frame runs before the checks, so
  // AddLevelExp and AddMana must reach it at the time of the call.
  auto* ui = hud->add_component<UIMainScene>();
  ui->PlayerLevelExp = s.scene.world.create_node("LevelExp", hud)->add_component<engine::UiImage>();
  ui->PlayerMana = s.scene.world.create_node("Mana", hud)->add_component<engine::UiImage>();
  ui->TextLevel = s.scene.world.create_node("Level", hud)->add_component<engine::UiText>();
  s.player->AddLevelExp(70.0f);
  EXPECT_EQ(ui->TextLevel->text(), "4");
  EXPECT_FLOAT_EQ(ui->PlayerLevelExp->fill_amount(), 5.0f / 100.0f);
  // The level-ups have just refilled the mana to 100, so paying 50 leaves half a bar.
  s.player->AddMana(-50.0f);
  EXPECT_FLOAT_EQ(ui->PlayerMana->fill_amount(), 0.5f);
}

TEST_F(PlayerRun, TablesAttackSpeedAndSingletons) {
  PlayerScene s;
  EXPECT_EQ(Player::Instance.get(), s.player);
  EXPECT_EQ(Player::player.get(), &s.animal->node());
  EXPECT_EQ(s.player->PlayerCreature.get(), s.animal);

  struct Row {
    int level;
    int exp;
    float attack;
  };
  // The attack values follow 1 + 0.2 per level, for example 1 + 0.2 * 11 = 3.2. The rows from
  // level 10 up need 100 experience per level, while levels 1 and 4 do not fit that rule.
  for (const Row& r : {Row{1, 5, 1.2f}, Row{4, 100, 1.8f}, Row{10, 1000, 3.0f}, Row{11, 1100, 3.2f},
                       Row{20, 2000, 5.0f}, Row{50, 5000, 11.0f}}) {
    s.player->CurrentLevel = r.level;
    EXPECT_EQ(s.player->LevelExpNeeded(), static_cast<float>(r.exp)) << r.level;
    EXPECT_NEAR(s.player->GetBaseAttack(), r.attack, 1e-5f) << r.level;
    EXPECT_NEAR(s.player->PlayerAttack(), r.attack, 1e-5f) << "no attack buff is active";
  }

  s.player->MoveSpeed = 24.0f;
  s.player->SpeedBonus = 3;
  EXPECT_EQ(s.player->Speed(), 27.0f);
  // The refresh works the bonus out again from the equipped items, so the 3 set by hand is lost
  // and 24 + 0 remains.
  s.player->RefreshEquip();
  EXPECT_EQ(s.player->Speed(), 24.0f) << "no equipped item lends speed";
  EXPECT_EQ(s.animal->MaxHealth, 100.0f);

  s.player->AddSkillExp(30.0f);
  // A negative amount is accepted and the running total is stored: 30 - 12.5 = 17.5.
  s.player->AddSkillExp(-12.5f);
  EXPECT_FLOAT_EQ(s.player->skillExperience, 17.5f);
  EXPECT_FLOAT_EQ(store().get_float("PlayerSkillExp", 0.0f), 17.5f);
}

TEST_F(PlayerRun, AnEndlessGainIsRefused) {
  PlayerScene s;
  engine::LogCapture log;
  // Infinity stays infinite whatever is subtracted, and levelling goes on at the cap, so such a
  // gain would never be used up. NaN would spoil the stored total. Each is refused with one log
  // line, before level or experience change.
  s.player->AddLevelExp(std::numeric_limits<float>::infinity());
  s.player->AddLevelExp(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(s.player->CurrentLevel, 1);
  EXPECT_EQ(s.player->CurrentExp, 0.0f);
  EXPECT_EQ(log.count_containing("AddLevelExp ignores"), 2u);
}

}  // namespace
