// The frame's rows for jumping, windowed and kept pushes, the flags a species clears, its source
// fill, ground bookkeeping, the lean rate and the hook on a case's last sound, on a probe species
// whose rows use each of them once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/body.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace sp = species;
using species::Push;

namespace {

const std::vector<sp::ChainRow>& probe_chain() {
  static const std::vector<sp::ChainRow> rows = {
      {.cases = {{"IdleA"}}, .flags = sp::kRollUpdate},
      {.cases = {{"Walk-"}},
       .push = Push::Backward,
       .force = 32.0f,
       .push_when = sp::NtEither({0.25f, 0.45f}, {0.75f, 0.9f})},
      {.cases = {{"JumpStart", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 1}}}}},
       .push = Push::Up,
       .force = 3.0f,
       .flags = sp::kOnJump,
       .push_when = sp::NtAbove(0.4f),
       .flags_when = sp::NtAtMost(0.4f),
       .then = {{{Push::Dir, 160.0f, sp::MoveIs::Run}, {Push::Dir, 32.0f, sp::MoveIs::Walk}}},
       .player_pushes = true},
      {.cases = {{"JumpAtk", sp::Window::Any, 0, 0, sp::kOnAttack}},
       .then = {{{Push::HalfDir, 160.0f, sp::MoveIs::WalkOrRun}}},
       .stop = sp::VerticalStop::Downward,
       .player_pushes = true},
      {.cases = {{"JumpEnd"}}, .flags = sp::kClearJump, .stop = sp::VerticalStop::All, .player_pushes = true},
      {.cases = {{"Run"}}, .push = Push::Forward, .force = 160.0f},
      {.cases = {{"Atk", sp::Window::Any, 0, 0, sp::kOnAttack | sp::kLastSoundHook, {{{"Step", 4}, {"Growl", 2}}}}}},
  };
  return rows;
}

const std::vector<sp::SoundRow>& probe_sounds() {
  static const std::vector<sp::SoundRow> rows = {
      {"Step", 1, 0.75f, 1.25f, sp::ClipPick::StepMedium, {{{"Waterflush"}, {"Hit_head"}, {"Hit_tail"}}}},
      {"Growl", 0, 1.0f, 1.25f, sp::ClipPick::Random, {{{"Hit_jaw"}, {"Hit_head"}}}, false, true},
  };
  return rows;
}

// Tests change one row value at a time before they make their animal.
sp::SpeciesRows& probe_rows() {
  static sp::SpeciesRows r = [] {
    sp::SpeciesRows rows = sp::WalkingBipedRows("Probe|");
    rows.chain = &probe_chain();
    rows.sounds = &probe_sounds();
    rows.roll_gain = 15.0f;
    rows.roll_limit = 30.0f;
    rows.roll_rate = 0.1f;
    rows.ground_bookkeeping = true;
    return rows;
  }();
  return r;
}
const sp::SpeciesRows& ProbeRows() { return probe_rows(); }
const sp::SpeciesRows& ProbeMoveRows() {
  static const sp::SpeciesRows r = sp::PlayerRowsOf(probe_rows());
  return r;
}
const sp::HarnessRow& ProbeMoveHarness() {
  static const sp::HarnessRow h{"Walk- Run"};
  return h;
}

}  // namespace

class Probe : public SpeciesFrame {
  ZEVO_COMPONENT(Probe, SpeciesFrame)
  static void describe(engine::TypeBuilder<Probe>& t) {
    using T = Probe;
    ZEVO_DESCRIBE_FIELDS(ZEVO_WALKING_BIPED_FIELDS)
  }
  Probe() : SpeciesFrame(&ProbeRows()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_WALKING_BIPED_FIELDS)
  bool replace = false;
  int asked = 0;

 protected:
  bool ReplacesLastSound(const engine::StateInfo&) override {
    ++asked;
    return replace;
  }
};
ZEVO_SPECIES_PLAYER_CLASS(ProbeMove, ProbeMoveRows, ProbeMoveHarness, ZEVO_WALKING_BIPED_FIELDS)

namespace {

constexpr float kDt = 0.02f;  // the world's physics step

const std::vector<std::string> kStates = {"IdleA", "Walk-", "JumpStart", "JumpAtk", "JumpEnd", "Run", "Atk"};
const std::vector<std::string> kClips = {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail"};

// The fixture's animals have no animator; these tests read and write its parameters.
template <class T>
void add_animator(zevo_test::SpeciesFixture<T>& f) {
  auto* a = f.root->template add_component<engine::Animator>();
  a->set_controller(f.controller);
  f.animal->anm = engine::Handle<engine::Animator>(a);
}

// An animal whose own steps are off: the test runs the chain, then one physics advance turns the
// gathered pushes into velocity (no damping, no gravity) for it to read.
template <class T>
struct Pushed : zevo_test::SpeciesFixture<T> {
  engine::Body* body = nullptr;
  Pushed() : zevo_test::SpeciesFixture<T>("Probe", kStates, kClips) {
    body = this->root->template add_component<engine::Body>();
    body->set_use_gravity(false);
    this->animal->body = body;
    this->animal->speed = 1.0f;
    this->animal->IsOnGround = true;
    this->animal->set_enabled(false);
    add_animator(*this);
  }
  // The velocity one chain step on (state, nt) with "Move" = move gives a body at rest (or at v0).
  engine::Vec3 push(const char* state, float nt, int move, engine::Vec3 v0 = {}) {
    this->animal->anm->set_int("Move", move);
    body->set_velocity(v0);
    body->set_linear_damping(4.0f);
    this->animal->RunStateChain(this->state(state, nt));
    body->set_linear_damping(0.0f);
    this->world.step_frame(kDt);
    return body->velocity();
  }
};

// What a whole physics step needs to run: the main camera with a real-time scene manager.
void add_scene(engine::World& world) {
  engine::Node* cam = world.create_node("Main Camera");
  cam->set_tag(engine::Camera::kMainCameraTag);
  cam->add_component<engine::Camera>();
  auto* m = cam->add_component<Manager>();
  m->RealtimeGame = true;
  m->WaterAlt = -1000.0f;
}

}  // namespace

TEST(FrameRows, PushWindowsJumpsAndVerticalStops) {
  Pushed<Probe> f;
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  f.animal->dir = {0.0f, 0.0f, 1.0f};
  struct Case {
    const char* state;
    float nt;
    int move;
    engine::Vec3 v0, v;
    bool jump;
  } cases[] = {
      // A union of open intervals: pushes inside either, not between, not on a bound, not past the end.
      {"Walk-", 0.3f, 0, {}, {0, 0, -32 * kDt}, false},
      {"Walk-", 0.8f, 0, {}, {0, 0, -32 * kDt}, false},
      {"Walk-", 0.5f, 0, {}, {}, false},
      {"Walk-", 0.25f, 0, {}, {}, false},
      {"Walk-", 0.95f, 0, {}, {}, false},
      {"Walk-", 1.3f, 0, {}, {}, false},
      // The jump flag up to nt 0.4 (bound in) without a push; above it a velocity change up and the
      // push along dir that "Move" picks.
      {"JumpStart", 0.4f, 2, {}, {}, true},
      {"JumpStart", 0.5f, 2, {}, {0, 3, 160 * kDt}, false},
      {"JumpStart", 0.5f, 1, {}, {0, 3, 32 * kDt}, false},
      {"JumpStart", 0.5f, 0, {}, {0, 3, 0}, false},
      // Half of dir while moving; a downward velocity stops, an upward one stays.
      {"JumpAtk", 0.2f, 2, {1, -2, 0}, {1, 0, 80 * kDt}, false},
      {"JumpAtk", 0.2f, 0, {1, 2, 0}, {1, 2, 0}, false},
      {"JumpEnd", 0.2f, 2, {1, 2, 0}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt) + " Move " + std::to_string(c.move));
    f.animal->OnJump = false;
    const engine::Vec3 v = f.push(c.state, c.nt, c.move, c.v0);
    EXPECT_NEAR((v - c.v).length(), 0.0f, 1e-3f) << v;
    EXPECT_EQ(f.animal->OnJump, c.jump);
  }
  f.animal->OnJump = true;
  f.push("JumpEnd", 0.5f, 0);
  EXPECT_FALSE(f.animal->OnJump) << "the jump end clears the jump";
}

TEST(FrameRows, PlayersKeepOnlyTheRowsThatSaySo) {
  Pushed<ProbeMove> f;
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  f.animal->dir = {1.0f, 0.0f, 0.0f};
  EXPECT_NEAR((f.push("Run", 0.3f, 2) - engine::Vec3{}).length(), 0.0f, 1e-4f) << "the harness runs it";
  EXPECT_NEAR((f.push("Walk-", 0.3f, 1) - engine::Vec3{}).length(), 0.0f, 1e-4f);
  const engine::Vec3 v = f.push("JumpStart", 0.6f, 2);
  EXPECT_NEAR((v - engine::Vec3{160 * kDt, 3, 0}).length(), 0.0f, 1e-3f) << "jumps stay the player's: " << v;
}

TEST(FrameRows, GroundBookkeepingKeepsTheTakeOffHeading) {
  zevo_test::SpeciesFixture<Probe> f("Probe", kStates, kClips);
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  add_scene(f.world);
  add_animator(f);
  auto* b = f.root->add_component<engine::Body>();
  b->set_use_gravity(false);
  f.animal->body = b;
  f.animal->IsAlwaysVisible = true;
  f.animal->Health = 0.0f;  // neither AI nor input: the step is the frame's alone
  f.root->transform().set_rotation(engine::Quat::euler(-30.0f, 90.0f, 0.0f));  // nose up, facing +X
  f.animal->IsOnGround = true;
  f.animal->on_fixed_step();
  ASSERT_TRUE(f.animal->IsActive);
  EXPECT_TRUE(f.animal->anm->get_bool("OnGround"));
  const engine::Vec3 fw = f.animal->transform().forward();
  EXPECT_NEAR((f.animal->dir - engine::Vec3{fw.x, 0.0f, fw.z}).length(), 0.0f, 1e-5f);
  EXPECT_LT(f.animal->dir.length(), 0.95f) << "not renormalised";
  const engine::Vec3 kept = f.animal->dir;
  f.animal->IsOnGround = false;
  f.root->transform().set_rotation(engine::Quat::euler(0.0f, 180.0f, 0.0f));
  f.animal->on_fixed_step();
  EXPECT_FALSE(f.animal->anm->get_bool("OnGround"));
  EXPECT_EQ(f.animal->dir, kept) << "turned in the air, it keeps the take-off heading";
}

TEST(FrameRows, LeanRateAndLastSoundHook) {
  zevo_test::SpeciesFixture<Probe> f("Probe", kStates, kClips);
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  f.animal->spineX = 4.0f;
  f.animal->roll = 0.0f;
  f.animal->RunStateChain(f.state("IdleA", 0.1f));
  EXPECT_FLOAT_EQ(f.animal->roll, 6.0f) << "a tenth of the way to 15 x spineX";
  f.animal->roll = 29.0f;
  f.animal->RunStateChain(f.state("IdleA", 0.1f));
  EXPECT_FLOAT_EQ(f.animal->roll, 30.0f) << "clamped";

  // The hook is asked after the case's other calls and, when it acts, the last call is not made.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "kept");
    f.animal->replace = replace;
    f.animal->asked = 0;
    f.clear();
    f.animal->currframe = 2.0f;
    f.animal->lastframe = -1.0f;
    f.animal->RunStateChain(f.state("Atk", 0.2f));
    EXPECT_EQ(f.animal->asked, 1);
    EXPECT_EQ(f.played().size(), replace ? 0u : 1u);
    EXPECT_EQ(f.animal->lastframe, replace ? -1.0f : 2.0f);
  }
}

TEST(FrameRows, ClipDrawnBeforeItsPitch) {
  // The same seed gives the same clip whichever draw order, unless the order changes what is drawn:
  // the clip then follows the first number of the sequence.
  zevo_test::SpeciesFixture<Probe> f("Probe", kStates, kClips);
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  for (unsigned seed = 1; seed < 8; ++seed) {
    f.world.random().set_seed(seed);
    engine::Random copy = f.world.random();
    const int first = copy.range(0, 2);
    const float pitch = copy.range(1.0f, 1.25f);
    const zevo_test::PlayedClip p = f.sound("Growl");
    EXPECT_EQ(p.clip, first == 0 ? "Hit_jaw" : "Hit_head");
    EXPECT_FLOAT_EQ(f.animal->source[0]->pitch(), pitch);
  }
}

TEST(FrameRows, SourcesFilledByTheCreationKind) {
  struct Case {
    sp::SourceFill fill;
    int template_sources;  // how many the template lists (the object has two)
    std::size_t expect;
  } cases[] = {
      {sp::SourceFill::None, 1, 1},
      {sp::SourceFill::IfEmpty, 0, 2},
      {sp::SourceFill::IfEmpty, 1, 1},
      {sp::SourceFill::Always, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fill));
    probe_rows().source_fill = c.fill;
    zevo_test::SpeciesFixture<Probe> f("Probe", kStates, kClips, [&](Probe& a) {
      a.source.resize(static_cast<std::size_t>(c.template_sources));
    });
    probe_rows().source_fill = sp::SourceFill::None;
    EXPECT_EQ(f.animal->source.size(), c.expect);
    // Fewer than two sources and nothing to fill them: rejected, naming the source.
    EXPECT_EQ(f.animal->IsSetUp(), c.expect >= 2) << f.animal->SetUp();
  }
}

TEST(FrameRows, AttackFlagsTheSpeciesClears) {
  for (bool clears : {true, false}) {
    SCOPED_TRACE(clears);
    probe_rows().clears_attack = clears;
    probe_rows().dead_attack = clears;
    zevo_test::SpeciesFixture<Probe> f("Probe", kStates, kClips);
    add_scene(f.world);
    add_animator(f);
    f.animal->IsAlwaysVisible = true;
    f.animal->Health = 0.0f;
    f.animal->OnAttack = true;
    f.animal->anm->set_bool("Attack", true);
    f.animal->on_fixed_step();
    probe_rows().clears_attack = probe_rows().dead_attack = true;
    ASSERT_TRUE(f.animal->IsActive);
    EXPECT_EQ(f.animal->OnAttack, !clears);
    EXPECT_EQ(f.animal->anm->get_bool("Attack"), !clears);
    EXPECT_EQ(f.animal->anm->get_int("Idle"), -1);
  }
}
