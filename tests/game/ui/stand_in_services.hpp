#pragma once
// What the scene-screen tests put beside a loaded scene: the analytics and rewarded-video managers
// on the stand-in platform (which the caller owns), quick stand-in ads, and distinct interface clips
// so each sound is counted by its own name.

#include "engine/audio/audio_clip.hpp"
#include "engine/data/assets.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/mobile_ads_manager.hpp"

namespace zevo_test {

// Videos load and play in a few frames.
inline engine::StandInSettings QuickAds() {
  engine::StandInSettings s;
  s.ads.start_delay_seconds = 0.0;
  s.ads.load_delay_seconds = 0.01;
  s.ads.video_seconds = 0.05;
  return s;
}

struct StandInServices {
  AnalyticsManager* analytics = nullptr;
  MobileAdsManager* ads = nullptr;

  explicit StandInServices(engine::World& world) {
    analytics = world.create_node("Analytics")->add_component<AnalyticsManager>();
    engine::Node* adsNode = world.create_dormant_node("Ads");
    ads = adsNode->add_component<MobileAdsManager>();
    ads->Settings.path = "Services/MobileAdsSettings";
    ads->Settings.asset = engine::assets().load<MobileAdsSettings>(ads->Settings.path);
    world.wake(adsNode);
    if (AudioManager* audio = AudioManager::Instance.get()) {
      for (auto [field, name] : {std::pair{&AudioManager::PanelShow, "PanelShow"}, {&AudioManager::PanelHide, "PanelHide"},
                                 {&AudioManager::ButtonClick, "ClickButton"}}) {
        (audio->*field).asset = engine::AudioClip::make(name, 0.1f);
      }
    }
  }
};

}  // namespace zevo_test
