// Calls by name, messages and routines on the loop.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::Component;
using engine::Handle;
using engine::Node;
using engine::Routine;
using engine::World;

// Records each call it receives. The methods are registered under text names in describe, which is
// how call_later, call_every and send_message reach them.
class Caller : public Component {
  ZEVO_COMPONENT(Caller, Component)
  static void describe(engine::TypeBuilder<Caller>& t) {
    t.method("Tick", &Caller::Tick);
    t.method("Add", &Caller::Add);
    t.method("Greet", &Caller::Greet);
  }
  void Tick() { ticks.push_back(world().time().time); }
  // Adds up instead of overwriting, so a message delivered twice would show in the sum.
  void Add(int a, float b) { sum += static_cast<float>(a) + b; }
  void Greet(const std::string& who) { greeted = who; }
  std::vector<double> ticks;
  float sum = 0;
  std::string greeted;
};

// One frame length and the due times that must each get exactly one call.
struct CallCase {
  double frame_dt;
  double run_seconds;
  std::vector<double> expected_due;  // the schedule each call belongs to (first delay, then periods)
};

TEST(CallsByName, RepeatedCallFiresInTheFrameThatCrossesItsTimeAndKeepsItsSchedule) {
  const std::vector<CallCase> cases = {
      {1.0 / 60.0, 32.0, {1.0, 16.0, 31.0}},
      {1.0 / 7.0, 32.0, {1.0, 16.0, 31.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame_dt);
    World world;
    auto* caller = world.create_node("c")->add_component<Caller>();
    // First due after 1 second, then every 15: 1, 16 and 31 fall within the 32 seconds, and 46
    // does not.
    caller->call_every("Tick", 1.0, 15.0);
    world.run_for(c.run_seconds, c.frame_dt);
    ASSERT_EQ(caller->ticks.size(), c.expected_due.size());
    for (std::size_t i = 0; i < c.expected_due.size(); ++i) {
      // Fired in the first frame whose time reaches the due time.
      EXPECT_GE(caller->ticks[i], c.expected_due[i] - 1e-9);
      // The time less one frame is the frame before, which must still be short of the due time.
      // Counting each period from the frame that fired, instead of from the schedule, would let
      // the lateness add up.
      EXPECT_LT(caller->ticks[i] - c.frame_dt, c.expected_due[i]);
    }
  }
}

TEST(CallsByName, LongFrameMissingSeveralPeriodsFiresOnce) {
  World world;
  auto* caller = world.create_node("c")->add_component<Caller>();
  caller->call_every("Tick", 0.0, 1.0);
  world.step_frame(0.01);  // fires (due 0)
  world.step_frame(3.5);   // crosses 1, 2 and 3: fires once
  // Missed periods are dropped, not made up later, and the schedule stays on whole seconds.
  EXPECT_EQ(caller->ticks.size(), 2u);
  world.step_frame(0.4);  // 3.91: next due is 4
  EXPECT_EQ(caller->ticks.size(), 2u);
  // Time is now 0.01 + 3.5 + 0.4 + 0.1 = 4.01, just past the due time of 4.
  world.step_frame(0.1);
  EXPECT_EQ(caller->ticks.size(), 3u);
}

TEST(CallsByName, CancelPendingAndSurvivalWhileDisabled) {
  engine::LogCapture capture;
  World world;
  Node* n = world.create_node("c");
  auto* caller = n->add_component<Caller>();
  caller->call_later("Tick", 0.5);
  EXPECT_TRUE(caller->is_call_pending("Tick"));
  EXPECT_FALSE(caller->is_call_pending("Add"));
  caller->set_enabled(false);
  n->set_active(false);
  world.run_for(0.6, 0.1);
  EXPECT_EQ(caller->ticks.size(), 1u);  // ran while disabled and inactive
  // A call made with call_later is used up once it has run.
  EXPECT_FALSE(caller->is_call_pending());
  caller->call_later("Tick", 0.5);
  caller->cancel_calls("Tick");
  caller->cancel_calls("Tick");  // nothing pending: harmless
  // Without a name, cancel_calls drops whatever the component still has pending.
  caller->cancel_calls();
  world.run_for(1.0, 0.1);
  EXPECT_EQ(caller->ticks.size(), 1u);
  caller->call_later("Nope", 0.1);  // unknown method: a warning, no call
  EXPECT_TRUE(capture.contains("Nope"));
  EXPECT_FALSE(caller->is_call_pending());
  // The resolved-name forms agree with the text forms and touch only their own method.
  const engine::Name tick("Tick"), add("Add");
  caller->call_later(tick, 0.5);
  caller->call_later(add, 0.5);
  EXPECT_TRUE(caller->is_call_pending(tick));
  caller->cancel_calls(tick);
  EXPECT_FALSE(caller->is_call_pending(tick));
  // Cancelling by name is narrow: Add was scheduled for the same moment on the same component and
  // stays.
  EXPECT_TRUE(caller->is_call_pending(add));
  EXPECT_TRUE(caller->is_call_pending("Add"));
}

TEST(CallsByName, DestroyedTargetNeverCalled) {
  World world;
  Node* n = world.create_node("c");
  auto* caller = n->add_component<Caller>();
  caller->call_later("Tick", 0.2);
  // The call is still pending when its target goes, and the run below passes its due time of 0.2.
  world.destroy(n);
  world.run_for(1.0, 0.1);
  SUCCEED();  // ASan reports a call into freed memory
}

TEST(Messages, DeliveredToEveryComponentWithTheMethodAndDroppedSilentlyOtherwise) {
  engine::LogCapture capture;
  World world;
  Node* n = world.create_node("m");
  auto* a = n->add_component<Caller>();
  auto* b = n->add_component<Caller>();
  // Both components have Add, so each gets 2 + 0.5 = 2.5.
  n->send_message("Add", 2, 0.5f);
  n->send_message("Greet", std::string("Zevo"));
  n->send_message("NobodyListens");
  EXPECT_FLOAT_EQ(a->sum, 2.5f);
  EXPECT_FLOAT_EQ(b->sum, 2.5f);
  EXPECT_EQ(b->greeted, "Zevo");
  // A message without a listener is normal and leaves no log line, unlike call_later with an
  // unknown name, which warns.
  EXPECT_TRUE(capture.lines().empty());
}

// ---------------------------------------------------------------- routines

struct Trace {
  std::vector<std::string> steps;
};

// Tags each step with the frame or physics step it ran in, so one list shows both order and
// timing. It holds plain pointers, so the trace and the world must outlive the routine.
Routine Sequence(Trace* t, World* w) {
  t->steps.push_back("begin@" + std::to_string(w->time().frame_count));
  co_await engine::next_frame();
  t->steps.push_back("next@" + std::to_string(w->time().frame_count));
  co_await engine::wait_seconds(0.1);
  t->steps.push_back("waited@" + std::to_string(w->time().frame_count));
  co_await engine::end_of_frame();
  t->steps.push_back("eof@" + std::to_string(w->time().frame_count));
  co_await engine::next_fixed_step();
  t->steps.push_back("fixed@" + std::to_string(w->time().fixed_step_count));
}

class Host : public Component {
  ZEVO_COMPONENT(Host, Component)
};

TEST(Routines, AwaitersResumeInTheirPasses) {
  World world;
  Trace t;
  auto* host = world.create_node("h")->add_component<Host>();
  host->start_routine(Sequence(&t, &world));
  EXPECT_EQ(t.steps, (std::vector<std::string>{"begin@0"}));  // runs to its first suspension at once
  // By the end of frame 3, at 0.15 s, seven physics steps have run, so the first one of frame 4 is
  // number 8.
  for (int i = 0; i < 10; ++i) world.step_frame(0.05);
  // Frame 1 resumes next_frame; 0.1 s later (frame 3) the wait ends; end of that frame; then the first
  // physics step of frame 4 (steps are counted from 1: frames of 0.05 s make 2 or 3 each).
  EXPECT_EQ(t.steps, (std::vector<std::string>{"begin@0", "next@1", "waited@3", "eof@3", "fixed@8"}));
  // Ten frames are more than the sequence needs; a finished routine is no longer counted.
  EXPECT_EQ(world.routine_count(), 0u);
}

Routine Child(Trace* t) {
  t->steps.push_back("child-in");
  co_await engine::next_frame();
  t->steps.push_back("child-out");
}

Routine Parent(Trace* t) {
  t->steps.push_back("parent-in");
  // The child starts at once, inside this await, and the parent stays suspended until the child
  // has run to its end.
  co_await Child(t);
  t->steps.push_back("parent-after-child");
  co_await Child(t);
  t->steps.push_back("parent-out");
}

TEST(Routines, NestedRoutineRunsToCompletionThenTheParentContinues) {
  World world;
  Trace t;
  world.create_node("h")->add_component<Host>()->start_routine(Parent(&t));
  EXPECT_EQ(t.steps, (std::vector<std::string>{"parent-in", "child-in"}));
  world.step_frame(0.02);
  EXPECT_EQ(t.steps.back(), "child-in");  // the second child started in the same resumption
  // This frame ends the second child, and the parent runs out in the same resumption, so two
  // frames cover both children.
  world.step_frame(0.02);
  EXPECT_EQ(t.steps, (std::vector<std::string>{"parent-in", "child-in", "child-out", "parent-after-child", "child-in",
                                               "child-out", "parent-out"}));
}

// Does not end by itself: the counter shows how many frames resumed it, and it must be stopped
// from outside.
Routine Forever(int* counter) {
  for (;;) {
    co_await engine::next_frame();
    ++*counter;
  }
}

Routine WaitLong(int* counter) {
  co_await engine::wait_seconds(5.0);
  ++*counter;
}

TEST(Routines, OwnerDeactivatedOrDestroyedNeverResumes) {
  World world;
  int a = 0, b = 0;
  Node* n1 = world.create_node("n1");
  Node* n2 = world.create_node("n2");
  n1->add_component<Host>()->start_routine(Forever(&a));
  n2->add_component<Host>()->start_routine(WaitLong(&b));
  world.run_for(0.1, 0.02);
  // 0.1 s in frames of 0.02 s makes five frames, each resuming the routine once.
  EXPECT_EQ(a, 5);
  n1->set_active(false);
  world.destroy(n2);
  // Longer than the 5 seconds WaitLong asks for, so a wait that had outlived its node would have
  // ended and counted.
  world.run_for(6.0, 0.02);
  n1->set_active(true);  // reactivation does not bring the routine back
  world.run_for(0.1, 0.02);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(world.routine_count(), 0u);
}

Routine DeactivateSelf(Node* n, int* after) {
  co_await engine::next_frame();
  n->set_active(false);
  ++*after;  // still runs to the next suspension, then never again
  co_await engine::next_frame();
  ++*after;
}

TEST(Routines, RoutineThatDeactivatesItsOwnNodeStopsAtItsNextSuspension) {
  World world;
  int after = 0;
  Node* n = world.create_node("n");
  n->add_component<Host>()->start_routine(DeactivateSelf(n, &after));
  world.run_for(0.2, 0.02);
  // One count comes from the code after the deactivation; a second would mean the routine came
  // back after its next suspension.
  EXPECT_EQ(after, 1);
}

TEST(Routines, WaitUntilAndStop) {
  World world;
  bool flag = false;
  int done = 0;
  auto* host = world.create_node("n")->add_component<Host>();
  // Takes pointers as parameters and captures nothing: a coroutine keeps its parameters in its own
  // frame, while captures stay in the lambda object.
  auto body = [](bool* f, int* d) -> Routine {
    // A local of the coroutine, so it lives for as long as the wait that asks it.
    auto ready = [f] { return *f; };
    co_await engine::wait_until(ready);
    ++*d;
  };
  host->start_routine(body(&flag, &done));
  world.run_for(0.1, 0.02);
  EXPECT_EQ(done, 0);
  flag = true;
  world.step_frame(0.02);
  EXPECT_EQ(done, 1);

  int count = 0;
  const auto id = host->start_routine(Forever(&count));
  world.step_frame(0.02);
  host->stop_routine(id);
  world.run_for(0.1, 0.02);
  // One frame ran before the stop; the five after it must add nothing.
  EXPECT_EQ(count, 1);
}

// Stands for work that ends when the test says so, by setting done.
struct ManualOperation : engine::PendingWork {
  bool done = false;
  bool is_done() const override { return done; }
};

TEST(Routines, AwaitsAnAsynchronousOperation) {
  World world;
  auto op = std::make_shared<ManualOperation>();
  int resumed = 0;
  // The shared pointer is taken by value, so the suspended routine holds its own share of the
  // operation.
  auto body = [](std::shared_ptr<ManualOperation> o, int* r) -> Routine {
    co_await engine::wait_for(o);
    ++*r;
  };
  world.create_node("n")->add_component<Host>()->start_routine(body(op, &resumed));
  world.run_for(0.1, 0.02);
  EXPECT_EQ(resumed, 0);
  op->done = true;
  world.step_frame(0.02);
  EXPECT_EQ(resumed, 1);
}

TEST(Routines, StartingOnAnInactiveNodeIsRefused) {
  engine::LogCapture capture;
  World world;
  Node* n = world.create_node("n");
  auto* host = n->add_component<Host>();
  n->set_active(false);
  int count = 0;
  // An id of 0 means that nothing was started.
  EXPECT_EQ(host->start_routine(Forever(&count)), 0u);
  EXPECT_EQ(capture.count(engine::LogLevel::Warning), 1u);
}

}  // namespace

// ---------------------------------------------------------------- many owners

std::vector<std::string>* g_fired = nullptr;

// Fires by name; what it does besides noting its name is set by the test.
class Firer : public Component {
  ZEVO_COMPONENT(Firer, Component)
  static void describe(engine::TypeBuilder<Firer>& t) {
    t.method("Fire", &Firer::Fire);
    t.method("Other", &Firer::Other);
  }

 public:
  // Left empty by default; it runs after the name is noted, so whatever it cancels or destroys
  // cannot undo its own entry.
  std::function<void()> then;
  void Fire() {
    // Every Firer writes to the one list, so g_fired has to point at a living vector while calls
    // can still fire.
    g_fired->push_back(name());
    if (then) then();
  }
  void Other() { g_fired->push_back(name() + ".other"); }
};

TEST(CallsByName, ManyOwnersFireInScheduleOrderAndCancelsDuringTheRunHoldAtOnce) {
  std::vector<std::string> fired;
  g_fired = &fired;
  World world;
  std::vector<Firer*> f;
  for (int i = 0; i < 40; ++i) f.push_back(world.create_node("n" + std::to_string(i))->add_component<Firer>());
  // Scheduled in reverse creation order, all due in the same frame: they fire in the order of their
  // due time, then in the order they were scheduled.
  for (int i = 39; i >= 0; --i) f[static_cast<std::size_t>(i)]->call_later("Fire", i % 2 == 0 ? 0.01 : 0.005);
  // Scheduled last but due first, so it must come ahead of all the Fire calls.
  f[0]->call_later("Other", 0.001);
  // n39 (first of the 0.005 group) cancels n1's call, destroys n3's node and schedules a call for now;
  // n38 cancels only its own other method and keeps its Fire.
  f[39]->then = [&] {
    f[1]->cancel_calls("Fire");
    world.destroy(&f[3]->node());
    // Carries the destruction out in the middle of the run, so n3's call, due in this same frame,
    // must be passed over.
    world.flush_destroys();
    f[5]->call_later("Other", 0.0);
  };
  f[38]->call_later("Other", 0.5);
  f[38]->then = [&] { f[38]->cancel_calls("Other"); };
  // Takes out every fourth owner before the frame, n0 included, whose Other has to survive this.
  for (int i = 0; i < 40; i += 4) f[static_cast<std::size_t>(i)]->cancel_calls("Fire");
  EXPECT_TRUE(f[0]->is_call_pending("Other"));
  EXPECT_FALSE(f[0]->is_call_pending("Fire"));
  EXPECT_TRUE(f[2]->is_call_pending());

  world.step_frame(0.02);
  // Built from the rules: n0.other, then the 0.005 group of 20 odd owners less n1 and n3, then the
  // 0.01 group of 20 even ones less the 10 cancelled, 1 + 18 + 10 = 29 entries in all.
  std::vector<std::string> expected{"n0.other"};
  for (int i = 39; i >= 0; i -= 2) {
    if (i != 1 && i != 3) expected.push_back("n" + std::to_string(i));
  }
  for (int i = 38; i >= 0; i -= 2) {
    if (i % 4 != 0) expected.push_back("n" + std::to_string(i));
  }
  EXPECT_EQ(fired, expected);
  EXPECT_FALSE(f[38]->is_call_pending());
  fired.clear();
  world.step_frame(0.02);
  EXPECT_EQ(fired, std::vector<std::string>{"n5.other"});  // made during the run: the next frame
  fired.clear();
  // Goes past 0.5 s, when n38's Other would have fired had the cancel from its own call not held.
  world.run_for(1.0);
  EXPECT_TRUE(fired.empty());
  // The list is a local of this test, so the global must not go on pointing at it.
  g_fired = nullptr;
}

// The text is taken by value because the routine outlives the call that made it; a reference would
// be left pointing at a temporary.
Routine WaitThenNote(Trace* t, std::string what) {
  co_await engine::next_frame();
  t->steps.push_back(what);
}

TEST(Routines, StoppingByIdOrByOwnerTouchesOnlyThose) {
  World world;
  Trace t;
  std::vector<Host*> hosts;
  std::vector<engine::RoutineId> ids;
  for (int i = 0; i < 6; ++i) {
    hosts.push_back(world.create_node("h" + std::to_string(i))->add_component<Host>());
    for (int k = 0; k < 3; ++k) {
      // Ids are stored as owner * 3 + k, so ids[6] is 2.0 and ids[16] is 5.1.
      ids.push_back(hosts.back()->start_routine(WaitThenNote(&t, std::to_string(i) + "." + std::to_string(k))));
    }
  }
  EXPECT_EQ(world.routine_count(), 18u);
  hosts[1]->stop_all_routines();
  world.stop_routine(ids[6]);   // h2's first
  world.stop_routine(ids[16]);  // h5's second
  world.stop_routine(ids[6]);   // again: nothing
  hosts[4]->node().set_active(false);
  world.destroy(&hosts[3]->node());
  world.flush_destroys();
  // Three each for h1, h4 and h3 and one for each stopped id leave 18 - 11 = 7, and the count is
  // already right before any frame has run.
  EXPECT_EQ(world.routine_count(), 18u - 3 - 1 - 1 - 3 - 3);
  world.step_frame(0.02);
  // The seven left resume in the order they were started.
  EXPECT_EQ(t.steps, (std::vector<std::string>{"0.0", "0.1", "0.2", "2.1", "2.2", "5.0", "5.2"}));
  EXPECT_EQ(world.routine_count(), 0u);
  hosts[0]->stop_all_routines();  // none left: nothing happens
}
