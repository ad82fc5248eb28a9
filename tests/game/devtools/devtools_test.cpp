// The developer test tools: spawn views, term-source editing, the camera rig and angle probes, the
// line-up, the sprite-aspect image, the creature overlay, the terrain-detail probe and the walking
// test character.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/template.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/inspectable.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/world_text.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/devtools/devtools.hpp"
#include "game/devtools/small_tools.hpp"
#include "game/devtools/test_camera_rig.hpp"
#include "game/devtools/test_edit_language.hpp"
#include "game/devtools/test_spawn_view.hpp"
#include "game/devtools/third_person_controller.hpp"
#include "tests/support/test_creature.hpp"

namespace {

using engine::InputEvent;
using engine::Key;
using engine::Vec3;

// Puts each developer tool into a small world, steps that world frame by frame and checks the
// fields, nodes and log lines the tool leaves behind. The three scene structs already step the
// world while they are built, so a tool's start step is over before a test changes its fields.
// Input and edit flags are set between steps and take effect in the next one. Positions are mostly
// chosen off the origin, so that an offset left out of a calculation shows in the result.
constexpr double kFrame = 1.0 / 60.0;

// Steps whole frames of a fixed length, independent of real time. Thirty of the default frames
// make half a second, which the walking test relies on for its distance.
void Frames(engine::World& w, int n, double dt = kFrame) {
  for (int i = 0; i < n; ++i) w.step_frame(dt);
}

// Queues a single event that the next step sees. The key then counts as held until a release is
// pushed, so a test that presses a key must also release it to end the hold.
void Press(engine::World& w, Key k, bool down) {
  engine::InputSystem::of(w).push(down ? InputEvent::key_down(static_cast<int>(k)) : InputEvent::key_up(static_cast<int>(k)));
}

// ---------------------------------------------------------------- TestSpawnView

struct SpawnScene {
  // The world holds the camera and the tool, so the two pointers below are good only as long as
  // this scene lives.
  engine::World w;
  engine::Camera* cam = nullptr;
  TestSpawnView* tool = nullptr;
  SpawnScene() {
    engine::Node* c = w.create_node("Camera");
    // The camera is moved away from the origin and turned by 30 degrees, so a spawn point worked
    // out from the world's own centre or forward direction would fail the checks.
    c->transform().set_position({3, 1, -2});
    c->transform().set_euler_angles({0, 30, 0});
    cam = c->add_component<engine::Camera>();
    // The spawn angle depends on the aspect, so it is fixed here before the first step computes
    // that angle.
    cam->set_aspect(16.0f / 9.0f);
    tool = w.create_node("Spawner")->add_component<TestSpawnView>();
    tool->mainCamera = cam;
    tool->TestAngle = 0.0f;  // the start step sets it
    w.step_frame(kFrame);
  }
};

TEST(TestSpawnView, FarDrawsLandInsideTheViewConeAndNearOnesOutside) {
  SpawnScene s;
  // The start step replaced the 0 with half the horizontal field of view: 91.4928 / 2 = 45.7464,
  // from 60 degrees vertical at 16:9.
  EXPECT_FLOAT_EQ(s.tool->TestAngle, 45.74642f);
  // A fixed seed makes the thousand draws repeatable; the check below that each distance turned up
  // depends on it.
  s.w.random().set_seed(1234);
  const engine::Transform& t = s.cam->transform();
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    const Vec3 p = s.tool->GetSpawnPosition();
    // GetSpawnPosition() leaves the distance it drew in spawnDistance, so it has to be read after
    // the call and before the next draw.
    const int d = static_cast<int>(s.tool->spawnDistance);
    seen.insert(d);
    const Vec3 offset = p - t.position();
    ASSERT_NEAR(offset.length(), static_cast<float>(d), 1e-3f);
    ASSERT_NEAR(offset.y, 0.0f, 1e-3f) << "turned about the vertical only";
    const float yaw = engine::signed_angle(t.forward(), offset, Vec3::up());
    // The side changes at 80: a point drawn at 80 must lie within the half angle on either side of
    // the view direction, one drawn at 79 must lie outside it. The small tolerance covers rounding
    // at the edge itself.
    if (d >= 80) {
      ASSERT_LE(std::abs(yaw), 45.74642f + 1e-3f) << d;
    } else {
      ASSERT_GE(std::abs(yaw), 45.74642f - 1e-3f) << d;
    }
  }
  ASSERT_EQ(seen.size(), 90u) << "every distance 10..99";
  EXPECT_EQ(*seen.begin(), 10);
  EXPECT_EQ(*seen.rbegin(), 99);
  // Both distances next to the limit must have been drawn, otherwise the limit itself would not
  // have been tested.
  EXPECT_TRUE(seen.count(79) && seen.count(80));
}

TEST(TestSpawnView, HoldingGSpawnsOneCopyPerFrame) {
  SpawnScene s;
  engine::NodeTree tree;
  // A template of one named node is enough, because the copies are recognised by name.
  tree.nodes.push_back(engine::CompiledNode{});
  tree.nodes.back().name = "Npc";
  s.tool->npcPrefab.asset = std::make_shared<engine::Template>("Test/Npc", tree);
  auto count = [&] {
    int n = 0;
    // Only root nodes are counted, so this also expects the copies to be spawned without a parent.
    for (engine::Node* root : s.w.roots()) n += root->name() == "Npc" ? 1 : 0;
    return n;
  };
  // The key is down for five frames and up for three. A tool that reacted only to the press would
  // give 1, and one that missed the release would give 8.
  Press(s.w, Key::G, true);
  Frames(s.w, 5);
  Press(s.w, Key::G, false);
  Frames(s.w, 3);
  EXPECT_EQ(count(), 5);
}

TEST(TestSpawnView, HorizontalFieldOfViewAndTheViewportTest) {
  // The width follows from 2 * atan(tan(60 / 2) * 16 / 9), about 91.49 degrees. With a square view
  // the factor is 1 and the angle comes back unchanged.
  EXPECT_NEAR(TestSpawnView::CalculateHorizontalFOV(60.0f, 16.0f / 9.0f), 91.4928f, 1e-3f);
  EXPECT_NEAR(TestSpawnView::CalculateHorizontalFOV(60.0f, 1.0f), 60.0f, 1e-4f);
  SpawnScene s;
  s.tool->spawnDistance = 50.0f;
  const engine::Transform& t = s.cam->transform();
  // Turns a viewport point at depth 50 into a unit direction from the camera, so the cases can be
  // given as fractions of the screen, where 0 and 1 are the edges.
  auto toward = [&](float vx, float vy) {
    return (s.cam->viewport_to_world_point({vx, vy, 50.0f}) - t.position()).normalized();
  };
  EXPECT_TRUE(s.tool->IsInView(t.forward()));
  EXPECT_TRUE(s.tool->IsInView(toward(0.9f, 0.2f)));
  EXPECT_FALSE(s.tool->IsInView(-t.forward())) << "behind the camera";
  // The edge itself counts as outside, so the test is strict: 0.9 across is in view, 1.0 is not.
  EXPECT_FALSE(s.tool->IsInView(toward(1.0f, 0.5f))) << "on the right edge";
  EXPECT_FALSE(s.tool->IsInView(toward(0.5f, -0.001f))) << "just below the bottom edge";
  EXPECT_FALSE(s.tool->IsInView(toward(1.2f, 0.5f)));
}

// ---------------------------------------------------------------- TestEditLanguage

struct EditScene {
  // The tool works on two term lists, one in the scene and one in an asset. Single terms go to the
  // asset, while the skin and delete commands change the scene's list.
  engine::World w;
  TestEditLanguage* tool = nullptr;
  engine::LanguageSource* scene_source = nullptr;
  std::shared_ptr<engine::LanguageSourceAsset> asset = std::make_shared<engine::LanguageSourceAsset>();
  EditScene() {
    engine::Node* n = w.create_node("Editor");
    tool = n->add_component<TestEditLanguage>();
    scene_source = n->add_component<engine::LanguageSource>();
    scene_source->source.languages = {"English"};
    asset->source.languages = {"English"};
    tool->SourseSceneAsset = scene_source;
    tool->SourseAsset.asset = asset;
    auto db = std::make_shared<SkinDataBase>();
    // The terms cover the special cases: one is used by two skins, one has no underscore and one
    // is empty. Three different usable terms remain, which is the total the skin test expects.
    for (const char* term : {"Skin_Rex_Red", "Plain", "Skin_Rex_Red", "Skin_Carn_Blue_Dark", ""}) {
      auto skin = std::make_shared<SkinData>();
      skin->SkinNameTerm = term;
      db->SkinList.emplace_back().asset = skin;
    }
    tool->DataBase.asset = db;
    w.step_frame(kFrame);
  }
};

TEST(TestEditLanguage, SetDataAddsATermOnceAndWarnsTheSecondTime) {
  EditScene s;
  engine::LogCapture log;
  s.tool->SingleTerm = "UI_Hello";
  s.tool->SingleTermData = "Hello";
  // The flag works like a button: the tool does the job in the next step and puts the flag back to
  // false.
  s.tool->IsEditSingle = true;
  s.w.step_frame(kFrame);
  EXPECT_FALSE(s.tool->IsEditSingle);
  EXPECT_TRUE(log.contains("Add Term Sucess == UI_Hello"));
  EXPECT_EQ(s.asset->source.first_language_text("UI_Hello"), "Hello");
  s.w.step_frame(kFrame);
  // The text searched for differs from the success message, which has another word before the
  // equals signs, so only the attempt itself is counted.
  EXPECT_EQ(log.count_containing("Add Term == UI_Hello"), 1u) << "a flag runs once";

  s.tool->SingleTermData = "Changed";
  s.tool->IsEditSingle = true;
  s.w.step_frame(kFrame);
  // A second request for the same term leaves a warning and nothing else; the new text must not
  // replace the old one.
  EXPECT_EQ(log.count_containing("Already Have == UI_Hello"), 1u);
  EXPECT_EQ(s.asset->source.first_language_text("UI_Hello"), "Hello") << "an existing term stays";
  EXPECT_EQ(s.asset->source.terms.size(), 1u);
}

TEST(TestEditLanguage, SetSkinDataMakesTheSceneTermsTheSkinNameTerms) {
  EditScene s;
  engine::TermSource& src = s.scene_source->source;
  // Old_Term belongs to no skin and has to go. Plain does belong to one and has its own text, so
  // it shows that existing terms keep their content.
  src.add_term("Old_Term");
  src.add_term("Plain");
  src.set_first_language_text("Plain", "kept");
  engine::LogCapture log;
  s.tool->IsEditSkinData = true;
  s.w.step_frame(kFrame);
  EXPECT_FALSE(s.tool->IsEditSkinData);
  // Surviving terms keep their place, and missing ones are appended in the order of the skin list,
  // without the duplicate and the empty one.
  EXPECT_EQ(src.term_list(), (std::vector<std::string>{"Plain", "Skin_Rex_Red", "Skin_Carn_Blue_Dark"}));
  // The text is the part between the first two underscores, so Skin_Rex_Red becomes Rex and
  // Skin_Carn_Blue_Dark becomes Carn.
  EXPECT_EQ(src.first_language_text("Skin_Rex_Red"), "Rex");
  EXPECT_EQ(src.first_language_text("Skin_Carn_Blue_Dark"), "Carn");
  EXPECT_EQ(src.first_language_text("Plain"), "kept") << "a term already there is not rewritten";
  EXPECT_TRUE(log.contains("Removing term not in skin tags: Old_Term"));
  EXPECT_EQ(log.count_containing("Adding missing tag: Skin_Rex_Red"), 1u) << "a shared term is added once";
  EXPECT_TRUE(log.contains("Tag synchronization completed. Total role tags: 3"));

  // A fresh source: a term without '_' is its own text.
  src.terms.clear();
  s.tool->IsEditSkinData = true;
  s.w.step_frame(kFrame);
  EXPECT_EQ(src.first_language_text("Plain"), "Plain");
}

TEST(TestEditLanguage, DeleteAllRemovesNumbersAbove20AndStopsAtAMalformedTerm) {
  EditScene s;
  engine::TermSource& src = s.scene_source->source;
  // The number after the underscore decides. T_20 stays because only numbers above 20 go, T_21 and
  // T_99 are removed, and Bad has no number and ends the pass, so T_30 stays although it is above
  // the limit.
  for (const char* t : {"T_20", "T_21", "T_5", "T_99", "Bad", "T_30"}) src.add_term(t);
  engine::LogCapture log;
  s.tool->IsDeleteAll = true;
  s.w.step_frame(kFrame);
  EXPECT_FALSE(s.tool->IsDeleteAll);
  EXPECT_EQ(src.term_list(), (std::vector<std::string>{"T_20", "T_5", "Bad", "T_30"}));
  EXPECT_TRUE(log.contains("Removing term not in term: T_21"));
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
  s.w.step_frame(kFrame);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u) << "the flag ran once";

  // Only the reset of this flag is checked, not a translation.
  s.tool->IsStartAutoTranslate = true;
  s.w.step_frame(kFrame);
  EXPECT_FALSE(s.tool->IsStartAutoTranslate);
}

// ---------------------------------------------------------------- camera rig, angle, line, size, overlay

TEST(TestCameraRig, StickXTurnsTheRigTwiceItsValuePerPhysicsStepAndFollowsTheCameraYaw) {
  engine::World w;
  engine::Node* camNode = w.create_node("Cam");
  camNode->transform().set_euler_angles({0, 90, 0});
  auto* rig = w.create_node("Rig")->add_component<engine::OrbitCamera>();
  auto* tool = w.create_node("Body")->add_component<TestCameraRig>();
  tool->freeLookCam = rig;
  tool->CameraTrans = camNode;
  // One step comes before the stick moves, so the tool has started before the axis value is
  // recorded.
  w.step_frame(kFrame);
  engine::InputSystem::of(w).push(InputEvent::stick(engine::ControlSource::OnScreen, {0.5f, 0.0f}));
  // Physics steps are counted instead of assumed, because the number of them in 30 frames depends
  // on the fixed step length.
  const std::int64_t steps0 = w.time().fixed_step_count;
  const float x0 = rig->x_axis();
  Frames(w, 30);
  const auto steps = static_cast<float>(w.time().fixed_step_count - steps0);
  // With no physics step at all, the comparison below would hold trivially, 0 against 0.
  ASSERT_GT(steps, 0.0f);
  // A stick value of 0.5 turns the rig by 1 per physics step, so the change equals the number of
  // steps.
  EXPECT_NEAR(rig->x_axis() - x0, steps, 1e-3f);
  EXPECT_FLOAT_EQ(tool->targetEuler.y, 90.0f);
  // A tenth of the way per step.
  EXPECT_NEAR(tool->transform().euler_angles().y, 90.0f - 90.0f * std::pow(0.9f, steps), 1.0f);
}

TEST(TestAngle, ZeroAtTheCameraAndNinetyBesideIt) {
  engine::World w;
  engine::Node* cam = w.create_node("Cam");
  cam->transform().set_position({1, 2, 3});
  engine::Node* target = w.create_node("Target");
  auto* tool = w.create_node("Probe")->add_component<TestAngle>();
  tool->cameraTrans = cam;
  tool->target = target;
  struct Case {
    Vec3 at;
    float angle;
  };
  // The camera looks along +z from {1, 2, 3}. A target at the very same point has no direction and
  // must give 0, not NaN; then come beside, straight ahead and straight behind.
  for (const Case& c : {Case{{1, 2, 3}, 0.0f}, Case{{5, 2, 3}, 90.0f}, Case{{1, 2, 10}, 0.0f}, Case{{1, 2, -1}, 180.0f}}) {
    target->transform().set_position(c.at);
    w.step_frame(kFrame);
    EXPECT_NEAR(tool->CurrentAngle, c.angle, 1e-3f);
  }
}

TEST(TestLine, LinesUpTheChildrenDiagonallyAndEmptiesTheListWithoutThem) {
  engine::World w;
  engine::Node* parent = w.create_node("Line");
  parent->transform().set_position({10, 1, -4});
  auto* tool = parent->add_component<TestLine>();
  w.step_frame(kFrame);
  EXPECT_EQ(tool->ParentSet.get(), parent) << "without a parent it takes its own node";
  EXPECT_TRUE(tool->Dinos.empty());
  // A second step without children shows that the empty list is also handled after the start step.
  w.step_frame(kFrame);
  EXPECT_TRUE(tool->Dinos.empty()) << "no children, nothing placed";
  // The children start far from the line, so their final places can only come from the tool.
  for (int i = 0; i < 3; ++i) w.create_node("Dino" + std::to_string(i), parent)->transform().set_position({50, 50, 50});
  w.step_frame(kFrame);
  ASSERT_EQ(tool->Dinos.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tool->Dinos[i].get(), parent->child(i));
    const Vec3 p = parent->child(i)->transform().position();
    // Each child stands 2 further along x and z than the one before, counted from the parent: the
    // third, with i = 2, ends at {14, 1, 0}.
    EXPECT_EQ(p, (Vec3{10.0f + 2.0f * i, 1.0f, -4.0f + 2.0f * i}));
  }
}

TEST(TestSize, TheImageKeepsItsSpritesAspectAtItsWidth) {
  engine::World w;
  engine::Node* n = w.create_node("Image");
  auto* image = n->add_component<engine::UiImage>();
  // The test never adds this component itself; it has to come along with the image.
  auto* rect = n->get_component<engine::UiRect>();
  ASSERT_NE(rect, nullptr);
  rect->set_size_delta({120, 40});
  auto sprite = std::make_shared<engine::UiSprite>();
  // The sprite covers only part of its square texture. Its own 200 by 50 gives a height of 120 *
  // 50 / 200 = 30, whereas the texture's aspect would give 120.
  sprite->texture_size = {512, 512};
  sprite->rect = {0, 0, 200, 50};
  image->set_sprite(sprite);
  n->add_component<TestSize>();
  w.step_frame(kFrame);
  EXPECT_FLOAT_EQ(rect->width(), 120.0f);
  EXPECT_FLOAT_EQ(rect->size().y, 30.0f);
}

TEST(TextValue, WritesItsFourLinesAndTheCreaturesMultipliers) {
  engine::World w;
  engine::Node* animal = w.create_node("Animal");
  animal->transform().set_position({4, 0, 4});
  auto* creature = animal->add_component<zevo_test::TestCreature>();
  engine::Node* label = w.create_node("Label");
  auto* text = label->add_component<engine::WorldText>();
  auto* tool = label->add_component<TextValue>();
  tool->currentCreature = creature;
  tool->PosOffset = {0, 3, 0};
  tool->DamageValue = 1.5f;
  tool->ArmorValue = 2.0f;
  tool->BodyLength = "12m";
  tool->Info = "7t";
  w.step_frame(kFrame);
  // The label was not assigned by the test, so the tool must have found the text component on its
  // own node.
  EXPECT_EQ(tool->TextSet.get(), text);
  // Numbers are written without trailing zeros, so 2.0 appears as 2.
  EXPECT_EQ(text->text(), "BodyLength: 12m\nDamage: 1.5\nArmor: 2\nWeighed: 7t");
  EXPECT_FLOAT_EQ(creature->DamageMultiplier, 1.5f);
  EXPECT_FLOAT_EQ(creature->ArmorMultiplier, 2.0f);
  // The label follows the animal with the offset added: {4, 0, 4} + {0, 3, 0}.
  EXPECT_EQ(label->transform().position(), (Vec3{4, 3, 4}));
}

// ---------------------------------------------------------------- TestData

TEST(TestData, LogsTheDetailCellsWithDensityAndTheirWorldPositions) {
  engine::World w;
  engine::Node* ground = w.create_node("Terrain");
  ground->transform().set_position({100, 5, 200});
  auto* terrain = ground->add_component<engine::Terrain>();
  // With 64 units and 64 detail cells a side, one cell is one unit wide, so cell numbers and
  // distances from the terrain's corner can be compared directly.
  terrain->set_size({64, 10, 64});
  terrain->set_resolution(33);
  // Heights are fractions of the terrain's height: 0.5 * 10 plus the terrain's own 5 gives the 10
  // in the logged positions.
  const std::vector<float> half(33 * 33, 0.5f);
  ASSERT_TRUE(terrain->set_heights(0, 0, 33, 33, half));
  terrain->set_detail_resolution(64);
  terrain->set_detail_layer_count(2);
  const int one = 1, three = 3, five = 5;
  // The two cells in reach lie in different layers, so both layers have to be searched for the log
  // to be complete.
  ASSERT_TRUE(terrain->set_detail_layer(10, 19, 1, 1, 0, std::span<const int>(&one, 1)));
  ASSERT_TRUE(terrain->set_detail_layer(11, 18, 1, 1, 1, std::span<const int>(&three, 1)));
  ASSERT_TRUE(terrain->set_detail_layer(12, 18, 1, 1, 1, std::span<const int>(&five, 1)));  // outside the window
  auto* manager = w.create_node("Main Camera")->add_component<Manager>();
  manager->tres = 64.0f;
  engine::Node* probe = w.create_node("Probe");
  probe->transform().set_position({112.5f, 0, 220});  // cells from (10.5, 18)
  probe->add_component<TestData>();
  // Capturing starts right before the step, because the whole list of lines is compared and a
  // stray one would fail the test.
  engine::LogCapture log;
  w.step_frame(kFrame);
  std::vector<std::string> lines;
  for (const auto& l : log.lines()) lines.push_back(l.text);
  // The probe is at 12.5 and 20 from the terrain's corner, and the search begins two cells lower.
  // The half is carried along, so cell 11 is logged as 11.5 and at world x 111.5. Row 18 is
  // finished before row 19, which puts the later column first.
  const std::vector<std::string> want = {
      "tdatax == 64 tdataz == 64",
      "tdatax22 == 64 tdataz22 == 64",
      "terrainData.heightmapResolution == 33",
      "X == 11.5 Y == 18",
      "posTGT ========= (111.5, 10, 218)",
      "X == 10.5 Y == 19",
      "posTGT ========= (110.5, 10, 219)",
  };
  EXPECT_EQ(lines, want);
}

// ---------------------------------------------------------------- ThirdPersonController

struct WalkScene {
  engine::World w;
  ThirdPersonController* tool = nullptr;
  engine::Node* body = nullptr;
  engine::Node* cam = nullptr;
  WalkScene() {
    engine::Node* floor = w.create_node("Floor");
    // The floor is 1 thick and centred at -0.5, so its top lies at height 0.
    floor->transform().set_position({0, -0.5f, 0});
    floor->add_component<engine::BoxCollider>()->set_size({200, 1, 200});
    engine::Node* wall = w.create_node("Wall");
    wall->transform().set_position({10.5f, 2, 0});  // face at x = 10
    wall->add_component<engine::BoxCollider>()->set_size({1, 4, 200});
    cam = w.create_node("Cam");
    cam->transform().set_euler_angles({0, 90, 0});  // looking along +x
    body = w.create_node("Walker");
    body->transform().set_position({0, 0.02f, 0});
    // A child of the walker at its origin, so the ground probe moves along with the body.
    engine::Node* feet = w.create_node("GroundCheck", body);
    feet->transform().set_local_position({0, 0, 0});
    tool = body->add_component<ThirdPersonController>();
    tool->controller = body->add_component<engine::CharacterController>();
    tool->cam = cam;
    tool->groundCheck = feet;
    tool->groundDistance = 0.1f;
    // A few frames let the walker settle, so isGrounded is already true when a test begins.
    Frames(w, 5);
  }
  Vec3 pos() const { return body->transform().position(); }
};

TEST(ThirdPersonController, InputBelowATenthNeitherTurnsNorWalksButFalls) {
  WalkScene s;
  // Moved well above the floor after settling, so there is room to fall during the ten frames.
  s.body->transform().set_position({0, 3, 0});
  const Vec3 start = s.pos();
  // Tiny but not zero: it shows that the input is compared with a limit, and x and z must stay
  // exactly the same.
  engine::InputSystem::of(s.w).push(InputEvent::stick(engine::ControlSource::Gamepad, {0.000005f, 0.0f}));
  Frames(s.w, 10);
  EXPECT_EQ(s.pos().x, start.x);
  EXPECT_EQ(s.pos().z, start.z);
  EXPECT_LT(s.pos().y, start.y - 0.1f);
  EXPECT_FLOAT_EQ(s.body->transform().euler_angles().y, 0.0f);
  EXPECT_FALSE(s.tool->isGrounded);
}

TEST(ThirdPersonController, JumpsOnlyFromTheGroundToItsJumpHeight) {
  WalkScene s;
  // Without ground contact the jump would be refused and the height check would fail for the wrong
  // reason.
  ASSERT_TRUE(s.tool->isGrounded);
  const float ground = s.pos().y;
  Press(s.w, Key::Space, true);
  float top = ground;
  for (int i = 0; i < 90; ++i) {
    s.w.step_frame(kFrame);
    top = std::max(top, s.pos().y);
    // Released after the first frame, so a held key cannot start another jump and the highest
    // point belongs to a single one.
    if (i == 0) Press(s.w, Key::Space, false);
  }
  // The height is sampled once per frame and may miss the true peak, hence the five percent.
  EXPECT_NEAR(top - ground, s.tool->jumpHeight, 0.05f * s.tool->jumpHeight);
  EXPECT_TRUE(s.tool->isGrounded) << "landed again";

  // In the air a press does nothing.
  s.body->transform().set_position({0, 5, 0});
  // The speed is cleared after the move, so the fall starts from rest.
  s.tool->velocity = {};
  // One frame in the air lets the tool notice that it has left the ground before the key is
  // pressed.
  s.w.step_frame(kFrame);
  const float vy = s.tool->velocity.y;
  Press(s.w, Key::Space, true);
  s.w.step_frame(kFrame);
  // A jump would make the vertical speed larger; a smaller value shows that gravity alone acted.
  EXPECT_LT(s.tool->velocity.y, vy);
}

TEST(ThirdPersonController, WalksAlongTheCamerasYawAtItsSpeedAndStopsAtAWall) {
  WalkScene s;
  const Vec3 start = s.pos();
  Press(s.w, Key::W, true);
  Frames(s.w, 30);
  const Vec3 half = s.pos();
  EXPECT_NEAR(half.x - start.x, s.tool->speed * 0.5f, 0.05f) << "half a second at speed along +x";
  EXPECT_NEAR(half.z, start.z, 1e-3f);
  EXPECT_NEAR(s.body->transform().euler_angles().y, 90.0f, 1.0f) << "turned to the camera's heading";
  Frames(s.w, 120);
  // The walker's centre stops short of the wall's face by 0.5 and a gap of 0.02, so x is 9.48.
  EXPECT_NEAR(s.pos().x, 10.0f - 0.5f - 0.02f, 1e-2f) << "stopped at the wall";
  EXPECT_TRUE(s.tool->isGrounded);
}

// ---------------------------------------------------------------- registration

TEST(DevTools, EveryToolIsRegisteredForContentAndTheInspector) {
  // The lookups by name below depend on this call having registered the types.
  register_devtools_types();
  for (const char* name : {"TestCameraRig", "TestZevoScripts", "TestEditLanguage", "TestSize", "TextValue", "TestAngle",
                           "TestSpawnView", "TestData", "TestLine", "ThirdPersonController"}) {
    const engine::TypeInfo* t = engine::TypeRegistry::instance().find(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_TRUE(engine::is_inspectable(*t)) << name;
  }
  // A type outside the tools serves as the counterexample, showing that the flag is not simply
  // true for each registered type.
  EXPECT_FALSE(engine::is_inspectable(engine::type_of<Manager>()));
}

}  // namespace
