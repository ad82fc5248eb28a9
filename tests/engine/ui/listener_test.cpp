// UI actions take run-time listeners exactly as events do: the same connect call, the same scoped
// connection, the same rules while raised. One scenario runs against both.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/ui/ui_binding.hpp"

namespace {

void raise(engine::Event<int>& e, int v) { e.raise(v); }
void raise(engine::UiAction<int>& a, int v) { a.invoke(v); }

template <class Source>
class Listeners : public ::testing::Test {};

using Sources = ::testing::Types<engine::Event<int>, engine::UiAction<int>>;
TYPED_TEST_SUITE(Listeners, Sources);

TYPED_TEST(Listeners, ConnectionsAreScopedAndSafeWhileRaised) {
  auto source = std::make_unique<TypeParam>();
  std::vector<std::string> calls;
  engine::Connection a, b, added;
  a = source->connect([&](int v) {
    calls.push_back("a" + std::to_string(v));
    a.disconnect();  // itself
    b.disconnect();  // a later one: not called in this raise
    added = source->connect([&](int w) { calls.push_back("d" + std::to_string(w)); });
  });
  b = source->connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  {
    engine::Connection scoped = source->connect([&](int v) { calls.push_back("s" + std::to_string(v)); });
    raise(*source, 1);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "s1"}));
  calls.clear();
  raise(*source, 2);
  EXPECT_EQ(calls, std::vector<std::string>{"d2"});
  EXPECT_EQ(source->listener_count(), 1u);
  EXPECT_TRUE(added.connected());
  EXPECT_FALSE(a.connected());

  source->clear();
  EXPECT_FALSE(added.connected());
  raise(*source, 3);
  EXPECT_EQ(calls, std::vector<std::string>{"d2"});

  // Many listeners leaving one by one, then the source going before a connection.
  std::vector<engine::Connection> many;
  int hits = 0;
  for (int i = 0; i < 100; ++i) many.push_back(source->connect([&](int) { ++hits; }));
  for (int i = 0; i < 100; i += 2) many[static_cast<std::size_t>(i)].disconnect();
  raise(*source, 4);
  EXPECT_EQ(hits, 50);
  EXPECT_EQ(source->listener_count(), 50u);
  source.reset();
  EXPECT_FALSE(many[1].connected());
}

}  // namespace
