// The loop's order of steps, the lifecycle of components and deferred destruction.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/executor.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::Component;
using engine::Handle;
using engine::Node;
using engine::World;

// Null outside a LogScope, so components that note their calls in a test without one stay silent.
std::vector<std::string>* g_log = nullptr;

// An entry joins the name the component reports and the step: a Recorder on node "a" entering its
// first step adds "a.start".
void note(const Component& c, const std::string& what) {
  if (g_log) g_log->push_back(c.name() + "." + what);
}

// Notes one entry per hook and does nothing else, so comparing the log with a list checks both
// which hooks ran and in what order.
class Recorder : public Component {
  ZEVO_COMPONENT(Recorder, Component)
  void on_create() override { note(*this, "create"); }
  void on_enable() override { note(*this, "enable"); }
  void on_start() override { note(*this, "start"); }
  void on_fixed_step() override { note(*this, "fixed"); }
  void on_frame() override { note(*this, "frame"); }
  void on_after_animation() override { note(*this, "after"); }
  void on_disable() override { note(*this, "disable"); }
  void on_destroy() override { note(*this, "destroy"); }
};

// Only a frame step: the world must not visit it in the other passes.
class FrameOnly : public Component {
  ZEVO_COMPONENT(FrameOnly, Component)
  void on_frame() override { note(*this, "frame"); }
};

// Points g_log at its own lines for as long as it lives. The tests declare it before the World, so
// it is destroyed after it and anything noted during the world's teardown still lands in a live
// vector. Scopes must not overlap: the destructor sets null and does not restore an earlier scope.
struct LogScope {
  std::vector<std::string> lines;
  LogScope() { g_log = &lines; }
  ~LogScope() { g_log = nullptr; }
  // Empties the log as it returns it, so the next call holds only what was noted since. Tests also
  // call it and drop the result, to get rid of the entries their setup made.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
};

using Lines = std::vector<std::string>;

// The step mask is built from the hooks a class overrides. Recorder overrides eight, yet only
// fixed, frame and after set bits here; create, enable, start, disable and destroy are not part of
// the mask.
TEST(Lifecycle, StepTypesAreDetectedFromOverrides) {
  EXPECT_EQ(engine::type_of<FrameOnly>().steps, engine::kStepFrame);
  EXPECT_EQ(engine::type_of<Recorder>().steps,
            engine::kStepFixed | engine::kStepFrame | engine::kStepAfterAnimation);
  // Compared by address: there is one TypeInfo per type, and both the base link and the lookup by
  // name must lead to that same object.
  EXPECT_EQ(engine::type_of<Recorder>().base, &engine::type_of<Component>());
  EXPECT_EQ(engine::TypeRegistry::instance().find("Recorder"), &engine::type_of<Recorder>());
}

// No frame is stepped here, so both entries can only come from add_component itself. The missing
// "a.start" shows that start is left to the loop.
TEST(Lifecycle, CreationAndEnablingRunInsideAddComponent) {
  LogScope log;
  World world;
  Node* a = world.create_node("a");
  a->add_component<Recorder>();
  EXPECT_EQ(log.take(), (Lines{"a.create", "a.enable"}));
}

// One run of the loop: dt is the length of a frame in seconds, and expected is the log of all its
// frames together.
struct FrameCase {
  double dt;
  int frames;
  Lines expected;
};

// The lists fit a physics step of 0.02 s. Two frames of 0.01 s add up to one step, taken in the
// second frame; a frame of 0.02 s takes one; a frame of 0.06 s takes three before its single frame
// step. The times are whole multiples, so a step lost to rounding would show.
TEST(Lifecycle, OrderOfStepsWithZeroOneAndThreePhysicsStepsPerFrame) {
  const std::vector<FrameCase> cases = {
      // 0.01 s frames: a physics step every second frame; start still comes first.
      {0.01, 2, {"a.start", "a.frame", "a.after", "a.fixed", "a.frame", "a.after"}},
      {0.02, 2, {"a.start", "a.fixed", "a.frame", "a.after", "a.fixed", "a.frame", "a.after"}},
      {0.06, 1, {"a.start", "a.fixed", "a.fixed", "a.fixed", "a.frame", "a.after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dt);
    LogScope log;
    // A new world for each case, since time left over from the case before would shift the physics
    // steps.
    World world;
    world.create_node("a")->add_component<Recorder>();
    // Drops the create and enable entries, which are not part of the loop's order.
    log.take();
    for (int i = 0; i < c.frames; ++i) world.step_frame(c.dt);
    EXPECT_EQ(log.take(), c.expected);
  }
}

TEST(Lifecycle, StepsFollowCreationOrderAndNewComponentsWaitForTheNextPass) {
  LogScope log;
  World world;
  // Made in the order b, a, so that sorting by name would give a different log from creation
  // order.
  Node* b = world.create_node("b");
  Node* a = world.create_node("a");
  b->add_component<Recorder>();
  a->add_component<Recorder>();
  log.take();
  world.step_frame(0.02);
  // Both components finish one pass before the next pass begins; the log would read b.fixed,
  // b.frame if each component ran through its steps alone.
  EXPECT_EQ(log.take(), (Lines{"b.start", "a.start", "b.fixed", "a.fixed", "b.frame", "a.frame", "b.after", "a.after"}));
}

// Adds a component while the world is in the middle of a physics pass over its components.
class Spawner : public Component {
  ZEVO_COMPONENT(Spawner, Component)
  void on_fixed_step() override {
    // Without this guard the second physics step of the same frame would make another "late" node
    // and add its entries to the log.
    if (spawned_) return;
    spawned_ = true;
    world().create_node("late")->add_component<Recorder>();
  }
  bool spawned_ = false;
};

// In the first physics step the spawner makes "late", whose create and enable run at once, but
// that pass does not visit it. The second pass starts it and gives it its one fixed step. Had the
// first pass picked it up too, "late.fixed" would appear twice. The spawner itself notes nothing.
TEST(Lifecycle, ComponentMadeInAPhysicsStepStartsBeforeItsFirstStepInTheNextPass) {
  LogScope log;
  World world;
  world.create_node("s")->add_component<Spawner>();
  world.step_frame(0.04);  // two physics steps: the newcomer takes the second one
  EXPECT_EQ(log.take(), (Lines{"late.create", "late.enable", "late.start", "late.fixed", "late.frame", "late.after"}));
}

TEST(Lifecycle, InactiveNodeCreatesItsComponentsWhenFirstActivated) {
  LogScope log;
  World world;
  Node* parent = world.create_node("p");
  Node* child = world.create_node("c", parent);
  parent->set_active(false);
  // The parent is inactive, so unlike on an active node, adding the component runs neither create
  // nor enable, and the frame below leaves it alone as well.
  child->add_component<Recorder>();
  world.step_frame(0.02);
  EXPECT_TRUE(log.take().empty());
  // The child's own flag was never touched; it is inactive through its parent alone.
  EXPECT_FALSE(child->active_in_hierarchy());
  parent->set_active(true);
  EXPECT_EQ(log.take(), (Lines{"c.create", "c.enable"}));
  parent->set_active(false);
  EXPECT_EQ(log.take(), (Lines{"c.disable"}));
  parent->set_active(true);
  EXPECT_EQ(log.take(), (Lines{"c.enable"}));  // created once only
  // Start is still due: the component was enabled twice, but no frame passed while it was active.
  // Being switched off in between did not use start up.
  world.step_frame(0.02);
  EXPECT_EQ(log.take(), (Lines{"c.start", "c.fixed", "c.frame", "c.after"}));
}

// Looks up "second" at the moment of its own creation, so saw_other tells whether that node
// existed by then.
class Finder : public Component {
  ZEVO_COMPONENT(Finder, Component)
  void on_create() override { saw_other = world().find_node("second") != nullptr; }
  bool saw_other = false;
};

TEST(Lifecycle, DormantBatchIsFullyBuiltBeforeAnyCreationStep) {
  World world;
  Node* first = world.create_dormant_node("first");
  // On a dormant node on_create does not run yet. Had it run here, the finder would have looked
  // before "second" was made, and saw_other would have stayed false.
  auto* finder = first->add_component<Finder>();
  Node* second = world.create_dormant_node("second");
  second->add_component<Finder>();
  EXPECT_FALSE(finder->started());
  std::vector<Node*> roots{first, second};
  // Both roots go into one call, because waking them one at a time would not test a batch whose
  // members look each other up.
  world.wake(roots);
  EXPECT_TRUE(finder->saw_other);
  EXPECT_TRUE(first->active_in_hierarchy());
}

TEST(Lifecycle, DisabledComponentStillCreatedButNotStepped) {
  LogScope log;
  World world;
  Node* n = world.create_node("n");
  // The node is switched off first so that the component can be disabled before its creation runs.
  // On an active node add_component would already have logged create and enable.
  n->set_active(false);
  auto* r = n->add_component<Recorder>();
  r->set_enabled(false);
  // Activation runs create even for a disabled component. Enable, start and the steps wait until
  // set_enabled(true), as the second list shows.
  n->set_active(true);
  world.step_frame(0.02);
  EXPECT_EQ(log.take(), (Lines{"n.create"}));
  r->set_enabled(true);
  world.step_frame(0.02);
  EXPECT_EQ(log.take(), (Lines{"n.enable", "n.start", "n.fixed", "n.frame", "n.after"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
  LogScope log;
  World world;
  Node* root = world.create_node("root");
  Node* kid = world.create_node("kid", root);
  kid->add_component<Recorder>();
  Handle<Node> h_root(root), h_kid(kid);
  // A first frame gets start out of the way, so the log below holds only the steps of the frame
  // that ends in destruction.
  world.step_frame(0.02);
  log.take();
  // Only the root is named; the kid goes with it. The call comes between two frames, so the end it
  // waits for is that of the next step_frame.
  world.destroy(root);
  EXPECT_TRUE(h_root);  // still there until the frame ends
  EXPECT_TRUE(root->pending_destroy());
  world.step_frame(0.02);
  // The kid takes all its steps of the frame, and then disable comes before destroy.
  EXPECT_EQ(log.take(), (Lines{"kid.fixed", "kid.frame", "kid.after", "kid.disable", "kid.destroy"}));
  EXPECT_FALSE(h_root);
  EXPECT_FALSE(h_kid);
  EXPECT_EQ(world.node_count(), 0u);
}

// The checks lie on either side of the delay, at 0.45 s and 0.55 s of game time. Neither falls on
// 0.5 s itself, where the rounding of summed frame times could tip the result.
TEST(Lifecycle, DestroyWithDelayWaitsForGameTime) {
  World world;
  Handle<Node> h = world.create_node("n");
  world.destroy(h.get(), 0.5);
  world.run_for(0.45, 0.05);
  EXPECT_TRUE(h);
  world.run_for(0.1, 0.05);
  EXPECT_FALSE(h);
}

TEST(Lifecycle, DestroyingAComponentLeavesTheNode) {
  LogScope log;
  World world;
  Node* n = world.create_node("n");
  auto* r = n->add_component<Recorder>();
  // Destroyed before its first frame, so the component has not started yet; it still gets start
  // and a full set of steps.
  world.destroy(r);
  world.step_frame(0.02);
  // It still takes this frame's steps: destruction waits for the frame's end.
  EXPECT_EQ(log.take(), (Lines{"n.create", "n.enable", "n.start", "n.fixed", "n.frame", "n.after", "n.disable",
                               "n.destroy"}));
  EXPECT_EQ(n->get_component<Recorder>(), nullptr);
  EXPECT_TRUE(n->components().empty());
}

// Asks for its own node's destruction during a frame step, and again from on_destroy, when that
// destruction is already under way.
class SelfDestroyer : public Component {
  ZEVO_COMPONENT(SelfDestroyer, Component)
  void on_frame() override {
    world().destroy(&node());
    world().destroy(&node());  // twice in a row is harmless
  }
  void on_destroy() override { world().destroy(&node()); }
};

TEST(Lifecycle, DestroyTwiceAndInsideOwnCallbacksIsSafe) {
  World world;
  Handle<Node> h = world.create_node("n");
  h->add_component<SelfDestroyer>();
  world.step_frame(0.02);
  EXPECT_FALSE(h);
  // Had the request from on_destroy been queued again, this frame would act on a node that is
  // already gone.
  world.step_frame(0.02);
}

// Tries to undo the deactivation from inside the hook that the deactivation calls.
class ReactivateOnDisable : public Component {
  ZEVO_COMPONENT(ReactivateOnDisable, Component)
  void on_disable() override { node().set_active(true); }
};

TEST(Lifecycle, ActivatingInsideADisablingStepIsRefusedWithAWarning) {
  engine::LogCapture capture;
  World world;
  Node* n = world.create_node("n");
  n->add_component<ReactivateOnDisable>();
  // This call runs on_disable, which calls set_active(true) before the outer change has finished.
  // The inner call is refused, so both flags stay false and exactly one warning is logged.
  n->set_active(false);
  EXPECT_FALSE(n->active_in_hierarchy());
  EXPECT_FALSE(n->active_self());
  EXPECT_EQ(capture.count(engine::LogLevel::Warning), 1u);
}

TEST(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
  LogScope log;
  World world;
  Node* off = world.create_node("off");
  off->set_active(false);
  Node* n = world.create_node("n");
  n->add_component<Recorder>();
  log.take();
  // The disabling happens inside set_parent, with no frame stepped, as when a parent is switched
  // off directly.
  n->transform().set_parent(&off->transform());
  EXPECT_FALSE(n->active_in_hierarchy());
  EXPECT_EQ(log.take(), (Lines{"n.disable"}));
}

TEST(Lifecycle, FindFirstAndAllSkipInactiveUnlessAsked) {
  World world;
  Node* a = world.create_node("a");
  Node* b = world.create_node("b");
  a->add_component<FrameOnly>();
  auto* fb = b->add_component<FrameOnly>();
  // The node made first is the one switched off, so find_first has to pass over it and return the
  // second.
  a->set_active(false);
  EXPECT_EQ(world.find_first<FrameOnly>(), fb);
  EXPECT_EQ(world.find_all<FrameOnly>().size(), 1u);
  EXPECT_EQ(world.find_all<FrameOnly>(true).size(), 2u);
}

// The three rules managers use for a second instance.
class Newest : public Component {
  ZEVO_COMPONENT(Newest, Component)
  static inline Handle<Newest> instance;
  // The newcomer wins: it asks for the earlier holder's node to be destroyed and takes over the
  // handle at once, though the old node lives on until the frame ends.
  void on_create() override {
    if (instance && instance.get() != this) world().destroy(&instance->node());
    instance = this;
  }
};

// The first holder wins: a later one destroys its own node and returns early, so it neither takes
// the handle nor gets kept across loads.
class Oldest : public Component {
  ZEVO_COMPONENT(Oldest, Component)
  static inline Handle<Oldest> instance;
  void on_create() override {
    if (instance && instance.get() != this) {
      world().destroy(&node());
      return;
    }
    instance = this;
    world().keep_across_loads(&node());
  }
};

TEST(Lifecycle, SingletonRulesWithHandles) {
  World world;
  Node* o1 = world.create_node("o1");
  o1->add_component<Oldest>();
  Node* o2 = world.create_node("o2");
  o2->add_component<Oldest>();
  Node* n1 = world.create_node("n1");
  n1->add_component<Newest>();
  Node* n2 = world.create_node("n2");
  auto* newest = n2->add_component<Newest>();
  Handle<Node> h_o1(o1), h_o2(o2), h_n1(n1), h_n2(n2);
  // The requests made in on_create are carried out at the end of this frame: o2 removed itself and
  // n2 removed n1.
  world.step_frame(0.02);
  EXPECT_TRUE(h_o1);
  EXPECT_FALSE(h_o2);
  EXPECT_FALSE(h_n1);
  EXPECT_TRUE(h_n2);
  EXPECT_EQ(Newest::instance.get(), newest);
  // keep_across_loads takes the node out of its scene, here read as -1, so destroying the active
  // scene does not reach it.
  EXPECT_EQ(o1->scene(), -1);
  world.destroy_scene(world.active_scene());
  world.step_frame(0.02);
  EXPECT_TRUE(h_o1);  // kept across loads
  EXPECT_FALSE(h_n2);
  EXPECT_FALSE(Newest::instance);
  // The handle is static and outlives this world, so it is cleared by hand. Newest's handle is
  // already empty, because its node was destroyed.
  Oldest::instance.reset();
}

}  // namespace

// ---------------------------------------------------------------- failing steps

// Throws from the steps named in `throws`, after noting the call.
class Thrower : public Component {
  ZEVO_COMPONENT(Thrower, Component)

 public:
  // Step names separated by spaces, searched as plain text. This works because no step name used
  // here is part of another. Tests change it between frames to move the failure.
  std::string throws;
  void fail(const char* step) {
    note(*this, step);
    if (throws.find(step) != std::string::npos) throw std::runtime_error(std::string("broken ") + step);
  }
  void on_start() override { fail("start"); }
  void on_fixed_step() override { fail("fixed"); }
  void on_frame() override { fail("frame"); }
  void on_after_animation() override { fail("after"); }
  void on_disable() override { fail("disable"); }
  void on_destroy() override { fail("destroy"); }
};

// Throws from one loop phase.
struct ThrowingSystem : engine::WorldSystem {
  // Fails within a physics step, so the world has to leave that phase properly even when a system
  // throws.
  void fixed_advance(World&, double) override { throw std::runtime_error("system failed"); }
};
// Counts the frames that reached it, which shows when a system added between frames is first
// visited.
struct CountingSystem : engine::WorldSystem {
  int frames = 0;
  void frame_begin(World&, double) override { ++frames; }
};

TEST(Lifecycle, AThrowingStepIsLoggedWithItsComponentAndTheFrameGoesOn) {
  LogScope log;
  engine::LogCapture capture;
  World world;
  Node* a = world.create_node("a");
  auto* thrower = a->add_component<Thrower>();
  thrower->throws = "start fixed frame after";
  world.create_node("b")->add_component<Recorder>();
  world.add_system<ThrowingSystem>();
  log.take();

  world.step_frame(0.02);
  // Every step of the frame still ran, for the thrower and after it.
  EXPECT_EQ(log.take(), (Lines{"a.start", "b.start", "a.fixed", "b.fixed", "a.frame", "b.frame", "a.after", "b.after"}));
  // The message names the hook, the component type and the node, followed by the exception's own
  // text.
  EXPECT_TRUE(capture.contains("on_frame of 'Thrower' on node 'a' threw: broken frame"));
  EXPECT_TRUE(capture.contains("on_fixed_step of 'Thrower' on node 'a' threw"));
  EXPECT_TRUE(capture.contains("fixed_advance of world system"));
  EXPECT_TRUE(capture.contains("ThrowingSystem"));
  EXPECT_EQ(world.time().frame_count, 1);
  // Both a component and a system threw inside the physics step; a flag cleared only on the normal
  // way out would still be set here.
  EXPECT_FALSE(world.time().in_fixed_step);

  // The world's walk is over: a system added now joins the very next frame.
  auto& counting = world.add_system<CountingSystem>();
  world.step_frame(0.02);
  EXPECT_EQ(counting.frames, 1);

  // Failing teardown steps still tear the node down.
  thrower->throws = "disable destroy";
  Handle<Node> gone(a);
  world.destroy(a);
  world.step_frame(0.02);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(capture.contains("on_destroy of 'Thrower' on node 'a' threw"));
}

TEST(Lifecycle, AThrowingPostedTaskDoesNotStopTheFrame) {
  LogScope log;
  engine::LogCapture capture;
  World world;
  world.create_node("b")->add_component<Recorder>();
  log.take();
  // Posted before the frame. The exception has to end up in the log as text, while the recorder's
  // start and three steps run as usual.
  engine::MainThreadExecutor::instance().post([] { throw std::runtime_error("service callback failed"); });
  world.step_frame(0.02);
  EXPECT_EQ(log.take(), (Lines{"b.start", "b.fixed", "b.frame", "b.after"}));
  EXPECT_TRUE(capture.contains("service callback failed"));
}

// The collision filter looks at nodes' layers again only when this count moved: it must move on every
// change and only then.
TEST(NodeLayer, TheChangeCountMovesOnEveryChangeAndOnlyThen) {
  World world;
  Node* n = world.create_node("n");
  engine::LogCapture logs;  // the rejected layers warn
  struct Case {
    int layer;
    bool counts;
  };
  // The order matters, since each case starts from the layer the one before left. Setting 5 twice
  // counts once; 32 and -1 lie outside 0 to 31 and change nothing; 31 is the highest layer
  // accepted.
  for (const Case c : {Case{5, true}, Case{5, false}, Case{0, true}, Case{32, false}, Case{-1, false}, Case{31, true}}) {
    // The count belongs to the class and not to one node, so only its change around the call means
    // anything.
    const std::uint64_t before = Node::layer_changes();
    n->set_layer(c.layer);
    EXPECT_EQ(Node::layer_changes() != before, c.counts) << "layer " << c.layer;
  }
  EXPECT_EQ(n->layer(), 31);
}
