#pragma once
// The desktop's set of platform services, their settings file and the registry the game reaches them
// through.
//
// The application layer makes one StandInPlatform for the data folder at start-up; it reads
// "standins.json" from that folder when present (see parse_standin_settings for its keys), starts the
// notification service and registers every service in platform_services(). Game code then calls
// platform_services().ads and so on; each pointer is null while no platform is registered.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/executor.hpp"
#include "engine/platform/ads.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/http.hpp"
#include "engine/platform/notifications.hpp"
#include "engine/platform/review.hpp"

namespace engine {

struct StandInSettings {
  AdsScript ads;
  AnalyticsScript analytics;
  NotificationScript notifications;
  ReviewScript review;
  HttpOptions http;
};

inline constexpr const char* kStandInSettingsFile = "standins.json";

// Reads settings from JSON text. Every key is optional and keeps its default when left out; sections
// and keys are named as the fields of the scripts ("ads": {"load_delay_seconds": 2, "fail_next_loads":
// 1, "reward": {"type": "coins", "amount": 50}}, "notifications": {"request_answer": "Denied"}, ...).
// An unknown key, a wrong type or malformed JSON throws std::runtime_error naming `origin`, the path
// inside the document and the reason.
StandInSettings parse_standin_settings(std::string_view json_text, std::string_view origin = "settings");
// Reads a settings file; a missing file gives the defaults, a bad one throws as above.
StandInSettings load_standin_settings(const std::filesystem::path& file);

struct PlatformServices {
  AdsNetwork* ads = nullptr;
  AnalyticsService* analytics = nullptr;
  NotificationService* notifications = nullptr;
  ReviewService* review = nullptr;
  HttpClient* http = nullptr;
};

// The registered services (main thread).
PlatformServices& platform_services();

class StandInPlatform {
 public:
  // Settings from <data_folder>/standins.json; analytics are written to <data_folder>/analytics.jsonl.
  explicit StandInPlatform(std::filesystem::path data_folder,
                           MainThreadExecutor& executor = MainThreadExecutor::instance());
  // Explicit settings and analytics sink (tests).
  StandInPlatform(std::filesystem::path data_folder, const StandInSettings& settings,
                  std::shared_ptr<AnalyticsSink> analytics_sink,
                  MainThreadExecutor& executor = MainThreadExecutor::instance());
  // Unregisters the services it registered.
  ~StandInPlatform();
  StandInPlatform(const StandInPlatform&) = delete;
  StandInPlatform& operator=(const StandInPlatform&) = delete;

  AdsNetwork& ads() { return *ads_; }
  AnalyticsService& analytics() { return *analytics_; }
  NotificationService& notifications() { return *notifications_; }
  ReviewService& review() { return *review_; }
  HttpClient& http() { return *http_; }
  const std::filesystem::path& data_folder() const { return data_folder_; }

 private:
  std::filesystem::path data_folder_;
  std::unique_ptr<AdsNetwork> ads_;
  std::unique_ptr<AnalyticsService> analytics_;
  std::unique_ptr<NotificationService> notifications_;
  std::unique_ptr<ReviewService> review_;
  std::unique_ptr<HttpClient> http_;
};

}  // namespace engine
