#pragma once
// Local notifications: channels and channel groups, the permission to post, scheduling at a wall
// time, cancelling, the notification that launched the app and a callback for notifications that
// fall due while the game runs.
//
// The stand-in keeps its state (permission, channels, scheduled and delivered notifications) in a
// file in the data folder, so a restart sees what was scheduled. The file is a key-value store file
// (one checksummed line per channel and notification, written atomically, the previous generation
// kept): damage loses only the lines it touches, a file that cannot be read at all falls back to the
// previous generation, and a damaged file is kept aside, never deleted. The JSON file of earlier
// versions still loads and is replaced by the store file at the first save. Due times are read from the
// platform clock: a notification falls due when engine::clock().utc_now() reaches its fire time.
// While the game runs the service looks for due notifications on its own worker thread and raises
// the received event there (check_due() does the same on the calling thread). Notifications that
// fell due while the game was not running count as delivered by the system, without the event.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/event.hpp"

namespace engine {

enum class NotificationImportance { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };
enum class NotificationVisibility { Secret = -1, Private = 0, Public = 1 };

// The permission to post, and the status of a permission request (Pending while its dialog is open).
enum class NotificationPermission { NotRequested, Pending, Allowed, Denied, DeniedDontAskAgain, Blocked };
const char* to_string(NotificationPermission permission);

struct NotificationChannelGroup {
  std::string id;
  std::string name;
  std::string description;
};

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  std::string group;  // "" or a registered group's id
  NotificationImportance importance = NotificationImportance::Default;
  bool can_bypass_dnd = false;
  bool can_show_badge = false;
  bool enable_lights = false;
  bool enable_vibration = false;
  NotificationVisibility lock_screen_visibility = NotificationVisibility::Private;
};

struct Notification {
  std::string title;
  std::string text;
  WallTime fire_time;
  std::string small_icon;
  std::string large_icon;
  std::string intent_data;
};

struct ScheduledNotification {
  int id = 0;
  std::string channel_id;
  Notification notification;
};

struct NotificationScript {
  // Overrides the stored permission at start (the player changed it in the system settings).
  std::optional<NotificationPermission> permission;
  // What the permission dialog answers, and how long (real seconds) it stays open.
  NotificationPermission request_answer = NotificationPermission::Allowed;
  double request_delay_seconds = 0.5;
  // How often (real seconds) the worker looks for due notifications; 0 leaves it to check_due().
  double poll_interval_seconds = 0.5;
  // The app was opened by tapping a notification with this intent data.
  std::optional<std::string> launch_intent;
};

// A permission request; poll status() once per frame until it is no longer Pending.
class NotificationPermissionRequest {
 public:
  virtual ~NotificationPermissionRequest() = default;
  virtual NotificationPermission status() const = 0;
};

class NotificationService {
 public:
  static constexpr int kInvalidId = -1;
  static constexpr const char* kFileName = "notifications.store";
  // Where earlier versions kept the state, as one JSON document.
  static constexpr const char* kLegacyFileName = "notifications.json";

  NotificationService(std::filesystem::path data_folder, NotificationScript script = {});
  // Stops the worker; the state is already saved after every change.
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  // Reads the saved state (what cannot be read is logged and kept aside), moves what
  // fell due while the game was off to the delivered list and starts the worker. Every other call
  // fails or answers empty before start.
  void start();
  bool is_started() const;

  // Registering again replaces. A channel naming an unknown group is refused (false).
  bool register_channel_group(const NotificationChannelGroup& group);
  bool register_channel(const NotificationChannel& channel);
  std::vector<NotificationChannelGroup> channel_groups() const;
  std::vector<NotificationChannel> channels() const;

  NotificationPermission permission() const;
  // Asks for the permission. Already allowed, or refused for good: the request answers at once.
  // Otherwise it is Pending until the scripted answer arrives. Before start it answers Denied.
  std::shared_ptr<const NotificationPermissionRequest> request_permission();
  // The system settings changed the permission (tests, the developer tools).
  void set_permission(NotificationPermission permission);

  // Schedules on a registered channel and answers its id, or kInvalidId (not started, permission not
  // allowed, unknown channel). A fire time already past falls due at the next check.
  int schedule(const Notification& notification, const std::string& channel_id);
  bool cancel(int id);  // a scheduled or delivered notification
  void cancel_all_scheduled();
  void cancel_all();                                     // scheduled and delivered
  std::vector<ScheduledNotification> scheduled() const;  // by fire time
  std::vector<ScheduledNotification> delivered() const;  // oldest first, at most the latest 100

  // The notification whose tap opened the app, if any.
  std::optional<ScheduledNotification> launch_intent() const;

  // A scheduled notification fell due while the game runs; raised on the worker or in check_due().
  [[nodiscard]] Connection on_received(std::function<void(const ScheduledNotification&)> handler);
  // Delivers what is due now, raising the received event for each; answers how many.
  std::size_t check_due();

  const std::filesystem::path& file() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
