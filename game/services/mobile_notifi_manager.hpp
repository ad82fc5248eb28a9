#pragma once
// Local reminders that bring the player back: the game's notification channel, the permission to
// post, and seven reminders 1, 2, 3, 5, 7, 14 and 30 days after the latest start of the app. It also
// tells analytics when the permission is asked, granted or refused, when a reminder arrives while the
// game runs and when a reminder opened the app.
//
// One manager lives per app run and is kept across scene loads. Everything but the received callback
// runs on the main thread; that callback comes on the notification service's worker and is re-posted
// to the main thread before it reaches analytics. Analytics events sent before the analytics manager
// has started are dropped, not queued, so the manager's object belongs in a scene that the analytics
// manager has already started in.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/clock.hpp"
#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/platform/notifications.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/routine.hpp"

class MobileNotifiManager : public engine::Component {
  ZEVO_COMPONENT(MobileNotifiManager, engine::Component)
  static void describe(engine::TypeBuilder<MobileNotifiManager>& t);

  // The first manager created; a later copy destroys its own object.
  static inline engine::Handle<MobileNotifiManager> Instance;

  static constexpr const char* AndroidChannelId = "default_channel";
  static constexpr const char* ChannelGroupId = "Main";
  static constexpr const char* ChannelGroupName = "Main notifications";
  static constexpr const char* NotificationsEnabledKey = "MobileNotifiManager.NotificationsEnabled";
  static constexpr int InvalidNotificationId = -1;
  // Days after scheduling at which the reminders fire, in scheduling order.
  static constexpr std::array<int, 7> ReturnNotificationDays = {1, 2, 3, 5, 7, 14, 30};
  // Resources of the app package (content/assets/Notifications/).
  static constexpr const char* SmallIcon = "icon_small";
  static constexpr const char* LargeIcon = "icon_large";
  // What the player reads when a term has no translation.
  static constexpr const char* DefaultChannelName = "Default Channel";
  static constexpr const char* DefaultChannelDescription = "Generic notifications";
  static constexpr const char* DefaultReturnTitle = "Come back to Bramblecrest";
  static constexpr const char* DefaultReturnText = "Your dinosaurs are waiting for you.";

  // The permission is granted and the channel registered in this run; nothing is scheduled before.
  bool isInited = false;

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

  // The stored reminder switch: on only when it reads exactly 1 (the default). Writing saves the
  // store at once.
  static bool NotificationsEnabled();
  static void SetNotificationsEnabled(bool on);

  // The platform allows this app to post notifications.
  static bool HasPermission();
  // Reports the ask under `reason`; when the permission is already granted readies the reminders and
  // calls `onComplete(true)` before returning, otherwise asks the player and answers a few frames later.
  void RequestPermission(const std::string& reason, std::function<void(bool)> onComplete = {});
  // Registers the channel group, then the game's channel.
  void SetChannel();
  // Replaces the scheduled reminders with seven counted from now (needs the switch and isInited).
  void ScheduleReturnNotifications();
  // Schedules one reminder on the game's channel and answers its id, or InvalidNotificationId when it
  // would fire at or before now, the manager is not ready or the service refuses it.
  int SendNotification(const std::string& title, const std::string& text, engine::WallTime fireTime,
                       const std::string& intentData);
  // The term's translation in the current language, or `fallback` when it is missing or empty.
  static std::string GetLocalizedText(std::string_view term, std::string_view fallback);
  // "Notification:<action>:" + the notification's intent data, or its id when that is empty; only
  // once the analytics manager has started, and only for a notification that is there.
  static void TrackNotificationAnalytics(std::string_view action, const engine::ScheduledNotification* data);
  // Reports the notification whose tap opened the app, if any, as a return.
  void TrackLastNotificationIntent();
  // Cancels every notification of the app, shown and scheduled.
  void CancelAllNotification();

  // The terms of the reminder for `day` ("Notif_Return7Title", "Notif_Return7Des").
  static std::string ReturnTitleTerm(int day);
  static std::string ReturnTextTerm(int day);

 private:
  static void TrackPermission(std::string_view outcome);
  void BecomeReady();
  engine::Routine PermissionRoutine(std::function<void(bool)> onComplete);
  engine::Connection received_;
};
