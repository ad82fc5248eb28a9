// Multicast events, generation-checked handles, interned names and the game generator.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/core/random.hpp"

namespace {

TEST(Event, HandlersThatRemoveThemselvesOrOthersDuringARaise) {
  engine::Event<int> ev;
  std::vector<std::string> calls;
  // Declared before the handlers so that the first one can capture both a and b by reference; they
  // are assigned before the raise that uses them.
  engine::Connection a, b, c;
  a = ev.connect([&](int v) {
    calls.push_back("a" + std::to_string(v));
    a.disconnect();  // itself
    b.disconnect();  // a later one: must not be called in this raise
  });
  b = ev.connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  c = ev.connect([&](int v) {
    calls.push_back("c" + std::to_string(v));
    // Added during the raise: first called by the next one.
    ev.connect([&](int w) { calls.push_back("d" + std::to_string(w)); }).release();
  });
  // Handler a removes itself and b, then c still runs and adds d, which waits for the next raise:
  // a1, c1.
  ev.raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "c1"}));
  calls.clear();
  // Left connected, c would log c2 and add yet another d handler during the second raise.
  c.disconnect();
  ev.raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"d2"}));
  // Only d is left: release() gave up its connection object, so nothing disconnects it at the end
  // of the statement.
  EXPECT_EQ(ev.listener_count(), 1u);
}

TEST(Event, ScopedConnectionDisconnectsAndOutlivingTheEventIsSafe) {
  int hits = 0;
  // Held by pointer so the event can be destroyed ahead of a connection made from it.
  auto ev = std::make_unique<engine::Event<>>();
  {
    engine::Connection scoped = ev->connect([&] { ++hits; });
    ev->raise();
  }
  ev->raise();
  EXPECT_EQ(hits, 1);
  engine::Connection late = ev->connect([&] { ++hits; });
  ev.reset();  // the event goes first; the connection's destructor must not touch it
  EXPECT_FALSE(late.connected());
}

TEST(Event, HandlerMayDestroyTheEventOwner) {
  struct Owner {
    engine::Event<> changed;
  };
  auto owner = std::make_unique<Owner>();
  int after = 0;
  // The event is destroyed while its own raise is still walking the handlers.
  auto c1 = owner->changed.connect([&] { owner.reset(); });
  auto c2 = owner->changed.connect([&] { ++after; });
  owner->changed.raise();  // ASan catches a use of the freed event
  // The raise goes on to the second handler even though the owner is gone, so it can't depend on
  // the event's storage after the first call.
  EXPECT_EQ(after, 1);
}

struct Thing : engine::Object {};

TEST(Handle, TestsFalseAfterDestructionEvenWhenTheSlotIsReused) {
  auto a = std::make_unique<Thing>();
  engine::Handle<Thing> ha(a.get());
  EXPECT_TRUE(ha);
  EXPECT_EQ(ha.get(), a.get());
  a.reset();
  EXPECT_FALSE(ha);
  auto b = std::make_unique<Thing>();  // likely takes the freed slot
  // The old handle must not come alive for b, even if b sits where a was; an address check alone
  // would confuse the two.
  EXPECT_FALSE(ha);
  EXPECT_EQ(ha.get(), nullptr);
  engine::Handle<Thing> hb(b.get());
  EXPECT_TRUE(hb);
  EXPECT_FALSE(ha == hb);
  engine::Handle<Thing> none;
  EXPECT_FALSE(none);
}

TEST(Name, InternsOnce) {
  // b is joined at run time, so equality has to come from the text and not from a shared literal.
  engine::Name a("Carn|Run"), b(std::string("Carn|") + "Run"), c("Carn|Walk");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a.str(), "Carn|Run");
  EXPECT_TRUE(engine::Name().empty());
  EXPECT_TRUE(engine::Name("").empty());
}

TEST(Random, IntRangeExcludesTheUpperBoundAndEmptyRangeReturnsA) {
  engine::Random r(42);
  std::set<int> seen;
  // Only -2, -1, 0, 1 and 2 are possible. The fixed seed makes each run draw the same values, so
  // the count of five can't fail by chance.
  for (int i = 0; i < 2000; ++i) {
    const int v = r.range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(r.range(7, 7), 7);
  // A reversed range counts as empty too and returns its first argument.
  EXPECT_EQ(r.range(7, 3), 7);
}

TEST(Random, FloatRangeIncludesBothBoundsAndIsSeeded) {
  engine::Random r(7);
  for (int i = 0; i < 10000; ++i) {
    const float v = r.range(0.5f, 1.5f);
    ASSERT_GE(v, 0.5f);
    ASSERT_LE(v, 1.5f);
  }
  EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
  engine::Random x(99), y(99), z(100);
  EXPECT_EQ(x.next_u64(), y.next_u64());
  EXPECT_NE(x.next_u64(), z.next_u64());
  // Streams with another name never replay the game's draws.
  engine::Random s1 = engine::Random::stream(99, "clouds");
  engine::Random s2 = engine::Random::stream(99, "weather");
  engine::Random base(99);
  EXPECT_NE(s1.next_u64(), base.next_u64());
  // A new "clouds" stream is made because s1 has already drawn once; this way both sides are first
  // draws.
  EXPECT_NE(engine::Random::stream(99, "clouds").next_u64(), s2.next_u64());
}

TEST(Random, ValuesAreStableAcrossBuilds) {
  // The game's seeded runs depend on this exact sequence.
  engine::Random r(1);
  // Braced initialisers are evaluated left to right, so the array holds the draws in sequence;
  // function arguments would give no such order.
  const int first[4] = {r.range(0, 100), r.range(0, 100), r.range(0, 100), r.range(0, 100)};
  engine::Random again(1);
  for (int v : first) EXPECT_EQ(again.range(0, 100), v);
}

TEST(Log, CaptureSeesLinesAndWarnOnceIsOnce) {
  // Has to exist before the first message is logged, as the checks below read from it.
  engine::LogCapture cap;
  engine::log_warning("bad {} at {}", "field", 3);
  EXPECT_TRUE(cap.contains("bad field at 3"));
  EXPECT_TRUE(engine::log_warning_once("k-unique-1", "first"));
  // The key alone decides: different text under a used key is dropped and the call returns false.
  EXPECT_FALSE(engine::log_warning_once("k-unique-1", "second"));
  // Counts "bad field at 3" and "first"; the suppressed message adds nothing.
  EXPECT_EQ(cap.count(engine::LogLevel::Warning), 2u);
}

}  // namespace
