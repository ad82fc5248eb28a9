/*
 * Turns typed events into JSON lines, keeps them in memory or in a file, and holds them back until
 * the service has started. The send methods fill the fields of one event type and go through
 * send(), which refuses the event before a successful start, stamps the time and passes it to the
 * sink. start() only posts a step to the executor; that step settles the state, writes a Start
 * event and then raises the started event. The service's mutex is released before a sink or
 * handler runs, so either may call back into the service.
 */
#include "engine/platform/analytics.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "engine/core/log.hpp"

namespace engine {

// The results are string literals, so a caller may keep the pointer. With no default label, a
// compiler's switch warning can point out an enumerator added without a name.
const char* to_string(AnalyticsAdAction action) {
  switch (action) {
    case AnalyticsAdAction::Undefined:
      return "Undefined";
    case AnalyticsAdAction::Clicked:
      return "Clicked";
    case AnalyticsAdAction::Show:
      return "Show";
    case AnalyticsAdAction::FailedShow:
      return "FailedShow";
    case AnalyticsAdAction::RewardReceived:
      return "RewardReceived";
    case AnalyticsAdAction::Request:
      return "Request";
    case AnalyticsAdAction::Loaded:
      return "Loaded";
  }
  return "Undefined";
}

const char* to_string(AnalyticsAdKind kind) {
  switch (kind) {
    case AnalyticsAdKind::Undefined:
      return "Undefined";
    case AnalyticsAdKind::Video:
      return "Video";
    case AnalyticsAdKind::RewardedVideo:
      return "RewardedVideo";
    case AnalyticsAdKind::Playable:
      return "Playable";
    case AnalyticsAdKind::Interstitial:
      return "Interstitial";
    case AnalyticsAdKind::OfferWall:
      return "OfferWall";
    case AnalyticsAdKind::Banner:
      return "Banner";
    case AnalyticsAdKind::AppOpen:
      return "AppOpen";
    case AnalyticsAdKind::Native:
      return "Native";
  }
  return "Undefined";
}

const char* to_string(AnalyticsProgressionStatus status) {
  switch (status) {
    case AnalyticsProgressionStatus::Undefined:
      return "Undefined";
    case AnalyticsProgressionStatus::Start:
      return "Start";
    case AnalyticsProgressionStatus::Complete:
      return "Complete";
    case AnalyticsProgressionStatus::Fail:
      return "Fail";
  }
  return "Undefined";
}

// These names are lower case, unlike the ad and progression names, and become the "type" value of
// each line.
const char* to_string(AnalyticsEventType type) {
  switch (type) {
    case AnalyticsEventType::Start:
      return "start";
    case AnalyticsEventType::Design:
      return "design";
    case AnalyticsEventType::Ad:
      return "ad";
    case AnalyticsEventType::Progression:
      return "progression";
    case AnalyticsEventType::Business:
      return "business";
    case AnalyticsEventType::Setting:
      return "setting";
  }
  return "Unknown";
}

// The ordered JSON type keeps insertion order, so time and type lead each line and the fields of
// the type follow. A design event with id "EnterScene:StartScene" and no value ends in
// "type":"design","id":"EnterScene:StartScene"}.
std::string to_json_line(const AnalyticsEvent& e) {
  nlohmann::ordered_json j;
  j["time"] = format_round_trip_utc(e.time);
  j["type"] = to_string(e.type);
  switch (e.type) {
    case AnalyticsEventType::Start:
      j["success"] = e.success;
      break;
    case AnalyticsEventType::Design:
    case AnalyticsEventType::Setting:
      j["id"] = e.id;
      // An absent number leaves the key out instead of writing null, so a reader can tell a value
      // of 0 from no value.
      if (e.value) j["value"] = *e.value;
      break;
    case AnalyticsEventType::Ad:
      j["action"] = to_string(e.ad_action);
      j["kind"] = to_string(e.ad_kind);
      j["network"] = e.ad_network;
      j["placement"] = e.ad_placement;
      break;
    case AnalyticsEventType::Progression:
      j["status"] = to_string(e.progression_status);
      // The array has a fixed length of three, so unused levels are written as empty strings, as
      // in ["World1","",""].
      j["progression"] = e.progression;
      if (e.score) j["score"] = *e.score;
      break;
    case AnalyticsEventType::Business:
      j["currency"] = e.currency;
      j["amount"] = e.amount;
      j["item_type"] = e.item_type;
      j["item_id"] = e.item_id;
      j["cart_type"] = e.cart_type;
      break;
  }
  // Ids come from game text; invalid UTF-8 is replaced rather than thrown at the caller.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void RecordingAnalyticsSink::write(const AnalyticsEvent& event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<AnalyticsEvent> RecordingAnalyticsSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingAnalyticsSink::design_ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& e : events_) {
    if (e.type == AnalyticsEventType::Design) ids.push_back(e.id);
  }
  return ids;
}

std::size_t RecordingAnalyticsSink::size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void RecordingAnalyticsSink::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

// Reached through a pointer, so the const ok() can still lock the mutex. After construction ok can
// only turn from true to false.
struct JsonLinesAnalyticsSink::State {
  std::mutex mutex;
  std::ofstream out;
  bool ok = false;
};

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(std::filesystem::path file)
    : path_(std::move(file)), state_(std::make_unique<State>()) {
  std::error_code ec;
  // A bare file name has no parent to create. The error code keeps a failure from throwing; if the
  // folder is still missing, the open below fails and is reported there.
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  // Append mode keeps the lines of earlier runs.
  state_->out.open(path_, std::ios::app | std::ios::binary);
  state_->ok = state_->out.good();
  if (!state_->ok) log_warning("analytics: cannot open {} for writing; events are not written", path_.string());
}

// Defined here because State must be a complete type where the unique_ptr deletes it.
JsonLinesAnalyticsSink::~JsonLinesAnalyticsSink() = default;

void JsonLinesAnalyticsSink::write(const AnalyticsEvent& event) {
  // The line is built before locking, so threads wait for each other only during the file write.
  const std::string line = to_json_line(event);
  std::lock_guard lock(state_->mutex);
  if (!state_->ok) return;
  state_->out << line << '\n';
  state_->out.flush();
  // Checked after the flush, because a buffered write may fail only when it reaches the file.
  // Clearing ok makes later calls return early, so this warning appears once.
  if (!state_->out.good()) {
    state_->ok = false;
    log_warning("analytics: writing {} failed; later events are not written", path_.string());
  }
}

bool JsonLinesAnalyticsSink::ok() const {
  std::lock_guard lock(state_->mutex);
  return state_->ok;
}

// Held by shared_ptr so that the posted start step can watch it weakly. The state goes from Idle
// to Starting, then to Started or back to Idle. The sink, script and executor are set in the
// constructor and only read afterwards, so they are used without the mutex; the executor is not
// owned and must still exist when start() is called.
struct AnalyticsService::Impl {
  enum class State { Idle, Starting, Started };
  std::shared_ptr<AnalyticsSink> sink;
  AnalyticsScript script;
  MainThreadExecutor* executor;
  mutable std::mutex mutex;
  State state = State::Idle;
  bool advertising_id_tracking = true;
  Event<bool> started;  // raised on the main thread only
};

AnalyticsService::AnalyticsService(std::shared_ptr<AnalyticsSink> sink, AnalyticsScript script,
                                   MainThreadExecutor& executor)
    : impl_(std::make_shared<Impl>()) {
  impl_->sink = std::move(sink);
  impl_->script = script;
  impl_->executor = &executor;
}

AnalyticsService::~AnalyticsService() = default;

// Writes to the sink directly, because send() would refuse the event before the service has
// started.
void AnalyticsService::set_advertising_id_tracking(bool on) {
  AnalyticsEvent e;
  e.type = AnalyticsEventType::Setting;
  e.time = clock().utc_now();
  e.id = "AdvertisingIdTracking";
  e.value = on ? 1.0 : 0.0;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->advertising_id_tracking = on;
  }
  if (impl_->sink) impl_->sink->write(e);
}

bool AnalyticsService::advertising_id_tracking() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->advertising_id_tracking;
}

Connection AnalyticsService::on_started(std::function<void(bool)> handler) {
  return impl_->started.connect(std::move(handler));
}

void AnalyticsService::start() {
  {
    std::lock_guard lock(impl_->mutex);
    // The test and the change to Starting share one lock, so two threads calling start() together
    // post only one step.
    if (impl_->state != Impl::State::Idle) return;
    impl_->state = Impl::State::Starting;
  }
  // The posted step holds the service weakly: a service destroyed before the next frame raises nothing.
  std::weak_ptr<Impl> weak = impl_;
  impl_->executor->post([weak] {
    // The locked pointer keeps the Impl alive to the end of the step, even if a handler destroys
    // the service during the raise.
    auto impl = weak.lock();
    if (!impl) return;
    const bool ok = impl->script.start_succeeds;
    {
      // The state changes before the event is raised, so a handler can send its first events from
      // inside the started event.
      std::lock_guard lock(impl->mutex);
      // A failed start can be tried again.
      impl->state = ok ? Impl::State::Started : Impl::State::Idle;
    }
    // Written for a failed start too, with success false, which send() would refuse. It comes
    // before the raise, so events sent by handlers follow it in the sink.
    AnalyticsEvent e;
    e.type = AnalyticsEventType::Start;
    e.time = clock().utc_now();
    e.success = ok;
    if (impl->sink) impl->sink->write(e);
    impl->started.raise(ok);
  });
}

bool AnalyticsService::is_started() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == Impl::State::Started;
}

// Started is never left again, so the check cannot go stale before the write. True means the event
// was accepted: it is also returned when there is no sink or the sink could not store the event. A
// time set by the caller is overwritten.
bool AnalyticsService::send(AnalyticsEvent event) {
  if (!is_started()) return false;
  event.time = clock().utc_now();
  if (impl_->sink) impl_->sink->write(event);
  return true;
}

bool AnalyticsService::send_design(std::string_view id) {
  AnalyticsEvent e;
  e.type = AnalyticsEventType::Design;
  e.id = id;
  return send(std::move(e));
}

bool AnalyticsService::send_design(std::string_view id, double value) {
  AnalyticsEvent e;
  e.type = AnalyticsEventType::Design;
  e.id = id;
  e.value = value;
  return send(std::move(e));
}

bool AnalyticsService::send_ad(AnalyticsAdAction action, AnalyticsAdKind kind, std::string_view network,
                               std::string_view placement) {
  AnalyticsEvent e;
  e.type = AnalyticsEventType::Ad;
  e.ad_action = action;
  e.ad_kind = kind;
  e.ad_network = network;
  e.ad_placement = placement;
  return send(std::move(e));
}

bool AnalyticsService::send_progression(AnalyticsProgressionStatus status, std::string_view progression01,
                                        std::string_view progression02, std::string_view progression03,
                                        std::optional<int> score) {
  AnalyticsEvent e;
  e.type = AnalyticsEventType::Progression;
  e.progression_status = status;
  // The conversions are spelled out because a string_view does not turn into a string implicitly.
  e.progression = {std::string(progression01), std::string(progression02), std::string(progression03)};
  e.score = score;
  return send(std::move(e));
}

bool AnalyticsService::send_business(std::string_view currency, int amount, std::string_view item_type,
                                     std::string_view item_id, std::string_view cart_type) {
  AnalyticsEvent e;
  e.type = AnalyticsEventType::Business;
  e.currency = currency;
  e.amount = amount;
  e.item_type = item_type;
  e.item_id = item_id;
  e.cart_type = cart_type;
  return send(std::move(e));
}

}  // namespace engine
