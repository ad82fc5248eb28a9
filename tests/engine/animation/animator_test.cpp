// The animator's state machine on the loop: time, transitions, triggers, speed, parameters, state
// behaviours and the frame-slot mapping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/log.hpp"
#include "tests/support/animation_rig.hpp"

namespace {

using engine::Animator;
using engine::AnimationGraph;
using engine::Name;
using zevo_test::AnimatedRig;

constexpr float kTol = 2e-4f;

struct Step {
  int move;
  int frames;
  const char* current;
  float normalized_time;
  const char* next;  // "" when no transition runs
};

TEST(AnimatorStateMachine, StateAndTimeFollowTheScriptedMoveChanges) {
  AnimatedRig rig;
  const std::vector<Step> script = {
      {0, 45, "Test|Idle", 1.0f, ""},          // not wrapped: the second loop starts
      {1, 1, "Test|Idle", 1.0f + 1 / 45.0f, "Test|Walk"},
      {1, 9, "Test|Walk", 0.3f, ""},           // 0.2 s cross-fade done; Walk ran 9 frames of 2/3 s
      {2, 1, "Test|Walk", 0.3f + 1 / 30.0f, "Test|Run"},
      {2, 3, "Test|Run", 3 / 27.0f, ""},       // 0.1 of Walk's length = 3 frames
      {2, 27, "Test|Run", 1.0f + 3 / 27.0f, ""},
      {0, 10, "Test|Walk", 0.3f, "Test|Idle"},  // back in Walk, which leaves at once for Idle
      {0, 9, "Test|Idle", 0.2f, ""},
  };
  const auto move = rig.animator->parameter("Move");
  for (std::size_t i = 0; i < script.size(); ++i) {
    const Step& s = script[i];
    SCOPED_TRACE(i);
    rig.animator->set_int(move, s.move);
    rig.frames(s.frames);
    EXPECT_TRUE(rig.state().is_name(Name(s.current))) << rig.state().full_name().str();
    EXPECT_NEAR(rig.state().normalized_time, s.normalized_time, kTol);
    EXPECT_EQ(rig.animator->in_transition(), std::string(s.next) != "");
    if (*s.next) {
      EXPECT_TRUE(rig.animator->next_state().is_name(s.next));
      EXPECT_TRUE(rig.animator->has_next_clip());
    }
  }
}

TEST(AnimatorStateMachine, NextStateAndTransitionTimeHalfWayThroughACrossFade) {
  AnimatedRig rig;
  rig.frames(3);
  EXPECT_FALSE(rig.animator->next_state().valid());
  EXPECT_FALSE(rig.animator->has_next_clip());
  EXPECT_FLOAT_EQ(rig.animator->transition_time(), 0.0f);

  rig.animator->set_int("Move", 1);
  rig.frames(1);  // the 0.2 s cross-fade to Walk starts
  ASSERT_TRUE(rig.animator->in_transition());
  rig.world.step_frame(0.1);
  EXPECT_NEAR(rig.animator->transition_time(), 0.5f, 1e-5f);
  EXPECT_NEAR(rig.animator->transition().duration, 0.2f, 1e-6f);
  EXPECT_TRUE(rig.state().is_name("Test|Idle"));
  EXPECT_TRUE(rig.animator->has_current_clip());
  const engine::StateInfo& next = rig.animator->next_state();
  EXPECT_TRUE(next.is_name("Test|Walk"));
  EXPECT_TRUE(next.is_name("Walk"));
  EXPECT_NEAR(next.normalized_time, 0.1f / 0.6666667f, kTol);
  EXPECT_NEAR(next.length(), 0.6666667f, 1e-6f);
  rig.frames(1);
  EXPECT_GT(rig.animator->transition_time(), 0.5f);
  rig.frames(4);
  EXPECT_FALSE(rig.animator->in_transition());
  EXPECT_TRUE(rig.state().is_name("Test|Walk"));
}

TEST(AnimatorStateMachine, ExitTimesOfNonLoopingAndLoopingStates) {
  {
    // A non-looping state leaves at its exit time; the tag test follows the state.
    AnimatedRig rig;
    rig.animator->set_bool("Attack", true);
    rig.frames(1);
    EXPECT_TRUE(rig.state().is_name("Test|Attack"));
    EXPECT_TRUE(rig.state().has_tag("Attack"));
    EXPECT_FALSE(rig.state().loop());
    rig.animator->set_bool("Attack", false);
    rig.frames(40);  // 0.889
    EXPECT_FALSE(rig.animator->in_transition());
    rig.frames(1);  // 0.911 passes 0.9
    EXPECT_TRUE(rig.animator->in_transition());
    EXPECT_TRUE(rig.animator->next_state().has_tag("Idle"));
  }
  // Looping: an exit time below 1 is met in every loop as it is crossed, one of 1 or more once;
  // a non-looping state meets it whenever its time is past it.
  const char* loop_json = R"({
    "parameters": [{"name": "Go", "type": "bool"}],
    "states": [
      {"name": "L|A", "length": 1.0, "transitions": [
        {"to": "L|B", "exit_time": 0.5, "duration": 0, "conditions": [{"parameter": "Go", "mode": "true"}]}]},
      {"name": "L|C", "length": 1.0, "transitions": [
        {"to": "L|B", "exit_time": 1.5, "duration": 0, "conditions": [{"parameter": "Go", "mode": "true"}]}]},
      {"name": "L|D", "length": 1.0, "loop": false, "transitions": [
        {"to": "L|B", "exit_time": 0.5, "duration": 0, "conditions": [{"parameter": "Go", "mode": "true"}]}]},
      {"name": "L|B", "length": 1.0}
    ]})";
  struct Case {
    const char* start;
    float go_at;     // normalised time when Go is set
    float left_at;   // the time the state leaves at; < 0: never within 4 loops
  };
  const std::vector<Case> cases = {
      {"L|A", 0.2f, 0.5f},   // waits for this loop's 0.5
      {"L|A", 0.7f, 1.5f},   // missed this loop's 0.5: the next loop's
      {"L|C", 1.2f, 1.5f},
      {"L|C", 1.7f, -1.0f},  // 1.5 passed once, never again
      {"L|D", 0.7f, 0.7f},   // a held last frame: at once
  };
  auto controller = AnimationGraph::parse(std::string_view(loop_json), "Loops");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.go_at));
    AnimatedRig rig(controller);
    rig.animator->play(c.start, c.go_at);
    rig.animator->set_bool("Go", true);
    float left = -1.0f;
    for (int i = 0; i < 200 && left < 0.0f; ++i) {
      const float t = rig.state().normalized_time;
      rig.world.step_frame(0.02);
      if (rig.state().is_name("L|B")) left = t + 0.02f;
    }
    if (c.left_at < 0.0f) {
      EXPECT_LT(left, 0.0f);
    } else {
      EXPECT_NEAR(left, c.left_at, 0.021f);
      EXPECT_GE(left, c.left_at - 1e-4f);
    }
  }
}

TEST(AnimatorStateMachine, TriggersAreConsumedOnceAndDeathHoldsUntilRevival) {
  AnimatedRig rig;
  rig.frames(5);
  rig.animator->set_trigger("Death");
  rig.animator->set_trigger("Death");  // set twice before it is used: still one use
  EXPECT_TRUE(rig.animator->get_bool("Death"));
  rig.frames(1);
  EXPECT_TRUE(rig.state().is_name("Test|Die"));
  EXPECT_FALSE(rig.animator->get_bool("Death"));
  // No way out of a death state but the revival: the last frame holds while time keeps counting.
  rig.frames(200);
  EXPECT_TRUE(rig.state().is_name("Test|Die"));
  EXPECT_GT(rig.state().normalized_time, 4.0f);
  // Any-state transitions do not re-enter the state they lead to; the trigger waits meanwhile.
  rig.animator->set_trigger("Death");
  rig.frames(1);
  EXPECT_TRUE(rig.state().is_name("Test|Die"));
  EXPECT_GT(rig.state().normalized_time, 4.0f);
  EXPECT_TRUE(rig.animator->get_bool("Death"));
  rig.animator->reset_trigger("Death");

  rig.animator->set_trigger("Revival");
  rig.frames(1);
  EXPECT_TRUE(rig.state().is_name("Test|GetUp"));
  EXPECT_FALSE(rig.animator->get_bool("Revival"));
  rig.frames(23);  // GetUp is 0.5 s and leaves at its end
  EXPECT_TRUE(rig.state().is_name("Test|Idle"));
  rig.frames(100);
  EXPECT_TRUE(rig.state().is_name("Test|Idle")) << "a consumed trigger fired again";

  // A trigger that nothing takes stays set until reset.
  rig.animator->set_trigger("Revival");
  rig.frames(10);
  EXPECT_TRUE(rig.animator->get_bool("Revival"));
  rig.animator->reset_trigger("Revival");
  EXPECT_FALSE(rig.animator->get_bool("Revival"));
}

TEST(AnimatorStateMachine, ReenabledAnimatorsStartAgainUnlessTheyKeepTheirState) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    AnimatedRig rig;
    rig.animator->set_keep_state_on_disable(keep);
    rig.animator->set_int("Move", 1);
    rig.animator->set_trigger("Death");
    rig.frames(30);
    ASSERT_TRUE(rig.state().is_name("Test|Die"));
    rig.animator->set_trigger("Revival");
    rig.root->set_active(false);  // back to the pool
    rig.frames(3);
    rig.root->set_active(true);
    EXPECT_EQ(rig.state().is_name("Test|Idle"), !keep);
    EXPECT_EQ(rig.animator->get_int("Move"), keep ? 1 : 0);
    EXPECT_EQ(rig.animator->get_bool("Revival"), keep);
    if (!keep) {
      EXPECT_FLOAT_EQ(rig.state().normalized_time, 0.0f);
    }
    rig.animator->set_enabled(false);
    rig.animator->set_enabled(true);
    EXPECT_EQ(rig.state().is_name("Test|Idle"), !keep);
  }
}

TEST(AnimatorStateMachine, SpeedZeroFreezesTime) {
  AnimatedRig rig;
  rig.frames(10);
  const float t = rig.state().normalized_time;
  rig.animator->set_speed(0.0f);
  rig.frames(30);
  EXPECT_FLOAT_EQ(rig.state().normalized_time, t);
  EXPECT_FLOAT_EQ(rig.animator->speed(), 0.0f);
  rig.animator->set_speed(2.0f);
  rig.frames(9);
  EXPECT_NEAR(rig.state().normalized_time, t + 18 / 45.0f, kTol);

  // The state's own speed parameter scales that state only.
  rig.animator->set_speed(1.0f);
  rig.animator->set_int("Move", 2);
  rig.animator->play("Test|Run", 0.25f);
  rig.animator->set_float("RunSpeed", 0.0f);
  rig.frames(20);
  EXPECT_FLOAT_EQ(rig.state().normalized_time, 0.25f);
  EXPECT_FLOAT_EQ(rig.state().speed_multiplier, 0.0f);
  rig.animator->set_float("RunSpeed", 1.5f);
  rig.frames(9);
  EXPECT_NEAR(rig.state().normalized_time, 0.25f + 1.5f * 9 / 27.0f, kTol);
}

TEST(AnimatorParameters, EveryKindByNameByIdAndUnknownNamesWarnOnce) {
  // Warnings are once per process; a fresh controller name keeps repeated runs meaningful.
  static int run = 0;
  AnimatedRig rig(zevo_test::test_biped_controller("P" + std::to_string(++run)));
  Animator& a = *rig.animator;
  // Defaults from the controller.
  EXPECT_EQ(a.get_int("Move"), 0);
  EXPECT_FLOAT_EQ(a.get_float("RunSpeed"), 1.0f);
  EXPECT_FALSE(a.get_bool("Attack"));

  const auto move = a.parameter("Move");
  const auto turn = a.parameter(Name("Turn"));
  ASSERT_TRUE(move.valid());
  a.set_int(move, 3);
  a.set_float(turn, -37.5f);
  a.set_bool(Name("Attack"), true);
  EXPECT_EQ(a.get_int("Move"), 3);
  EXPECT_EQ(a.get_int(Name("Move")), 3);
  EXPECT_FLOAT_EQ(a.get_float(turn), -37.5f);
  EXPECT_TRUE(a.get_bool(a.parameter("Attack")));

  engine::LogCapture log;
  const auto unknown = a.parameter("Wobble");
  EXPECT_FALSE(unknown.valid());
  a.set_int(unknown, 5);
  a.set_int("Wobble", 6);
  a.set_float("Wobble", 1.0f);
  EXPECT_EQ(log.count_containing("'Wobble'"), 1u);
  // The wrong type changes nothing either.
  a.set_float("Move", 9.0f);
  a.set_float("Move", 9.0f);
  EXPECT_EQ(a.get_int(move), 3);
  EXPECT_EQ(log.count_containing("'Move'"), 1u);
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 2u);

  // A handle kept across a change of controller finds its parameter in the new one.
  a.set_controller(AnimationGraph::parse(std::string_view(R"({
    "parameters": [{"name": "Turn", "type": "float"}, {"name": "Move", "type": "int", "default": 4}],
    "states": [{"name": "S|Idle", "length": 1}]})"),
                                             "Swapped"));
  EXPECT_EQ(a.get_int(move), 4);
  a.set_int(move, 7);
  EXPECT_EQ(a.get_int("Move"), 7);
  EXPECT_FLOAT_EQ(a.get_float(turn), 0.0f);
}

TEST(AnimatorClips, LengthsByNameAndInOrder) {
  AnimatedRig rig(zevo_test::test_biped_controller("Carn", R"("clip_lengths": {"Run": 0.75})"));
  EXPECT_FLOAT_EQ(rig.animator->clip_length("Run"), 0.75f);
  EXPECT_FLOAT_EQ(rig.animator->clip_length("CarnDie"), 1.0f);
  EXPECT_FLOAT_EQ(rig.animator->clip_length("Fly"), -1.0f);
  ASSERT_EQ(rig.animator->clips().size(), 6u);
  EXPECT_EQ(rig.animator->clips()[0].name, "Idle");
}

// ------------------------------------------------------------------ frame slots

TEST(AnimatorFrameSlots, FractionOfTheLoopInFifteenSlotsHalvesToEven) {
  AnimatedRig rig;
  struct Case {
    float normalized_time;
    int slot;
  };
  const std::vector<Case> cases = {
      {2.3f, 4},       // 4.5 -> 4
      {2.5f, 8},       // 7.5 -> 8
      {0.0f, 0},       {1.0f, 0},       {0.1f, 2},  // 1.5 -> 2
      {0.99f, 15},     // 14.85: the slot that makes the game re-arm
      {0.3f, 4},       // exactly 4.5 in floats
      {0.7f, 10},      // exactly 10.5 in floats
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalized_time);
    rig.animator->play("Test|Walk", c.normalized_time);
    EXPECT_EQ(engine::frame_slot(rig.state(), 15), c.slot);
  }
  // The time reported for the slot is the animator's own after frames, not wrapped.
  rig.animator->play("Test|Idle", 2.0f);
  rig.frames(9);  // 2.2
  EXPECT_EQ(engine::frame_slot(rig.state(), 15), 3);
  EXPECT_GT(rig.state().normalized_time, 2.0f);
}

// ------------------------------------------------------------------ state behaviours

struct Seen {
  std::string event;
  std::string state;
  float normalized_time;
  bool found_marker;
};
std::vector<Seen> g_seen;

class Marker : public engine::Component {
  ZEVO_COMPONENT(Marker, engine::Component)
};

class Watcher : public engine::StateBehaviour {
 public:
  ZEVO_RECORD_BASE(Watcher, engine::StateBehaviour)
  static void describe(engine::TypeBuilder<Watcher>& t) { t.field("label", &Watcher::label); }
  std::string label;
  void on_state_enter(const engine::StateContext& c) override { note("enter", c); }
  void on_state_update(const engine::StateContext& c) override { note("update", c); }
  void on_state_exit(const engine::StateContext& c) override { note("exit", c); }
  void note(const char* what, const engine::StateContext& c) {
    g_seen.push_back({what, label + ":" + c.state.full_name().str(), c.normalized_time(),
                      c.get_component<Marker>() != nullptr});
  }
};

TEST(AnimatorStateBehaviours, EnterOnceUpdateEveryFrameWithTheTimeAndExitOnLeaving) {
  (void)engine::type_of<Watcher>();
  auto controller = AnimationGraph::parse(std::string_view(R"({
    "parameters": [{"name": "Move", "type": "int"}],
    "states": [
      {"name": "B|Idle", "length": 1.0, "behaviours": [{"type": "Watcher", "label": "idle"}], "transitions": [
        {"to": "B|Walk", "duration": 0.1, "conditions": [{"parameter": "Move", "mode": "equals", "value": 1}]}]},
      {"name": "B|Walk", "length": 0.5, "behaviours": [{"type": "Watcher", "label": "walk"}]}
    ]})"),
                                              "Behaviours");
  AnimatedRig rig(controller);
  rig.root->add_component<Marker>();
  ASSERT_NE(rig.animator->get_behaviour<Watcher>(), nullptr);
  EXPECT_EQ(rig.animator->get_behaviour<Watcher>()->label, "idle");
  g_seen.clear();

  rig.frames(3);
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].event, "enter");
  EXPECT_EQ(g_seen[0].state, "idle:B|Idle");
  EXPECT_TRUE(g_seen[0].found_marker);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(g_seen[static_cast<std::size_t>(i)].event, "update");
    EXPECT_NEAR(g_seen[static_cast<std::size_t>(i)].normalized_time, i / 45.0f, kTol);
  }

  // During the cross-fade both states update; the source exits when it ends.
  g_seen.clear();
  rig.animator->set_int("Move", 1);
  rig.frames(1);
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].event + g_seen[0].state, "enterwalk:B|Walk");
  EXPECT_EQ(g_seen[1].event + g_seen[1].state, "updateidle:B|Idle");
  EXPECT_EQ(g_seen[2].event + g_seen[2].state, "updatewalk:B|Walk");
  g_seen.clear();
  rig.frames(5);
  int enters = 0, exits = 0, walk_updates = 0;
  for (const Seen& s : g_seen) {
    enters += s.event == "enter";
    exits += s.event == "exit" && s.state == "idle:B|Idle";
    walk_updates += s.event == "update" && s.state == "walk:B|Walk";
  }
  EXPECT_EQ(enters, 0);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(walk_updates, 5);
  EXPECT_NEAR(g_seen.back().normalized_time, 5 / 45.0f / 0.5f, kTol);
  g_seen.clear();
}

}  // namespace
