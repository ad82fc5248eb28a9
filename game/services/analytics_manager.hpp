#pragma once
// The one gateway from the game to the analytics service. It lives for the whole app run; events
// sent before the service reported a successful start are dropped, not queued.

#include <string>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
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

 private:
  void HandleInitialize(bool success);
  engine::Connection started_;
};
