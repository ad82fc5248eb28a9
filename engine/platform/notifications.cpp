#include "engine/platform/notifications.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/platform/platform_event.hpp"
#include "engine/platform/platform_worker.hpp"

namespace engine {
namespace {

using nlohmann::json;

constexpr std::size_t kDeliveredKept = 100;

constexpr std::pair<NotificationPermission, const char*> kPermissionNames[] = {
    {NotificationPermission::NotRequested, "NotRequested"},
    {NotificationPermission::Pending, "Pending"},
    {NotificationPermission::Allowed, "Allowed"},
    {NotificationPermission::Denied, "Denied"},
    {NotificationPermission::DeniedDontAskAgain, "DeniedDontAskAgain"},
    {NotificationPermission::Blocked, "Blocked"},
};

std::optional<NotificationPermission> permission_from_string(const std::string& s) {
  for (const auto& [p, name] : kPermissionNames) {
    if (s == name) return p;
  }
  return std::nullopt;
}

json to_json(const ScheduledNotification& n) {
  return json{{"id", n.id},
              {"channel", n.channel_id},
              {"title", n.notification.title},
              {"text", n.notification.text},
              {"fire_time", format_round_trip_utc(n.notification.fire_time)},
              {"small_icon", n.notification.small_icon},
              {"large_icon", n.notification.large_icon},
              {"intent_data", n.notification.intent_data}};
}

std::optional<ScheduledNotification> notification_from_json(const json& j) {
  if (!j.is_object()) return std::nullopt;
  ScheduledNotification n;
  try {
    n.id = j.at("id").get<int>();
    n.channel_id = j.at("channel").get<std::string>();
    n.notification.title = j.at("title").get<std::string>();
    n.notification.text = j.at("text").get<std::string>();
    n.notification.small_icon = j.value("small_icon", std::string());
    n.notification.large_icon = j.value("large_icon", std::string());
    n.notification.intent_data = j.value("intent_data", std::string());
    auto t = parse_round_trip(j.at("fire_time").get<std::string>());
    if (!t) return std::nullopt;
    n.notification.fire_time = t->instant;
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (n.id <= 0) return std::nullopt;
  return n;
}

bool by_fire_time(const ScheduledNotification& a, const ScheduledNotification& b) {
  return a.notification.fire_time != b.notification.fire_time ? a.notification.fire_time < b.notification.fire_time
                                                              : a.id < b.id;
}

// Temporary file, flush, rename: a crash mid-write leaves the previous state intact.
bool write_file_atomically(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::filesystem::rename(tmp, file, ec);
  return !ec;
}

}  // namespace

const char* to_string(NotificationPermission permission) {
  for (const auto& [p, name] : kPermissionNames) {
    if (p == permission) return name;
  }
  return "Unknown";
}

struct NotificationService::Impl : std::enable_shared_from_this<Impl> {
  struct Request final : NotificationPermissionRequest {
    std::weak_ptr<Impl> owner;
    double resolve_at = 0.0;
    NotificationPermission answer = NotificationPermission::Denied;
    NotificationPermission status() const override {
      const double now = clock().real_seconds();
      if (auto impl = owner.lock()) {
        std::lock_guard lock(impl->mutex);
        impl->resolve_request_locked(now);
      }
      return now >= resolve_at ? answer : NotificationPermission::Pending;
    }
  };

  std::filesystem::path folder;
  std::filesystem::path file;
  NotificationScript script;
  mutable std::mutex mutex;
  bool started = false;
  NotificationPermission permission = NotificationPermission::NotRequested;
  std::vector<NotificationChannelGroup> groups;
  std::vector<NotificationChannel> channels;
  std::vector<ScheduledNotification> scheduled;  // kept sorted by fire time
  std::vector<ScheduledNotification> delivered;
  std::optional<ScheduledNotification> launch;
  int next_id = 1;
  std::shared_ptr<Request> pending;
  SharedEvent<const ScheduledNotification&> received;
  std::unique_ptr<PlatformWorker> worker;

  void resolve_request_locked(double now) {
    if (!pending || now < pending->resolve_at) return;
    permission = pending->answer;
    pending.reset();
    save_locked();
  }

  void save_locked() const {
    json j;
    j["version"] = 1;
    j["next_id"] = next_id;
    j["permission"] =
        to_string(permission == NotificationPermission::Pending ? NotificationPermission::NotRequested : permission);
    j["groups"] = json::array();
    for (const auto& g : groups)
      j["groups"].push_back({{"id", g.id}, {"name", g.name}, {"description", g.description}});
    j["channels"] = json::array();
    for (const auto& c : channels) {
      j["channels"].push_back({{"id", c.id},
                               {"name", c.name},
                               {"description", c.description},
                               {"group", c.group},
                               {"importance", static_cast<int>(c.importance)},
                               {"can_bypass_dnd", c.can_bypass_dnd},
                               {"can_show_badge", c.can_show_badge},
                               {"enable_lights", c.enable_lights},
                               {"enable_vibration", c.enable_vibration},
                               {"lock_screen_visibility", static_cast<int>(c.lock_screen_visibility)}});
    }
    j["scheduled"] = json::array();
    for (const auto& n : scheduled) j["scheduled"].push_back(to_json(n));
    j["delivered"] = json::array();
    for (const auto& n : delivered) j["delivered"].push_back(to_json(n));
    if (!write_file_atomically(file, j.dump(2, ' ', false, json::error_handler_t::replace))) {
      log_warning("notifications: cannot save {}; the schedule lives in memory only", file.string());
    }
  }

  void load_locked() {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    json j;
    try {
      std::ifstream in(file, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      j = json::parse(ss.str());
    } catch (const std::exception& e) {
      log_warning("notifications: {} is unreadable ({}); starting with nothing scheduled", file.string(), e.what());
      return;
    }
    if (!j.is_object()) {
      log_warning("notifications: {} does not hold an object; starting with nothing scheduled", file.string());
      return;
    }
    if (auto p = permission_from_string(j.value("permission", std::string())); p) permission = *p;
    if (permission == NotificationPermission::Pending) permission = NotificationPermission::NotRequested;
    for (const auto& g : j.value("groups", json::array())) {
      if (!g.is_object() || !g.contains("id") || !g["id"].is_string()) continue;
      groups.push_back(
          {g["id"].get<std::string>(), g.value("name", std::string()), g.value("description", std::string())});
    }
    for (const auto& c : j.value("channels", json::array())) {
      if (!c.is_object() || !c.contains("id") || !c["id"].is_string()) continue;
      NotificationChannel ch;
      ch.id = c["id"].get<std::string>();
      ch.name = c.value("name", std::string());
      ch.description = c.value("description", std::string());
      ch.group = c.value("group", std::string());
      ch.importance = static_cast<NotificationImportance>(std::clamp(c.value("importance", 3), 0, 4));
      ch.can_bypass_dnd = c.value("can_bypass_dnd", false);
      ch.can_show_badge = c.value("can_show_badge", false);
      ch.enable_lights = c.value("enable_lights", false);
      ch.enable_vibration = c.value("enable_vibration", false);
      ch.lock_screen_visibility =
          static_cast<NotificationVisibility>(std::clamp(c.value("lock_screen_visibility", 0), -1, 1));
      channels.push_back(std::move(ch));
    }
    int highest = 0;
    auto read_list = [&](const char* key, std::vector<ScheduledNotification>& out) {
      for (const auto& item : j.value(key, json::array())) {
        if (auto n = notification_from_json(item)) {
          highest = std::max(highest, n->id);
          out.push_back(std::move(*n));
        } else {
          log_warning("notifications: dropped a malformed entry of \"{}\" in {}", key, file.string());
        }
      }
    };
    read_list("scheduled", scheduled);
    read_list("delivered", delivered);
    std::sort(scheduled.begin(), scheduled.end(), by_fire_time);
    const int stored_next = j.value("next_id", 1);
    next_id = std::max(stored_next, highest + 1);
  }

  void trim_delivered_locked() {
    if (delivered.size() > kDeliveredKept) {
      delivered.erase(delivered.begin(),
                      delivered.begin() + static_cast<std::ptrdiff_t>(delivered.size() - kDeliveredKept));
    }
  }

  // Moves every due notification to the delivered list; answers them in fire-time order.
  std::vector<ScheduledNotification> take_due_locked(WallTime now) {
    auto end = std::find_if(scheduled.begin(), scheduled.end(),
                            [&](const ScheduledNotification& n) { return n.notification.fire_time > now; });
    std::vector<ScheduledNotification> due(scheduled.begin(), end);
    if (due.empty()) return due;
    scheduled.erase(scheduled.begin(), end);
    delivered.insert(delivered.end(), due.begin(), due.end());
    trim_delivered_locked();
    save_locked();
    return due;
  }

  std::size_t check_due() {
    std::vector<ScheduledNotification> due;
    {
      std::lock_guard lock(mutex);
      if (!started) return 0;
      due = take_due_locked(clock().utc_now());
    }
    for (const auto& n : due) received.raise(n);
    return due.size();
  }

  void schedule_poll(double interval) {
    std::weak_ptr<Impl> weak = weak_from_this();
    worker->run_after(interval, [weak, interval] {
      if (auto impl = weak.lock()) {
        impl->check_due();
        impl->schedule_poll(interval);
      }
    });
  }
};

NotificationService::NotificationService(std::filesystem::path data_folder, NotificationScript script)
    : impl_(std::make_shared<Impl>()) {
  impl_->folder = std::move(data_folder);
  impl_->file = impl_->folder / kFileName;
  impl_->script = std::move(script);
}

NotificationService::~NotificationService() {
  if (impl_->worker) impl_->worker->stop();
}

void NotificationService::start() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->started) return;
  impl_->load_locked();
  if (impl_->script.permission) impl_->permission = *impl_->script.permission;
  // What fell due while the game was off was shown by the system; no received event for it.
  impl_->take_due_locked(clock().utc_now());
  if (impl_->script.launch_intent) {
    const std::string& data = *impl_->script.launch_intent;
    auto it = std::find_if(impl_->delivered.rbegin(), impl_->delivered.rend(),
                           [&](const ScheduledNotification& n) { return n.notification.intent_data == data; });
    if (it != impl_->delivered.rend()) {
      impl_->launch = *it;
    } else {
      ScheduledNotification n;
      n.notification.intent_data = data;
      impl_->launch = n;
    }
  }
  impl_->started = true;
  impl_->save_locked();
  if (impl_->script.poll_interval_seconds > 0.0) {
    impl_->worker = std::make_unique<PlatformWorker>("notifications");
    impl_->schedule_poll(impl_->script.poll_interval_seconds);
  }
}

bool NotificationService::is_started() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started;
}

bool NotificationService::register_channel_group(const NotificationChannelGroup& group) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started || group.id.empty()) return false;
  auto it = std::find_if(impl_->groups.begin(), impl_->groups.end(), [&](auto& g) { return g.id == group.id; });
  if (it != impl_->groups.end()) {
    *it = group;
  } else {
    impl_->groups.push_back(group);
  }
  impl_->save_locked();
  return true;
}

bool NotificationService::register_channel(const NotificationChannel& channel) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started || channel.id.empty()) return false;
  if (!channel.group.empty() &&
      std::none_of(impl_->groups.begin(), impl_->groups.end(), [&](auto& g) { return g.id == channel.group; })) {
    log_warning("notifications: channel \"{}\" names the unknown group \"{}\"", channel.id, channel.group);
    return false;
  }
  auto it = std::find_if(impl_->channels.begin(), impl_->channels.end(), [&](auto& c) { return c.id == channel.id; });
  if (it != impl_->channels.end()) {
    *it = channel;
  } else {
    impl_->channels.push_back(channel);
  }
  impl_->save_locked();
  return true;
}

std::vector<NotificationChannelGroup> NotificationService::channel_groups() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->groups : std::vector<NotificationChannelGroup>{};
}

std::vector<NotificationChannel> NotificationService::channels() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->channels : std::vector<NotificationChannel>{};
}

NotificationPermission NotificationService::permission() const {
  const double now = clock().real_seconds();
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return NotificationPermission::NotRequested;
  impl_->resolve_request_locked(now);
  return impl_->permission;
}

std::shared_ptr<const NotificationPermissionRequest> NotificationService::request_permission() {
  const double now = clock().real_seconds();
  std::lock_guard lock(impl_->mutex);
  auto request = std::make_shared<Impl::Request>();
  request->resolve_at = now;
  if (!impl_->started) {
    request->answer = NotificationPermission::Denied;
    return request;
  }
  impl_->resolve_request_locked(now);
  if (impl_->pending) return impl_->pending;
  switch (impl_->permission) {
    case NotificationPermission::Allowed:
    case NotificationPermission::DeniedDontAskAgain:
    case NotificationPermission::Blocked:
      // No dialog: the answer is what the system already knows.
      request->answer = impl_->permission;
      return request;
    default:
      break;
  }
  request->owner = impl_;
  request->answer = impl_->script.request_answer == NotificationPermission::Pending ? NotificationPermission::Denied
                                                                                    : impl_->script.request_answer;
  request->resolve_at = now + std::max(0.0, impl_->script.request_delay_seconds);
  impl_->pending = request;
  impl_->resolve_request_locked(now);
  return request;
}

void NotificationService::set_permission(NotificationPermission permission) {
  std::lock_guard lock(impl_->mutex);
  impl_->permission = permission == NotificationPermission::Pending ? NotificationPermission::NotRequested : permission;
  impl_->pending.reset();
  if (impl_->started) impl_->save_locked();
}

int NotificationService::schedule(const Notification& notification, const std::string& channel_id) {
  const double now = clock().real_seconds();
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return kInvalidId;
  impl_->resolve_request_locked(now);
  if (impl_->permission != NotificationPermission::Allowed) {
    log_warning("notifications: not scheduled, the permission is {}", to_string(impl_->permission));
    return kInvalidId;
  }
  if (std::none_of(impl_->channels.begin(), impl_->channels.end(), [&](auto& c) { return c.id == channel_id; })) {
    log_warning("notifications: not scheduled, the channel \"{}\" is not registered", channel_id);
    return kInvalidId;
  }
  ScheduledNotification n{impl_->next_id++, channel_id, notification};
  auto pos = std::upper_bound(impl_->scheduled.begin(), impl_->scheduled.end(), n, by_fire_time);
  impl_->scheduled.insert(pos, n);
  impl_->save_locked();
  return n.id;
}

bool NotificationService::cancel(int id) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return false;
  const std::size_t removed = std::erase_if(impl_->scheduled, [&](auto& n) { return n.id == id; }) +
                              std::erase_if(impl_->delivered, [&](auto& n) { return n.id == id; });
  if (removed > 0) impl_->save_locked();
  return removed > 0;
}

void NotificationService::cancel_all_scheduled() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return;
  impl_->scheduled.clear();
  impl_->save_locked();
}

void NotificationService::cancel_all() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return;
  impl_->scheduled.clear();
  impl_->delivered.clear();
  impl_->save_locked();
}

std::vector<ScheduledNotification> NotificationService::scheduled() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->scheduled : std::vector<ScheduledNotification>{};
}

std::vector<ScheduledNotification> NotificationService::delivered() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->delivered : std::vector<ScheduledNotification>{};
}

std::optional<ScheduledNotification> NotificationService::launch_intent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->launch : std::nullopt;
}

Connection NotificationService::on_received(std::function<void(const ScheduledNotification&)> handler) {
  return impl_->received.connect(std::move(handler));
}

std::size_t NotificationService::check_due() { return impl_->check_due(); }

const std::filesystem::path& NotificationService::file() const { return impl_->file; }

}  // namespace engine
