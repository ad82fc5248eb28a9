// The developer scene's content: every tool is there with its references resolved, the line-up
// stands, the overlay follows its animal, the test character lands on the terrain, and the term
// editor works on the scene's own source and the skin database.

#include <gtest/gtest.h>

#include <string>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/kits/world_text.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/scene/world.hpp"
#include "game/devtools/small_tools.hpp"
#include "game/devtools/test_camera_rig.hpp"
#include "game/devtools/test_edit_language.hpp"
#include "game/devtools/test_spawn_view.hpp"
#include "game/devtools/third_person_controller.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

TEST(DevToolsScene, EveryToolIsWiredAndActsOnTheScene) {
  zevo_test::FreshApp fresh;
  engine::World world;
  // Declared after the world it refers to, the session is destroyed before it; the fresh
  // application, declared first, outlives both.
  engine::AppSession session(world);
  prepare_game_content();
  std::string error;
  ASSERT_TRUE(load_game_scene(world, "DevTools", &error)) << error;
  // Sixty steps of 1/60 s make one simulated second. The checks below read the state after it,
  // including the test character's landing.
  for (int i = 0; i < 60; ++i) world.step_frame(1.0 / 60.0);

  // Tools that are used further down are asserted rather than expected, since a null result would
  // be dereferenced.
  ASSERT_NE(world.find_first<TestZevoScripts>(), nullptr);
  ASSERT_NE(world.find_first<TestSize>(), nullptr);
  ASSERT_NE(world.find_first<TestData>(), nullptr);
  EXPECT_TRUE(world.find_first<TestData>()->manager);
  auto* rig = world.find_first<TestCameraRig>();
  ASSERT_NE(rig, nullptr);
  // A handle counts as true when it resolves to a live object, so this checks the scene's
  // references and not just the component.
  EXPECT_TRUE(rig->freeLookCam && rig->CameraTrans);
  auto* spawn = world.find_first<TestSpawnView>();
  ASSERT_NE(spawn, nullptr);
  EXPECT_TRUE(spawn->npcPrefab && spawn->mainCamera);
  auto* angle = world.find_first<TestAngle>();
  ASSERT_NE(angle, nullptr);
  EXPECT_GT(angle->CurrentAngle, 0.0f);

  auto* line = world.find_first<TestLine>();
  ASSERT_NE(line, nullptr);
  // The count is asserted first because the loop below indexes exactly three entries.
  ASSERT_EQ(line->Dinos.size(), 3u) << "the three test animals";
  const engine::Vec3 origin = line->ParentSet->transform().position();
  for (int i = 0; i < 3; ++i) {
    const engine::Vec3 p = line->Dinos[i]->transform().position();
    // Animal i stands 2 * i units from the parent along both X and Z, so the three offsets are 0,
    // 2 and 4.
    EXPECT_NEAR(p.x, origin.x + 2.0f * i, 1e-3f);
    EXPECT_NEAR(p.z, origin.z + 2.0f * i, 1e-3f);
  }

  auto* values = world.find_first<TextValue>();
  ASSERT_NE(values, nullptr);
  ASSERT_TRUE(values->currentCreature && values->TextSet);
  // The whole text is compared, line breaks and units included, so a change to the overlay's
  // format or to this animal's values has to be repeated here.
  EXPECT_EQ(values->TextSet->text(), "BodyLength: 1.2 m\nDamage: 1\nArmor: 1\nWeighed: 3 kg");
  EXPECT_FLOAT_EQ(values->currentCreature->DamageMultiplier, 1.0f);

  auto* walker = world.find_first<ThirdPersonController>();
  ASSERT_NE(walker, nullptr);
  ASSERT_TRUE(walker->controller && walker->groundCheck && walker->cam);
  EXPECT_TRUE(walker->isGrounded) << "landed on the terrain";
  // The height is checked beside the grounded flag: a character standing on something well above
  // or below this spot's ground, outside 104.5 to 105.5, fails.
  EXPECT_NEAR(walker->transform().position().y, 105.0f, 0.5f);

  auto* editor = world.find_first<TestEditLanguage>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->SourseSceneAsset && editor->SourseAsset && editor->DataBase);
  // Both flags are set before the single step, because the editor acts on them during a frame and
  // the source is read right after it.
  editor->IsEditSkinData = true;
  editor->IsDeleteAll = true;
  world.step_frame(1.0 / 60.0);
  const engine::TermSource& src = editor->SourseSceneAsset->source;
  // The source ends up holding exactly the skins' name terms, in the database's order.
  std::vector<std::string> skinTerms;
  // Empty entries and skins without a name term are left out, and the rest keep the database's
  // order, which the list comparison depends on.
  for (const auto& skin : editor->DataBase->SkinList)
    if (skin && !skin->SkinNameTerm.empty()) skinTerms.push_back(skin->SkinNameTerm);
  // Guards the index below, which needs a second term.
  ASSERT_GE(skinTerms.size(), 2u);
  EXPECT_EQ(skinTerms[1], "Skin_CarnPale");
  EXPECT_EQ(src.term_list(), skinTerms);
  // The text stored for the term is the skin's name without the "Skin_" prefix: "Skin_CarnPale"
  // gives "CarnPale".
  EXPECT_EQ(src.first_language_text("Skin_CarnPale"), "CarnPale");
}

}  // namespace
