#include "game/services/analytics_manager.hpp"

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
  if (Instance.get() != this) return;
  engine::AnalyticsService* service = engine::platform_services().analytics;
  if (!service) {
    engine::log_warning("AnalyticsManager: no analytics service; events are dropped");
    return;
  }
  service->set_advertising_id_tracking(false);
  // A service that an earlier manager of this run already started raises no second start event.
  if (service->is_started()) {
    HandleInitialize(true);
    return;
  }
  engine::Handle<AnalyticsManager> self(this);
  started_ = service->on_started([self](bool success) {
    if (AnalyticsManager* m = self.get()) m->HandleInitialize(success);
  });
  service->start();
}

void AnalyticsManager::HandleInitialize(bool success) {
  started_.disconnect();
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

void AnalyticsManager::TrackEventProgression(engine::AnalyticsProgressionStatus status, std::string_view progression01,
                                             std::string_view progression02, std::string_view progression03,
                                             int score) {
  if (!isInitialized) return;
  engine::AnalyticsService* service = engine::platform_services().analytics;
  if (!service) return;
  service->send_progression(status, progression01, progression02, progression03, score);
}
