#pragma once
// The analytics service: a local stand-in that hands every event to a sink (a recorder for tests, a
// JSON-lines file in the data folder for manual runs).
//
// The service drops events until it has started: start() raises the start event on the main thread
// in the next frame with a success flag; a send before that, or after a failed start, returns false
// and reaches no sink. Design ids are colon-separated paths ("EnterScene:StartScene").

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/event.hpp"
#include "engine/core/executor.hpp"

namespace engine {

// The service's own numbering of ad actions, ad kinds and progression states.
enum class AnalyticsAdAction {
  Undefined = 0,
  Clicked = 1,
  Show = 2,
  FailedShow = 3,
  RewardReceived = 4,
  Request = 5,
  Loaded = 6
};
enum class AnalyticsAdKind {
  Undefined = 0,
  Video = 1,
  RewardedVideo = 2,
  Playable = 3,
  Interstitial = 4,
  OfferWall = 5,
  Banner = 6,
  AppOpen = 7,
  Native = 8
};
enum class AnalyticsProgressionStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };
enum class AnalyticsEventType { Start, Design, Ad, Progression, Business, Setting };

// Names as the JSON lines write them; values outside an enumeration read "Undefined" ("Unknown" for
// the event type).
const char* to_string(AnalyticsAdAction action);
const char* to_string(AnalyticsAdKind kind);
const char* to_string(AnalyticsProgressionStatus status);
const char* to_string(AnalyticsEventType type);

// One event as a sink receives it; only the fields of its type are filled.
struct AnalyticsEvent {
  AnalyticsEventType type = AnalyticsEventType::Design;
  WallTime time;
  std::string id;                                              // Design: the event id; Setting: the setting's name
  std::optional<double> value;                                 // Design: the optional number; Setting: 1 on, 0 off
  bool success = false;                                        // Start
  AnalyticsAdAction ad_action = AnalyticsAdAction::Undefined;  // Ad
  AnalyticsAdKind ad_kind = AnalyticsAdKind::Undefined;
  std::string ad_network;
  std::string ad_placement;
  AnalyticsProgressionStatus progression_status = AnalyticsProgressionStatus::Undefined;  // Progression
  std::array<std::string, 3> progression;
  std::optional<int> score;
  std::string currency;  // Business
  int amount = 0;
  std::string item_type;
  std::string item_id;
  std::string cart_type;
};

// The event as one line of JSON (no newline).
std::string to_json_line(const AnalyticsEvent& event);

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void write(const AnalyticsEvent& event) = 0;
};

// Keeps every event in memory; thread-safe.
class RecordingAnalyticsSink : public AnalyticsSink {
 public:
  void write(const AnalyticsEvent& event) override;
  std::vector<AnalyticsEvent> events() const;
  // The ids of the design events, in order.
  std::vector<std::string> design_ids() const;
  std::size_t size() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<AnalyticsEvent> events_;
};

// Appends each event as a JSON line to a file and flushes it, so a crash loses nothing already sent.
class JsonLinesAnalyticsSink : public AnalyticsSink {
 public:
  // Creates the folder and the file as needed; a file that cannot be opened is reported once in the
  // log and ok() turns false.
  explicit JsonLinesAnalyticsSink(std::filesystem::path file);
  ~JsonLinesAnalyticsSink() override;
  void write(const AnalyticsEvent& event) override;
  bool ok() const;
  const std::filesystem::path& path() const { return path_; }

  // The file's name inside the data folder.
  static constexpr const char* kFileName = "analytics.jsonl";

 private:
  struct State;
  std::filesystem::path path_;
  std::unique_ptr<State> state_;
};

struct AnalyticsScript {
  bool start_succeeds = true;
};

class AnalyticsService {
 public:
  explicit AnalyticsService(std::shared_ptr<AnalyticsSink> sink, AnalyticsScript script = {},
                            MainThreadExecutor& executor = MainThreadExecutor::instance());
  ~AnalyticsService();
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;

  // Switches advertising-id tracking; allowed before start and recorded as a Setting event.
  void set_advertising_id_tracking(bool on);
  bool advertising_id_tracking() const;

  // The start event, raised on the main thread with the success flag. Handlers may disconnect
  // themselves while it is raised.
  [[nodiscard]] Connection on_started(std::function<void(bool success)> handler);
  // Starts the service; the start event follows in the next frame. A second start while started, or
  // while a start is under way, does nothing.
  void start();
  bool is_started() const;

  // Each send returns false (and records nothing) before a successful start.
  bool send_design(std::string_view id);
  bool send_design(std::string_view id, double value);
  bool send_ad(AnalyticsAdAction action, AnalyticsAdKind kind, std::string_view network, std::string_view placement);
  bool send_progression(AnalyticsProgressionStatus status, std::string_view progression01,
                        std::string_view progression02, std::string_view progression03,
                        std::optional<int> score = std::nullopt);
  bool send_business(std::string_view currency, int amount, std::string_view item_type, std::string_view item_id,
                     std::string_view cart_type);

 private:
  struct Impl;
  bool send(AnalyticsEvent event);
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
