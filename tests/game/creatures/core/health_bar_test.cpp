// Floating health bars: made hidden by the scene's factory, shown on health changes, hidden 15 s
// after the last showing, and harmless where the scene has no factory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/follow_bar.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/creatures/core/blood_bar_follow.hpp"
#include "game/creatures/core/blood_progress_control.hpp"
#include "game/creatures/core/get_follow_blood.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Vec3;
using zevo_test::CreatureScene;
using zevo_test::TestCreature;

// Checks the life of a health bar from the factory on the canvas to the component on the animal.
// BarScene writes this template to a temporary content folder, loads it into BloodProgressControl
// and spawns animals carrying GetFollowBlood. After one frame each such component holds a handle
// to its own BloodBarFollow, and the tests then call Show, Hide, SetBloodProgress and Dead or
// change health and look at the bar. One scene is built without the factory, where the same calls
// must leave no trace.
constexpr const char* kBarTemplate = R"({"template": {
  "name": "BloodBar",
  "components": [{"type": "UiRect"}, {"type": "BloodBarFollow", "BloodImage": "Fill", "Blood": "Frame"}],
  "children": [
    {"name": "Frame", "components": [{"type": "UiRect"}, {"type": "UiImage"}]},
    {"name": "Fill", "components": [{"type": "UiRect"}, {"type": "UiImage"}]}
  ]}})";

// A game scene whose canvas may carry the bar factory; AI animals with a bar on their root.
struct BarScene {
  // Declared before the scene, so it is built first and destroyed last; the constructor needs its
  // folder for the template file.
  zevo_test::FreshApp app;
  CreatureScene scene;
  engine::Node* canvas = nullptr;
  BloodProgressControl* factory = nullptr;
  // The bar template lives in this test's own content folder; later tests read the project's.
  std::filesystem::path previousRoot = engine::assets().root();

  // Runs before any member is destroyed, so the content root no longer points into the app's
  // folder when the app goes.
  ~BarScene() { engine::assets().set_root(previousRoot); }

  // Without a factory it returns early, leaving a bare canvas and the content root untouched. The
  // type_of calls come before the load because the template refers to those component types by
  // name.
  explicit BarScene(bool withFactory = true) {
    engine::Screen::set_size(1280, 720);
    (void)engine::type_of<engine::UiRect>();
    (void)engine::type_of<engine::UiImage>();
    (void)engine::type_of<BloodBarFollow>();
    scene.manager->RealtimeGame = true;
    canvas = scene.world.create_node("Canvas");
    canvas->add_component<engine::UiCanvas>();
    if (!withFactory) return;
    const auto folder = app.folder() / "content" / "assets" / "UI";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "BloodBar.json") << kBarTemplate;
    engine::assets().set_root(app.folder() / "content");
    // A failed load is reported with its message and leaves the asset unset; the error is read
    // only when the expectation fails, since it exists only then.
    auto bar = engine::assets().try_load<engine::Template>("UI/BloodBar");
    EXPECT_TRUE(bar) << bar.error().message();
    factory = canvas->add_component<BloodProgressControl>();
    factory->BloodProgress.path = "UI/BloodBar";
    if (bar) factory->BloodProgress.asset = bar.value();
  }

  // The bar component goes on the animal's root, where no renderer sits beside it, so the offset
  // given here is the one used. Everything is set in the spawn callback so that it is in place
  // before the first frame makes the bar.
  TestCreature* Animal(Vec3 at, Vec3 offset = {}, Vec3 size = Vec3::one()) {
    return scene.Spawn(at, [&](TestCreature& c) {
      c.UseAI = true;
      auto* blood = c.node().add_component<GetFollowBlood>();
      blood->Parent = &c.node();
      blood->Offset = offset;
      blood->Size = size;
      c.FollowBlood = blood;
    });
  }

  // Stops at the first 0.02 s frame that reaches t, so it can overshoot by up to about one frame;
  // the checks on either side of a deadline leave 0.1 s for that.
  void Until(double t) {
    while (scene.world.time().time < t) scene.world.step_frame(0.02);
  }
};

bool Shown(const BloodBarFollow& bar) { return bar.enabled() && bar.Blood->enabled() && bar.BloodImage->enabled(); }
// Not simply the opposite of Shown: a bar with only some of its three parts enabled satisfies
// neither, so a half-finished switch fails both checks.
bool Hidden(const BloodBarFollow& bar) {
  return !bar.enabled() && !bar.Blood->enabled() && !bar.BloodImage->enabled();
}

TEST(HealthBar, IsMadeHiddenUnderTheFactoryFollowingItsAnimal) {
  BarScene s;
  TestCreature* plain = s.Animal({0, 0, 20}, {0, 0, 0}, {2, 2, 2});
  // An animal whose bar component sits beside a skinned renderer takes the renderer's height.
  TestCreature* tall = s.scene.Spawn({5, 0, 20}, [](TestCreature& c) {
    engine::Node* model = c.node().child(0);
    // The bounds are centred at 1.5 with a half-height of 1.5, so the top lies at 3.0, the offset
    // expected below.
    model->get_component<engine::SkinnedMeshDrawer>()->set_local_bounds(
        engine::Bounds{{0, 1.5f, 0}, {1, 1.5f, 1}});
    auto* blood = model->add_component<GetFollowBlood>();
    blood->Parent = &c.node();
    c.FollowBlood = blood;
  });
  // The bar does not exist until a frame has run, so BloodFollow is read only after this.
  s.scene.Frames(1);

  BloodBarFollow* bar = plain->FollowBlood->BloodFollow.get();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(Hidden(*bar));
  EXPECT_EQ(bar->node().transform().parent(), &s.canvas->transform());
  EXPECT_EQ(bar->node().transform().local_scale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(bar->target(), &plain->node());
  EXPECT_EQ(bar->offset(), Vec3::zero()) << "no renderer beside it: the scene offset stays";

  ASSERT_TRUE(tall->FollowBlood->BloodFollow);
  EXPECT_FLOAT_EQ(tall->FollowBlood->Offset.y, 3.0f);
  EXPECT_FLOAT_EQ(tall->FollowBlood->BloodFollow->offset().y, 3.0f);

  plain->FollowBlood->SetBloodProgress(0.4f);
  EXPECT_FLOAT_EQ(bar->BloodImage->fill_amount(), 0.4f);
}

TEST(HealthBar, ShownAtZeroAndAgainAtTenSecondsItHidesAtTwentyFive) {
  BarScene s;
  TestCreature* c = s.Animal({0, 0, 20}, {0, 3, 0});
  // Lets the bar be made first; the clock reading below then serves as time zero for all the
  // deadlines.
  s.scene.Frames(1);
  BloodBarFollow* bar = c->FollowBlood->BloodFollow.get();
  ASSERT_NE(bar, nullptr);
  const double t0 = s.scene.world.time().time;

  // The status update shows the bar of an AI animal whose health changed (at its maximum, the
  // vitals leave it there).
  c->MaxHealth = 90.0f;
  c->Health = 90.0f;
  s.scene.Frames(1);
  EXPECT_TRUE(Shown(*bar));
  // One more frame lets the bar, enabled during the last one, place itself over the animal.
  s.scene.Frames(1);
  EXPECT_TRUE(bar->on_screen()) << "the shown bar follows its animal on screen";

  s.Until(t0 + 10.0);
  // Shown again at 10 s, the bar is due to hide at 25 s. Had the first call survived, it would
  // have hidden the bar soon after 15 s and the check at 24.9 s would fail.
  c->FollowBlood->Show();
  s.Until(t0 + 24.9);
  EXPECT_TRUE(Shown(*bar)) << "the first showing's hide was replaced";
  s.Until(t0 + 25.1);
  EXPECT_TRUE(Hidden(*bar));
  EXPECT_FALSE(c->FollowBlood->is_call_pending("Hide"));

  c->FollowBlood->Show();
  c->FollowBlood->Hide();
  EXPECT_TRUE(Hidden(*bar)) << "hidden at once";
}

TEST(HealthBar, GoesWithItsAnimal) {
  BarScene s;
  TestCreature* a = s.Animal({0, 0, 20});
  TestCreature* b = s.Animal({4, 0, 20});
  s.scene.Frames(1);
  // The handles are copied now because they must be tested after the bars are gone, and b's
  // component will have been destroyed by then.
  engine::Handle<BloodBarFollow> barA = a->FollowBlood->BloodFollow;
  engine::Handle<BloodBarFollow> barB = b->FollowBlood->BloodFollow;
  ASSERT_TRUE(barA);
  ASSERT_TRUE(barB);

  // Two ways to lose a bar: a stays in the world and only gives up its bar, while b's whole node
  // is destroyed and must take its bar along. The frame that follows lets both removals finish.
  a->FollowBlood->Dead();
  s.scene.world.destroy(&b->node());
  s.scene.Frames(1);
  EXPECT_FALSE(barA);
  EXPECT_FALSE(barB);
  a->FollowBlood->Show();  // no bar any more: nothing happens
  EXPECT_FALSE(a->FollowBlood->is_call_pending("Hide"));
}

TEST(HealthBar, WithoutAFactoryTheSceneWarnsOnceAndEveryBarOperationDoesNothing) {
  // Starts capturing before the scene is built, so a warning given at any point of the setup is
  // counted.
  engine::LogCapture log;
  BarScene s(false);
  // Instance is static, so a factory left over from another test could otherwise be found here.
  BloodProgressControl::Instance.reset();
  TestCreature* a = s.Animal({0, 0, 20});
  TestCreature* b = s.Animal({4, 0, 20});
  s.scene.Frames(1);

  // Two animals both look for a factory, yet the warning appears once.
  EXPECT_EQ(log.count_containing("no health bar factory"), 1u);
  for (TestCreature* c : {a, b}) {
    GetFollowBlood* blood = c->FollowBlood.get();
    EXPECT_FALSE(blood->BloodFollow);
    blood->Show();
    blood->SetBloodProgress(0.5f);
    blood->Hide();
    blood->Dead();
    EXPECT_FALSE(blood->is_call_pending("Hide"));
  }
  // A health change is what makes the status update show a bar, so this reaches the missing bar
  // through the normal frame path as well as by the direct calls above.
  a->Health = 50.0f;
  s.scene.Frames(2);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
}

}  // namespace
