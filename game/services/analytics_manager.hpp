#pragma once
// The one gateway from the game to the analytics service. It lives for the whole app run; events
// sent before the service reported a successful start are dropped, not queued.

#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/scene/component.hpp"

class AnalyticsManager : public engine::Component {
  ZEVO_COMPONENT(AnalyticsManager, engine::Component)
  static void describe(engine::TypeBuilder<AnalyticsManager>& t);

  // The first manager created; a later copy destroys its own object.
  static inline engine::Handle<AnalyticsManager> Instance;

  bool isInitialized = false;

  void on_create() override;
  void on_start() override;

  // A design event with the colon-separated id; -1 sends it without a value.
  void TrackEventDesign(const std::string& eventName, int eventValue);
  // A progression event with its status, three names and score.
  void TrackEventProgression(engine::AnalyticsProgressionStatus status, std::string_view progression01,
                             std::string_view progression02, std::string_view progression03, int score);

 private:
  void HandleInitialize(bool success);
  engine::Connection started_;
};
