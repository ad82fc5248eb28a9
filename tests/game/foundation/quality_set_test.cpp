// The graphics quality levels: what each row switches, the stored level at start, and a level that
// does not exist.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/kits/effects.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "engine/render/scene_lighting.hpp"
#include "game/creatures/core/vosk_water.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/foundation/quality_set.hpp"
#include "game/services/analytics_manager.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Applies quality levels to a small scene and reads the result where each setting ends up: the
// global graphics settings, the frame rate, the water, the camera effects, the creature manager
// and the analytics sink. The fixture starts the services and then empties the sink; Make adds a
// QualitySet, which applies the stored or default level when it starts; the tests then switch
// levels by hand. The graphics settings are shared by the process and so are reset on both sides
// of a test. The water tint test needs none of this and calls static functions.
struct Quality : ::testing::Test {
  zevo_test::FreshApp app;
  // Shared with the platform, which records the events that the tests read back here.
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  // Declared between app and scene on purpose: members are destroyed in reverse, so the scene goes
  // first, while the platform and the application still exist.
  std::unique_ptr<engine::StandInPlatform> platform;
  std::unique_ptr<zevo_test::CreatureScene> scene;  // a main camera with the creature settings
  // These three belong to the scene's camera node; the fixture only points at them.
  engine::BloomEffect* bloom = nullptr;
  engine::AntiAliasingEffect* anti = nullptr;
  engine::ColorCorrectionEffect* color = nullptr;

  Quality() {
    engine::GraphicsQuality::instance().reset();
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
    scene = std::make_unique<zevo_test::CreatureScene>();
    scene->world.create_node("Analytics")->add_component<AnalyticsManager>();
    bloom = scene->cameraNode->add_component<engine::BloomEffect>();
    anti = scene->cameraNode->add_component<engine::AntiAliasingEffect>();
    color = scene->cameraNode->add_component<engine::ColorCorrectionEffect>();
    scene->Frames(3);  // the analytics service reports its start
    sink->clear();     // and the start event
  }
  ~Quality() override { engine::GraphicsQuality::instance().reset(); }

  QualitySet* Make(bool withWaterAndPreview) {
    engine::Node* n = scene->world.create_node("QualitySet");
    // An inactive node holds back the component's start, so the fields below are filled in before
    // the start uses them.
    n->set_active(false);
    auto* q = n->add_component<QualitySet>();
    q->BloomSet = bloom;
    q->AntiSet = anti;
    q->ColorSet = color;
    // Only level 3 passes this mask on to the water; the other levels set 0 there.
    q->ReflectLayers = 0x301;
    if (withWaterAndPreview) {
      q->WaterSet = scene->world.create_node("Lake")->add_component<VoskWater>();
      engine::Node* preview = scene->world.create_node("PreviewCamera");
      q->BloomSet2 = preview->add_component<engine::BloomEffect>();
      q->AntiSet2 = preview->add_component<engine::AntiAliasingEffect>();
      q->ColorSet2 = preview->add_component<engine::ColorCorrectionEffect>();
    }
    n->set_active(true);
    return q;
  }
  std::vector<std::string> Designs() const { return sink->design_ids(); }
};

TEST_F(Quality, WithoutAStoredLevelTheStartAppliesTheMiddleLevelAndTakesTheCamerasSettings) {
  // Switched off first, so that finding it on afterwards proves the level turned it on.
  scene->manager->UseIK = false;
  QualitySet* q = Make(true);
  scene->Frames(1);
  const engine::GraphicsQuality& g = engine::GraphicsQuality::instance();
  EXPECT_EQ(engine::app().target_frame_rate(), 45);
  EXPECT_EQ(g.shadows, engine::ShadowQuality::All);
  EXPECT_FLOAT_EQ(g.shadow_distance, 40.0f);
  // Make never assigns this manager; the start finds it.
  EXPECT_EQ(q->mainManager.get(), scene->manager);
  EXPECT_TRUE(scene->manager->UseIK);
  EXPECT_EQ(Designs(), std::vector<std::string>{"Click:SetQuality:1"});

  // A stored level is what the next start applies.
  PlayerPrefsKey::SetGameQuality(3);
  Make(false);
  scene->Frames(1);
  EXPECT_EQ(engine::app().target_frame_rate(), 80);
}

TEST_F(Quality, EachLevelSwitchesItsRow) {
  struct Row {
    int level;
    bool shadows;
    float distance;
    int fps;
    WaterQuality water;
    int reflect;
    bool edge, bloom, anti, color;
  };
  // Level 0 comes last: it leaves the shadow distance of level 3 in place.
  const Row rows[] = {
      {1, true, 40, 45, WaterQuality::Medium, 0, false, false, false, true},
      {2, true, 80, 60, WaterQuality::High, 0, true, true, false, true},
      {3, true, 120, 80, WaterQuality::High, 0x301, true, true, true, true},
      {0, false, 120, 30, WaterQuality::Low, 0, false, false, false, false},
  };
  QualitySet* q = Make(true);
  scene->Frames(1);
  // The start has already sent an event for level 1. Without this the count after four levels
  // would be five.
  sink->clear();
  // All rows go through one object, so each level must also undo the one before: level 0 has to
  // switch off everything that level 3 switched on.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    q->SetQuality(r.level);
    const engine::GraphicsQuality& g = engine::GraphicsQuality::instance();
    EXPECT_EQ(g.shadows, r.shadows ? engine::ShadowQuality::All : engine::ShadowQuality::Disable);
    EXPECT_FLOAT_EQ(g.shadow_distance, r.distance);
    EXPECT_EQ(engine::app().target_frame_rate(), r.fps);
    EXPECT_EQ(q->WaterSet->waterQuality, r.water);
    EXPECT_EQ(q->WaterSet->ReflectLayers, r.reflect);
    EXPECT_EQ(q->WaterSet->EdgeBlend, r.edge);
    EXPECT_EQ(bloom->enabled(), r.bloom);
    EXPECT_EQ(anti->enabled(), r.anti);
    EXPECT_EQ(color->enabled(), r.color);
    EXPECT_EQ(q->BloomSet2->enabled(), r.bloom);
    EXPECT_EQ(q->AntiSet2->enabled(), r.anti);
    EXPECT_EQ(q->ColorSet2->enabled(), r.color);
    // The creature manager's setting follows the same column as the colour correction.
    EXPECT_EQ(scene->manager->UseIK, r.color);
    EXPECT_EQ(Designs().back(), "Click:SetQuality:" + std::to_string(r.level));
  }
  EXPECT_EQ(Designs().size(), 4u);

  // No such level: nothing moves, nothing is sent.
  for (int bad : {4, -1}) {
    q->SetQuality(bad);
    // Level 0 was applied last, so 30 and the disabled colour correction are its values, still in
    // place.
    EXPECT_EQ(engine::app().target_frame_rate(), 30);
    EXPECT_FALSE(color->enabled());
    EXPECT_EQ(Designs().size(), 4u);
  }
}

TEST_F(Quality, ASceneWithoutWaterOrPreviewCameraTakesTheRestOfTheLevel) {
  QualitySet* q = Make(false);
  scene->Frames(1);
  // The water and the second camera's effects are unset here. The level has to pass over them and
  // still reach the settings and the event checked below.
  q->SetQuality(2);
  EXPECT_EQ(engine::app().target_frame_rate(), 60);
  EXPECT_TRUE(bloom->enabled());
  EXPECT_FALSE(anti->enabled());
  EXPECT_FLOAT_EQ(engine::GraphicsQuality::instance().shadow_distance, 80.0f);
  EXPECT_EQ(Designs().back(), "Click:SetQuality:2");
}

TEST(WaterTint, TheReflectionFadesInToNoonAndOutToMidnight) {
  struct Case {
    int h, m;
    float screenWaterY;
    bool underwater;
    float alpha;
  };
  // The fade is the minutes from midnight over 720, falling again after noon, times k. At 6:30
  // that is 390 / 720 * 0.5, about 0.271; at 18:00 it is (1440 - 1080) / 720 * 0.5 = 0.25. At noon
  // the fade is 1, so only k shows: 1 deep under water, and 0.5 when the underwater flag is off.
  const Case cases[] = {
      {6, 30, 0.0f, true, 0.5f * 390.0f / 720.0f},  // above water: k 0.5
      {18, 0, 0.0f, true, 0.25f},
      {12, 0, 16.0f, true, 1.0f},  // deep under water at noon
      {12, 0, 16.0f, false, 0.5f},
      {0, 0, 0.0f, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.h << ":" << c.m);
    EXPECT_NEAR(VoskWater::ReflectionAlpha(c.h, c.m, c.screenWaterY, c.underwater), c.alpha, 1e-5f);
  }
  EXPECT_EQ(VoskWater::ShaderLevel(WaterQuality::High), 501);
  EXPECT_EQ(VoskWater::ShaderLevel(WaterQuality::Medium), 301);
  EXPECT_EQ(VoskWater::ShaderLevel(WaterQuality::Low), 201);
}

}  // namespace
