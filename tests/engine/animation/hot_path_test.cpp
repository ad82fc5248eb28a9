// The per-frame update of an animator allocates nothing, through transitions, triggers, speed
// parameters, bone turns and state behaviours.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/animation/animator.hpp"
#include "tests/support/animation_rig.hpp"

namespace {
// Counts heap allocations by replacing the global new and delete operators, then requires that
// 2000 animator updates add none. The replacements apply to the whole test program, so the test
// compares the counter before and after its loop instead of expecting an absolute value. Setup,
// such as building the controller and looking up parameter handles, happens before the first
// reading.
std::atomic<long> g_allocations{0};
}  // namespace

// Every plain form is replaced, so whatever one allocates the matching one frees.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory here, so a request for zero
  // bytes asks for one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array allocation is counted
// once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class Counter : public engine::StateBehaviour {
 public:
  ZEVO_RECORD_BASE(Counter, engine::StateBehaviour)
  int updates = 0;
  void on_state_enter(const engine::StateContext&) override {}
  void on_state_update(const engine::StateContext&) override { ++updates; }
};

TEST(AnimatorHotPath, UpdatesAllocateNothing) {
  (void)engine::type_of<Counter>();
  std::string family = zevo_test::kTestBipedFamily;
  // Give Walk a behaviour and a bone turn, so those paths run too.
  const std::string walk = R"("name": "{prefix}|Walk", "length": 0.6666667,)";
  // The inserted text still contains "{prefix}", so this has to come before the loop that fills
  // the placeholder.
  family.replace(family.find(walk), walk.size(),
                 walk + R"( "behaviours": [{"type": "Counter"}], "bones": [{"bone": "Spine0/Neck0",
                 "degrees": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 30}]}}],)");
  for (auto at = family.find("{prefix}"); at != std::string::npos; at = family.find("{prefix}")) family.replace(at, 8, "Hot");
  zevo_test::AnimatedRig rig(engine::AnimationGraph::parse(std::string_view(family), "Hot"));
  engine::Animator& a = *rig.animator;
  const auto move = a.parameter("Move");
  const auto death = a.parameter("Death");
  const auto revival = a.parameter("Revival");
  const auto run_speed = a.parameter("RunSpeed");
  const engine::Name walk_id("Hot|Walk");
  // This update comes before the counter is read, so whatever the first one allocates is not held
  // against the loop.
  a.update(0.0f);

  const long before = g_allocations.load();
  int walking = 0;
  for (int i = 0; i < 2000; ++i) {
    // Move changes every 60 updates: 0 for i = 0 to 59, 1 from 60, 2 from 120, then 0 again from
    // 180.
    a.set_int(move, (i / 60) % 3);
    a.set_float(run_speed, 1.0f + static_cast<float>(i % 7) * 0.1f);
    // Death is set at i = 250, 750, 1250 and 1750, and Revival 50 updates after each.
    if (i % 500 == 250) a.set_trigger(death);
    if (i % 500 == 300) a.set_trigger(revival);
    a.update(1.0f / 45.0f);
    walking += a.current_state().is_name(walk_id) ? 1 : 0;
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  // Without this and the next check, a rig that did not reach Walk or run its behaviour could pass
  // with nothing exercised.
  EXPECT_GT(walking, 0);
  EXPECT_GT(a.get_behaviour<Counter>()->updates, 0);
}

}  // namespace
