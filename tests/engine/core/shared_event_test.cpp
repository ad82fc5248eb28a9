// The thread-shared event: a disconnect returns only once no call of that handler runs or can start.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/event.hpp"

namespace {

using engine::Connection;
using engine::SharedEvent;

TEST(SharedEvent, DisconnectWaitsForACallRunningOnAnotherThread) {
  SharedEvent<int> ev;
  auto state = std::make_unique<std::vector<int>>();  // what the handler uses; freed right after disconnect
  std::atomic<bool> entered{false}, disconnecting{false}, handler_done{false};
  Connection c = ev.connect([&, s = state.get()](int v) {
    entered = true;
    while (!disconnecting) std::this_thread::yield();
    // Give a disconnect that does not wait every chance to return (and free the state) meanwhile.
    while (ev.listener_count() != 0) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) std::this_thread::yield();
    s->push_back(v);
    handler_done = true;
  });
  std::thread raiser([&] { ev.raise(7); });
  while (!entered) std::this_thread::yield();
  disconnecting = true;
  c.disconnect();
  EXPECT_TRUE(handler_done) << "disconnect returned while the handler was still running";
  state.reset();
  raiser.join();
}

TEST(SharedEvent, NoCallStartsAfterDisconnectReturnsWhileOthersRaise) {
  SharedEvent<> ev;
  std::atomic<bool> stop{false};
  std::atomic<int> late_calls{0};
  std::vector<std::thread> raisers;
  for (int t = 0; t < 3; ++t) {
    raisers.emplace_back([&] {
      while (!stop) ev.raise();
    });
  }
  for (int round = 0; round < 300; ++round) {
    auto gone = std::make_shared<std::atomic<bool>>(false);
    Connection c = ev.connect([gone, &late_calls] {
      if (*gone) ++late_calls;
    });
    std::this_thread::yield();
    c.disconnect();
    *gone = true;
  }
  stop = true;
  for (auto& r : raisers) r.join();
  EXPECT_EQ(late_calls, 0);
  EXPECT_EQ(ev.listener_count(), 0u);
}

TEST(SharedEvent, AHandlerMayDisconnectItselfAndOthersWhileRaised) {
  SharedEvent<int> ev;
  std::vector<int> calls;
  Connection self, other;
  self = ev.connect([&](int v) {
    calls.push_back(v);
    self.disconnect();   // from inside: returns at once
    other.disconnect();  // not running: gone before its turn
  });
  other = ev.connect([&](int v) { calls.push_back(100 + v); });
  std::thread t([&] { ev.raise(1); });
  t.join();
  ev.raise(2);
  EXPECT_EQ(calls, std::vector<int>{1});
  EXPECT_FALSE(self.connected());
  EXPECT_EQ(ev.listener_count(), 0u);
}

}  // namespace
