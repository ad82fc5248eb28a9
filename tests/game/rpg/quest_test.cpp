// The quest glue over the quest kit: the active-quest registry, the keeper that restores and tops up
// the player's quests, the rewards and quest actions, a row's texts and its skip, and the quests'
// progress carried from one game scene to the next.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/ui/ui_controls.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player_prefs_quest.hpp"
#include "game/rpg/quest_inventory.hpp"
#include "game/rpg/quest_item_ui.hpp"
#include "game/rpg/save_quest.hpp"
#include "game/ui/ui_quest_list.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::QuestState;

engine::KeyValueStore& store() { return engine::app().store(); }

// A quest whose one counter moves by (message, parameter) up to `max`, paying `reward` on success.
engine::QuestDefinition Quest(const std::string& id, const std::string& title, const std::string& message,
                              const std::string& parameter, int max, const std::string& reward = {}) {
  engine::QuestDefinition d;
  d.id = id;
  d.title = title;
  engine::QuestCounterDefinition c;
  c.id = 0;
  c.name = "Count";
  c.max = max;
  // The counter moves only when message and parameter both match, so Drink with Water leaves the
  // Eat quest alone.
  c.messages.push_back({message, parameter});
  d.counters.push_back(c);
  // Without a reward the quest has no action on success, so no Reward message follows. Such a
  // quest can be successful and still sit in the registry, which the test of one reward per quest
  // relies on.
  if (!reward.empty()) {
    engine::QuestStateInfo s;
    s.state_ = QuestState::Successful;
    // The same message and parameter that QuestInventory answers; the text after them is the value
    // it splits at the underscore.
    s.actions.push_back({"Reward", "Coin", reward});
    d.states.push_back(s);
  }
  return d;
}

// Quests A to F: A counts kills, B eats (paying 50_60), C and D drink, E and F rest.
std::shared_ptr<engine::QuestDatabase> SixQuests() {
  auto db = std::make_shared<engine::QuestDatabase>();
  // The order matters: free places are filled from the front of this list. C and D listen to the
  // same message, so a single Drink moves both when both are active.
  db->quests = {Quest("A", "Kill Raptor", "Kill", "Zevo", 3, "10_20"), Quest("B", "Eat Food", "Eat", "Food", 1, "50_60"),
                Quest("C", "Drink Water", "Drink", "Water", 1), Quest("D", "Drink More", "Drink", "Water", 1),
                Quest("E", "Rest Long", "Rest", "Long", 1), Quest("F", "Rest More", "Rest", "Long", 1)};
  return db;
}

// The game scene's quest pieces over the shared spawner scene (screen, toasts, player).
struct QuestScene : zevo_test::SpawnerScene {
  // These point at components owned by the world's nodes and stay valid only while those nodes
  // exist.
  engine::QuestLog* log = nullptr;
  engine::QuestSource* giver = nullptr;
  SaveQuest* keeper = nullptr;
  QuestInventory* rewards = nullptr;

  explicit QuestScene(std::shared_ptr<engine::QuestDatabase> db = SixQuests()) {
    AddPlayer();
    engine::Node* quests = world.create_node("Quests");
    // The node stays inactive while its components are added and linked, so that the keeper and
    // the rewards come up with database, log and giver already set. Activating it earlier would
    // start them with empty references.
    quests->set_active(false);
    log = world.create_node("PlayerQuests", quests)->add_component<engine::QuestLog>();
    giver = world.create_node("Giver", quests)->add_component<engine::QuestSource>();
    giver->database.asset = db;
    keeper = quests->add_component<SaveQuest>();
    keeper->database.asset = db;
    keeper->playerQuestListContainer = log;
    // The keeper gets both ends of a hand-out: the giver that has the quests and the log that
    // receives them.
    keeper->GiverSet = giver;
    rewards = quests->add_component<QuestInventory>();
    rewards->SaveSet = keeper;
    quests->set_active(true);
  }

  engine::QuestSystem& system() { return engine::quest_system(world); }
  // Goes through the quest system without sender, target or value, which is enough to move
  // counters.
  void Send(const char* message, const char* parameter) { system().send(nullptr, nullptr, message, parameter); }
  void Reward(const std::string& value) {
    // Puts a reward straight on the bus, so a test can pay one without any quest succeeding. The
    // value must be text, as the handler refuses other kinds.
    const engine::Value v = value;
    system().bus().send(nullptr, nullptr, engine::Name("Reward"), engine::Name("Coin"), v);
  }
  // False both for a quest the log does not have and for one it has in another state, such as
  // successful or abandoned.
  bool Holds(const char* id) const {
    const engine::QuestInstance* q = log->find(id);
    return q && q->state() == QuestState::Active;
  }
};

struct QuestTest : ::testing::Test {
  zevo_test::FreshApp app;
  QuestTest() {
    // The run flags, the quest registry and the translations are all shared by the whole process,
    // so they are cleared before each test and again afterwards.
    PlayerPrefsKey::ResetRunState();
    PlayerPrefsQuest::Reset();
    engine::Localization::instance().reset();
  }
  ~QuestTest() override {
    PlayerPrefsQuest::Reset();
    PlayerPrefsKey::ResetRunState();
    engine::Localization::instance().reset();
  }
  static std::vector<std::string> Keys() { return PlayerPrefsQuest::QuestKeys(); }
};

using Ids = std::vector<std::string>;

TEST_F(QuestTest, TheRegistryKeepsTheOrderAndRefusesAnActiveId) {
  int changes = 0;
  engine::Connection c = PlayerPrefsQuest::OnQuestChanged().connect([&] { ++changes; });
  PlayerPrefsQuest::AddQuest("A");
  PlayerPrefsQuest::AddQuest("B");
  // Marks the entry, so that a second AddQuest replacing it would show as a lost count.
  PlayerPrefsQuest::Find("A")->Counter = 2;
  engine::LogCapture lines;
  // The refused add logs one error and raises no event, which is why the count below is still 2.
  PlayerPrefsQuest::AddQuest("A");
  EXPECT_EQ(lines.count(engine::LogLevel::Error), 1u);
  EXPECT_EQ(Keys(), (Ids{"A", "B"}));
  EXPECT_EQ(PlayerPrefsQuest::Find("A")->Counter, 2) << "the entry is kept";
  EXPECT_EQ(changes, 2);
  PlayerPrefsQuest::RemoveQuest("A");
  PlayerPrefsQuest::RemoveQuest("Z");
  EXPECT_EQ(Keys(), (Ids{"B"}));
  EXPECT_FALSE(PlayerPrefsQuest::IsActive("A"));
  EXPECT_EQ(changes, 4) << "a removal raises the event whether or not the id was active";
}

TEST_F(QuestTest, AFirstRunHandsOutTheFirstThreeAtTheEndOfTheFirstFrame) {
  QuestScene s;
  // Building the scene hands out nothing; the quests come at the end of the first frame, so tests
  // step once before they look at the registry.
  EXPECT_TRUE(Keys().empty());
  s.Frames(1);
  EXPECT_EQ(Keys(), (Ids{"A", "B", "C"}));
  for (const char* id : {"A", "B", "C"}) EXPECT_TRUE(s.Holds(id)) << id;
  // The keeper fills up to three active quests, so the fourth waits until a place is free.
  EXPECT_FALSE(s.Holds("D"));
  EXPECT_FALSE(store().has_key("Game_Quest_A")) << "handing out stores nothing";
}

TEST_F(QuestTest, ACompletedQuestPaysStoresLeavesAtTheFrameEndAndTheNextComes) {
  engine::Localization::instance().set_translation("UIPrompt_QuestComplete", "English", "Quest complete!");
  QuestScene s;
  s.Frames(1);
  ASSERT_EQ(s.player->CurrentLevel, 1);
  // Coins are compared as a difference, so the check does not depend on what the player starts
  // with.
  const int coins0 = PlayerPrefsKey::GameCoins();

  s.Send("Eat", "Food");  // B's counter reaches its maximum: B succeeds and sends 50_60
  // The first part of 50_60 gives the coins: 50 pays 60, a fifth more than the number written.
  EXPECT_EQ(PlayerPrefsKey::GameCoins() - coins0, 60);
  EXPECT_EQ(s.player->CurrentLevel, 4) << "90 experience: 5 + 20 + 40 for three levels";
  // Three level-ups use 65 of the 90 points, so 25 stay.
  EXPECT_FLOAT_EQ(s.player->CurrentExp, 25.0f);
  engine::Node* toast = s.NewestToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(s.Line(toast, "Header")->text(), "Quest complete!");
  EXPECT_EQ(s.Line(toast, "Description")->text(), "Great! $60 Exp 60");
  // A stored 2 marks a completed quest, and a skip stores 4. A quest marked 2 is passed over when
  // places are filled.
  EXPECT_EQ(store().get_int("Game_Quest_B"), 2);
  EXPECT_EQ(PlayerPrefsKey::CallRateCount(), 1);
  // The store is written during the message, but the registry is changed only at the end of the
  // frame, so B is still listed here.
  EXPECT_EQ(Keys(), (Ids{"A", "B", "C"})) << "B leaves at the end of the frame";

  s.Frames(1);
  // The others keep their order and the new quest goes to the end: A, B, C without B, then D.
  EXPECT_EQ(Keys(), (Ids{"A", "C", "D"}));
  EXPECT_TRUE(s.Holds("D"));
}

TEST_F(QuestTest, RewardValuesPayTheirCoinsOrAreRefusedWithOneWarning) {
  struct Case {
    const char* value;
    int coins;
    std::size_t warnings;
  };
  // The coin amounts fit the first part times 1.2 without its fraction: 7 gives 8.4 and pays 8.
  // Both parts must be whole numbers, so a missing part, letters or a trailing x refuses the
  // entire value. An empty value is ignored without a warning.
  const Case cases[] = {{"7_10", 8, 0},  {"50_60", 60, 0}, {"0_5", 0, 0},   {"", 0, 0},  {"7", 0, 1},
                        {"x_10", 0, 1}, {"7_y", 0, 1},    {"7_10x", 0, 1}, {"null", 0, 1}};
  QuestScene s;
  s.Frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The cases share one player, so coins, experience and level are each measured from where the
    // case before left them.
    const int coins0 = PlayerPrefsKey::GameCoins();
    const float exp0 = s.player->CurrentExp;
    const int level0 = s.player->CurrentLevel;
    engine::LogCapture lines;
    s.Reward(c.value);
    EXPECT_EQ(PlayerPrefsKey::GameCoins() - coins0, c.coins);
    EXPECT_EQ(lines.count_containing("QuestInventory"), c.warnings);
    // 0_5 counts as paid, since it brings no coins but does bring experience; only the empty value
    // is both unpaid and without a warning.
    const bool paid = c.warnings == 0 && c.value[0] != '\0';
    // The level is compared too, because a level-up can bring the remaining experience back to its
    // earlier number.
    EXPECT_EQ(s.player->CurrentExp != exp0 || s.player->CurrentLevel != level0, paid);
  }
  // A value that is not text reads as "null": refused.
  engine::LogCapture lines;
  const engine::Value number = 5;
  s.system().bus().send(nullptr, nullptr, engine::Name("Reward"), engine::Name("Coin"), number);
  EXPECT_EQ(lines.count_containing("QuestInventory"), 1u);
}

TEST_F(QuestTest, OneRewardHandlesOnlyTheFirstSuccessfulQuestInRegistryOrder) {
  QuestScene s;
  s.Frames(1);
  // C has no reward action, so nothing tells QuestInventory about it: C is successful but stays in
  // the registry.
  s.Send("Drink", "Water");  // C succeeds (no reward of its own)
  // Setting the state runs A's own action, which sends 10_20. The handler then looks for a
  // successful quest in registry order and meets A before C, so only A is stored and removed, and
  // D takes the free place.
  s.log->find("A")->set_state(QuestState::Successful);  // A's own reward: A is handled
  s.Frames(1);
  ASSERT_EQ(Keys(), (Ids{"B", "C", "D"}));
  EXPECT_EQ(store().get_int("Game_Quest_A"), 2);
  // D succeeds too (both drink); one reward message now: only C, first in the registry.
  s.Send("Drink", "Water");
  // This second Drink reaches D, which was not active at the first one. Now C and D are both
  // successful and both unhandled.
  ASSERT_EQ(s.system().state("D"), QuestState::Successful);
  // Any coin reward starts the search, even one that no quest sent.
  s.Reward("1_1");
  s.Frames(1);
  EXPECT_EQ(store().get_int("Game_Quest_C"), 2);
  EXPECT_EQ(store().get_int("Game_Quest_D"), 0);
  // C made room for E. D is successful too but stays listed, because one message settles one
  // quest.
  EXPECT_EQ(Keys(), (Ids{"B", "D", "E"}));
}

TEST_F(QuestTest, ALegacyIndexKeyIsCopiedToTheIdKeyOnceAndLeftInPlace) {
  // Older keys use the position in the database, counted from zero, so 1 is B and 0 is A.
  store().set_int("Game_Quest_1", 2);  // B, by its place in the database
  store().set_int("Game_Quest_0", 4);
  // If the legacy 4 won, A would count as skipped and would not be handed out; the 0 under its own
  // key keeps it available.
  store().set_int("Game_Quest_A", 0);  // A's own key wins over its legacy one
  QuestScene s;
  s.Frames(1);
  EXPECT_EQ(store().get_int("Game_Quest_B", -1), 2);
  EXPECT_EQ(store().get_int("Game_Quest_1", -1), 2);
  EXPECT_EQ(store().get_int("Game_Quest_A", -1), 0);
  // B is already completed through the copied 2, so the three places go to A, C and D.
  EXPECT_EQ(Keys(), (Ids{"A", "C", "D"}));
}

TEST_F(QuestTest, ThePartnerQuestIsFoundAtOnceWhenThePartnerWasFoundBefore) {
  auto db = std::make_shared<engine::QuestDatabase>();
  db->quests = {Quest("Survival_Reproduction", "Find Partner", "Find", "Mate", 1, "5_5"),
                Quest("A", "Kill Raptor", "Kill", "Zevo", 3)};
  // This has to be set before the scene exists, because the quest is completed in the same frame
  // in which it is handed out.
  PlayerPrefsKey::SetFoundPartner(true);
  QuestScene s(db);
  s.Frames(1);
  EXPECT_EQ(store().get_int("Game_Quest_Survival_Reproduction"), 2);
  // The quest leaves in the frame after its completion. The database has just one other quest, so
  // two places stay empty.
  s.Frames(1);
  EXPECT_EQ(Keys(), (Ids{"A"}));
}

// The skip: its panel, the missing video, and the skip itself.
struct SkipScene : QuestScene {
  UIQuestList* list = nullptr;
  engine::Node* panel = nullptr;
  engine::UiButton* ok = nullptr;
  QuestItemUI* row = nullptr;

  SkipScene() {
    engine::Node* screen = world.create_node("QuestPanel");
    list = screen->add_component<UIQuestList>();
    panel = world.create_node("Panel_Skip", screen);
    // The confirm button is given neither to the list nor to the row, so the skip has to find it
    // below Panel_Skip. The node names must therefore stay spelled exactly like this.
    engine::Node* box = world.create_node("Contanier", panel);
    engine::Node* button = world.create_node("btn_ok", box);
    button->add_component<engine::UiRect>();
    ok = button->add_component<engine::UiButton>();
    // Closed from the start, so that the test can tell that ShowSkipPanel opened it.
    panel->set_active(false);
    list->Panel_Skip = panel;
    list->SaveSet = keeper;
    // The row sits below the node of the quest list, and that is how it reaches the list. A row
    // placed elsewhere cannot skip.
    row = world.create_node("Row", screen)->add_component<QuestItemUI>();
  }
};

TEST_F(QuestTest, WithoutAVideoTheSkipShowsNoAdsAndChangesNothing) {
  engine::Localization::instance().set_translation("UIPrompt_NoAds", "English", "No video");
  SkipScene s;
  s.Frames(1);
  // Filling the row also ties it to quest C, the one the skip will act on.
  s.row->AddContents(*s.log->find("C"));
  int old = 0;
  // Stands for a listener left by an earlier opening of the panel. Opening must drop it, or one
  // press would also act for another row's quest.
  engine::Connection stale = s.ok->on_click.connect([&] { ++old; });
  s.row->ShowSkipPanel();
  EXPECT_TRUE(s.panel->active_self());
  EXPECT_EQ(s.ok->on_click.listener_count(), 1u) << "the confirm button has only the skip";
  const int toasts0 = s.Spawned("PickUp");
  // Confirming closes the panel and, with no video to show, ends in a single toast; store,
  // registry and quest log stay as they were.
  s.ok->on_click.invoke();
  EXPECT_EQ(old, 0);
  EXPECT_FALSE(s.panel->active_self());
  EXPECT_EQ(s.Spawned("PickUp") - toasts0, 1);
  EXPECT_EQ(s.Line(s.NewestToast(), "Header")->text(), "No video");
  EXPECT_EQ(Keys(), (Ids{"A", "B", "C"}));
  EXPECT_FALSE(store().has_key("Game_Quest_C"));
  EXPECT_TRUE(s.Holds("C"));
}

TEST_F(QuestTest, SkippingAQuestStoresFourAbandonsItAndHandsOutTheNext) {
  SkipScene s;
  s.Frames(1);
  s.row->AddContents(*s.log->find("C"));
  std::vector<std::pair<std::string, engine::Object*>> abandoned;
  // Records who abandoned the quest as well as which one, since the row is expected to name itself
  // as the sender.
  engine::Connection c = s.system().abandoned.connect(
      [&](engine::QuestInstance& q, engine::Object* sender) { abandoned.emplace_back(q.id(), sender); });
  // Called directly, past the panel and the video, so only the skip itself is tested.
  s.row->SkipQuest();
  EXPECT_EQ(store().get_int("Game_Quest_C"), 4);
  // The skipped quest leaves the registry but stays in the log, with its state changed.
  EXPECT_EQ(s.log->find("C")->state(), QuestState::Abandoned);
  ASSERT_EQ(abandoned.size(), 1u);
  EXPECT_EQ(abandoned[0].first, "C");
  EXPECT_EQ(abandoned[0].second, s.row);
  // No frame has been stepped: unlike a completed quest, a skipped one is replaced at once.
  EXPECT_EQ(Keys(), (Ids{"A", "B", "D"}));
  EXPECT_TRUE(s.Holds("D"));

  // A row outside a quest list, or destroyed, skips nothing.
  QuestItemUI* loose = s.world.create_node("Loose")->add_component<QuestItemUI>();
  // A is active and could be skipped, so it is the missing list that stops this row. The next one
  // has a list and is stopped by isDestroyed.
  loose->currentQuestId = "A";
  loose->SkipQuest();
  s.row->currentQuestId = "A";
  s.row->isDestroyed = true;
  s.row->SkipQuest();
  EXPECT_EQ(Keys(), (Ids{"A", "B", "D"}));
}

TEST_F(QuestTest, ARowShowsTheProgressRewardsAndTracking) {
  auto db = SixQuests();
  auto content = [](engine::QuestContentKind kind, const char* text, int count) {
    engine::QuestContent c;
    c.kind = kind;
    c.text = text;
    c.count = count;
    return c;
  };
  // The row takes its description from the first body and ignores the heading and the later body.
  // The two icon counts, 50 and 60, become the two rewards in that order.
  db->quests[0].offer_contents = {content(engine::QuestContentKind::Heading, "ignored", 0),
                                  content(engine::QuestContentKind::Body, "Kill {max:0} Raptor", 0),
                                  content(engine::QuestContentKind::Body, "later", 0),
                                  content(engine::QuestContentKind::Icon, "", 50),
                                  content(engine::QuestContentKind::Icon, "", 60)};
  QuestScene q(db);
  q.Frames(1);
  engine::Node* rowNode = q.world.create_node("Row");
  auto* row = rowNode->add_component<QuestItemUI>();
  auto text = [&](const char* name) { return q.world.create_node(name, rowNode)->add_component<engine::UiText>(); };
  row->TextTittle = text("Title");
  row->TextDescription = text("Description");
  row->TextProgress = text("Progress");
  row->TextReward_1 = text("Reward1");
  row->TextReward_2 = text("Reward2");
  row->ImageProgress = q.world.create_node("Fill", rowNode)->add_component<engine::UiImage>();
  q.world.create_node("Toggle", rowNode)->add_component<engine::UiRect>();
  // The toggle's node is given its rectangle first and is then found again by name to add the
  // control.
  row->ToggleTrack = rowNode->find("Toggle")->add_component<engine::UiToggle>();

  // The counter moves before the row is filled, so the row reads 1 of 3 for both its text and its
  // bar.
  q.Send("Kill", "Zevo");
  row->AddContents(*q.log->find("A"));
  EXPECT_EQ(row->TextTittle->text(), " Raptor") << "no kill term: an empty verb and the word";
  // The placeholder {max:0} becomes the maximum of counter 0, which is 3. The verb has no term
  // here, so the text starts with a blank.
  EXPECT_EQ(row->TextDescription->text(), " 3 Raptor\n\n");
  EXPECT_EQ(row->TextProgress->text(), "1/3");
  EXPECT_FLOAT_EQ(row->ImageProgress->fill_amount(), 1.0f / 3.0f);
  EXPECT_EQ(row->TextReward_1->text(), "50");
  EXPECT_EQ(row->TextReward_2->text(), "60");
  EXPECT_TRUE(row->ToggleTrack->is_on());

  // One call changes both places that hold the tracking flag: the registry entry, which lasts into
  // the next scene, and the quest in the log.
  row->ToggleChanged(false);
  EXPECT_FALSE(PlayerPrefsQuest::Find("A")->ShowInTrack);
  EXPECT_FALSE(q.log->find("A")->show_in_track());
}

TEST_F(QuestTest, TitlesAndBodiesFollowTheirTerms) {
  engine::Localization& texts = engine::Localization::instance();
  texts.set_translation("Quest_Find", "English", "Find");
  texts.set_translation("Quest_Kill", "English", "Hunt");
  texts.set_translation("Quest_Reward", "English", "Reward");
  texts.set_translation("Quest_Eat", "English", "Eat");
  texts.set_translation("Quest_List_Food", "English", "food");
  // Verbs have terms under Quest_, objects under Quest_List_ and species under Zevo_. No term is
  // set for Drink or Raptor, so those cases show the fallbacks.
  texts.set_translation("Quest_List_Partner", "English", "a partner");
  texts.set_translation("Zevo_Rex", "English", "Tyrannosaurus");
  texts.set_translation("Quest_List_Blank", "English", "  ");
  texts.set_translation("Whole Title", "English", "As a whole");
  struct Case {
    const char* text;
    const char* heading;
    const char* body;
    const char* older_heading;
  };
  // The body is put together only from verb, number and word: Kill 2 Rex becomes Hunt 2
  // Tyrannosaurus with two line breaks, while Kill Rex stays as it is. The heading of Kill 2 Rex
  // keeps the number and drops the species, yet Eat 3 Food drops the number. A text with its own
  // term is replaced whole, except in the older heading.
  const Case cases[] = {
      {"Find Partner", "Find a partner", "Find Partner", "Find a partner"},
      {"Find Blank", "Find Blank", "Find Blank", "Find Blank"},  // white space counts as missing
      {"Kill Rex", "Hunt Tyrannosaurus", "Kill Rex", "Hunt Tyrannosaurus"},
      {"Kill 5 Raptor", "Hunt 5", "Hunt 5 Raptor\n\n", "Hunt 5"},
      {"Kill 2 Rex", "Hunt 2", "Hunt 2 Tyrannosaurus\n\n", "Hunt 2"},
      {"Find 1 Partner", "Find a partner", "Find 1 a partner\n\n", "Find a partner"},
      {"Eat Food", "Eat food", "Eat Food", "Eat food"},
      {"Eat 3 Food", "Eat food", "Eat 3 food\n\n", "Eat food"},
      {"Drink Water", "Drink Water", "Drink Water", "Drink Water"},
      {"Food", "food", "food", "Food"},
      {"Daily Reward", "Reward", "Daily Reward", "Reward"},
      {"Whole Title", "As a whole", "As a whole", "Whole Title"},
      {"You will be rich", "You will be rich", "", "You will be rich"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QuestItemUI::GetTranslationHeading(c.text), c.heading);
    EXPECT_EQ(QuestItemUI::GetTranslationBody(c.text), c.body);
    // The older heading differs from the newer one in just two rows: it leaves Food and Whole
    // Title untranslated.
    EXPECT_EQ(QuestTranslation::GetTranslationHeading(c.text), c.older_heading);
  }
  // Without any species term the body keeps the word; without a kill term the verb is empty.
  texts.reset();
  // With all terms gone the sentence is still rebuilt, so the empty verb leaves a leading blank;
  // setting the kill term on the next line fills it.
  EXPECT_EQ(QuestItemUI::GetTranslationBody("Kill 5 Raptor"), " 5 Raptor\n\n");
  texts.set_translation("Quest_Kill", "English", "Kill");
  EXPECT_EQ(QuestItemUI::GetTranslationBody("Kill 5 Raptor"), "Kill 5 Raptor\n\n");
  // Close has no term, and the newer heading drops it but keeps the blank and the word, unlike
  // Drink Water above, which stays whole. The older heading returns this text unchanged.
  EXPECT_EQ(QuestItemUI::GetTranslationHeading("Close Raptor"), " Raptor");
  EXPECT_EQ(QuestTranslation::GetTranslationHeading("Close Raptor"), "Close Raptor");
  EXPECT_EQ(QuestTranslation::GetTranslationBody("Food"), "Food");
}

// ------------------------------------------------------------------ scenes from content

// The quest pieces as scene content, so the scene names and the save-now operation are the game's.
struct QuestScenes {
  zevo_test::ItemContent content;
  QuestScenes() {
    // The quest component types must be registered before a scene is loaded, because the scene
    // text names them by type.
    engine::register_quest_types();
    // Each counter runs to 5 and the tests send fewer messages than that, so both quests stay
    // active and their counts can be carried over.
    content.Asset("Quests/Main", R"({"type": "QuestDatabase", "name": "Main", "quests": [
      {"id": "A", "title": "Kill Raptor", "counters": [{"id": 0, "name": "Kills", "max": 5,
        "messages": [{"message": "Kill", "parameter": "Zevo"}]}]},
      {"id": "B", "title": "Eat Food", "counters": [{"id": 0, "name": "Meals", "max": 5,
        "messages": [{"message": "Eat", "parameter": "Food"}]}]}]})");
    // References are written as node name and component type, so Quests:QuestLog is the log on the
    // Quests node itself.
    const char* scene = R"({"nodes": [{"name": "Quests", "components": [
      {"type": "QuestLog"}, {"type": "QuestSource", "database": "Quests/Main"},
      {"type": "SaveQuest", "database": "Quests/Main", "playerQuestListContainer": "Quests:QuestLog",
       "GiverSet": "Quests:QuestSource"},
      {"type": "QuestInventory", "SaveSet": "Quests"}]}]})";
    content.Scene("GameScene", scene);
    // Both names load the same content, so any difference in behaviour can only come from the name
    // of the scene.
    content.Scene("HomeScene", scene);
  }
  // Loading takes effect over the following frames and not in the call. The checks can only end
  // this helper; a test that calls it goes on after a failure.
  static void Load(engine::World& world, const char* scene) {
    ASSERT_TRUE(engine::scenes(world).load(scene));
    for (int i = 0; i < 3; ++i) world.step_frame(1.0 / 60.0);  // the switch, the start, the restore
    ASSERT_EQ(engine::scenes(world).active_scene_name(), scene);
  }
};

TEST_F(QuestTest, LeavingTheGameSceneCarriesTheCountersToTheNextSceneOrResetsThemAtDeath) {
  QuestScenes c;
  for (const bool dead : {false, true}) {
    SCOPED_TRACE(dead);
    // The registry is static, so without this the second pass would begin with the quests and the
    // tracking flag of the first.
    PlayerPrefsQuest::Reset();
    engine::World world;
    QuestScenes::Load(world, "GameScene");
    engine::QuestSystem& quests = engine::quest_system(world);
    for (int i = 0; i < 2; ++i) quests.send(nullptr, nullptr, "Kill", "Zevo");
    quests.send(nullptr, nullptr, "Eat", "Food");
    // Tracking is switched off on one quest only, so that it can be followed through the save
    // separately from the counters.
    quests.find_instance("B")->set_show_in_track(false);
    engine::LogCapture quiet;
    // Saving copies the counters from the quests into the registry, or zero when the player is
    // dead. The tracking flag is copied in both cases.
    PlayerPrefsKey::SaveData({}, {}, dead, false);
    EXPECT_EQ(PlayerPrefsQuest::Find("A")->Counter, dead ? 0 : 2);
    EXPECT_EQ(PlayerPrefsQuest::Find("B")->Counter, dead ? 0 : 1);
    EXPECT_FALSE(PlayerPrefsQuest::Find("B")->ShowInTrack);

    QuestScenes::Load(world, "GameScene");  // the next scene
    // The quest system is asked for again after the load, so the values come from the new scene's
    // quests, which were restored from the registry.
    EXPECT_EQ(engine::quest_system(world).find_instance("A")->counter(0)->value(), dead ? 0 : 2);
    EXPECT_EQ(engine::quest_system(world).find_instance("B")->counter(0)->value(), dead ? 0 : 1);
    EXPECT_FALSE(engine::quest_system(world).find_instance("B")->show_in_track());
    // The second load must restore the two quests and not add them again.
    EXPECT_EQ(Keys(), (Ids{"A", "B"}));
  }
}

void SendText(engine::World& world, const char* message, const char* parameter, const char* value) {
  // The value is built from a std::string so that it arrives as text; a value of another kind
  // would be read as null and refused.
  const engine::Value v = std::string(value);
  engine::quest_system(world).bus().send(nullptr, nullptr, engine::Name(message), engine::Name(parameter), v);
}

TEST_F(QuestTest, AtHomeOnlyTheCoinRewardIsAnswered) {
  QuestScenes c;
  // The template's node name is what find_node looks for later, so it tells whether the spawn
  // happened.
  c.content.Asset("Items/Chest", R"({"template": {"name": "Chest"}})");
  struct Case {
    const char* scene;
    bool actions;
  };
  for (const Case& k : {Case{"GameScene", true}, Case{"HomeScene", false}}) {
    SCOPED_TRACE(k.scene);
    PlayerPrefsQuest::Reset();
    engine::World world;
    QuestScenes::Load(world, k.scene);
    const int coins0 = PlayerPrefsKey::GameCoins();
    SendText(world, "Reward", "Coin", "10_0");
    // The coin reward is paid in both scenes: 10 gives 12, and the zero in the second part is
    // accepted.
    EXPECT_EQ(PlayerPrefsKey::GameCoins() - coins0, 12);
    SendText(world, "Reset", "MaxTime", "A");
    // Outside GameScene the reset is ignored, so A stays active there.
    EXPECT_EQ(engine::quest_system(world).state("A"), k.actions ? QuestState::Abandoned : QuestState::Active);
    SendText(world, "Spawn", "Items", "Items/Chest");
    // The frame is stepped in both scenes, so a missing chest at home means the action was ignored
    // and not merely late.
    world.step_frame(1.0 / 60.0);
    EXPECT_EQ(world.find_node("Chest") != nullptr, k.actions);
  }
}

TEST_F(QuestTest, ResetAndSpawnActionsOfTheGameScene) {
  QuestScenes c;
  c.content.Asset("Items/Chest", R"({"template": {"name": "Chest"}})");
  engine::World world;
  QuestScenes::Load(world, "GameScene");
  engine::QuestSystem& quests = engine::quest_system(world);
  auto send = [&](const char* message, const char* parameter, const char* value) {
    SendText(world, message, parameter, value);
  };
  send("Reset", "MaxTime", "A");
  EXPECT_EQ(quests.state("A"), QuestState::Abandoned);
  // Besides abandoning the quest, the reset leaves it with a limit of one acceptance.
  EXPECT_EQ(quests.find_instance("A")->max_acceptances(), 1);

  // The part after the underscore is the number to spawn. For items it may be left out, as the
  // test before this one does.
  send("Spawn", "Items", "Items/Chest_1");
  world.step_frame(1.0 / 60.0);
  ASSERT_NE(world.find_node("Chest"), nullptr);
  EXPECT_LT(engine::distance(world.find_node("Chest")->transform().position(), engine::Vec3{0.0f, 0.0f, 10.0f}), 1e-4f)
      << "no player and no ground: 10 ahead of the origin";

  engine::LogCapture lines;
  // The count is taken after the last underscore, so this reads as two of Spino_NoSwim and not as
  // a bad number.
  send("Spawn", "Dinos", "Spino_NoSwim_2");  // a species name with "_" of its own
  EXPECT_FALSE(lines.contains("QuestInventory"));
  send("Spawn", "Items", "Items/Nothing");
  // Unlike an item, a creature needs its count: without one, or with x in its place, the action is
  // refused. Together with the unknown item above that makes three warnings, one for each message.
  send("Spawn", "Dinos", "Raptor");
  send("Spawn", "Dinos", "Raptor_x");
  EXPECT_EQ(lines.count(engine::LogLevel::Warning), 3u);
}

}  // namespace
