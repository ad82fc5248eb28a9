/*
 * Simulates a rewarded-video ad network in process, with delays, failures and rewards taken from
 * an AdsScript. The network owns a shared core, while videos hold weak references to it and act on
 * their record there by serial. Public calls check and change state under the core's mutex, then
 * post jobs to one worker, which runs the callbacks with the mutex released. A start must complete
 * before a load can yield a video; showing it then leads through opened, impression and paid to
 * the reward and finally closed. Jobs of a show carry its token and do nothing once that show is
 * gone.
 */
#include "engine/platform/ads.hpp"

#include <algorithm>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/platform/platform_event.hpp"
#include "engine/platform/platform_worker.hpp"

namespace engine {

const char* to_string(AppState state) { return state == AppState::Foreground ? "Foreground" : "Background"; }

namespace detail {

// State shared by the network, its videos and the posted jobs. It must be owned by a shared_ptr,
// because post() calls shared_from_this(); jobs may therefore capture a raw pointer to it.
struct AdsCore : std::enable_shared_from_this<AdsCore> {
  enum class StartState { Idle, Starting, Started };

  // The record lives from the end of a load until the last reference to the video goes. destroy()
  // only marks it, so later calls still find the serial and see the flag.
  struct Video {
    double loaded_at = 0.0;
    bool used = false;
    bool destroyed = false;
    RewardedVideoHandlers handlers;
  };

  // serial says which video is playing, token which showing it is. Delayed jobs compare the token,
  // so one left over from an earlier show cannot touch a later one.
  struct Show {
    std::shared_ptr<RewardedVideo> video;  // held while on screen
    std::uint64_t serial = 0;
    std::uint64_t token = 0;
    double ends = 0.0;
    bool no_reward = false;
    bool ended = false;  // played to its end, waiting for the player to close it
    std::function<void(const AdReward&)> on_reward;
  };

  // Not recursive: user callbacks must run, and the last reference to a video must be released,
  // without holding it, since both can come back and lock it.
  mutable std::mutex mutex;
  AdsScript script;
  AdRequestConfiguration config;
  StartState start_state = StartState::Idle;
  std::vector<AdsNetwork::StartCallback> start_waiters;
  std::unordered_map<std::uint64_t, Video> videos;
  std::uint64_t next_serial = 1;
  std::uint64_t next_token = 1;
  std::optional<Show> showing;
  AppState app_state = AppState::Foreground;
  bool stopped = false;
  int shows = 0;
  SharedEvent<AppState> app_state_event;
  PlatformWorker worker{"ads network"};

  // Runs `job` on the worker with the core held: a callback that destroys the network leaves the core
  // alive until the job is over.
  void post(double delay, std::function<void()> job) {
    worker.run_after(delay, [self = shared_from_this(), job = std::move(job)] { job(); });
  }

  static AdInitStatus init_status() {
    return AdInitStatus{{AdAdapterStatus{"LocalStandInAdapter", AdAdapterState::Ready, "local stand-in network"}}};
  }

  // Calls one handler of a video, if the video still has it, outside the lock.
  template <class Member, class... A>
  void call_handler(std::uint64_t serial, Member member, const A&... args) {
    // The handler is copied under the lock and called after it. It can then call the video or the
    // network without deadlock, and replacing or destroying the handlers meanwhile does not
    // destroy the function being run.
    typename std::remove_reference_t<decltype(std::declval<RewardedVideoHandlers>().*member)> fn;
    {
      std::lock_guard lock(mutex);
      auto it = videos.find(serial);
      if (it == videos.end() || it->second.destroyed) return;
      fn = it->second.handlers.*member;
    }
    if (fn) fn(args...);
  }

  // Only while show `token` is still the one on screen.
  bool is_current(std::uint64_t token) const {
    std::lock_guard lock(mutex);
    return showing && showing->token == token;
  }

  // Runs when the video's length has passed. If a 30 second video is closed after 10, the show is
  // already gone when this job arrives at 30, so no reward is given.
  void finish(std::uint64_t token) {
    std::function<void(const AdReward&)> on_reward;
    AdReward reward;
    bool close_now = false;
    {
      std::lock_guard lock(mutex);
      if (!showing || showing->token != token || showing->ended) return;
      showing->ended = true;
      if (!showing->no_reward) on_reward = std::move(showing->on_reward);
      // Reward and auto_close are read at the end of the video, so a script set during the show
      // still affects them.
      reward = script.reward;
      close_now = script.auto_close;
    }
    if (on_reward) on_reward(reward);
    // Without auto_close the ended show stays in place and blocks other shows until close_video()
    // or destroy() removes it.
    if (close_now) end_show(token);
  }

  void end_show(std::uint64_t token) {
    std::optional<Show> ended;  // released outside the lock: it may hold the last reference to the video
    {
      std::lock_guard lock(mutex);
      if (!showing || showing->token != token) return;
      // Moving from an optional leaves it engaged, so the reset is what marks the screen as free.
      // The moved show keeps the video, and with it the record, alive while the closed handler is
      // looked up and called.
      ended = std::move(showing);
      showing.reset();
    }
    call_handler(ended->serial, &RewardedVideoHandlers::closed);
  }

  // The last holder let go; nothing of the video is on its way any more.
  void forget(std::uint64_t serial) {
    // Declared before the lock so that it is destroyed after the unlock: objects captured by the
    // handlers may run code that needs the mutex.
    RewardedVideoHandlers dropped;
    std::lock_guard lock(mutex);
    auto it = videos.find(serial);
    if (it == videos.end()) return;
    dropped = std::move(it->second.handlers);
    videos.erase(it);
  }

  void click(std::uint64_t token) {
    std::uint64_t serial = 0;
    {
      std::lock_guard lock(mutex);
      if (!showing || showing->token != token) return;
      serial = showing->serial;
    }
    call_handler(serial, &RewardedVideoHandlers::clicked);
  }
};

}  // namespace detail

using detail::AdsCore;

RewardedVideo::RewardedVideo(std::weak_ptr<detail::AdsCore> core, std::string unit_id, std::uint64_t serial)
    : core_(std::move(core)), unit_id_(std::move(unit_id)), serial_(serial) {}

// True for an unused, undestroyed video younger than the expiry time. Another show in progress or
// a scripted failure is not considered, so show() may still report an error.
bool RewardedVideo::can_show() const {
  auto core = core_.lock();
  if (!core) return false;
  const double now = clock().real_seconds();
  std::lock_guard lock(core->mutex);
  auto it = core->videos.find(serial_);
  return !core->stopped && it != core->videos.end() && !it->second.used && !it->second.destroyed &&
         now - it->second.loaded_at < core->script.expiry_seconds;
}

void RewardedVideo::show(std::function<void(const AdReward&)> on_reward) {
  auto core = core_.lock();
  if (!core) return;
  const double now = clock().real_seconds();
  std::lock_guard lock(core->mutex);
  auto it = core->videos.find(serial_);
  if (core->stopped || it == core->videos.end() || it->second.destroyed) return;
  AdsCore::Video& v = it->second;
  std::optional<AdError> error;
  // The first matching reason wins. The scripted failure comes last, so its counter drops only for
  // shows that would otherwise have succeeded.
  if (v.used) {
    error = AdError{ad_error::kAlreadyUsed, "The ad has already been shown."};
  } else if (now - v.loaded_at >= core->script.expiry_seconds) {
    error = AdError{ad_error::kExpired, "The ad has expired."};
  } else if (core->showing) {
    error = AdError{ad_error::kAnotherShowing, "Another ad is showing."};
  } else if (core->script.fail_next_shows > 0) {
    --core->script.fail_next_shows;
    error = AdError{ad_error::kShowFailed, "The ad failed to show."};
  }
  // Set on failure too: a video that failed because another was showing cannot be tried again, and
  // a second attempt reports kAlreadyUsed.
  v.used = true;
  AdsCore* c = core.get();
  const std::uint64_t serial = serial_;
  std::shared_ptr<RewardedVideo> self = shared_from_this();
  if (error) {
    // Capturing self keeps the video's record from being forgotten before the failure handler has
    // been called.
    core->post(
        0.0, [c, self, serial, e = *error] { c->call_handler(serial, &RewardedVideoHandlers::failed_to_show, e); });
    return;
  }
  ++core->shows;
  const std::uint64_t token = core->next_token++;
  // A negative length counts as zero. With 30 seconds, a scripted click comes at 15 and the finish
  // at 30.
  const double length = std::max(0.0, core->script.video_seconds);
  bool no_reward = false;
  if (core->script.skip_reward_next_shows > 0) {
    --core->script.skip_reward_next_shows;
    no_reward = true;
  }
  core->showing = AdsCore::Show{self, serial, token, now + length, no_reward, false, std::move(on_reward)};
  const AdValue paid = core->script.paid;
  // The token is tested again in each of these jobs, because an earlier handler may have destroyed
  // the video, which ends the show.
  core->post(0.0, [c, serial, token] {
    if (c->is_current(token)) c->call_handler(serial, &RewardedVideoHandlers::opened);
  });
  core->post(0.0, [c, serial, token] {
    if (c->is_current(token)) c->call_handler(serial, &RewardedVideoHandlers::impression);
  });
  core->post(0.0, [c, serial, token, paid] {
    if (c->is_current(token)) c->call_handler(serial, &RewardedVideoHandlers::paid, paid);
  });
  if (core->script.click_during_show) core->post(length / 2, [c, token] { c->click(token); });
  core->post(length, [c, token] { c->finish(token); });
}

void RewardedVideo::set_handlers(RewardedVideoHandlers handlers) {
  auto core = core_.lock();
  if (!core) return;
  std::lock_guard lock(core->mutex);
  auto it = core->videos.find(serial_);
  if (it != core->videos.end() && !it->second.destroyed) it->second.handlers = std::move(handlers);
}

// Drops the handlers and takes the video off the screen at once. Jobs still pending find neither,
// so no reward or closed call follows from them.
void RewardedVideo::destroy() {
  auto core = core_.lock();
  if (!core) return;
  RewardedVideoHandlers dropped;
  // Releasing the show may release the last reference to the video, whose deleter calls forget()
  // and locks the same mutex.
  std::optional<AdsCore::Show> dropped_show;  // both released after the lock
  std::lock_guard lock(core->mutex);
  auto it = core->videos.find(serial_);
  if (it == core->videos.end()) return;
  it->second.destroyed = true;
  dropped = std::move(it->second.handlers);
  if (core->showing && core->showing->serial == serial_) {
    dropped_show = std::move(core->showing);
    core->showing.reset();
  }
}

bool RewardedVideo::destroyed() const {
  auto core = core_.lock();
  if (!core) return true;
  std::lock_guard lock(core->mutex);
  auto it = core->videos.find(serial_);
  return it == core->videos.end() || it->second.destroyed;
}

AdsNetwork::AdsNetwork(AdsScript script) : core_(std::make_shared<AdsCore>()) { core_->script = std::move(script); }

// Setting stopped first makes later calls return without posting. The lock is given up before the
// worker is stopped, since a job still running may need it.
AdsNetwork::~AdsNetwork() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopped = true;
  }
  core_->worker.stop();
}

void AdsNetwork::set_request_configuration(AdRequestConfiguration config) {
  std::lock_guard lock(core_->mutex);
  core_->config = std::move(config);
}

AdRequestConfiguration AdsNetwork::request_configuration() const {
  std::lock_guard lock(core_->mutex);
  return core_->config;
}

void AdsNetwork::start(StartCallback on_started) {
  AdsCore* c = core_.get();
  std::lock_guard lock(c->mutex);
  if (c->stopped) return;
  if (c->start_state == AdsCore::StartState::Started) {
    c->post(0.0, [cb = std::move(on_started)] {
      if (cb) cb(AdsCore::init_status());
    });
    return;
  }
  // Calls made while a start is under way join the same list and get the same result; only the
  // first posts a job.
  c->start_waiters.push_back(std::move(on_started));
  if (c->start_state == AdsCore::StartState::Starting) return;
  c->start_state = AdsCore::StartState::Starting;
  const bool fails = c->script.start_fails;
  c->post(c->script.start_delay_seconds, [c, fails] {
    std::vector<StartCallback> waiters;
    {
      std::lock_guard inner(c->mutex);
      // A failed start leaves the network idle, so a later start may try again.
      c->start_state = fails ? AdsCore::StartState::Idle : AdsCore::StartState::Started;
      // State and list are settled before any callback runs, so a callback may load a video at
      // once, or call start() again after a failure.
      waiters.swap(c->start_waiters);
    }
    const std::optional<AdInitStatus> status =
        fails ? std::nullopt : std::optional<AdInitStatus>(AdsCore::init_status());
    for (auto& cb : waiters) {
      if (cb) cb(status);
    }
  });
}

bool AdsNetwork::is_started() const {
  std::lock_guard lock(core_->mutex);
  return core_->start_state == AdsCore::StartState::Started;
}

void AdsNetwork::load_rewarded(const std::string& unit_id, const AdRequest& /*request*/, LoadCallback on_loaded) {
  AdsCore* c = core_.get();
  std::lock_guard lock(c->mutex);
  if (c->stopped) return;
  if (c->start_state != AdsCore::StartState::Started) {
    c->post(0.0, [cb = std::move(on_loaded)] {
      if (cb) cb(nullptr, AdError{ad_error::kNotStarted, "The ads network has not been started."});
    });
    return;
  }
  enum class Outcome { Video, Error, Nothing };
  // The outcome is fixed when the load is requested, not when it completes. With fail_next_loads
  // and empty_next_loads both 1, the first load reports an error, the second gives neither video
  // nor error, and the third succeeds. fail_all_loads leaves both counters untouched.
  Outcome outcome = Outcome::Video;
  if (c->script.fail_all_loads) {
    outcome = Outcome::Error;
  } else if (c->script.fail_next_loads > 0) {
    --c->script.fail_next_loads;
    outcome = Outcome::Error;
  } else if (c->script.empty_next_loads > 0) {
    --c->script.empty_next_loads;
    outcome = Outcome::Nothing;
  }
  c->post(c->script.load_delay_seconds, [c, unit_id, outcome, cb = std::move(on_loaded)] {
    if (!cb) return;
    if (outcome == Outcome::Error) {
      cb(nullptr, AdError{ad_error::kNoFill, "No fill."});
      return;
    }
    if (outcome == Outcome::Nothing) {
      cb(nullptr, std::nullopt);
      return;
    }
    std::uint64_t serial = 0;
    {
      std::lock_guard inner(c->mutex);
      serial = c->next_serial++;
      // Expiry counts from the completed load, so the load delay does not shorten the video's
      // life.
      c->videos[serial].loaded_at = clock().real_seconds();
    }
    // The deleter removes the record along with the video. It holds the core weakly, so a video
    // that outlives the network neither keeps the core alive nor touches it.
    auto video = std::shared_ptr<RewardedVideo>(new RewardedVideo(c->weak_from_this(), unit_id, serial),
                                                [weak = c->weak_from_this()](RewardedVideo* v) {
                                                  if (auto core = weak.lock()) core->forget(v->serial());
                                                  delete v;
                                                });
    cb(std::move(video), std::nullopt);
  });
}

Connection AdsNetwork::on_app_state_changed(std::function<void(AppState)> handler) {
  return core_->app_state_event.connect(std::move(handler));
}

void AdsNetwork::set_app_state(AppState state) {
  AdsCore* c = core_.get();
  std::lock_guard lock(c->mutex);
  if (c->stopped || c->app_state == state) return;
  // The new state is readable at once, while listeners hear of it later on the worker. Setting the
  // current state again raises nothing.
  c->app_state = state;
  c->post(0.0, [c, state] { c->app_state_event.raise(state); });
}

AppState AdsNetwork::app_state() const {
  std::lock_guard lock(core_->mutex);
  return core_->app_state;
}

bool AdsNetwork::is_video_showing() const {
  std::lock_guard lock(core_->mutex);
  return core_->showing.has_value();
}

double AdsNetwork::video_seconds_left() const {
  const double now = clock().real_seconds();
  std::lock_guard lock(core_->mutex);
  if (!core_->showing) return 0.0;
  // A show ending at 130 has 18 seconds left at 112. At 140 the result is 0, although
  // is_video_showing() stays true until the show is closed.
  return std::max(0.0, core_->showing->ends - now);
}

void AdsNetwork::close_video() {
  AdsCore* c = core_.get();
  std::lock_guard lock(c->mutex);
  if (c->stopped || !c->showing) return;
  // The token is taken now, so if this show ends before the job runs, a show started since is not
  // closed in its place.
  const std::uint64_t token = c->showing->token;
  c->post(0.0, [c, token] { c->end_show(token); });
}

void AdsNetwork::click_video() {
  AdsCore* c = core_.get();
  std::lock_guard lock(c->mutex);
  if (c->stopped || !c->showing) return;
  const std::uint64_t token = c->showing->token;
  c->post(0.0, [c, token] { c->click(token); });
}

void AdsNetwork::set_script(const AdsScript& script) {
  std::lock_guard lock(core_->mutex);
  core_->script = script;
}

AdsScript AdsNetwork::script() const {
  std::lock_guard lock(core_->mutex);
  return core_->script;
}

std::thread::id AdsNetwork::worker_thread_id() const { return core_->worker.thread_id(); }

// Counts shows that got on screen; attempts answered with failed_to_show are not included.
int AdsNetwork::shows() const {
  std::lock_guard lock(core_->mutex);
  return core_->shows;
}

}  // namespace engine
