// The skill model: learning and upgrading with its payments, records, bus message and event; the
// cast flow on the game clock; the saved records across app runs; the skill bar; the definition
// table's failures; the skill buffs' expiry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "game/rpg/skills.hpp"
#include "game/services/analytics_manager.hpp"
#include "tests/game/rpg/skill_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using zevo_test::SkillScene;

// Looks the store up through the app at each call, so no test holds a reference to it across
// app.restart().
engine::KeyValueStore& store() { return engine::app().store(); }

// Members are built in this order and destroyed in reverse. The app's folder and the sink must
// exist before the platform that takes them, and the scene comes last so that it is gone before
// the content's destructor clears the skill table and the run state.
struct SkillRun : ::testing::Test {
  zevo_test::FreshApp app;
  zevo_test::SkillContent content;
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform =
      std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
  // Held by pointer so that a test can drop the scene early, then restart the app and build a
  // second one, or use a different kind of scene.
  std::unique_ptr<SkillScene> s = std::make_unique<SkillScene>();

  // A cast that does nothing but can be watched: a passive skill.
  void Passive(const std::string& name, const std::string& more = "") { content.Skill(name, "PassiveSkill", more); }

  // Keeps just the progression events whose second part starts with "Skill_" and joins their three
  // parts with slashes, so other events that reach the sink don't disturb a comparison of the
  // whole list.
  std::vector<std::string> SkillEvents() const {
    std::vector<std::string> out;
    for (const auto& e : sink->events()) {
      if (e.type == engine::AnalyticsEventType::Progression && e.progression[1].starts_with("Skill_")) {
        out.push_back(e.progression[0] + "/" + e.progression[1] + "/" + e.progression[2]);
      }
    }
    return out;
  }
};

// A requirement is the base value plus the bonus times the level the skill has before the upgrade.
// Learning (0 -> 1) takes player level 5 and 100 experience; 1 -> 2 takes 5 + 2 = 7 and 100 + 50 =
// 150.
TEST_F(SkillRun, UpgradesPayTheRequirementOfTheLevelTheyLeave) {
  Passive("Roar", R"("maxLevel": 3, "requiredLevel": {"baseValue": 5, "bonusPerLevel": 2},
                     "requiredSkillExperience": {"baseValue": 100, "bonusPerLevel": 50})");
  s->AddSkilledPlayer({"Skills/Roar"});
  Player& p = *s->player;
  AnalyticsManager* analytics = s->world.create_node("Analytics")->add_component<AnalyticsManager>();
  ASSERT_NE(analytics, nullptr);
  int messages = 0;
  engine::Connection heard = engine::quest_system(s->world).bus().listen(
      "Upgrade", "Skill", [&](const engine::BusMessage&) { ++messages; });

  // One attempt. The rows run in order on the same skill, so its level carries over from row to
  // row, while the player's level and experience are set anew for each.
  struct Step {
    int playerLevel;
    float exp;
    bool ok;
    int level;     // afterwards
    float left;    // skill experience afterwards
  };
  const Step steps[] = {
      {4, 100.0f, false, 0, 100.0f},  // learning needs level 5
      {5, 99.0f, false, 0, 99.0f},    // one short changes nothing
      {5, 100.0f, true, 1, 0.0f},     // exactly enough leaves 0
      {6, 500.0f, false, 1, 500.0f},  // 1 -> 2 needs level 7
      {7, 149.0f, false, 1, 149.0f},  // ... and 150
      {7, 150.0f, true, 2, 0.0f},
  };
  // Grows with successes alone but is compared after every row, so a refused upgrade that clicked
  // would fail the test too.
  int clicks = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "level " << st.playerLevel << " exp " << st.exp);
    p.CurrentLevel = st.playerLevel;
    p.skillExperience = st.exp;
    EXPECT_EQ(s->skills->Upgrade(0), st.ok);
    EXPECT_EQ(s->skills->skills[0].level, st.level);
    EXPECT_FLOAT_EQ(p.skillExperience, st.left);
    if (st.ok) {
      ++clicks;
      // The default of -1 keeps a missing key apart from a stored balance of 0.
      EXPECT_FLOAT_EQ(store().get_float("PlayerSkillExp", -1.0f), st.left);
      // "Roar_1_" is seven characters: name, level and the separators. The timers that follow are
      // left out of the comparison.
      EXPECT_EQ(store().get_string("PlayerSkill0").substr(0, 7), "Roar_" + std::to_string(st.level) + "_");
    }
    s->Frames(1);
    EXPECT_EQ(s->plays().count("ButtonClick"), static_cast<std::size_t>(clicks));
  }
  // Six attempts, two of them successful: the four refusals must send neither a message nor an
  // event.
  EXPECT_EQ(messages, 2);
  EXPECT_EQ(SkillEvents(), (std::vector<std::string>{"Player/Skill_Roar/Level_1", "Player/Skill_Roar/Level_2"}));

  // At the highest level nothing more is learned; a dead animal learns nothing.
  p.CurrentLevel = 50;
  // Far more than any level here asks for. 2 -> 3 costs 200 and leaves 999800, so the refusal
  // after it can come from maxLevel alone.
  p.skillExperience = 1e6f;
  ASSERT_TRUE(s->skills->Upgrade(0));
  EXPECT_FALSE(s->skills->Upgrade(0)) << "level 3 is the highest";
  EXPECT_FALSE(s->skills->Upgrade(7)) << "no skill there";
  s->playerAnimal->Health = 0.0f;
  // Back below the highest level, with experience to spare, so that zero health is the one reason
  // left to refuse.
  s->skills->skills[0].level = 1;
  EXPECT_FALSE(s->skills->Upgrade(0));
  EXPECT_EQ(s->skills->skills[0].level, 1);
}

// No skill here sets a level or experience requirement, so the predecessor is the one thing that
// can block. Crush needs Bite at level 2: it is refused at 1 and allowed at 2.
TEST_F(SkillRun, APredecessorBelowItsLevelBlocks) {
  Passive("Bite", R"("maxLevel": 3)");
  Passive("Crush", R"("maxLevel": 3, "predecessor": "Skills/Bite", "predecessorLevel": 2)");
  Passive("Snap", R"("maxLevel": 3)");
  s->AddSkilledPlayer({"Skills/Bite", "Skills/Crush", "Skills/Snap"});
  s->player->skillExperience = 0.0f;  // every requirement is 0
  // Levels are written directly, not through Upgrade, to place Bite exactly one below the level
  // Crush asks for.
  s->skills->skills[0].level = 1;
  EXPECT_FALSE(s->skills->CanUpgrade(s->skills->skills[1]));
  EXPECT_TRUE(s->skills->CanUpgrade(s->skills->skills[2])) << "no predecessor, no block";
  s->skills->skills[0].level = 2;
  EXPECT_TRUE(s->skills->CanUpgrade(s->skills->skills[1]));
  EXPECT_TRUE(s->skills->HasLearned("Bite"));
  // Being allowed to learn a skill is not having learned it: Crush is still at level 0.
  EXPECT_FALSE(s->skills->HasLearned("Crush"));
}

// Roar casts for 2 seconds, costs 30 mana and cools down for 10, less the player's bonus of 3. The
// clock is set by hand and moved in half-second frames, which land exactly on the end of the cast.
TEST_F(SkillRun, ACastTakesEffectAtItsEndPaysThenAndCoolsDownLessTheBonus) {
  content.Asset("Audios/Growl", R"({"type": "AudioClip", "length": 0.5})");
  Passive("Roar", R"("learnDefault": true, "manaCosts": {"baseValue": 30, "bonusPerLevel": 0}, "castSound": "Audios/Growl",
                     "castTime": {"baseValue": 2, "bonusPerLevel": 0}, "cooldown": {"baseValue": 10, "bonusPerLevel": 0})");
  Passive("Howl", R"("learnDefault": true, "manaCosts": {"baseValue": 20, "bonusPerLevel": 0},
                     "castTime": {"baseValue": 2, "bonusPerLevel": 0})");
  s->AddSkilledPlayer({"Skills/Roar", "Skills/Howl"});
  Player& p = *s->player;
  // Without recovery, a change in mana can come from the casts alone, and the exact values below
  // hold.
  p.recoveryPerTick = 0;
  p.CooldownBonus = 3;
  std::vector<std::string> started, finished;
  auto a = s->skills->onSkillCastStarted.connect([&](Skill k) { started.push_back(k.name); });
  auto b = s->skills->onSkillCastFinished.connect([&](Skill k) { finished.push_back(k.name); });

  s->SetClock(100.0);
  ASSERT_TRUE(s->skills->skills[0].CanCast(&s->playerAnimal->node()));
  s->skills->StartCast(0);
  EXPECT_EQ(started, std::vector<std::string>{"Roar"});
  // Three frames: 100.5, 101 and 101.5. The cast ends at 102, so it must still be running.
  s->RunUntil(101.5, 0.5);
  EXPECT_EQ(s->plays().count("Growl"), 1u) << "the cast sound, once, on the caster";
  EXPECT_TRUE(s->skills->skills[0].IsCasting());
  EXPECT_FALSE(s->skills->skills[0].CanCast(&s->playerAnimal->node()));
  EXPECT_TRUE(finished.empty());
  EXPECT_FLOAT_EQ(p.CurrentMana, 100.0f) << "mana is paid at the end";
  // One more frame brings the clock to exactly 102, and the effect belongs to that frame, not to
  // the one after.
  s->RunUntil(102.0, 0.5);
  EXPECT_EQ(finished, std::vector<std::string>{"Roar"});
  EXPECT_FLOAT_EQ(p.CurrentMana, 70.0f);
  // The cooldown counts from the end of the cast, not from its start: 102 + 10 - 3 = 109.
  EXPECT_FLOAT_EQ(s->skills->skills[0].cooldownEnd, 112.0f - 3.0f);
  // -1 means that no cast is running. An index left here could let the same cast take effect again
  // in the frames that follow.
  EXPECT_EQ(s->skills->current, -1);
  s->Frames(3);
  EXPECT_EQ(finished.size(), 1u) << "one effect per cast";

  // A second start replaces the first: the first never takes effect, costs nothing, starts no cooldown.
  s->SetClock(200.0);
  // Howl would end at 202. Roar takes its place at 201 and ends at 203, so running to 203.5 passes
  // both ends and would show a Howl that still took effect.
  s->skills->StartCast(1);
  s->RunUntil(201.0, 0.5);
  s->skills->StartCast(0);
  s->RunUntil(203.5, 0.5);
  EXPECT_EQ(finished, (std::vector<std::string>{"Roar", "Roar"}));
  // 70 less Roar's 30. Had Howl been paid as well, 20 would be left.
  EXPECT_FLOAT_EQ(p.CurrentMana, 40.0f);
  EXPECT_LE(s->skills->skills[1].cooldownEnd, 200.0f);
}

// A record is four fields joined by '_': name, level, end of cast, end of cooldown. Levels always
// come back from it, but the timers are dropped by the first load after ResetRunState and kept by
// later ones.
TEST_F(SkillRun, SavedRecordsCarryLevelsAcrossRunsAndTimersWithinOne) {
  Passive("Roar", R"("maxLevel": 5, "cooldown": {"baseValue": 2, "bonusPerLevel": 0})");
  Passive("Howl", R"("maxLevel": 5)");
  s->AddSkilledPlayer({"Skills/Roar", "Skills/Howl"});
  s->SetClock(98.0);
  s->skills->skills[0].level = 3;
  s->skills->skills[0].cooldownEnd = 102.0f;
  s->RunUntil(100.0, 0.5);
  PlayerPrefsKey::SaveSkills(*s->skills);
  // No cast was started, so the cast field holds the present clock, 100. The cooldown still has
  // two seconds to run and keeps its end, 102.
  EXPECT_EQ(store().get_string("PlayerSkill0"), "Roar_3_100_102");
  EXPECT_EQ(store().get_string("PlayerSkill1"), "") << "a skill not learned is stored empty";

  // Levels outside 1..maxLevel clamp; a record of another length or an unknown skill is passed over.
  store().set_string("PlayerSkill1", "Howl_9_1_2");
  // The old scene goes before the app restarts. Resetting the run state then makes the next load
  // count as the first of a run, and clearing the cache makes the new scene look its definitions
  // up afresh.
  s.reset();
  app.restart();
  PlayerPrefsKey::ResetRunState();
  ScriptableSkill::ClearCache();
  // The player has no skill of this name, so loading must pass the record over and still restore
  // the two before it.
  store().set_string("PlayerSkill2", "Ghost_2_0_0");
  s = std::make_unique<SkillScene>();
  s->AddSkilledPlayer({"Skills/Roar", "Skills/Howl"});  // the bar's start step loads
  EXPECT_EQ(s->skills->skills[0].level, 3);
  EXPECT_EQ(s->skills->skills[0].cooldownEnd, 0.0f) << "the first load of a run zeroes the timers";
  // The stored 9 is above maxLevel and comes down to 5.
  EXPECT_EQ(s->skills->skills[1].level, 5);
  // The store itself now holds the zeroed timers and the clamped level, not just the skills in
  // memory.
  EXPECT_EQ(store().get_string("PlayerSkill0"), "Roar_3_0_0");
  EXPECT_EQ(store().get_string("PlayerSkill1"), "Howl_5_0_0");

  // A level of 0 is raised to 1, the low end of the range. The Howl record below has three fields
  // instead of four and is ignored whole, so Howl stays at 5 and does not drop to 2.
  store().set_string("PlayerSkill0", "Roar_0_7.5_12.25");
  store().set_string("PlayerSkill1", "Howl_2_1");
  PlayerPrefsKey::LoadSkills(*s->skills);
  EXPECT_EQ(s->skills->skills[0].level, 1);
  EXPECT_FLOAT_EQ(s->skills->skills[0].castTimeEnd, 7.5f) << "later loads keep the timers";
  EXPECT_FLOAT_EQ(s->skills->skills[0].cooldownEnd, 12.25f);
  EXPECT_EQ(s->skills->skills[1].level, 5);
}

// SaveData is given no skills and has to find the player's by itself. The fixture's scene is
// dropped first so that the world with "GameScene" loaded and its one player are the ones it
// finds.
TEST_F(SkillRun, SaveDataStoresTheSkillsInTheGameScene) {
  Passive("Roar", R"("maxLevel": 5)");
  content.Scene("GameScene", R"({"nodes": [{"name": "Ground"}]})");
  s.reset();
  zevo_test::CreatureScene scene(false, false);
  ASSERT_TRUE(engine::scenes(scene.world).load("GameScene"));
  scene.Frames(2);
  // Checked before going on, because the save under test depends on this scene being the active
  // one.
  ASSERT_EQ(engine::scenes(scene.world).active_scene_name(), "GameScene");
  scene.MakeCamera();
  PlayerSkills* skills = nullptr;
  zevo_test::TestCreature* animal = scene.Spawn({0.0f, 0.0f, 5.0f}, [&](zevo_test::TestCreature& c) {
    c.IsPlayer = true;
    skills = c.node().add_component<PlayerSkills>();
    skills->defaultSkills.push_back({"Skills/Roar", engine::assets().load<ScriptableSkill>("Skills/Roar")});
  });
  animal->node().add_component<Player>();
  // The frame turns defaultSkills into the skills list. Before it, skills[0] might not exist.
  scene.Frames(1);
  skills->skills[0].level = 2;
  PlayerPrefsKey::SaveData({}, engine::Quat::identity(), false, false);
  EXPECT_EQ(store().get_string("PlayerSkill0").substr(0, 7), "Roar_2_");
}

// Eight skills against six slots: the last two start outside the bar, and Skill7 gets in only by
// being dragged from the skill list.
TEST_F(SkillRun, TheBarHoldsTheFirstSixSkillsAndItsSlotsMove) {
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i) {
    Passive("Skill" + std::to_string(i));
    paths.push_back("Skills/Skill" + std::to_string(i));
  }
  s->AddSkilledPlayer(paths);
  Skillbar& bar = *s->bar;
  ASSERT_EQ(s->skills->skills.size(), 8u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bar.slots[static_cast<std::size_t>(i)].reference, "Skill" + std::to_string(i));
    EXPECT_EQ(static_cast<int>(bar.slots[static_cast<std::size_t>(i)].hotKey), 49 + i);
  }
  // Dropping a slot on another swaps their references, while each hot key stays with its position.
  bar.OnDragAndDrop_SkillbarSlot_SkillbarSlot(0, 3);
  EXPECT_EQ(bar.slots[0].reference, "Skill3");
  EXPECT_EQ(bar.slots[3].reference, "Skill0");
  EXPECT_EQ(static_cast<int>(bar.slots[0].hotKey), 49) << "hot keys stay";
  // A drag from the skill list overwrites the target slot: Skill1 leaves the bar and nothing moves
  // to make room.
  bar.OnDragAndDrop_SkillsSlot_SkillbarSlot(7, 1);
  EXPECT_EQ(bar.slots[1].reference, "Skill7");
  bar.OnDragAndClear_SkillbarSlot(2);
  EXPECT_EQ(bar.slots[2].reference, "");
  bar.OnDragAndDrop_SkillbarSlot_SkillbarSlot(0, 6);  // outside the bar: nothing
  // Skill indexes run from 0 to 7, so 8 is out of range just as slot 6 is. Slot 0 still holding
  // Skill3 shows that neither call did anything.
  bar.OnDragAndDrop_SkillsSlot_SkillbarSlot(8, 0);
  EXPECT_EQ(bar.slots[0].reference, "Skill3");
  // Each slot has a key of its own, so what is read back shows the swap, the cleared slot and an
  // untouched one.
  bar.SaveSkillbar();
  EXPECT_EQ(store().get_string("Carn_skillbar_0"), "Skill3");
  EXPECT_EQ(store().get_string("Carn_skillbar_2"), "");
  EXPECT_EQ(store().get_string("Carn_skillbar_5"), "Skill5");
}

TEST_F(SkillRun, FailedLookupsLogOncePerNameAndDoNothing) {
  Passive("Roar");
  // Two assets in different folders share the last part of their path, which is the name skills
  // are looked up by. Once the player carries both, Roar is not found either, although its own
  // name is unique.
  content.Asset("Skills/Two", R"({"type": "PassiveSkill", "maxLevel": 2})");
  content.Asset("Skills/Other/Two", R"({"type": "PassiveSkill"})");
  content.Asset("Skills/Bad_Name", R"({"type": "PassiveSkill"})");
  engine::LogCapture lines;
  // A saved record splits into four fields at '_'. A name like Bad_Name would make five, so the
  // loader refuses it here, before it can reach a record.
  EXPECT_FALSE(engine::assets().try_load<ScriptableSkill>("Skills/Bad_Name").ok()) << "'_' joins saved records";

  // No player yet: nothing is found and nothing throws.
  Skill ghost;
  ghost.name = "Roar";
  EXPECT_EQ(ghost.data(), nullptr);
  EXPECT_EQ(ghost.maxLevel(), 0);

  s->AddSkilledPlayer({"Skills/Roar", "Skills/Two", "Skills/Other/Two"});
  const float cooldownBefore = s->skills->skills[0].cooldownEnd;
  const float manaBefore = s->player->CurrentMana;
  s->skills->StartCast(0);
  s->Frames(2);
  EXPECT_EQ(lines.count_containing("multiple ScriptableSkills with the name Two"), 1u) << "once, however often asked";
  EXPECT_EQ(s->skills->skills[0].cooldownEnd, cooldownBefore) << "a cast without its definition does nothing";
  // Not an equality: recovery may raise mana during the two frames, while a paid cast would lower
  // it.
  EXPECT_GE(s->player->CurrentMana, manaBefore);
  EXPECT_EQ(s->skills->skills[0].ToolTip(true), "");
  EXPECT_GE(lines.count_containing("There is no ScriptableSkill with name=Roar"), 1u);
  // The earlier calls have already logged this name, so the count is compared with itself: another
  // lookup, through manaCosts(), must not add a line.
  const std::size_t before = lines.count_containing("There is no ScriptableSkill with name=Roar");
  (void)s->skills->skills[0].manaCosts();
  EXPECT_EQ(lines.count_containing("There is no ScriptableSkill with name=Roar"), before) << "once per name";
}

// Buff time grows like the other values: Rage lasts 5 seconds at level 1 and 5 + 5 = 10 at level
// 2. Calm always lasts 5 and Hide 30.
TEST_F(SkillRun, BuffsReplaceByNameAndAllExpiredOnesGoInOneFrame) {
  content.Skill("Rage", "SelfBuffSkill", R"("buffTime": {"baseValue": 5, "bonusPerLevel": 5})");
  content.Skill("Calm", "SelfBuffSkill", R"("buffTime": {"baseValue": 5, "bonusPerLevel": 0})");
  content.Skill("Hide", "SelfBuffSkill", R"("buffTime": {"baseValue": 30, "bonusPerLevel": 0})");
  s->AddSkilledPlayer({"Skills/Rage", "Skills/Calm", "Skills/Hide"});
  // Works only for buff skills the player already carries: the result of the lookup and cast is
  // dereferenced unchecked.
  auto buff = [&](const char* name, int level) {
    return Buff(*dynamic_cast<const BuffSkill*>(ScriptableSkill::Find(name)), level);
  };
  s->SetClock(10.0);
  s->skills->AddOrRefreshBuff(buff("Rage", 1));
  s->skills->AddOrRefreshBuff(buff("Calm", 1));
  s->skills->AddOrRefreshBuff(buff("Hide", 1));
  // Ends at 10 + 10 = 20. Adding the new time to the 5 seconds left would give 25.
  s->skills->AddOrRefreshBuff(buff("Rage", 2));  // replaced in place, not lengthened
  ASSERT_EQ(s->skills->buffs.size(), 3u);
  EXPECT_EQ(s->skills->GetBuffIndexByName("Rage"), 0);
  EXPECT_EQ(s->skills->buffs[0].level, 2);
  EXPECT_FLOAT_EQ(s->skills->buffs[0].buffTimeEnd, 20.0f);
  EXPECT_EQ(s->skills->GetBuffIndexByName("Shield"), -1);
  // Two expired neighbours are the case that matters: a loop that erases index 0 and goes on to
  // index 1 would step over Calm, which has just moved down to 0.
  s->skills->buffs[0].buffTimeEnd = 15.0f;  // Rage and Calm, the two in front, end together
  s->RunUntil(14.98, 0.02);
  EXPECT_EQ(s->skills->buffs.size(), 3u);
  // A single frame further, which must remove both at once.
  s->RunUntil(15.0, 0.02);
  ASSERT_EQ(s->skills->buffs.size(), 1u);
  EXPECT_EQ(s->skills->buffs[0].name, "Hide");
}

}  // namespace
