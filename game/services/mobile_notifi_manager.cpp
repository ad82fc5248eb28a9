/*
 * Runs the reminder cycle of one app run. on_create claims Instance and listens for arriving
 * reminders; on_start then clears the old schedule and, when the permission is already there, goes
 * straight to BecomeReady. Without it, RequestPermission asks the player and reaches the same
 * BecomeReady from a routine. isInited is the gate they share: scheduling does nothing until
 * BecomeReady has set it. Analytics events are sent at once or dropped, depending on whether the
 * analytics manager has started.
 */
#include "game/services/mobile_notifi_manager.hpp"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <utility>

#include "engine/core/executor.hpp"
#include "engine/core/log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"

namespace {

// Null on a platform without notifications, so each caller checks the result before using it.
engine::NotificationService* Service() { return engine::platform_services().notifications; }

// The analytics service, when the analytics manager has started it in this run.
engine::AnalyticsService* StartedAnalytics() {
  const AnalyticsManager* manager = AnalyticsManager::Instance.get();
  if (!manager || !manager->isInitialized) return nullptr;
  return engine::platform_services().analytics;
}

}  // namespace

void MobileNotifiManager::describe(engine::TypeBuilder<MobileNotifiManager>&) {}

// A duplicate returns before it subscribes, so a reminder is reported once and not once per copy.
void MobileNotifiManager::on_create() {
  if (Instance && Instance.get() != this) {
    world().destroy(&node());
    return;
  }
  Instance = this;
  world().keep_across_loads(&node());
  engine::NotificationService* service = Service();
  if (!service) {
    engine::log_warning("MobileNotifiManager: no notification service; no reminders this run");
    return;
  }
  // Raised on the service's worker: only a copy of the notification crosses to the main thread, where
  // analytics lives. The task needs nothing of this manager, so one still queued when it goes is harmless.
  received_ = service->on_received([](const engine::ScheduledNotification& n) {
    engine::MainThreadExecutor::instance().post([n] { TrackNotificationAnalytics("Received", &n); });
  });
  TrackLastNotificationIntent();
}

void MobileNotifiManager::on_start() {
  // A duplicate that still gets here must not cancel the reminders the first manager has
  // scheduled.
  if (Instance.get() != this) return;
  engine::NotificationService* service = Service();
  if (!service) return;
  // Reminders of the previous run would count from its start; without the permission none may stay.
  service->cancel_all_scheduled();
  if (!HasPermission()) return;
  // The permission can already be there without a question in this run, so the flag is set here
  // too.
  PlayerPrefsKey::SetHaveRequestNotifi(true);
  BecomeReady();
}

void MobileNotifiManager::on_destroy() {
  received_.disconnect();
  // A duplicate being destroyed must leave the first manager's Instance in place.
  if (Instance.get() == this) Instance.reset();
}

bool MobileNotifiManager::NotificationsEnabled() {
  return engine::app().store().get_int(NotificationsEnabledKey, 1) == 1;
}

// Changes the stored value and nothing else: reminders already scheduled stay, and the switch is
// read the next time ScheduleReturnNotifications runs.
void MobileNotifiManager::SetNotificationsEnabled(bool on) {
  engine::app().store().set_int(NotificationsEnabledKey, on ? 1 : 0);
  engine::app().flush_store();
}

bool MobileNotifiManager::HasPermission() {
  const engine::NotificationService* service = Service();
  return service && service->permission() == engine::NotificationPermission::Allowed;
}

// The order matters. ScheduleReturnNotifications and SendNotification both refuse while isInited
// is false, and the reminders are posted on the channel that SetChannel registers.
void MobileNotifiManager::BecomeReady() {
  isInited = true;
  SetChannel();
  ScheduleReturnNotifications();
}

void MobileNotifiManager::TrackPermission(std::string_view outcome) {
  if (engine::AnalyticsService* analytics = StartedAnalytics()) {
    analytics->send_design(fmt::format("Notification:Permission:{}", outcome));
  }
}

void MobileNotifiManager::RequestPermission(const std::string& reason, std::function<void(bool)> onComplete) {
  // Sent before the outcome is known. An ask that finds the permission already granted therefore
  // reports its reason but no "Allowed" event.
  TrackPermission(reason);
  if (HasPermission()) {
    BecomeReady();
    if (onComplete) onComplete(true);
    return;
  }
  start_routine(PermissionRoutine(std::move(onComplete)));
}

// The callback is taken by value because the routine lives on over several frames, after the
// caller's own object may be gone.
engine::Routine MobileNotifiManager::PermissionRoutine(std::function<void(bool)> onComplete) {
  engine::NotificationService* service = Service();
  // Without a service there is nobody to ask: the answer is a refusal.
  std::shared_ptr<const engine::NotificationPermissionRequest> request =
      service ? service->request_permission() : nullptr;
  engine::NotificationPermission status = request ? request->status() : engine::NotificationPermission::Denied;
  // Reads the answer once per frame. Pending can only have come from a request, so `request` is
  // not null inside the loop.
  while (status == engine::NotificationPermission::Pending) {
    co_await engine::next_frame();
    status = request->status();
  }
  const bool allowed = status == engine::NotificationPermission::Allowed;
  if (allowed) {
    // Done before the callback runs, so a caller told `true` finds the channel registered and
    // isInited set.
    BecomeReady();
    TrackPermission("Allowed");
  } else {
    isInited = false;
    TrackPermission("Denied");
  }
  if (onComplete) onComplete(allowed);
}

void MobileNotifiManager::SetChannel() {
  engine::NotificationService* service = Service();
  if (!service) return;
  // The group comes first because the channel below refers to it by ChannelGroupId.
  service->register_channel_group({ChannelGroupId, ChannelGroupName, ""});
  engine::NotificationChannel channel;
  channel.id = AndroidChannelId;
  channel.name = GetLocalizedText("Notif_ChannelName", DefaultChannelName);
  channel.description = GetLocalizedText("Notif_ChannelDes", DefaultChannelDescription);
  channel.group = ChannelGroupId;
  channel.importance = engine::NotificationImportance::Default;
  channel.can_bypass_dnd = false;
  channel.can_show_badge = false;
  channel.enable_lights = false;
  channel.enable_vibration = false;
  channel.lock_screen_visibility = engine::NotificationVisibility::Private;
  service->register_channel(channel);
}

std::string MobileNotifiManager::ReturnTitleTerm(int day) { return fmt::format("Notif_Return{}Title", day); }
std::string MobileNotifiManager::ReturnTextTerm(int day) { return fmt::format("Notif_Return{}Des", day); }

void MobileNotifiManager::ScheduleReturnNotifications() {
  if (!NotificationsEnabled() || !isInited) return;
  engine::NotificationService* service = Service();
  if (!service) return;
  // This runs from on_start and again after a granted request; without the cancel, the second pass
  // would leave fourteen reminders instead of seven.
  service->cancel_all_scheduled();
  // One reading for all seven, so they keep whole days apart however long each save takes. An
  // instant, not a wall-clock reading: the platform fires it at that moment whatever the zone.
  const engine::WallTime now = engine::clock().utc_now();
  for (const int day : ReturnNotificationDays) {
    const std::string title = GetLocalizedText(ReturnTitleTerm(day), DefaultReturnTitle);
    const std::string text = GetLocalizedText(ReturnTextTerm(day), DefaultReturnText);
    // The intent data comes back in analytics: the reminder for day 7 carries "Return7" and is
    // reported as "Notification:Received:Return7" on arrival, or "Notification:Return:Return7"
    // when its tap opened the app.
    SendNotification(title, text, now + std::chrono::days(day), fmt::format("Return{}", day));
  }
}

int MobileNotifiManager::SendNotification(const std::string& title, const std::string& text, engine::WallTime fireTime,
                                          const std::string& intentData) {
  if (!isInited || fireTime <= engine::clock().utc_now()) return InvalidNotificationId;
  engine::NotificationService* service = Service();
  if (!service) return InvalidNotificationId;
  const engine::Notification notification{title, text, fireTime, SmallIcon, LargeIcon, intentData};
  const int id = service->schedule(notification, AndroidChannelId);
  // Any negative answer from the service becomes the one value callers compare with.
  return id < 0 ? InvalidNotificationId : id;
}

std::string MobileNotifiManager::GetLocalizedText(std::string_view term, std::string_view fallback) {
  return engine::Localization::instance().translate_or(term, fallback);
}

void MobileNotifiManager::TrackNotificationAnalytics(std::string_view action, const engine::ScheduledNotification* data) {
  if (!data) return;
  engine::AnalyticsService* analytics = StartedAnalytics();
  if (!analytics) return;
  const std::string& intent = data->notification.intent_data;
  // With empty intent data and id 42, an arrival is reported as "Notification:Received:42".
  analytics->send_design(intent.empty() ? fmt::format("Notification:{}:{}", action, data->id)
                                        : fmt::format("Notification:{}:{}", action, intent));
}

void MobileNotifiManager::TrackLastNotificationIntent() {
  const engine::NotificationService* service = Service();
  if (!service) return;
  // The pointer refers to the local `opened`, which is enough because the event is built and sent
  // before the call returns.
  if (const auto opened = service->launch_intent()) TrackNotificationAnalytics("Return", &*opened);
}

// Leaves isInited and the stored switch alone, so ScheduleReturnNotifications can set the
// reminders up again later.
void MobileNotifiManager::CancelAllNotification() {
  if (engine::NotificationService* service = Service()) service->cancel_all();
}
