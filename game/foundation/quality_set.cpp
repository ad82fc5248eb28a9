/*
 * Turns a level number into one row of a constant table and pushes that row into the graphics
 * settings, the water, the image effects, the animal manager and analytics. Starting up first
 * looks for the manager on the main camera's node, then applies the stored level through
 * SetQuality, so that pass already reaches the manager. SetQuality doesn't store the level it is
 * given.
 */
#include "game/foundation/quality_set.hpp"

#include <array>
#include <string>

#include "engine/kits/effects.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/scene/node.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/vosk_water.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"

namespace {

struct QualityRow {
  bool shadows;
  float shadowDistance;  // 0: left as it is
  int frameRate;
  WaterQuality water;
  bool reflects;  // the water shows ReflectLayers, else nothing
  bool edgeBlend;
  bool bloom;
  bool antiAliasing;
  bool colorCorrection;  // and the animals' procedural feet and head
  const char* event;
};

// The row index is the level, so rows can't be reordered without changing what a stored level
// means; the event text repeats the index.
constexpr std::array<QualityRow, 4> kRows{{
    {false, 0.0f, 30, WaterQuality::Low, false, false, false, false, false, "Click:SetQuality:0"},
    {true, 40.0f, 45, WaterQuality::Medium, false, false, false, false, true, "Click:SetQuality:1"},
    {true, 80.0f, 60, WaterQuality::High, false, true, true, false, true, "Click:SetQuality:2"},
    {true, 120.0f, 80, WaterQuality::High, true, true, true, true, true, "Click:SetQuality:3"},
}};

template <class Effect>
void Switch(const engine::Handle<Effect>& effect, bool on) {
  if (Effect* e = effect.get()) e->set_enabled(on);
}

}  // namespace

void QualitySet::describe(engine::TypeBuilder<QualitySet>& t) {
  t.field("WaterSet", &QualitySet::WaterSet);
  t.field("ReflectLayers", &QualitySet::ReflectLayers);
  t.field("BloomSet", &QualitySet::BloomSet);
  t.field("AntiSet", &QualitySet::AntiSet);
  t.field("ColorSet", &QualitySet::ColorSet);
  t.field("BloomSet2", &QualitySet::BloomSet2);
  t.field("AntiSet2", &QualitySet::AntiSet2);
  t.field("ColorSet2", &QualitySet::ColorSet2);
  t.field("mainManager", &QualitySet::mainManager);
  t.method("SetQuality", &QualitySet::SetQuality);
}

void QualitySet::on_start() {
  if (engine::Camera* cam = engine::Camera::main()) mainManager = cam->node().get_component<Manager>();
  SetQuality(PlayerPrefsKey::GameQuality());
}

void QualitySet::SetQuality(int value) {
  if (value < 0 || value >= static_cast<int>(kRows.size())) return;
  const QualityRow& row = kRows[static_cast<std::size_t>(value)];

  engine::GraphicsQuality& quality = engine::GraphicsQuality::instance();
  quality.shadows = row.shadows ? engine::ShadowQuality::All : engine::ShadowQuality::Disable;
  // Level 0 keeps the earlier distance: going from 3 to 0 leaves 120 in place while shadows are
  // disabled.
  if (row.shadowDistance > 0.0f) quality.shadow_distance = row.shadowDistance;
  engine::app().set_target_frame_rate(row.frameRate);

  if (VoskWater* water = WaterSet.get()) {
    water->waterQuality = row.water;
    // Only level 3 passes the configured mask on; the default of -1 has every layer bit set.
    water->ReflectLayers = row.reflects ? ReflectLayers : 0;
    water->EdgeBlend = row.edgeBlend;
  }

  Switch(BloomSet, row.bloom);
  Switch(AntiSet, row.antiAliasing);
  Switch(ColorSet, row.colorCorrection);
  Switch(BloomSet2, row.bloom);
  Switch(AntiSet2, row.antiAliasing);
  Switch(ColorSet2, row.colorCorrection);

  // Shares the colour-correction column, so it is off at level 0 and on at levels 1 to 3.
  if (Manager* manager = mainManager.get()) manager->UseIK = row.colorCorrection;

  // Also sent for the level applied at start, since on_start comes through here.
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->TrackEventDesign(row.event, -1);
}
