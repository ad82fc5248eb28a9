/*
 * Passes design, ad, business and progression events on to the platform's analytics service.
 * on_create settles which manager stays, on_start starts the service or adopts a running one, and
 * HandleInitialize records the result in isInitialized. The sending methods test that flag first
 * and then look the service up again, so callers need no checks of their own.
 */
#include "game/services/analytics_manager.hpp"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

void AnalyticsManager::describe(engine::TypeBuilder<AnalyticsManager>&) {}

void AnalyticsManager::on_create() {
  if (Instance && Instance.get() != this) {
    world().destroy(&node());
    return;
  }
  Instance = this;
  world().keep_across_loads(&node());
}

void AnalyticsManager::on_start() {
  // Keeps a duplicate, should it get this far, from starting the service or sending StartGame.
  if (Instance.get() != this) return;
  engine::AnalyticsService* service = engine::platform_services().analytics;
  if (!service) {
    engine::log_warning("AnalyticsManager: no analytics service; events are dropped");
    return;
  }
  service->set_advertising_id_tracking(false);
  // A service that an earlier manager of this run already started raises no second start event.
  if (service->is_started()) {
    // There is no start left to wait for, so the success path is run directly; without it
    // isInitialized would stay false and events would be dropped.
    HandleInitialize(true);
    return;
  }
  engine::Handle<AnalyticsManager> self(this);
  // Connected before start(), so an answer given from inside that call is not missed. The handle
  // turns an answer that comes after the manager is gone into a no-op.
  started_ = service->on_started([self](bool success) {
    if (AnalyticsManager* m = self.get()) m->HandleInitialize(success);
  });
  service->start();
}

void AnalyticsManager::HandleInitialize(bool success) {
  started_.disconnect();
  // Set before StartGame goes out, since TrackEventDesign drops events while the flag is false.
  isInitialized = success;
  if (success) {
    engine::log_info("Initialization completed!");
    TrackEventDesign("StartGame", -1);
  } else {
    engine::log_warning("Initialization failed!");
  }
}

void AnalyticsManager::TrackEventDesign(const std::string& eventName, int eventValue) {
  if (!isInitialized) return;
  engine::AnalyticsService* service = engine::platform_services().analytics;
  if (!service) return;
  if (eventValue == -1) {
    service->send_design(eventName);
  } else {
    service->send_design(eventName, static_cast<double>(eventValue));
  }
}

std::string_view AnalyticsManager::KindWord(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::Video:
      return "Video";
    case AdEventKind::RewardedVideo:
      return "RewardedVideo";
    case AdEventKind::Interstitial:
      return "Interstitial";
    case AdEventKind::Banner:
      return "Banner";
    case AdEventKind::Native:
      return "Native";
    default:
      return "Undefined";
  }
}

void AnalyticsManager::TrackEventAds(AdEventAction adAction, AdEventKind adType, std::string_view sdkName,
                                     std::string_view description) {
  if (!isInitialized) return;
  engine::AnalyticsService* service = engine::platform_services().analytics;
  if (!service) return;
  service->send_ad(adAction, adType, sdkName, description);

  const std::string_view action = adAction == AdEventAction::Show ? "Show" : "Click";
  const std::string_view kind = KindWord(adType);
  stringBuild.clear();
  // A click on a rewarded video with sdkName "Admob" and description "OnAdClicked" becomes
  // "Ads:Click:RewardedVideo:Admob:OnAdClicked".
  fmt::format_to(std::back_inserter(stringBuild), "Ads:{}:{}:{}:{}", action, kind, sdkName, description);
  service->send_design(stringBuild);

  // The limit is tested before the increment: at 100 the event still goes out, numbered 101, and
  // from then on this test stops it. Clicks and banners leave the count alone.
  if (adAction != AdEventAction::Show || adType == AdEventKind::Banner || adsCount > kMaxCountedAds) return;
  ++adsCount;
  stringBuild2.clear();
  fmt::format_to(std::back_inserter(stringBuild2), "AdsCount:{}:{}:{}:{}", action, kind, adsCount, description);
  TrackEventDesign(stringBuild2, static_cast<int>(std::trunc(engine::clock().real_seconds())));
}

void AnalyticsManager::TrackEventBusiness(std::string_view cartType, std::string_view itemType, std::string_view itemId,
                                          int amount, std::string_view currency) {
  if (!isInitialized) return;
  engine::AnalyticsService* service = engine::platform_services().analytics;
  if (!service) return;
  // itemType, itemId and cartType are all string views, so swapping them here would still compile;
  // the cart type goes last.
  service->send_business(currency, amount, itemType, itemId, cartType);
}

void AnalyticsManager::TrackEventProgression(ProgressionStatus status, std::string_view progression01,
                                             std::string_view progression02, std::string_view progression03,
                                             int score) {
  if (!isInitialized) return;
  engine::AnalyticsService* service = engine::platform_services().analytics;
  if (!service) return;
  service->send_progression(status, progression01, progression02, progression03, score);
}
