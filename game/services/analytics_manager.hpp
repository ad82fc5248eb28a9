#pragma once
// The one gateway from the game to the analytics service. It lives for the whole app run; events
// sent before the service reported a successful start are dropped, not queued.

#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/scene/component.hpp"

// What callers pass: the service's own enumerations, so the numbers are the service's.
using AdEventAction = engine::AnalyticsAdAction;
using AdEventKind = engine::AnalyticsAdKind;
using ProgressionStatus = engine::AnalyticsProgressionStatus;

class AnalyticsManager : public engine::Component {
  ZEVO_COMPONENT(AnalyticsManager, engine::Component)
  static void describe(engine::TypeBuilder<AnalyticsManager>& t);

  // The first manager created; a later copy destroys its own object.
  static inline engine::Handle<AnalyticsManager> Instance;

  // Full-screen ads are counted up to this many per run (the counter then reads one past it).
  static constexpr int kMaxCountedAds = 100;

  bool isInitialized = false;
  // Full-screen ads shown in this run and counted so far.
  int adsCount = 0;

  void on_create() override;
  void on_start() override;

  // A design event with the colon-separated id; -1 sends it without a value.
  void TrackEventDesign(const std::string& eventName, int eventValue);
  // The service's ad event, the "Ads:" design event and, for a shown full-screen ad, the "AdsCount:"
  // event valued by the whole seconds of real time since the app started.
  void TrackEventAds(AdEventAction adAction, AdEventKind adType, std::string_view sdkName,
                     std::string_view description);
  // A progression event with its status, three names and score.
  void TrackEventProgression(ProgressionStatus progressionState, std::string_view progression01,
                             std::string_view progression02, std::string_view progression03, int score);
  void TrackEventBusiness(std::string_view cartType, std::string_view itemType, std::string_view itemId, int amount,
                          std::string_view currency);

  // The word an ad kind is written with inside ad ids; kinds without one read "Undefined".
  static std::string_view KindWord(AdEventKind kind);

 private:
  void HandleInitialize(bool success);
  engine::Connection started_;
  // Reused for the ad ids, so a steady stream of ad events does not allocate.
  std::string stringBuild;
  std::string stringBuild2;
};
