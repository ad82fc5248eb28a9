/*
 * Records a short scripted run of a small game and replays it from the log's text in a fresh
 * world, expecting the same bits in every frame. In both runs the state is sampled after each
 * step, and while recording the input is fed in before it. The replay takes its seed and fixed
 * step from the log, since the random draws and the number of physics steps depend on them. The
 * other tests give the parser and the file loader damaged logs and check that the error names the
 * place.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::InputEvent;
using engine::InputSystem;
using engine::Key;
using engine::Vec2;
using engine::Vec3;

// Plays a little game from every kind of input: the stick and touches steer it in physics steps,
// key presses and action edges change state, the random generator is drawn on each jump.
struct Walker : engine::Component {
  // Mixes input read in physics steps with input read once per frame, so a replay that shifts
  // either kind to another step changes the result.
  ZEVO_COMPONENT(Walker, engine::Component)
  Vec3 velocity;
  int jumps = 0, actions = 0;
  float spin = 0.0f;
  void on_fixed_step() override {
    auto& in = InputSystem::of(world());
    auto& c = in.controller();
    const Vec2 s = c.stick();
    // Velocity carries over from step to step, so one differing input affects all the frames after
    // it and not just its own.
    velocity = velocity * 0.9f + Vec3{s.x, 0.0f, s.y} * 0.37f;
    // Frames vary in length and so need not match physics steps one to one. The expected count of
    // 2 jumps holds only if each press is seen by exactly one step.
    if (in.key_pressed(Key::Space)) {
      ++jumps;
      // Draws from the world's generator only on a jump. A missed or doubled jump would therefore
      // also shift the later draws.
      velocity.y += world().random().range(1.0f, 3.0f);
    }
    if (c.action_pressed(1)) ++actions;
    if (c.action_held(2)) velocity.x *= 0.5f;
    transform().set_position(transform().position() + velocity * static_cast<float>(world().time().delta));
  }
  void on_frame() override {
    auto& in = InputSystem::of(world());
    // Index 0 is the first current touch, not the finger's id, which is 4 in the script. The count
    // is checked first because there may be none.
    if (in.touch_count() > 0) spin += in.touch(0).delta_position.x * 0.013f;
    if (in.mouse_held(0)) spin -= in.mouse_position().y * 0.001f;
    spin += in.scroll().y;
  }
};

// The bits of everything the run produced, frame by frame.
struct Trace {
  std::vector<std::uint32_t> bits;
  // Bits are stricter than comparing floats, where 0.0 equals -0.0 and a NaN differs from itself.
  void add(float v) { bits.push_back(std::bit_cast<std::uint32_t>(v)); }
  void add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  // Adds 8 values per frame: position, velocity, spin and the counters. Dividing the index of a
  // mismatch by 8 gives the frame where the runs part.
  void frame(const Walker& w) {
    add(w.transform().position());
    add(w.velocity);
    add(w.spin);
    // Packs both counters into one number: 2 jumps and 1 action give 2001. They stay apart as long
    // as actions is below 1000.
    bits.push_back(static_cast<std::uint32_t>(w.jumps * 1000 + w.actions));
  }
};

// Called before the step of the same frame. Some input goes through the event queue and some
// straight to the controller, and the recorder has to catch both.
void scripted_input(engine::World& world, int frame) {
  InputSystem& in = InputSystem::of(world);
  auto& c = in.controller();
  if (frame == 2) c.set_stick({0.3f, 0.7f});
  if (frame == 5) in.push(InputEvent::key_down(static_cast<int>(Key::Space)));
  if (frame == 6) in.push(InputEvent::key_up(static_cast<int>(Key::Space)));
  if (frame == 8) {
    // The action is already up again when the frame runs, so only the press edge can make it
    // count.
    c.press_action(1);
    c.release_action(1);  // a tap between two frames
  }
  if (frame == 10) in.push(InputEvent::touch_down(4, {900.25f, 300.5f}));
  // The finger jumps 34.1 on frame 11 (11 * 3.1) and then moves 3.1 per frame up to frame 19.
  if (frame > 10 && frame < 20) in.push(InputEvent::touch_move(4, {900.25f + frame * 3.1f, 300.5f}));
  if (frame == 20) in.push(InputEvent::touch_up(4, {960.0f, 300.5f}));
  // Held from frame 12 until its release on frame 18, halving the x velocity in each physics step
  // in between.
  if (frame == 12) c.press_action(2);
  if (frame == 18) c.release_action(2);
  if (frame == 22) {
    in.push(InputEvent::mouse_down(0, {10.1f, 700.9f}));
    // One third has no finite decimal form, so the text must carry enough digits to give back the
    // same float.
    in.push(InputEvent::scroll({0.0f, 1.0f / 3.0f}));
  }
  if (frame == 25) in.push(InputEvent::mouse_up(0, {11.0f, 690.0f}));
  if (frame == 27) {  // press and release within one frame
    in.push(InputEvent::key_down(static_cast<int>(Key::Space)));
    in.push(InputEvent::key_up(static_cast<int>(Key::Space)));
  }
  if (frame == 30) c.set_stick({-0.9f, 0.1f});
  if (frame == 34) c.set_stick({0.0f, 0.0f});
}

// Every third frame is twice as long, which varies how many physics steps a frame runs. The 40
// frames make 14 / 30 + 26 / 60 = 0.9 seconds.
double frame_delta(int frame) { return frame % 3 == 0 ? 1.0 / 30.0 : 1.0 / 60.0; }

TEST(InputLog, ReplayReproducesTheRecordedRunBitForBit) {
  constexpr int kFrames = 40;
  Trace recorded;
  std::string text;
  {
    // The recording world lives only in this block, so the text and the trace are all that reaches
    // the replay.
    engine::World world(engine::WorldSettings{.seed = 77});
    auto* walker = world.create_node("walker")->add_component<Walker>();
    // Created before the first step, so that the log starts with frame 0.
    engine::InputRecorder recorder(world);
    for (int f = 0; f < kFrames; ++f) {
      scripted_input(world, f);
      world.step_frame(frame_delta(f));
      recorded.frame(*walker);
    }
    recorder.stop();
    ASSERT_EQ(recorder.log().frames.size(), static_cast<std::size_t>(kFrames));
    text = recorder.log().to_text();
  }
  ASSERT_GT(recorded.bits.size(), 0u);

  std::string error;
  auto log = engine::InputLog::parse(text, &error);
  ASSERT_TRUE(log) << error;
  EXPECT_EQ(log->seed, 77u);
  EXPECT_EQ(log->to_text(), text);  // the text form reads back to the same log

  Trace replayed;
  // Both values come from the parsed log and not from the constants above, so a log that lost them
  // would show up as a different run.
  engine::World world(engine::WorldSettings{.seed = log->seed, .fixed_delta = log->fixed_delta});
  auto* walker = world.create_node("walker")->add_component<Walker>();
  engine::InputPlayer player(world, *log);
  while (player.step()) replayed.frame(*walker);
  EXPECT_TRUE(player.finished());
  // Comparing the vectors also compares their lengths, so a replay that is a frame short fails
  // too.
  EXPECT_EQ(replayed.bits, recorded.bits);
  // The run really depended on the input.
  EXPECT_EQ(walker->jumps, 2);
  // The tap of action 1 on frame 8. Action 2 is held but never counted.
  EXPECT_EQ(walker->actions, 1);
}

TEST(InputLog, MalformedTextIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    const char* error_part;
  };
  const std::string head = "zevo-input-log 2\nseed 3\nfixed_delta 0.02\nscreen 1280 720\n";  // lines 1-4
  const std::string whole = head + "frame 0.016\nkey_down 1 0 0\nframe 0.016\nend 2\n";
  const Case cases[] = {
      {"", "empty"},
      {"some other file\n", "line 1"},
      {head + "touch_down 1 2 3\n", "before the first frame"},
      {head + "frame 0.1\nkey_down x 0 0\n", "line 6"},
      {head + "frame 0.1\nwarp 1 0 0\n", "unknown entry 'warp'"},
      {head + "frame -1\n", "line 5"},
      {head + "frame 0.1\nkey_down 1 0 0 extra\n", "line 6"},
      {head + "frame nan\n", "line 5"},
      // Cut off: mid-line, at a line end, inside the header, after the header.
      {whole.substr(0, whole.size() - 9), "line 7: the log ends in the middle of a line"},
      {whole.substr(0, whole.size() - 6), "ends before its 'end' line"},
      {"zevo-input-log 2\nseed 3\n", "the header ends early"},
      {"zevo-input-log 2\nseed 3\nframe 0.1\nend 1\n", "line 3: a frame before the header"},
      {head, "holds no frames"},
      {head + "end 0\n", "holds no frames"},
      {head + "frame 0.1\nend 2\n", "counts 2 frames, the log holds 1"},
      {whole + "frame 0.1\n", "after the 'end' line"},
      {head + "frame 0.1\nseed 4\nend 1\n", "'seed' after the first frame"},
      {"zevo-input-log 2\nseed 3\nseed 3\n", "a second 'seed' line"},
      // Values no recorded run holds.
      {head + "frame 5000\nend 1\n", "line 5: frame delta 5000 is outside"},
      {head + "frame 1e300\nend 1\n", "line 5: frame delta 1e+300 is outside"},
      {"zevo-input-log 2\nseed 3\nfixed_delta 1e-300\n", "line 3: fixed delta 1e-300 is outside"},
      {"zevo-input-log 2\nseed 3\nfixed_delta 1e300\n", "line 3: fixed delta 1e+300 is outside"},
      {"zevo-input-log 2\nseed 3\nfixed_delta 0\n", "line 3: fixed delta 0 is outside"},
      {"zevo-input-log 2\nscreen 100000 720\n", "line 2: screen size"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a message left from the previous one cannot satisfy the
    // search.
    std::string error;
    EXPECT_FALSE(engine::InputLog::parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << "\n" << error;
  }
  std::string error;
  // The uncut log must pass, or the cut versions above could be failing for some other reason.
  EXPECT_TRUE(engine::InputLog::parse(whole, &error)) << error;
  // Logs of the first format have no 'end' line.
  EXPECT_TRUE(engine::InputLog::parse("zevo-input-log 1\nseed 3\nfixed_delta 0.02\nscreen 1 1\nframe 0.1\n", &error))
      << error;
}

TEST(InputLog, ALogThatCannotBeReadNamesItsFile) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "zevo-input-log-test-cut.txt";
  {
    // The inner block closes the stream, so the text is on disk before the file is loaded. Opening
    // it also empties any file left by an earlier run.
    std::ofstream out(file);
    out << "zevo-input-log 2\nseed 3\nfixed_delta 0.02\nscreen 1280 720\nframe 0.016\n";
  }
  std::string error;
  EXPECT_FALSE(engine::InputLog::load(file, &error));
  EXPECT_EQ(error, file.string() + ": input log line 6: the log ends before its 'end' line (cut off)");
  std::filesystem::remove(file);
}

}  // namespace
