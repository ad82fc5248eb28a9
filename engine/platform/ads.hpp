#pragma once
// The ads network for rewarded videos: a local stand-in with the calls and callbacks of a phone's ads
// network. Like a real network it calls back on its own worker thread; callers that touch game state
// post from there to the main thread through MainThreadExecutor.
//
// Flow: set_request_configuration, start (callback with the adapter status, or none on failure),
// load_rewarded (callback with a video or an error after a delay), video->can_show(), video->show()
// with a reward callback; the video's handlers report opened, impression, paid, clicked, failed to
// show and closed. While a video shows, a UI can draw it from is_video_showing() and
// video_seconds_left() and offer close_video(). Everything the network decides is scripted by
// AdsScript (tests set it in code, manual runs read it from the stand-in settings file).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/event.hpp"

namespace engine {

enum class AdChildDirected { Unspecified, Yes, No };

// Passed once before start-up; applies to every later request.
struct AdRequestConfiguration {
  std::vector<std::string> test_device_ids;
  AdChildDirected child_directed = AdChildDirected::Unspecified;
};

// One ad request; a plain request has no keywords and no extras.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

enum class AdAdapterState { NotReady, Ready };

struct AdAdapterStatus {
  std::string name;
  AdAdapterState state = AdAdapterState::NotReady;
  std::string description;
};

// What start-up reports: every mediation adapter with its state.
struct AdInitStatus {
  std::vector<AdAdapterStatus> adapters;
};

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string type = "coins";
  double amount = 1.0;
};

// A paid event: the revenue of one impression in millionths of the currency unit.
struct AdValue {
  std::string currency_code = "USD";
  std::int64_t value_micros = 0;
};

enum class AppState { Foreground, Background };
const char* to_string(AppState state);

// Error codes the stand-in reports.
namespace ad_error {
inline constexpr int kInternal = 0;
inline constexpr int kNotStarted = 1;
inline constexpr int kNoFill = 3;
inline constexpr int kAlreadyUsed = 10;
inline constexpr int kAnotherShowing = 11;
inline constexpr int kExpired = 12;
inline constexpr int kShowFailed = 13;
}  // namespace ad_error

// The network's behaviour. Counters ("next_...") are used up one per call, so a test can script a
// sequence: two failed loads, then successes.
struct AdsScript {
  bool start_fails = false;
  double start_delay_seconds = 0.2;
  double load_delay_seconds = 1.0;
  int fail_next_loads = 0;         // these loads fail with "No fill."
  int empty_next_loads = 0;        // these loads call back with neither video nor error
  bool fail_all_loads = false;     // every load fails (no ad inventory at all)
  int fail_next_shows = 0;         // these shows report failed-to-show
  int skip_reward_next_shows = 0;  // these shows close without granting the reward
  double video_seconds = 5.0;      // how long a shown video runs before it grants its reward
  bool auto_close = true;          // closes when the video ends; otherwise waits for close_video()
  bool click_during_show = false;  // each shown video reports a click halfway through
  double expiry_seconds = 3600.0;  // a loaded video can no longer be shown after this
  AdReward reward;
  AdValue paid{"USD", 12000};
};

// Callbacks of one delivered video. All run on the network's worker thread.
struct RewardedVideoHandlers {
  std::function<void()> opened;
  std::function<void()> impression;
  std::function<void(const AdValue&)> paid;
  std::function<void()> clicked;
  std::function<void(const AdError&)> failed_to_show;
  std::function<void()> closed;
};

namespace detail {
struct AdsCore;
}

// A rewarded video delivered by load_rewarded. Shared between the caller and the network: while it
// shows, or has callbacks on their way, the network holds it too, so those callbacks still arrive
// after the caller let go. A video outlives its network harmlessly (it can then no longer be shown).
class RewardedVideo : public std::enable_shared_from_this<RewardedVideo> {
 public:
  // The video is loaded, not yet shown, not destroyed, not expired and its network still runs.
  bool can_show() const;
  // Shows the video; `on_reward` runs on the worker when the video has played to its end. A video is
  // shown at most once: a second show, a show while another video shows, an expired video or a
  // scripted failure reports failed_to_show instead.
  void show(std::function<void(const AdReward&)> on_reward);
  // Replaces the handlers; set them before show().
  void set_handlers(RewardedVideoHandlers handlers);
  // Releases the video: its handlers are dropped and, when it is showing, the show ends silently.
  void destroy();
  bool destroyed() const;
  const std::string& unit_id() const { return unit_id_; }
  std::uint64_t serial() const { return serial_; }

 private:
  friend class AdsNetwork;  // the only maker: a video always lives in a shared_ptr
  RewardedVideo(std::weak_ptr<detail::AdsCore> core, std::string unit_id, std::uint64_t serial);

  std::weak_ptr<detail::AdsCore> core_;
  std::string unit_id_;
  std::uint64_t serial_;
};

using RewardedVideoPtr = std::shared_ptr<RewardedVideo>;

class AdsNetwork {
 public:
  using StartCallback = std::function<void(const std::optional<AdInitStatus>& status)>;
  // Exactly one of the two is set, or neither ("nothing delivered").
  using LoadCallback = std::function<void(RewardedVideoPtr video, std::optional<AdError> error)>;

  explicit AdsNetwork(AdsScript script = {});
  // Stops the worker; callbacks that have not run yet never run.
  ~AdsNetwork();
  AdsNetwork(const AdsNetwork&) = delete;
  AdsNetwork& operator=(const AdsNetwork&) = delete;

  void set_request_configuration(AdRequestConfiguration config);
  AdRequestConfiguration request_configuration() const;

  // Starts the network; `on_started` runs on the worker after the start delay, with the adapters'
  // status, or with none when start-up failed. Calling it again after a success reports at once.
  void start(StartCallback on_started);
  bool is_started() const;

  // Loads a rewarded video for `unit_id`; `on_loaded` runs on the worker after the load delay. Before
  // a successful start it fails with ad_error::kNotStarted.
  void load_rewarded(const std::string& unit_id, const AdRequest& request, LoadCallback on_loaded);

  // App state changes (foreground, background), raised on the worker.
  [[nodiscard]] Connection on_app_state_changed(std::function<void(AppState)> handler);
  // Foreground or background: the window's focus arrives here through report_window_focus()
  // (application.hpp), for the registered network. Listeners hear of each change once.
  void set_app_state(AppState state);
  AppState app_state() const;

  // For the overlay that draws a showing video.
  bool is_video_showing() const;
  double video_seconds_left() const;
  // The player closes the video: before its end it closes without the reward.
  void close_video();
  // The player taps the video: reports a click.
  void click_video();

  void set_script(const AdsScript& script);
  AdsScript script() const;

  std::thread::id worker_thread_id() const;
  // Videos that have ever been shown (successful shows only).
  int shows() const;

 private:
  std::shared_ptr<detail::AdsCore> core_;
};

}  // namespace engine
