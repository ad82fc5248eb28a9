/*
 * Tests the quest kit from message to reward. A giver holds offers built from a database, and
 * giving one puts a separate active copy in a journal; bus messages then move that copy's
 * counters, a counter at its maximum completes the quest, and the new state's actions go out on
 * the same bus. Later tests cover saving and restoring, text and JSON content, then the bus by
 * itself: queued nested sends, disconnection and targeting. Each World has its own quest system,
 * so a test can restore into a second world without touching the first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/quest.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

using namespace engine;

namespace {

// Builds a quest with one counter, id 0, that adds 1 for each Kill/Zevo message and completes the
// quest at max. A non-empty reward becomes the value of a Reward/Coin message sent on reaching
// Successful; without one the quest finishes silently, which tests use to tell the two apart.
QuestDefinition kill_quest(std::string id, int max, std::string reward = {}) {
  QuestDefinition d;
  d.id = std::move(id);
  d.title = "Kill Raptor";
  QuestCounterDefinition c;
  c.id = 0;
  c.max = max;
  c.messages.push_back({"Kill", "Zevo", QuestCounterOp::Add, 1});
  d.counters.push_back(c);
  if (!reward.empty()) {
    QuestStateInfo s;
    s.state_ = QuestState::Successful;
    s.actions.push_back({"Reward", "Coin", std::move(reward)});
    d.states.push_back(s);
  }
  return d;
}

// A player journal and a giver offering four quests: A and B count kills, C counts meals, D counts
// kills but is never handed out.
struct QuestFixture : ::testing::Test {
  // The initializers below run in declaration order and each uses an earlier member, so the world
  // has to stay first.
  World world;
  Node* player = world.create_node("Player");
  Node* giver_node = world.create_node("Giver");
  QuestLog* journal = player->add_component<QuestLog>();
  QuestSource* giver = nullptr;
  QuestSystem& quests = quest_system(world);
  std::vector<std::string> log;
  // Declared last so that they are destroyed first: the listeners write to log, and their
  // registrations end before log and the world go away.
  Connection c1, c2, c3, c4;

  void SetUp() override {
    auto db = std::make_shared<QuestDatabase>();
    db->quests.push_back(kill_quest("A", 2, "50_60"));
    db->quests.push_back(kill_quest("B", 3));
    // Reuses the kill quest but swaps its message, giving a quest in the same journal that must
    // ignore every kill.
    QuestDefinition eat = kill_quest("C", 1);
    eat.counters[0].messages[0] = {"Eat", "Food", QuestCounterOp::Add, 1};
    db->quests.push_back(eat);
    db->quests.push_back(kill_quest("D", 1));
    giver = giver_node->add_component<QuestSource>();
    giver->set_database(db);
  }

  // Call it after the quests are given, so that log holds only what later messages cause. Signals
  // and the bus write to the same vector, which lets a test compare the order between them.
  void record_notifications() {
    c1 = quests.counter_changed.connect([this](QuestInstance& q, QuestCounter& c) {
      log.push_back("counter " + q.id() + " " + std::to_string(c.value()));
    });
    c2 = quests.state_changed.connect([this](QuestInstance& q, QuestState previous) {
      log.push_back(std::string("state ") + q.id() + " " + to_string(previous) + "->" + to_string(q.state()));
    });
    c3 = quests.refreshed.connect([this] { log.push_back("refresh"); });
    // The argument of first_string is the fallback reported when the message carries no string.
    c4 = quests.bus().listen("Reward", "Coin", [this](const BusMessage& m) {
      log.push_back("reward " + std::string(m.first_string("null")));
    });
  }

  // A null target makes this a broadcast, so every active quest that counts kills sees it.
  void kill() { quests.send(player, nullptr, "Kill", "Zevo"); }
};

TEST_F(QuestFixture, KillAdvancesActiveQuestsAndCompletesAtMaximumWithNotificationsInOrder) {
  ASSERT_NE(giver->give("A", *journal), nullptr);
  ASSERT_NE(giver->give("B", *journal), nullptr);
  ASSERT_NE(giver->give("C", *journal), nullptr);
  record_notifications();

  kill();
  // A was given first and is served first, and each counter change is followed by its own refresh.
  // C is active too but adds no entry, since it counts Eat/Food.
  EXPECT_EQ(log, (std::vector<std::string>{"counter A 1", "refresh", "counter B 1", "refresh"}));
  log.clear();

  // The reward action is sent while the kill is still being delivered, so it waits for B's turn.
  kill();
  EXPECT_EQ(log, (std::vector<std::string>{"counter A 2", "state A Active->Successful", "refresh", "counter B 2",
                                           "refresh", "reward 50_60"}));
  EXPECT_EQ(quests.state("A"), QuestState::Successful);
  EXPECT_EQ(quests.state("B"), QuestState::Active);
  log.clear();

  // A finished quest, a quest counting something else and the giver's never-given offer stay put.
  kill();
  // B was built without a reward, so its completion ends with the refresh and no reward entry
  // follows.
  EXPECT_EQ(log, (std::vector<std::string>{"counter B 3", "state B Active->Successful", "refresh"}));
  EXPECT_EQ(journal->find("A")->counter(0)->value(), 2);
  EXPECT_EQ(journal->find("C")->counter(0)->value(), 0);
  EXPECT_EQ(giver->find("D")->counter(0)->value(), 0);
  EXPECT_EQ(giver->find("D")->state(), QuestState::Inactive);
  EXPECT_EQ(giver->find("A")->counter(0)->value(), 0);  // the offer is not the player's copy
}

TEST_F(QuestFixture, AbandonedAndRemovedQuestsIgnoreMessages) {
  QuestInstance* a = giver->give("A", *journal);
  QuestInstance* b = giver->give("B", *journal);
  ASSERT_TRUE(a && b);
  a->set_state(QuestState::Abandoned);
  // A listener that drops quest B while B's own counter change is being reported.
  Connection drop = quests.counter_changed.connect([this](QuestInstance& q, QuestCounter&) {
    if (q.id() == "B") journal->remove("B");
  });
  kill();
  kill();
  EXPECT_EQ(a->counter(0)->value(), 0);
  EXPECT_EQ(journal->find("B"), nullptr);
  // The lookup falls back to the giver's offer once the journal has no copy, so the result is not
  // null even though the player no longer has the quest.
  EXPECT_EQ(quests.find_instance("B"), giver->find("B"));  // only the offer is left
  world.step_frame(1.0 / 60.0);
  // Neither the abandoned copy nor the giver's offers hold a bus listener. The drop connection
  // belongs to a signal, so it does not count here.
  EXPECT_EQ(quests.bus().listener_count(), 0u);
}

TEST_F(QuestFixture, GiverHonoursAcceptanceLimitAndLookupPrefersThePlayersCopy) {
  LogCapture capture;
  QuestInstance* a = giver->give("A", *journal);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(quests.find_instance("A"), a);
  EXPECT_EQ(giver->give("A", *journal), nullptr);  // active already
  a->set_state(QuestState::Abandoned);
  EXPECT_EQ(giver->give("A", *journal), nullptr);  // accepted once, the most allowed
  // Raising the limit to 2 allows one more acceptance. The count survives the abandoned attempt,
  // so the new copy reports 2 instead of starting over.
  EXPECT_TRUE(quests.set_max_acceptances("A", 2));
  QuestInstance* again = giver->give("A", *journal);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->state(), QuestState::Active);
  EXPECT_EQ(again->times_accepted(), 2);
  EXPECT_EQ(giver->give("Nope", *journal), nullptr);
  EXPECT_FALSE(quests.set_max_acceptances("Nope", 1));
  // The count covers the whole test, since the capture opens before the first give. Four calls are
  // refused but three warnings are expected, so a refusal is not always logged.
  EXPECT_EQ(capture.count(LogLevel::Warning), 3u);
}

TEST_F(QuestFixture, SavedQuestsRestoreQuietlyAndKeepCounting) {
  // Saves one quest half done, A at 1 of 2, and one finished, B at 3 of 3, so that restoring has
  // to bring back both a live counter and a completed state.
  giver->give("A", *journal)->counter(0)->set_value(1);
  QuestInstance* b = giver->give("B", *journal);
  b->counter(0)->set_value(3);  // completes B
  b->set_show_in_track(false);
  const std::string saved = journal->serialize();

  World other;
  Node* p = other.create_node("Player");
  auto* restored = p->add_component<QuestLog>();
  auto db = std::make_shared<QuestDatabase>();
  db->quests.push_back(kill_quest("A", 2, "50_60"));
  // B had no reward when it was saved, but here it has one. If restoring ran the actions of the
  // Successful state, the listener below would count it.
  db->quests.push_back(kill_quest("B", 3, "99_99"));
  QuestSystem& qs = quest_system(other);
  // There is no giver in this world, so the definitions behind the saved ids come from a database
  // added directly to the system.
  qs.add_database(db);
  int rewards = 0;
  Connection paying = qs.bus().listen("Reward", "Coin", [&](const BusMessage&) { ++rewards; });

  ASSERT_TRUE(restored->restore(saved));
  EXPECT_EQ(rewards, 0);  // restoring a successful quest pays nothing again
  ASSERT_NE(restored->find("B"), nullptr);
  EXPECT_EQ(restored->find("B")->state(), QuestState::Successful);
  EXPECT_FALSE(restored->find("B")->show_in_track());
  QuestInstance* a = restored->find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->state(), QuestState::Active);
  EXPECT_EQ(a->counter(0)->value(), 1);
  EXPECT_EQ(a->times_accepted(), 1);

  // A goes from its restored 1 to 2 and pays once. B already stands at Successful, so the kill
  // adds no second reward.
  qs.send(p, nullptr, "Kill", "Zevo");
  EXPECT_EQ(a->state(), QuestState::Successful);
  EXPECT_EQ(rewards, 1);

  LogCapture capture;
  // In order: no text, text that is not JSON, quests that are not a list, a state number outside
  // the known ones, and a counter entry of the wrong type. Each must be refused as a whole, so the
  // journal keeps its contents and the pointer a stays usable below.
  for (const char* bad : {"", "not json", "{\"quests\": 3}", "{\"quests\": [{\"id\": \"A\", \"state\": 9}]}",
                          "{\"quests\": [{\"id\": \"A\", \"state\": 1, \"counters\": [\"x\"]}]}"}) {
    EXPECT_FALSE(restored->restore(bad)) << bad;
  }
  EXPECT_EQ(a->state(), QuestState::Successful);
  EXPECT_EQ(a->counter(0)->value(), 2);
}

TEST_F(QuestFixture, SaverHookRecordsAndAppliesThroughTheSystem) {
  auto* saver = player->add_component<QuestSaver>();
  saver->key = "Quests";
  giver->give("B", *journal)->counter(0)->set_value(2);
  auto records = quests.record_all();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].first, "Quests");

  // Clears the live value first, so the 2 found afterwards can only have come from the record.
  journal->find("B")->counter(0)->set_value(0, false);
  // The callback maps a saver's key to its saved text, so the system needs no knowledge of where
  // records are stored.
  quests.apply_all([&](const std::string& key) { return key == "Quests" ? records[0].second : std::string(); });
  EXPECT_EQ(journal->find("B")->counter(0)->value(), 2);

  player->set_active(false);  // a disabled saver is not asked
  EXPECT_TRUE(quests.record_all().empty());
}

TEST_F(QuestFixture, RuntimeTextAndTracking) {
  QuestInstance* b = giver->give("B", *journal);
  b->counter(0)->set_value(1);
  // Counter 0 has max 3 and value 1, which fills the first three tokens. There is no counter 7 and
  // no token called bogus, so both stay in the text exactly as written.
  EXPECT_EQ(b->runtime_text("Kill {max:0} Raptor ({value:0}/{max:0}) {max:7} {bogus}"),
            "Kill 3 Raptor (1/3) {max:7} {bogus}");
  giver->give("C", *journal)->set_show_in_track(false);
  ASSERT_EQ(quests.tracked().size(), 1u);
  EXPECT_EQ(quests.tracked()[0], b);
}

TEST(QuestContent, DatabaseFromJsonDrivesAGivenQuest) {
  // The process id keeps test processes that run at the same time from sharing or deleting each
  // other's directory.
  const auto root = std::filesystem::temp_directory_path() / ("zevo_quest_content_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "assets" / "Quests");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the load below reads the file. The Kill message names no operation and relies on the default
  // of adding 1; Die names no parameter and so matches any.
  std::ofstream(root / "assets" / "Quests" / "Main.json") << R"({"type": "QuestDatabase", "name": "Main", "quests": [
    {"id": "KillRaptors", "title": "Kill Raptor", "icon": "Icons/Raptor", "max_acceptances": 2,
     "counters": [{"id": 0, "name": "Kills", "max": 2,
                   "messages": [{"message": "Kill", "parameter": "Zevo"}, {"message": "Die", "operation": "Reset"}]}],
     "offer_contents": [{"kind": "Heading", "text": "Kill Raptor"}, {"kind": "Body", "text": "Kill {max:0} Raptor"},
                       {"kind": "Icon", "icon": "Icons/Coin", "count": 50}],
     "states": [{"state": "Successful", "actions": [{"message": "Reward", "parameter": "Coin", "value": "50_60"}]}]},
    {"id": "Drink", "title": "Drink Water", "show_in_track": false}]})";
  assets().set_root(root);
  auto db = assets().load<QuestDatabase>("Quests/Main");
  // The loaded database lives in memory, so the files can go before the checks, and a failing
  // ASSERT leaves nothing behind.
  std::filesystem::remove_all(root);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->quests.size(), 2u);
  EXPECT_EQ(db->index_of("Drink"), 1);
  EXPECT_EQ(db->quests[0].offer_contents[2].kind, QuestContentKind::Icon);

  World world;
  auto* journal = world.create_node("Player")->add_component<QuestLog>();
  auto* giver = world.create_node("Giver")->add_component<QuestSource>();
  giver->set_database(db);
  QuestSystem& quests = quest_system(world);
  EXPECT_EQ(quests.definition_ids(), (std::vector<std::string>{"KillRaptors", "Drink"}));
  QuestInstance* q = giver->give("KillRaptors", *journal);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->runtime_text(q->definition().offer_contents[1].text), "Kill 2 Raptor");
  EXPECT_FALSE(giver->give("Drink", *journal)->show_in_track());
  std::string reward;
  Connection paying = quests.bus().listen("Reward", "Coin", [&](const BusMessage& m) { reward = m.first_string(); });
  // The counter goes to 1, is reset to 0 by Die, then reaches 2 of 2 on the last two kills.
  // Without the reset the second kill would already have completed the quest.
  quests.send(nullptr, nullptr, "Kill", "Zevo");
  quests.send(nullptr, nullptr, "Die", "Player");  // any parameter resets the counter
  EXPECT_EQ(q->counter(0)->value(), 0);
  quests.send(nullptr, nullptr, "Kill", "Zevo");
  quests.send(nullptr, nullptr, "Kill", "Zevo");
  EXPECT_EQ(q->state(), QuestState::Successful);
  // No frame has to run first: the reward is queued during the last send and delivered before that
  // send returns.
  EXPECT_EQ(reward, "50_60");
}

// ---------------------------------------------------------------- the bus

TEST(MessageBus, NestedSendsAreHandledAfterTheCurrentDeliveryBeforeTheOuterSendReturns) {
  MessageBus bus;
  std::vector<std::string> log;
  Connection l1 = bus.listen("A", "", [&](const BusMessage&) {
    log.push_back("1:A");
    bus.send(nullptr, nullptr, "B", "x");
    bus.send(nullptr, nullptr, "C", "x");
    EXPECT_EQ(log.back(), "1:A");  // nothing delivered inside the listener
  });
  Connection l2 = bus.listen("A", "", [&](const BusMessage&) { log.push_back("2:A"); });
  Connection l3 = bus.listen("B", "x", [&](const BusMessage&) {
    log.push_back("3:B");
    bus.send(nullptr, nullptr, "C", "x");
  });
  Connection l4 = bus.listen("C", "x", [&](const BusMessage&) { log.push_back("3:C"); });

  bus.send(nullptr, nullptr, "A", "any");
  EXPECT_EQ(log, (std::vector<std::string>{"1:A", "2:A", "3:B", "3:C", "3:C"}));
  EXPECT_FALSE(bus.delivering());
  EXPECT_EQ(bus.queued(), 0u);
}

TEST(MessageBus, AConnectionEndsItsRegistrationAtOnceEvenMidDelivery) {
  MessageBus bus;
  int calls_a = 0, calls_b = 0;
  // Declared ahead of the first listener because its lambda refers to them before they are
  // assigned.
  Connection b_kill, b_eat;
  Connection a = bus.listen("Kill", "Zevo", [&](const BusMessage&) {
    ++calls_a;
    b_kill.disconnect();  // b is removed before its turn in this very delivery
    b_eat.disconnect();
  });
  b_kill = bus.listen("Kill", "Zevo", [&](const BusMessage&) { ++calls_b; });
  b_eat = bus.listen("Eat", "Food", [&](const BusMessage&) { ++calls_b; });
  bus.send(nullptr, nullptr, "Kill", "Zevo");
  bus.send(nullptr, nullptr, "Eat", "Food");
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(calls_b, 0);
  EXPECT_FALSE(bus.has_listener(Name("Eat"), Name("Food")));

  {
    // Scoped: a listener that removes itself mid-delivery, and one that simply goes out of scope.
    Connection self;
    self = bus.listen("Kill", "", [&](const BusMessage&) {
      ++calls_b;
      self.disconnect();
    });
    bus.send(nullptr, nullptr, "Kill", "Zevo");
    bus.send(nullptr, nullptr, "Kill", "Zevo");
    EXPECT_EQ(calls_b, 1);
    Connection scoped = bus.listen("Eat", "", [&](const BusMessage&) { ++calls_b; });
    // The two are the first listener and scoped; self has already removed itself, although its
    // variable is still alive.
    EXPECT_EQ(bus.listener_count(), 2u);
  }
  EXPECT_EQ(bus.listener_count(), 1u);
  a.disconnect();
  bus.send(nullptr, nullptr, "Kill", "Zevo");
  // One call came from the first send and two from the sends in the scope. The send after
  // a.disconnect() adds none.
  EXPECT_EQ(calls_a, 3);
  EXPECT_EQ(bus.listener_count(), 0u);

  // A connection that outlives its bus is harmless.
  auto short_lived = std::make_unique<MessageBus>();
  Connection late = short_lived->listen("Kill", "", [](const BusMessage&) {});
  short_lived.reset();
  EXPECT_FALSE(late.connected());
}

TEST(MessageBus, ValuesSenderAndTargetReachTheListener) {
  World world;
  Node* animal = world.create_node("Animal");
  Node* hud = world.create_node("Hud");
  auto* list = hud->add_component<QuestLog>();
  MessageBus bus;
  std::vector<std::string> heard;
  Connection untargeted = bus.listen("Reward", "", [&](const BusMessage& m) {
    // An ASSERT inside the lambda leaves only the lambda. A failure here skips the push below, so
    // the comparison of heard fails as well.
    ASSERT_EQ(m.values.size(), 3u);
    EXPECT_EQ(m.sender, animal);
    EXPECT_EQ(std::get<std::string>(m.value(0)), "50_60");
    EXPECT_EQ(std::get<int>(m.value(1)), 7);
    EXPECT_EQ(std::get<Handle<Node>>(m.value(2)).get(), animal);
    // Index 3 is past the three values sent, and reading it yields the empty alternative instead
    // of failing.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(m.value(3)));
    heard.push_back("untargeted:" + m.parameter.str());
  });
  Connection targeted =
      bus.listen("Reward", "Coin", [&](const BusMessage& m) { heard.push_back("hud:" + m.parameter.str()); }, list);

  const Value values[] = {std::string("50_60"), 7, Handle<Node>(animal)};
  bus.send(animal, nullptr, "Reward", "Coin", values);
  EXPECT_EQ(heard, (std::vector<std::string>{"untargeted:Coin", "hud:Coin"}));
  heard.clear();
  // A targeted message reaches only the registrations of that object (a component on the node counts).
  bus.send(animal, hud, "Reward", "Coin", values);
  EXPECT_EQ(heard, (std::vector<std::string>{"hud:Coin"}));
  heard.clear();
  // Animal owns no registration, so nothing is heard. An untargeted listener does not pick up
  // messages aimed at another object.
  bus.send(animal, animal, "Reward", "Coin", values);
  EXPECT_TRUE(heard.empty());
}

TEST(QuestSignal, SendsItsNthMessage) {
  World world;
  Node* animal = world.create_node("Animal");
  auto* sender = animal->add_component<QuestSignal>();
  // Each entry holds message, parameter and value, and send(n) picks one by its zero-based index.
  sender->messages = {{"Kill", "Zevo", ""}, {"Close", "Zevo", "x"}};
  std::vector<std::string> heard;
  Connection closing = quest_system(world).bus().listen("Close", "Zevo", [&](const BusMessage& m) {
    EXPECT_EQ(m.sender, animal);
    heard.push_back(std::string(m.first_string("null")));
  });
  Connection killing = quest_system(world).bus().listen("Kill", "Zevo", [&](const BusMessage& m) {
    heard.push_back(std::string(m.first_string("null")));
  });
  EXPECT_TRUE(sender->send(1));
  EXPECT_TRUE(sender->send(0));
  LogCapture capture;
  // Only indexes 0 and 1 exist, so this sends nothing and adds no entry to heard.
  EXPECT_FALSE(sender->send(2));
  animal->send_message("Send", 1);  // by name, as scene data binds it
  EXPECT_EQ(heard, (std::vector<std::string>{"x", "null", "x"}));
}

}  // namespace
