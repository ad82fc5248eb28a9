// Reminder notifications on the local notification service with a hand-moved clock: what is
// scheduled at each start of the app, the channel, the permission dialog polled frame by frame, and
// the analytics events of reminders that open the app or arrive while it runs.

#include "game/services/mobile_notifi_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/executor.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_sprite.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"
#include "tests/support/fresh_app.hpp"
#include "tests/support/frames_until.hpp"

namespace {

using engine::NotificationPermission;
using std::chrono::days;
using std::chrono::hours;

// Counts the events written anywhere but on the main thread.
class MainThreadSink : public engine::RecordingAnalyticsSink {
 public:
  // The off-main count goes up before the base class records the event, so once a test sees an
  // event in the list, the count for it is already in place.
  void write(const engine::AnalyticsEvent& event) override {
    if (!engine::MainThreadExecutor::instance().is_main_thread()) offMain_.fetch_add(1);
    RecordingAnalyticsSink::write(event);
  }
  int off_main() const { return offMain_.load(); }
  // The design ids the reminders sent, in order.
  std::vector<std::string> notification_ids() const {
    // Works on the list that design_ids() returns and drops every id without the "Notification:"
    // prefix, so tests can compare whole lists without naming what else analytics sends.
    std::vector<std::string> ids = design_ids();
    std::erase_if(ids, [](const std::string& id) { return !id.starts_with("Notification:"); });
    return ids;
  }

 private:
  // Atomic because write() may run on the service's worker while the test reads the count on the
  // main thread.
  std::atomic<int> offMain_{0};
};

// The phone: its data folder, its clock (two hours east of UTC) and the translations in use, kept
// across starts of the app.
struct Device {
  zevo_test::FreshApp app;
  // The 120 minute offset makes local time differ from UTC, so a fire time built from local time
  // would be two hours off and fail the comparison. The clock is declared before the ScopedClock
  // that refers to it, since members are destroyed in reverse order.
  engine::FakeClock clock{engine::FakeClock::default_start(), 120};
  engine::ScopedClock useClock{clock};
  // Shared with the platform of every run and kept across Restart(), so events of several starts
  // pile up in it until a test calls clear().
  std::shared_ptr<MainThreadSink> sink = std::make_shared<MainThreadSink>();

  // Localization is one instance for the whole process. Resetting it here and in the destructor
  // keeps the terms of one test or case out of the next.
  Device() { engine::Localization::instance().reset(); }
  ~Device() {
    engine::Localization::instance().reset();
    // Work queued for the main thread but not yet run is thrown away, otherwise a later test's
    // frame could run it against objects that no longer exist.
    engine::MainThreadExecutor::instance().discard_pending();
  }
  void Translate(const char* term, const char* text) {
    engine::Localization::instance().set_translation(term, "English", text);
    engine::Localization::instance().set_language("English");
  }
  // The app was closed: what was written is on disk, the next run reads it back.
  void Restart() { app.restart(); }
};

// The defaults describe an ordinary start: permission already granted, no dialog delay, not opened
// from a reminder, analytics up first. A test changes only what it is about. `permission` is the
// state the service begins with, `answer` is what the dialog gives after `dialogSeconds`.
struct RunOptions {
  std::optional<NotificationPermission> permission = NotificationPermission::Allowed;
  NotificationPermission answer = NotificationPermission::Allowed;
  double dialogSeconds = 0.0;
  double pollSeconds = 0.0;  // 0: due reminders are delivered by check_due() alone
  std::optional<std::string> launchIntent;
  bool analyticsFirst = true;  // analytics has started before the manager is created
  bool startManager = true;    // run the manager's start step
};

// One start of the app: the platform services, a world with the analytics manager and the manager.
struct AppRun {
  // Declared before the world so that it is destroyed after it: the managers go while the
  // notification service they use still exists.
  std::unique_ptr<engine::StandInPlatform> platform;
  engine::World world;
  AnalyticsManager* analytics = nullptr;
  MobileNotifiManager* manager = nullptr;

  // The platform comes first because the managers reach their services as soon as frames run. With
  // the default options the manager has taken its start step, and so has scheduled its reminders,
  // by the time the constructor returns.
  AppRun(Device& device, const RunOptions& o) {
    engine::StandInSettings settings;
    settings.notifications.permission = o.permission;
    settings.notifications.request_answer = o.answer;
    settings.notifications.request_delay_seconds = o.dialogSeconds;
    settings.notifications.poll_interval_seconds = o.pollSeconds;
    settings.notifications.launch_intent = o.launchIntent;
    platform = std::make_unique<engine::StandInPlatform>(device.app.folder(), settings, device.sink);
    analytics = world.create_node("Analytics")->add_component<AnalyticsManager>();
    if (o.analyticsFirst) {
      // Stops after three frames even when analytics has not come up, so a broken start shows as a
      // failed expectation in the test and not as an endless loop.
      for (int i = 0; i < 3 && !analytics->isInitialized; ++i) world.step_frame(0.02);
    }
    manager = world.create_node("Notifications")->add_component<MobileNotifiManager>();
    if (o.startManager) world.step_frame(0.02);
  }
  engine::NotificationService& service() { return platform->notifications(); }
  std::vector<engine::ScheduledNotification> scheduled() { return service().scheduled(); }
};

TEST(Reminders, SevenAtEveryStartOnTheirTermsCountedFromThatStartInUtc) {
  Device device;
  device.Translate("Notif_Return1Title", "Day one");
  device.Translate("Notif_Return1Des", "One day gone");
  device.Translate("Notif_Return7Title", "A week");
  device.Translate("Notif_Return7Des", "");  // empty: the fallback
  device.Translate("Notif_Return30Des", "A month");
  struct Expected {
    int day;
    const char* title;
    const char* text;
  };
  const char* kTitle = MobileNotifiManager::DefaultReturnTitle;
  const char* kText = MobileNotifiManager::DefaultReturnText;
  // The rows cover each mix of term and fallback. Day 7 has a title but an empty text, so it reads
  // "A week" with the default text; day 30 has only a text, so it gets the default title; days 2,
  // 3, 5 and 14 have neither term and use both defaults.
  const Expected expected[] = {{1, "Day one", "One day gone"}, {2, kTitle, kText}, {3, kTitle, kText},
                               {5, kTitle, kText},             {7, "A week", kText}, {14, kTitle, kText},
                               {30, kTitle, "A month"}};
  std::vector<int> previousIds;
  // The second pass starts three hours after the first on the same device. Its one-day reminder
  // must fire 27 hours after the first start, which shows that the times are counted anew and the
  // earlier set is replaced, not added to.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    if (start > 0) {
      device.clock.advance(3.0 * 3600.0);
      device.Restart();
    }
    // Read before the run is built. The fake clock moves only when told to, so the manager sees
    // this same instant and the fire times can be compared for equality.
    const engine::WallTime now = device.clock.utc_now();
    AppRun run(device, {});
    EXPECT_TRUE(run.manager->isInited);
    EXPECT_TRUE(PlayerPrefsKey::HaveRequestNotifi()) << "the granted permission counts as asked";
    // A second manager (the scene entered again) goes and schedules nothing of its own.
    engine::Node* copy = run.world.create_node("Notifications2");
    copy->add_component<MobileNotifiManager>();
    run.world.step_frame(0.02);
    EXPECT_EQ(MobileNotifiManager::Instance.get(), run.manager);

    const auto scheduled = run.scheduled();
    // An assertion and not an expectation, because the loop below indexes `expected` by the
    // position of each scheduled reminder.
    ASSERT_EQ(scheduled.size(), std::size(expected));
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
      const Expected& e = expected[i];
      const engine::ScheduledNotification& n = scheduled[i];
      SCOPED_TRACE(e.day);
      EXPECT_EQ(n.notification.fire_time, now + days(e.day)) << "an instant: the local offset is never added";
      EXPECT_EQ(n.notification.title, e.title);
      EXPECT_EQ(n.notification.text, e.text);
      EXPECT_EQ(n.notification.intent_data, "Return" + std::to_string(e.day));
      EXPECT_EQ(n.notification.small_icon, "icon_small");
      EXPECT_EQ(n.notification.large_icon, "icon_large");
      EXPECT_EQ(n.channel_id, "default_channel");
      // On the first pass the list of previous ids is empty and this holds trivially; the second
      // pass checks the new ids against those of the first.
      EXPECT_EQ(std::count(previousIds.begin(), previousIds.end(), n.id), 0) << "the previous start's are gone";
    }
    previousIds.clear();
    for (const auto& n : scheduled) previousIds.push_back(n.id);
  }
}

// A real clock moves while each reminder is saved.
class TickingClock : public engine::FakeClock {
 public:
  using FakeClock::FakeClock;
  // Each read returns the current time and then moves it on by 15 ms, so no two reads agree. The
  // cast is needed because reading is const and moving is not; it is well defined as long as the
  // clock object itself is not declared const.
  engine::WallTime utc_now() const override {
    const engine::WallTime t = FakeClock::utc_now();
    const_cast<TickingClock*>(this)->set_utc(t + std::chrono::milliseconds(15));
    return t;
  }
};

TEST(Reminders, StayWholeDaysApartWhileTheClockMovesDuringScheduling) {
  Device device;
  TickingClock ticking;
  // Replaces the device's clock for this test. It has to be in place before the run is built,
  // since the reminders are scheduled inside that constructor.
  engine::ScopedClock useTicking{ticking};
  AppRun run(device, {});
  const auto scheduled = run.scheduled();
  ASSERT_EQ(scheduled.size(), 7u);
  for (std::size_t i = 1; i < scheduled.size(); ++i) {
    // A clock read for each reminder would add at least 15 ms to every gap. Exact gaps need one
    // common base time: the seven-day reminder at index 4 lies 7 - 1 = 6 whole days after the
    // one-day reminder at index 0.
    EXPECT_EQ(scheduled[i].notification.fire_time - scheduled[0].notification.fire_time,
              days(MobileNotifiManager::ReturnNotificationDays[i] - 1))
        << scheduled[i].notification.intent_data;
  }
}

TEST(Reminders, ChannelGroupAndChannelWithTheirTextsFromTermsOrFallbacks) {
  struct Case {
    const char* name;  // null: term missing
    const char* description;
    const char* expectedName;
    const char* expectedDescription;
  };
  // A missing term and an empty translation must end in the same fallback texts. The device is
  // built anew for each case, so no term of the first case is left for the other two.
  const Case cases[] = {
      {"Reminders", "Come-back reminders", "Reminders", "Come-back reminders"},
      {nullptr, nullptr, "Default Channel", "Generic notifications"},
      {"", "", "Default Channel", "Generic notifications"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedName);
    Device device;
    if (c.name) device.Translate("Notif_ChannelName", c.name);
    if (c.description) device.Translate("Notif_ChannelDes", c.description);
    AppRun run(device, {});
    const auto groups = run.service().channel_groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, "Main");
    EXPECT_EQ(groups[0].name, "Main notifications");
    EXPECT_EQ(groups[0].description, "");
    const auto channels = run.service().channels();
    ASSERT_EQ(channels.size(), 1u);
    const engine::NotificationChannel& ch = channels[0];
    EXPECT_EQ(ch.id, "default_channel");
    EXPECT_EQ(ch.name, c.expectedName);
    EXPECT_EQ(ch.description, c.expectedDescription);
    EXPECT_EQ(ch.group, "Main");
    EXPECT_EQ(static_cast<int>(ch.importance), 3);
    EXPECT_EQ(ch.lock_screen_visibility, engine::NotificationVisibility::Private);
    EXPECT_FALSE(ch.can_bypass_dnd);
    EXPECT_FALSE(ch.can_show_badge);
    EXPECT_FALSE(ch.enable_lights);
    EXPECT_FALSE(ch.enable_vibration);
  }
}

TEST(Reminders, PermissionWithdrawnCancelsTheEarlierOnesAndSchedulesNone) {
  Device device;
  {
    // This run sits in its own block so that its world and platform are gone before the restart,
    // as they would be when the app closes.
    AppRun run(device, {});
    ASSERT_EQ(run.scheduled().size(), 7u);
  }
  device.Restart();
  RunOptions withdrawn;
  withdrawn.permission = NotificationPermission::Denied;
  AppRun run(device, withdrawn);
  EXPECT_TRUE(run.scheduled().empty());
  EXPECT_FALSE(run.manager->isInited);
  // The fire time is an hour ahead and would be accepted from a ready manager, so the refusal can
  // only come from the missing permission.
  EXPECT_EQ(run.manager->SendNotification("t", "x", device.clock.utc_now() + hours(1), "Return1"),
            MobileNotifiManager::InvalidNotificationId)
      << "not ready without the permission";
}

TEST(Reminders, GrantedRequestReadiesAtOnceAndTheStoredSwitchDecidesTheNextStart) {
  struct Case {
    int stored;  // the switch as the next start reads it
    std::size_t reminders;
  };
  // Only a stored 1 counts as on. Other values, 2 and -1 included, read as off, so the next start
  // schedules nothing.
  const Case cases[] = {{1, 7}, {2, 0}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Device device;
    // Switched off first, so that the grant below readies the manager and creates its channel
    // while scheduling stays empty.
    MobileNotifiManager::SetNotificationsEnabled(false);
    {
      RunOptions o;
      // The manager has not taken its start step, so whatever makes it ready must come from
      // RequestPermission() itself.
      o.startManager = false;
      AppRun run(device, o);
      std::optional<bool> answer;
      run.manager->RequestPermission("Setting", [&](bool granted) { answer = granted; });
      EXPECT_EQ(answer, std::optional<bool>(true)) << "answered before returning";
      // Only the event naming the place that asked is sent. With the permission already granted no
      // dialog opens, and no separate Allowed event follows.
      EXPECT_EQ(device.sink->notification_ids(), std::vector<std::string>{"Notification:Permission:Setting"});
      EXPECT_TRUE(run.manager->isInited);
      EXPECT_EQ(run.service().channels().size(), 1u);
      EXPECT_TRUE(run.scheduled().empty()) << "the switch is off";
    }
    device.Restart();
    // Written straight to the store, past SetNotificationsEnabled(), because that function takes a
    // bool and could not produce 2 or -1.
    engine::app().store().set_int(MobileNotifiManager::NotificationsEnabledKey, c.stored);
    EXPECT_EQ(MobileNotifiManager::NotificationsEnabled(), c.stored == 1);
    AppRun next(device, {});
    EXPECT_EQ(next.scheduled().size(), c.reminders);
  }
}

TEST(Reminders, WritingTheSwitchSavesTheStoreAtOnce) {
  Device device;
  EXPECT_TRUE(MobileNotifiManager::NotificationsEnabled()) << "on by default";
  for (const bool on : {false, true}) {
    MobileNotifiManager::SetNotificationsEnabled(on);
    // Dropped without the loop's flush, as when the app is killed.
    const std::string id = engine::app().identifier();
    // Replacing the app drops its store in memory, and configuring the new one with the same
    // identifier and folder makes it read the disk. The identifier is taken beforehand because the
    // reset discards it.
    engine::reset_app();
    engine::app().configure(id, device.app.folder());
    EXPECT_EQ(MobileNotifiManager::NotificationsEnabled(), on);
    // The -1 default tells a stored 0 from a key that was never written.
    EXPECT_EQ(engine::app().store().get_int(MobileNotifiManager::NotificationsEnabledKey, -1), on ? 1 : 0);
  }
}

TEST(Reminders, PermissionDialogIsPolledEachFrameUntilItAnswers) {
  struct Case {
    NotificationPermission answer;
    const char* event;
    std::size_t reminders;
  };
  // Whatever the dialog returns other than Allowed counts as a refusal: the callback gets false,
  // the event is the plain Denied one, and neither channel nor reminders appear.
  const Case cases[] = {
      {NotificationPermission::Allowed, "Notification:Permission:Allowed", 7},
      {NotificationPermission::Denied, "Notification:Permission:Denied", 0},
      {NotificationPermission::DeniedDontAskAgain, "Notification:Permission:Denied", 0},
      {NotificationPermission::Blocked, "Notification:Permission:Denied", 0},
      {NotificationPermission::NotRequested, "Notification:Permission:Denied", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::to_string(c.answer));
    Device device;
    RunOptions o;
    o.permission = NotificationPermission::NotRequested;
    o.answer = c.answer;
    // With frames of one second, the answer is still out at 1, 2 and 3 s and is found by the
    // fourth frame, at 4 s.
    o.dialogSeconds = 3.5;
    AppRun run(device, o);
    ASSERT_FALSE(run.manager->isInited);
    std::optional<bool> answer;
    run.manager->RequestPermission("Prepare", [&](bool granted) { answer = granted; });
    // The dialog stays open for three frames of one second each.
    for (int frame = 0; frame < 3; ++frame) {
      // Clock and frame move by the same second, so the dialog's delay runs alike on both.
      device.clock.advance(1.0);
      run.world.step_frame(1.0);
      ASSERT_FALSE(answer.has_value()) << "frame " << frame;
    }
    EXPECT_EQ(device.sink->notification_ids(), std::vector<std::string>{"Notification:Permission:Prepare"});
    device.clock.advance(1.0);
    run.world.step_frame(1.0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.answer == NotificationPermission::Allowed);
    EXPECT_EQ(run.manager->isInited, c.answer == NotificationPermission::Allowed);
    EXPECT_EQ(device.sink->notification_ids(),
              (std::vector<std::string>{"Notification:Permission:Prepare", c.event}));
    EXPECT_EQ(run.scheduled().size(), c.reminders);
    EXPECT_EQ(run.service().channels().size(), c.reminders > 0 ? 1u : 0u);
  }
}

TEST(Reminders, FireTimeMustLieAfterNow) {
  Device device;
  AppRun run(device, {});
  // The run's start has already scheduled seven reminders. They are cleared so that the final
  // count holds only what this test sends.
  run.service().cancel_all_scheduled();
  const engine::WallTime now = device.clock.utc_now();
  struct Case {
    engine::WallTime fireTime;
    bool scheduled;
  };
  // The limit is strict: a time equal to now is refused just like one in the past, and one second
  // later is accepted.
  const Case cases[] = {{now - days(1), false}, {now, false}, {now + std::chrono::seconds(1), true}};
  for (const Case& c : cases) {
    const int id = run.manager->SendNotification("Title", "Text", c.fireTime, "Return1");
    EXPECT_EQ(id > 0, c.scheduled);
    if (!c.scheduled) {
      EXPECT_EQ(id, MobileNotifiManager::InvalidNotificationId);
    }
  }
  EXPECT_EQ(run.scheduled().size(), 1u);
}

TEST(ReminderAnalytics, AppOpenedFromTheSevenDayReminderIsAReturnOnceAnalyticsStarted) {
  for (const bool analyticsFirst : {true, false}) {
    SCOPED_TRACE(analyticsFirst);
    Device device;
    { AppRun run(device, {}); }
    // Seven days and a minute, so the seven-day reminder is already past due when the app is
    // opened from it. Nothing polls or calls check_due() here, so no Received events mix with the
    // Return event.
    device.clock.advance(7 * 86400.0 + 60.0);
    device.Restart();
    device.sink->clear();
    RunOptions o;
    o.launchIntent = "Return7";
    o.analyticsFirst = analyticsFirst;
    AppRun run(device, o);
    // Extra frames let analytics finish starting in both cases. For the late start they also give
    // a queued event the chance to appear, so an empty list really means it was dropped.
    for (int i = 0; i < 3; ++i) run.world.step_frame(0.02);
    ASSERT_TRUE(run.analytics->isInitialized);
    if (analyticsFirst) {
      EXPECT_EQ(device.sink->notification_ids(), std::vector<std::string>{"Notification:Return:Return7"});
    } else {
      EXPECT_TRUE(device.sink->notification_ids().empty()) << "dropped, not queued";
    }
  }
}

TEST(ReminderAnalytics, ArrivingWhileRunningIsReceivedByIntentOrIdAndNotBeforeAnalyticsStarted) {
  for (const bool analyticsFirst : {true, false}) {
    SCOPED_TRACE(analyticsFirst);
    Device device;
    RunOptions o;
    o.analyticsFirst = analyticsFirst;
    o.startManager = false;
    AppRun run(device, o);
    // Both fall due before the first frame: without analytics started first they meet a manager
    // that has not started yet.
    run.manager->SetChannel();
    engine::Notification withIntent;
    withIntent.intent_data = "Return3";
    withIntent.fire_time = device.clock.utc_now() + hours(1);
    // The same reminder without intent data. Its event has to fall back to the notification id,
    // which is why that id is kept below.
    engine::Notification bare = withIntent;
    bare.intent_data.clear();
    ASSERT_GT(run.service().schedule(withIntent, MobileNotifiManager::AndroidChannelId), 0);
    const int bareId = run.service().schedule(bare, MobileNotifiManager::AndroidChannelId);
    ASSERT_GT(bareId, 0);
    // One second past the hour both reminders were set for, so a single check_due() delivers the
    // two of them.
    device.clock.advance(3600.0 + 1.0);
    ASSERT_EQ(run.service().check_due(), 2u);
    run.world.step_frame(0.02);
    run.world.step_frame(0.02);
    ASSERT_TRUE(run.analytics->isInitialized);
    if (analyticsFirst) {
      EXPECT_EQ(device.sink->notification_ids(),
                (std::vector<std::string>{"Notification:Received:Return3",
                                          "Notification:Received:" + std::to_string(bareId)}));
    } else {
      EXPECT_TRUE(device.sink->notification_ids().empty()) << "dropped, not queued";
    }
    // Switched off in the options: shown and scheduled ones go.
    ASSERT_EQ(run.scheduled().size(), 7u);
    ASSERT_EQ(run.service().delivered().size(), 2u);
    run.manager->CancelAllNotification();
    EXPECT_TRUE(run.scheduled().empty());
    EXPECT_TRUE(run.service().delivered().empty());
  }
}

// The service's worker raises the received event; analytics must hear of it on the main thread.
TEST(ReminderThreads, ReceivedOnTheWorkerIsSentOnTheMainThread) {
  Device device;
  RunOptions o;
  o.pollSeconds = 0.01;
  AppRun run(device, o);
  ASSERT_EQ(run.scheduled().size(), 7u);
  // 172801 seconds reach the reminders of day 1 and day 2 but not day 3, so exactly two events are
  // expected.
  device.clock.advance(2 * 86400.0 + 1.0);
  // Reads only the sink. The events get there through the frames that FramesUntil keeps stepping,
  // not through a direct call from this test.
  const auto received = [&] { return device.sink->notification_ids().size() >= 2; };
  ASSERT_TRUE(zevo_test::FramesUntil(run.world, received));
  EXPECT_EQ(device.sink->notification_ids(),
            (std::vector<std::string>{"Notification:Received:Return1", "Notification:Received:Return2"}));
  EXPECT_EQ(device.sink->off_main(), 0);
}

TEST(ReminderContent, EnglishTextsForEveryTermAndBothIconsInThePackage) {
  engine::Localization& texts = engine::Localization::instance();
  // Starts from an empty instance so that only the packaged content can answer the lookups, and
  // the reset further down leaves nothing for later tests.
  texts.reset();
  ASSERT_GT(texts.load_content(), 0);
  ASSERT_TRUE(texts.set_language("English"));
  std::vector<std::string> terms = {"Notif_ChannelName", "Notif_ChannelDes"};
  // Building the terms from the manager's own day list means that a day added there without texts
  // fails here.
  for (const int day : MobileNotifiManager::ReturnNotificationDays) {
    terms.push_back(MobileNotifiManager::ReturnTitleTerm(day));
    terms.push_back(MobileNotifiManager::ReturnTextTerm(day));
  }
  for (const std::string& term : terms) {
    EXPECT_TRUE(texts.lookup(term).usable()) << term;
  }
  texts.reset();
  for (const char* icon : {MobileNotifiManager::SmallIcon, MobileNotifiManager::LargeIcon}) {
    const auto sprite = engine::assets().load<engine::UiSprite>(std::string("Notifications/") + icon);
    ASSERT_TRUE(sprite) << icon;
    // A sprite that loads but has no width would show nothing, so loading alone is not enough.
    EXPECT_GT(sprite->size().x, 0.0f) << icon;
  }
}

}  // namespace
