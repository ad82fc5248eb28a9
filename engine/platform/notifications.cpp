/*
 * Moves notifications from a scheduled list to a delivered list once the wall clock reaches their
 * fire time, and tells listeners about it. start() loads the saved state, and the calls that read
 * or change the lists do nothing useful before it. A change rewrites the whole key-value store
 * through save_locked(). One mutex guards the state: methods ending in _locked expect the caller
 * to hold it, and received handlers run after it is released. The state sits in a shared Impl so
 * that poll jobs and permission requests can refer to it weakly and find out when it is gone.
 */
#include "engine/platform/notifications.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/platform/platform_event.hpp"
#include "engine/platform/platform_worker.hpp"

namespace engine {
namespace {

using nlohmann::json;

// Applied when notifications are delivered; the oldest entries go first.
constexpr std::size_t kDeliveredKept = 100;

// These names are also the saved form of the permission. Renaming one makes
// permission_from_string() miss it in existing files, and the permission then stays at its
// default.
constexpr std::pair<NotificationPermission, const char*> kPermissionNames[] = {
    {NotificationPermission::NotRequested, "NotRequested"},
    {NotificationPermission::Pending, "Pending"},
    {NotificationPermission::Allowed, "Allowed"},
    {NotificationPermission::Denied, "Denied"},
    {NotificationPermission::DeniedDontAskAgain, "DeniedDontAskAgain"},
    {NotificationPermission::Blocked, "Blocked"},
};

// Answers nullopt for text that matches no name, which lets the loaders keep the permission they
// already have.
std::optional<NotificationPermission> permission_from_string(const std::string& s) {
  for (const auto& [p, name] : kPermissionNames) {
    if (s == name) return p;
  }
  return std::nullopt;
}

// The keys must match those notification_from_json() reads. The fire time is written as round-trip
// UTC text so that parse_round_trip() can restore it.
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

// Title, text, channel, id and fire time are required: at() throws when one is missing, and the
// catch turns that into nullopt. The icons and intent data may be absent, but a wrong type there
// also rejects the entry.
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
  // Issued ids start at 1, so zero or a negative number cannot belong to a real notification;
  // kInvalidId is negative as well.
  if (n.id <= 0) return std::nullopt;
  return n;
}

// Equal fire times are ordered by id, so of ids 4 and 7 due at the same instant, 4 is delivered
// first. The scheduled list, its binary search and the due check all depend on this order.
bool by_fire_time(const ScheduledNotification& a, const ScheduledNotification& b) {
  return a.notification.fire_time != b.notification.fire_time ? a.notification.fire_time < b.notification.fire_time
                                                              : a.id < b.id;
}

json to_json(const NotificationChannelGroup& g) {
  return json{{"id", g.id}, {"name", g.name}, {"description", g.description}};
}

std::optional<NotificationChannelGroup> group_from_json(const json& g) {
  // contains() has to come before g["id"], because operator[] on a const JSON object requires the
  // key to exist.
  if (!g.is_object() || !g.contains("id") || !g["id"].is_string()) return std::nullopt;
  NotificationChannelGroup out{g["id"].get<std::string>(), "", ""};
  try {
    out.name = g.value("name", std::string());
    out.description = g.value("description", std::string());
  } catch (const json::exception&) {
    return std::nullopt;
  }
  return out;
}

json to_json(const NotificationChannel& c) {
  return json{{"id", c.id},
              {"name", c.name},
              {"description", c.description},
              {"group", c.group},
              {"importance", static_cast<int>(c.importance)},
              {"can_bypass_dnd", c.can_bypass_dnd},
              {"can_show_badge", c.can_show_badge},
              {"enable_lights", c.enable_lights},
              {"enable_vibration", c.enable_vibration},
              {"lock_screen_visibility", static_cast<int>(c.lock_screen_visibility)}};
}

// Only the id is required. A missing field takes its default, while a field of the wrong type
// throws and rejects the whole channel.
std::optional<NotificationChannel> channel_from_json(const json& c) {
  if (!c.is_object() || !c.contains("id") || !c["id"].is_string()) return std::nullopt;
  NotificationChannel ch;
  try {
    ch.id = c["id"].get<std::string>();
    ch.name = c.value("name", std::string());
    ch.description = c.value("description", std::string());
    ch.group = c.value("group", std::string());
    // Clamped before the cast so that the enum holds one of its named values: a stored 9 becomes 4
    // (High), a stored -2 becomes 0 (None).
    ch.importance = static_cast<NotificationImportance>(std::clamp(c.value("importance", 3), 0, 4));
    ch.can_bypass_dnd = c.value("can_bypass_dnd", false);
    ch.can_show_badge = c.value("can_show_badge", false);
    ch.enable_lights = c.value("enable_lights", false);
    ch.enable_vibration = c.value("enable_vibration", false);
    ch.lock_screen_visibility =
        static_cast<NotificationVisibility>(std::clamp(c.value("lock_screen_visibility", 0), -1, 1));
  } catch (const json::exception&) {
    return std::nullopt;
  }
  return ch;
}

// Indent -1 keeps the text on one line. The replace handler substitutes invalid UTF-8 in a title
// or text, where the default handler would throw in the middle of a save.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Store keys: "permission", "next_id" and "<list>/<position>" for each item of a list, its value the
// item as JSON text. One entry per item, so a damaged line costs one channel or notification.
constexpr const char* kLists[] = {"group", "channel", "scheduled", "delivered"};

}  // namespace

const char* to_string(NotificationPermission permission) {
  for (const auto& [p, name] : kPermissionNames) {
    if (p == permission) return name;
  }
  return "Unknown";
}

struct NotificationService::Impl : std::enable_shared_from_this<Impl> {
  // Holds its own answer and due time, so it still resolves after the service is destroyed. A
  // request answered at once has no owner and never touches the service.
  struct Request final : NotificationPermissionRequest {
    std::weak_ptr<Impl> owner;
    double resolve_at = 0.0;
    NotificationPermission answer = NotificationPermission::Denied;
    NotificationPermission status() const override {
      const double now = clock().real_seconds();
      // Applies the answer to the service before reporting it, so a caller that sees Allowed here
      // can schedule straight away. The lock is released before impl, which may be the last
      // reference.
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
  // Opening a request does not change this; it keeps the former value until the answer is applied.
  NotificationPermission permission = NotificationPermission::NotRequested;
  std::vector<NotificationChannelGroup> groups;
  std::vector<NotificationChannel> channels;
  std::vector<ScheduledNotification> scheduled;  // kept sorted by fire time
  std::vector<ScheduledNotification> delivered;
  std::optional<ScheduledNotification> launch;
  // Saved with the lists, so numbering continues after a restart.
  int next_id = 1;
  // The one open request, shared with everyone who asked while it was open; null otherwise.
  std::shared_ptr<Request> pending;
  SharedEvent<const ScheduledNotification&> received;
  // Stays null when the poll interval is not positive.
  std::unique_ptr<PlatformWorker> worker;
  std::unique_ptr<KeyValueStore> store;  // from start on; guarded by the mutex
  std::filesystem::path legacy_file;     // a JSON file of earlier versions, removed once saved over

  // No timer fires for a request; callers pass the current time and the answer takes effect on the
  // first call at or after resolve_at. Opened at 10.0 with a delay of 0.5, it is left alone at
  // 10.3 and applied and saved at 10.5.
  void resolve_request_locked(double now) {
    if (!pending || now < pending->resolve_at) return;
    permission = pending->answer;
    pending.reset();
    save_locked();
  }

  void save_locked() {
    if (!store) return;  // before start nothing has been read, so nothing may be overwritten
    // Positions are rewritten from 0, so leftovers must go first: when three scheduled items
    // shrink to one, "scheduled/1" and "scheduled/2" would otherwise come back at the next load.
    store->delete_all();
    // The open request itself is not saved, so a stored Pending would have nothing to resolve it
    // after a restart.
    store->set_string(
        "permission",
        to_string(permission == NotificationPermission::Pending ? NotificationPermission::NotRequested : permission));
    store->set_int("next_id", next_id);
    auto put = [&](const char* list, std::size_t i, const json& item) {
      store->set_string(std::string(list) + "/" + std::to_string(i), dump(item));
    };
    for (std::size_t i = 0; i < groups.size(); ++i) put("group", i, to_json(groups[i]));
    for (std::size_t i = 0; i < channels.size(); ++i) put("channel", i, to_json(channels[i]));
    for (std::size_t i = 0; i < scheduled.size(); ++i) put("scheduled", i, to_json(scheduled[i]));
    for (std::size_t i = 0; i < delivered.size(); ++i) put("delivered", i, to_json(delivered[i]));
    // Returning here keeps the legacy file on disk until a later save succeeds, so the old state
    // is not deleted before the new file holds it.
    if (!store->flush()) {
      log_warning("notifications: cannot save {}; the schedule lives in memory only", file.string());
      return;
    }
    if (!legacy_file.empty()) {
      // Its state is in the store file now.
      remove_file(legacy_file);
      legacy_file.clear();
    }
  }

  // Shared by both loaders. Raises highest to the largest id seen across the scheduled and
  // delivered lists; an entry that does not convert is logged and skipped, and loading goes on.
  void add_item(std::string_view list, const json& item, int& highest) {
    auto dropped = [&] {
      log_warning("notifications: dropped a malformed entry of \"{}\" in {}", list, file.string());
    };
    if (list == "group") {
      if (auto g = group_from_json(item)) return groups.push_back(std::move(*g));
    } else if (list == "channel") {
      if (auto c = channel_from_json(item)) return channels.push_back(std::move(*c));
    } else if (auto n = notification_from_json(item)) {
      highest = std::max(highest, n->id);
      return (list == "scheduled" ? scheduled : delivered).push_back(std::move(*n));
    }
    dropped();
  }

  // Collects and sorts the item keys before reading any value, because list order is carried by
  // the number in the key and not by the order keys() gives.
  void read_store_locked() {
    int highest = 0;
    if (auto p = permission_from_string(store->get_string("permission"))) permission = *p;
    // Items in list order; the position is the number after the list name.
    struct Item {
      std::size_t list = 0;
      std::size_t position = 0;
      std::string key;
    };
    std::vector<Item> items;
    for (const std::string& key : store->keys()) {
      const auto slash = key.find('/');
      // Keys without a slash, such as "permission" and "next_id", are single values read
      // separately.
      if (slash == std::string::npos) continue;
      const std::string_view list(key.data(), slash);
      const auto known = std::find(std::begin(kLists), std::end(kLists), list);
      std::size_t position = 0;
      const char* digits = key.data() + slash + 1;
      auto [end, ec] = std::from_chars(digits, key.data() + key.size(), position);
      // The digits must run to the end of the key: "channel/12" is accepted, while "channel/",
      // "channel/1x" and an unlisted name before the slash are ignored.
      if (known == std::end(kLists) || ec != std::errc() || end != key.data() + key.size()) {
        log_warning("notifications: ignored the unknown entry '{}' in {}", key, file.string());
        continue;
      }
      items.push_back({static_cast<std::size_t>(known - std::begin(kLists)), position, key});
    }
    // Compares positions as numbers, so "scheduled/2" comes before "scheduled/10"; sorting the key
    // text would reverse them.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return a.list != b.list ? a.list < b.list : a.position < b.position;
    });
    for (const Item& item : items) {
      // Parsing without exceptions yields a discarded value for bad text. That is not an object,
      // so add_item() drops just this entry.
      add_item(kLists[item.list], json::parse(store->get_string(item.key), nullptr, false), highest);
    }
    // Guards against a missing or stale counter: with 1 stored and a highest id of 7, the next id
    // is 8, so no loaded notification's id is issued again.
    next_id = std::max(store->get_int("next_id", 1), highest + 1);
  }

  // The single JSON document of earlier versions.
  void read_legacy_locked(const std::filesystem::path& legacy) {
    std::string error;
    auto text = read_text_file(legacy, &error);
    json j = text ? json::parse(*text, nullptr, false) : json();
    // Leaves legacy_file empty on this path, so a later save does not try to remove the file that
    // was set aside.
    if (!text || j.is_discarded() || !j.is_object()) {
      const auto kept = set_file_aside(legacy);
      log_warning("notifications: {} is unreadable ({}); kept it as '{}' and starting with nothing scheduled",
                  legacy.string(), text ? "not a JSON object" : error, kept ? kept->string() : std::string("?"));
      return;
    }
    int highest = 0;
    try {
      if (auto p = permission_from_string(j.value("permission", std::string()))) permission = *p;
      // Maps the plural keys of the JSON document to the list names add_item() expects.
      constexpr std::pair<const char*, const char*> kLegacyLists[] = {
          {"groups", "group"}, {"channels", "channel"}, {"scheduled", "scheduled"}, {"delivered", "delivered"}};
      for (const auto& [legacy_key, list] : kLegacyLists) {
        // A missing list reads as an empty array and adds nothing.
        for (const auto& item : j.value(legacy_key, json::array())) add_item(list, item, highest);
      }
      next_id = std::max(j.value("next_id", 1), highest + 1);
    } catch (const json::exception& e) {
      log_warning("notifications: part of {} is unreadable ({})", legacy.string(), e.what());
    }
    // Marks the file for removal by the next save that reaches the disk.
    legacy_file = legacy;
  }

  // The store wins over the legacy file when both exist, so an old JSON document cannot replace
  // newer state.
  void load_locked() {
    const std::filesystem::path legacy = folder / NotificationService::kLegacyFileName;
    const bool have_store = file_exists(file);
    store = std::make_unique<KeyValueStore>(folder, NotificationService::kFileName);
    // Entries count even when the main file is absent, as the store may have obtained them
    // elsewhere.
    if (have_store || store->size() > 0) {
      read_store_locked();
      if (file_exists(legacy)) legacy_file = legacy;  // left over from a migration cut short
    } else if (file_exists(legacy)) {
      read_legacy_locked(legacy);
    }
    if (permission == NotificationPermission::Pending) permission = NotificationPermission::NotRequested;
    // Stored positions are not proof of order, and take_due_locked() and schedule() both need a
    // sorted list.
    std::sort(scheduled.begin(), scheduled.end(), by_fire_time);
  }

  // Erases from the front, where the oldest are: 103 entries lose the first 3.
  void trim_delivered_locked() {
    if (delivered.size() > kDeliveredKept) {
      delivered.erase(delivered.begin(),
                      delivered.begin() + static_cast<std::ptrdiff_t>(delivered.size() - kDeliveredKept));
    }
  }

  // Moves every due notification to the delivered list; answers them in fire-time order.
  std::vector<ScheduledNotification> take_due_locked(WallTime now) {
    // The list is sorted, so the first entry later than now ends the due range. A fire time equal
    // to now counts as due.
    auto end = std::find_if(scheduled.begin(), scheduled.end(),
                            [&](const ScheduledNotification& n) { return n.notification.fire_time > now; });
    std::vector<ScheduledNotification> due(scheduled.begin(), end);
    // Avoids rewriting the store on each poll that finds nothing.
    if (due.empty()) return due;
    scheduled.erase(scheduled.begin(), end);
    // The trim affects only the stored list. If 120 fall due at once, all 120 are returned to the
    // caller while the latest 100 are kept.
    delivered.insert(delivered.end(), due.begin(), due.end());
    trim_delivered_locked();
    // Saved before the caller raises any event, so the move is recorded before handlers run.
    save_locked();
    return due;
  }

  // Takes the due entries under the lock and raises events after releasing it, so a handler may
  // call back into the service, for example to schedule a follow-up, without deadlocking on the
  // mutex.
  std::size_t check_due() {
    std::vector<ScheduledNotification> due;
    {
      std::lock_guard lock(mutex);
      if (!started) return 0;
      // Due checks use wall time, whereas permission delays and polling run on real seconds.
      due = take_due_locked(clock().utc_now());
    }
    for (const auto& n : due) received.raise(n);
    return due.size();
  }

  // Each job queues the next one after its check, so polls do not overlap. The weak reference
  // avoids a cycle, since Impl owns the worker whose queue holds the job.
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

// Only records paths and the script; nothing is read from disk until start().
NotificationService::NotificationService(std::filesystem::path data_folder, NotificationScript script)
    : impl_(std::make_shared<Impl>()) {
  impl_->folder = std::move(data_folder);
  impl_->file = impl_->folder / kFileName;
  impl_->script = std::move(script);
}

// Stops without holding the mutex: stop() joins the thread, and a poll in progress needs that
// mutex to finish.
NotificationService::~NotificationService() {
  if (impl_->worker) impl_->worker->stop();
}

// Calling it again has no effect. The order matters: load first, then the scripted permission over
// the stored one, then the overdue move, whose result the launch lookup searches.
void NotificationService::start() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->started) return;
  impl_->load_locked();
  if (impl_->script.permission) impl_->permission = *impl_->script.permission;
  // What fell due while the game was off was shown by the system; no received event for it.
  impl_->take_due_locked(clock().utc_now());
  if (impl_->script.launch_intent) {
    const std::string& data = *impl_->script.launch_intent;
    // Searches from the newest end, so when several delivered notifications share the intent data
    // the latest one is chosen.
    auto it = std::find_if(impl_->delivered.rbegin(), impl_->delivered.rend(),
                           [&](const ScheduledNotification& n) { return n.notification.intent_data == data; });
    if (it != impl_->delivered.rend()) {
      impl_->launch = *it;
    } else {
      // No delivered entry matches, so the launch is reported with the intent data alone. Its id
      // stays 0, which schedule() does not issue.
      ScheduledNotification n;
      n.notification.intent_data = data;
      impl_->launch = n;
    }
  }
  impl_->started = true;
  // Writes the scripted permission, and after a legacy load creates the store file so that the
  // JSON one can be removed.
  impl_->save_locked();
  if (impl_->script.poll_interval_seconds > 0.0) {
    // Created after the state is complete. An early poll waits on the mutex until start() returns.
    impl_->worker = std::make_unique<PlatformWorker>("notifications");
    impl_->schedule_poll(impl_->script.poll_interval_seconds);
  }
}

bool NotificationService::is_started() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started;
}

// Replaces in place, so a group registered again keeps its position. An empty id is refused.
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
  // An empty group means the channel stands alone. Otherwise the group must be registered first.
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

// Returns a copy made under the lock, so callers can iterate while other threads change the list.
std::vector<NotificationChannelGroup> NotificationService::channel_groups() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->groups : std::vector<NotificationChannelGroup>{};
}

std::vector<NotificationChannel> NotificationService::channels() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->channels : std::vector<NotificationChannel>{};
}

// Although const, this can change and save the state, because it first applies a request whose
// time has come.
NotificationPermission NotificationService::permission() const {
  const double now = clock().real_seconds();
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return NotificationPermission::NotRequested;
  impl_->resolve_request_locked(now);
  return impl_->permission;
}

// Returns one of three things: a finished request, the one already open, or a new one whose answer
// comes from the script.
std::shared_ptr<const NotificationPermissionRequest> NotificationService::request_permission() {
  const double now = clock().real_seconds();
  std::lock_guard lock(impl_->mutex);
  auto request = std::make_shared<Impl::Request>();
  // Due immediately, so the paths that return early hand back a request that is already answered.
  request->resolve_at = now;
  if (!impl_->started) {
    request->answer = NotificationPermission::Denied;
    return request;
  }
  // Must precede the check for an open request, or an expired one would be handed out again as if
  // still open.
  impl_->resolve_request_locked(now);
  if (impl_->pending) return impl_->pending;
  switch (impl_->permission) {
    case NotificationPermission::Allowed:
    case NotificationPermission::DeniedDontAskAgain:
    case NotificationPermission::Blocked:
      // No dialog: the answer is what the system already knows.
      request->answer = impl_->permission;
      return request;
    // NotRequested and a plain Denied go on to ask again.
    default:
      break;
  }
  request->owner = impl_;
  // A scripted answer of Pending would leave the request unresolved for good, so it counts as
  // Denied.
  request->answer = impl_->script.request_answer == NotificationPermission::Pending ? NotificationPermission::Denied
                                                                                    : impl_->script.request_answer;
  request->resolve_at = now + std::max(0.0, impl_->script.request_delay_seconds);
  impl_->pending = request;
  // With a delay of zero or less the answer is applied and saved before returning. The local
  // pointer keeps the request alive when pending is cleared.
  impl_->resolve_request_locked(now);
  return request;
}

void NotificationService::set_permission(NotificationPermission permission) {
  std::lock_guard lock(impl_->mutex);
  impl_->permission = permission == NotificationPermission::Pending ? NotificationPermission::NotRequested : permission;
  // Dropping the open request keeps its later answer from overwriting the permission set here.
  impl_->pending.reset();
  if (impl_->started) impl_->save_locked();
}

int NotificationService::schedule(const Notification& notification, const std::string& channel_id) {
  const double now = clock().real_seconds();
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return kInvalidId;
  // Lets an answer whose delay has passed count even if nobody polled the request.
  impl_->resolve_request_locked(now);
  if (impl_->permission != NotificationPermission::Allowed) {
    log_warning("notifications: not scheduled, the permission is {}", to_string(impl_->permission));
    return kInvalidId;
  }
  if (std::none_of(impl_->channels.begin(), impl_->channels.end(), [&](auto& c) { return c.id == channel_id; })) {
    log_warning("notifications: not scheduled, the channel \"{}\" is not registered", channel_id);
    return kInvalidId;
  }
  // The id is taken only after the checks pass, so refused calls use none up. With next_id at 7
  // the notification gets 7 and the counter moves to 8.
  ScheduledNotification n{impl_->next_id++, channel_id, notification};
  // Inserting at the sorted position keeps the list ordered without a full sort; a fire time in
  // the past lands near the front.
  auto pos = std::upper_bound(impl_->scheduled.begin(), impl_->scheduled.end(), n, by_fire_time);
  impl_->scheduled.insert(pos, n);
  impl_->save_locked();
  return n.id;
}

// Looks in both lists because an id stays the same when its notification is delivered. Answers
// false, without saving, when neither holds it.
bool NotificationService::cancel(int id) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->started) return false;
  const std::size_t removed = std::erase_if(impl_->scheduled, [&](auto& n) { return n.id == id; }) +
                              std::erase_if(impl_->delivered, [&](auto& n) { return n.id == id; });
  if (removed > 0) impl_->save_locked();
  return removed > 0;
}

// Leaves the delivered list and next_id alone, so ids of cancelled notifications are not handed
// out again.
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

// Set once in start() and unaffected by cancelling, so it answers the same for the whole run.
std::optional<ScheduledNotification> NotificationService::launch_intent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started ? impl_->launch : std::nullopt;
}

// Works before start() too, so a handler can be in place for the first poll. Handlers must cope
// with running on the worker thread.
Connection NotificationService::on_received(std::function<void(const ScheduledNotification&)> handler) {
  return impl_->received.connect(std::move(handler));
}

std::size_t NotificationService::check_due() { return impl_->check_due(); }

// Needs no lock, as the path is set in the constructor and not changed afterwards. The reference
// is valid only as long as the state behind the service.
const std::filesystem::path& NotificationService::file() const { return impl_->file; }

}  // namespace engine
