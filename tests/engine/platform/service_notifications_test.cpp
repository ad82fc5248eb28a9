/*
 * Checks that a notification service keeps its schedule, channels and permission in a folder,
 * mostly by running one service, letting it go and starting another on the same folder. Time comes
 * from a fake clock that the tests move with advance(), and most services get a poll interval of
 * 0, so that received events are raised when the test calls check_due(). The later tests damage or
 * replace the file between two runs and look at what is recovered, what is logged and what is put
 * aside. A service has to be started before it accepts channels or reminders.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/notifications.hpp"
#include "tests/engine/platform/test_util.hpp"

namespace {

using namespace engine;
using std::chrono::hours;
using std::chrono::seconds;

class Notifications : public ::testing::Test {
 protected:
  // The scratch folder carries the name of the running test, so that tests in this fixture do not
  // find each other's files.
  Notifications()
      : use_clock(fake),
        scratch("notifications_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())),
        folder(scratch.path()) {}

  // A started service as the game finds it once the permission was granted, with the channel set up.
  std::unique_ptr<NotificationService> ready(NotificationScript script = {}) {
    script.poll_interval_seconds = 0.0;  // deliveries only through check_due(), for determinism
    auto s = std::make_unique<NotificationService>(folder, script);
    s->start();
    s->set_permission(NotificationPermission::Allowed);
    // The group has to exist before the channel that names it: a channel with an unknown group is
    // refused.
    EXPECT_TRUE(s->register_channel_group({"Main", "Main notifications", ""}));
    EXPECT_TRUE(s->register_channel({.id = "default_channel", .name = "Default Channel", .group = "Main"}));
    return s;
  }

  // The fire time counts from the fake clock's present, so the same argument gives another time
  // after advance(). Negative days give a time already past. The intent text, "Return2" for 2
  // days, is how the tests tell reminders apart.
  Notification reminder(int days) {
    return Notification{"Come back",  "Your animals wait.", fake.utc_now() + hours(24 * days),
                        "icon_small", "icon_large",         "Return" + std::to_string(days)};
  }

  // Members are built in this order: the clock before the scope that installs it, and the scratch
  // folder before the path taken from it.
  FakeClock fake;
  ScopedClock use_clock;
  test_support::ScratchFolder scratch;
  std::filesystem::path folder;
};

TEST_F(Notifications, ScheduledRemindersSurviveARestartAndTheDueOneIsReceivedOnce) {
  std::vector<int> ids;
  {
    auto s = ready();
    for (int d : {1, 2, 3}) ids.push_back(s->schedule(reminder(d), "default_channel"));
  }
  EXPECT_GT(ids[0], 0);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);

  // A second service on the same folder. It registers nothing itself, so everything it lists was
  // read from the file.
  NotificationService s(folder, {.poll_interval_seconds = 0.0});
  s.start();
  auto listed = s.scheduled();
  ASSERT_EQ(listed.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const int d = i + 1;
    EXPECT_EQ(listed[i].id, ids[i]);
    EXPECT_EQ(listed[i].channel_id, "default_channel");
    EXPECT_EQ(listed[i].notification.intent_data, "Return" + std::to_string(d));
    // The fake clock has not moved since scheduling, so building the same reminder again gives the
    // identical time.
    EXPECT_EQ(listed[i].notification.fire_time, reminder(d).fire_time);
    EXPECT_EQ(listed[i].notification.small_icon, "icon_small");
  }
  EXPECT_EQ(s.permission(), NotificationPermission::Allowed);
  ASSERT_EQ(s.channels().size(), 1u);
  EXPECT_EQ(s.channels()[0].group, "Main");

  std::vector<std::string> received;
  Connection c = s.on_received([&](const ScheduledNotification& n) { received.push_back(n.notification.intent_data); });
  EXPECT_EQ(s.check_due(), 0u);
  // 86401 seconds: one second past the first reminder and almost a day short of the second, so
  // exactly one is due.
  fake.advance(24 * 3600.0 + 1.0);
  EXPECT_EQ(s.check_due(), 1u);
  // The first check moved the reminder from scheduled to delivered, so a second check at the same
  // time finds nothing.
  EXPECT_EQ(s.check_due(), 0u);
  EXPECT_EQ(received, std::vector<std::string>{"Return1"});
  EXPECT_EQ(s.scheduled().size(), 2u);
  ASSERT_EQ(s.delivered().size(), 1u);
  EXPECT_EQ(s.delivered()[0].id, ids[0]);

  // Opened while `s` is still alive, so the delivery must have been saved when it happened and not
  // when the service was destroyed.
  NotificationService again(folder, {.poll_interval_seconds = 0.0});
  again.start();
  EXPECT_EQ(again.scheduled().size(), 2u);
  // A new id never repeats one already handed out.
  again.set_permission(NotificationPermission::Allowed);
  EXPECT_GT(again.schedule(reminder(5), "default_channel"), ids[2]);
}

TEST_F(Notifications, TheWorkerRaisesTheReceivedEventOnItsOwn) {
  // A positive interval, here 10 ms, lets the service's own worker look for due reminders; this
  // test depends on that rather than on check_due().
  auto s = std::make_unique<NotificationService>(folder, NotificationScript{.poll_interval_seconds = 0.01});
  s->start();
  s->set_permission(NotificationPermission::Allowed);
  ASSERT_TRUE(s->register_channel({.id = "default_channel"}));
  ASSERT_GT(s->schedule(reminder(1), "default_channel"), 0);
  // Atomic because the callback writes them on the worker's thread while the test reads them here.
  std::atomic<int> received{0};
  std::atomic<bool> on_test_thread{false};
  const auto test_thread = std::this_thread::get_id();
  Connection c = s->on_received([&](const ScheduledNotification&) {
    if (std::this_thread::get_id() == test_thread) on_test_thread = true;
    ++received;
  });
  // Real time for about three polls. The fake clock stands still, so nothing may be delivered yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(received, 0);
  fake.advance(2 * 24 * 3600.0);
  // Waits up to 500 * 10 ms = 5 seconds but leaves at the first delivery.
  for (int i = 0; i < 500 && received == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Leaves the worker a few more polls, so that a second delivery of the same reminder would show
  // up in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(received, 1);
  EXPECT_FALSE(on_test_thread);
  EXPECT_EQ(s->check_due(), 0u);
}

TEST_F(Notifications, PermissionRequestsArePendingUntilTheScriptedAnswer) {
  for (NotificationPermission answer : {NotificationPermission::Allowed, NotificationPermission::Denied}) {
    SCOPED_TRACE(to_string(answer));
    std::error_code ec;
    // Removes what the previous round stored; otherwise the second round would start with an
    // answer already given instead of NotRequested.
    std::filesystem::remove_all(folder, ec);
    {
      NotificationService s(folder,
                            {.request_answer = answer, .request_delay_seconds = 0.5, .poll_interval_seconds = 0.0});
      s.start();
      EXPECT_EQ(s.permission(), NotificationPermission::NotRequested);
      auto request = s.request_permission();
      EXPECT_EQ(request->status(), NotificationPermission::Pending);
      // A second call while the dialog is open returns the same request object, so both callers
      // see the one answer.
      EXPECT_EQ(s.request_permission(), request);  // one dialog at a time
      fake.advance(0.4);
      EXPECT_EQ(request->status(), NotificationPermission::Pending);
      // 0.4 + 0.2 = 0.6 seconds in total, past the scripted delay of 0.5. The status follows the
      // clock without any further call to the service.
      fake.advance(0.2);
      EXPECT_EQ(request->status(), answer);
      EXPECT_EQ(s.permission(), answer);
    }
    NotificationService restarted(folder, {.poll_interval_seconds = 0.0});
    restarted.start();
    EXPECT_EQ(restarted.permission(), answer);
    // Once allowed, a request answers at once without a dialog.
    if (answer == NotificationPermission::Allowed) {
      // The clock is not advanced here, so the answer has to be there at once.
      EXPECT_EQ(restarted.request_permission()->status(), NotificationPermission::Allowed);
    }
  }
}

TEST_F(Notifications, RefusedCallsReportFailure) {
  LogCapture log;
  // Not started yet: the four calls below must all be refused for that reason alone.
  NotificationService before(folder, {.poll_interval_seconds = 0.0});
  EXPECT_EQ(before.schedule(reminder(1), "default_channel"), NotificationService::kInvalidId);
  // Even a refused request returns an object, already answered with Denied, so a caller can read
  // its status without a null check.
  EXPECT_EQ(before.request_permission()->status(), NotificationPermission::Denied);
  EXPECT_FALSE(before.register_channel({.id = "default_channel"}));
  EXPECT_FALSE(before.launch_intent());

  before.start();
  // Registering a channel works without permission. With the channel in place, the next refusal
  // can only come from the missing permission, and the one after that from the unknown channel.
  ASSERT_TRUE(before.register_channel({.id = "default_channel"}));
  EXPECT_EQ(before.schedule(reminder(1), "default_channel"), NotificationService::kInvalidId);  // no permission
  before.set_permission(NotificationPermission::Allowed);
  EXPECT_EQ(before.schedule(reminder(1), "unknown_channel"), NotificationService::kInvalidId);
  EXPECT_FALSE(before.register_channel({.id = "other", .group = "NoSuchGroup"}));
  EXPECT_TRUE(before.scheduled().empty());
}

TEST_F(Notifications, CancellingOneOrAllIsKept) {
  std::vector<int> ids;
  {
    auto s = ready();
    for (int d : {1, 2, 3}) ids.push_back(s->schedule(reminder(d), "default_channel"));
    EXPECT_TRUE(s->cancel(ids[1]));
    EXPECT_FALSE(s->cancel(ids[1]));
    // An id that was not handed out is reported as false, just like one that is already cancelled.
    EXPECT_FALSE(s->cancel(9999));
  }
  {
    NotificationService s(folder, {.poll_interval_seconds = 0.0});
    s.start();
    // The list comes from a new service, so the cancellation reached the file; the remaining two
    // keep their ids and their order.
    auto listed = s.scheduled();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, ids[0]);
    EXPECT_EQ(listed[1].id, ids[2]);
    s.cancel_all();
  }
  NotificationService s(folder, {.poll_interval_seconds = 0.0});
  s.start();
  EXPECT_TRUE(s.scheduled().empty());
}

TEST_F(Notifications, WhatFellDueWhileTheGameWasOffIsDeliveredSilentlyAndCanLaunchTheApp) {
  int id = 0;
  {
    auto s = ready();
    // After the eight days that pass below, this reminder is a day overdue while the one for day
    // 14 still has six days to go.
    id = s->schedule(reminder(7), "default_channel");
    s->schedule(reminder(14), "default_channel");
  }
  fake.advance(8 * 24 * 3600.0);
  // The launch intent in the script plays the part of the player opening the game from that
  // notification.
  NotificationService s(folder, {.poll_interval_seconds = 0.0, .launch_intent = "Return7"});
  int received = 0;
  // Connected before start(), so that an event raised while the overdue reminder is sorted out
  // would be counted.
  Connection c = s.on_received([&](const ScheduledNotification&) { ++received; });
  s.start();
  // start() has already moved the overdue reminder to the delivered list, so nothing is left for
  // this check.
  EXPECT_EQ(s.check_due(), 0u);
  EXPECT_EQ(received, 0);
  ASSERT_EQ(s.scheduled().size(), 1u);
  ASSERT_EQ(s.delivered().size(), 1u);
  auto launch = s.launch_intent();
  // The intent is matched to the stored notification, so the result carries its id and not just
  // the text.
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->id, id);
  EXPECT_EQ(launch->notification.intent_data, "Return7");
}

// Reduces a list to its intent texts in the same order, so that one comparison checks both content
// and order.
std::vector<std::string> intents(const std::vector<ScheduledNotification>& list) {
  std::vector<std::string> out;
  for (const auto& n : list) out.push_back(n.notification.intent_data);
  return out;
}

// Binary mode keeps the bytes exactly as given, and the old content is dropped. The stream is a
// temporary, closed at the end of the statement, so the file is complete before a service reads
// it.
void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(Notifications, DamageLosesOnlyTheNotificationItTouchesAndTheFileIsKeptAside) {
  {
    auto s = ready();
    for (int d : {1, 2, 3}) s->schedule(reminder(d), "default_channel");
  }
  const auto file = folder / NotificationService::kFileName;
  std::string text = read_text_file(file).value_or("");
  const auto at = text.find("\"k\":\"scheduled/0\"");  // the first reminder's line
  ASSERT_NE(at, std::string::npos) << text;
  // Flips a single bit beyond the 17 characters matched above, so the length of the file and the
  // key stay as they were.
  text[at + 24] = static_cast<char>(text[at + 24] ^ 0x10);
  put_file(file, text);

  LogCapture log;
  {
    NotificationService s(folder, {.poll_interval_seconds = 0.0});
    s.start();
    // Only the reminder whose line was changed is gone; the permission, the group and the channel
    // are read from the same file and survive.
    EXPECT_EQ(intents(s.scheduled()), (std::vector<std::string>{"Return2", "Return3"}));
    EXPECT_EQ(s.permission(), NotificationPermission::Allowed);
    EXPECT_EQ(s.channel_groups().size(), 1u);
    ASSERT_EQ(s.channels().size(), 1u);
    EXPECT_EQ(s.channels()[0].name, "Default Channel");
    EXPECT_TRUE(log.contains("damaged"));
  }
  // The copy put aside holds the damaged bytes unchanged, not a repaired version.
  EXPECT_EQ(read_text_file(folder / (std::string(NotificationService::kFileName) + ".corrupt-1")), text);
  // The next save wrote a whole file again.
  LogCapture clean;
  NotificationService s(folder, {.poll_interval_seconds = 0.0});
  s.start();
  EXPECT_EQ(clean.count(LogLevel::Warning), 0u);
  EXPECT_EQ(intents(s.scheduled()), (std::vector<std::string>{"Return2", "Return3"}));
}

TEST_F(Notifications, AnUnreadableFileFallsBackToThePreviousSaveAndIsKeptAside) {
  const std::pair<const char*, std::string> spoilt[] = {
      {"not a store at all", "{ not json"},
      {"emptied", ""},
      {"garbage", "\x01\x02\xff garbage"},
  };
  for (const auto& [name, bytes] : spoilt) {
    SCOPED_TRACE(name);
    std::error_code ec;
    // Each round starts from an empty folder, so the copy put aside is again the first one and
    // ends in ".corrupt-1".
    std::filesystem::remove_all(folder, ec);
    {
      auto s = ready();
      // Each schedule() saves, so after the next call the previous generation holds this reminder
      // alone. That is why "Return1" returns and "Return2" does not.
      s->schedule(reminder(1), "default_channel");
      s->schedule(reminder(2), "default_channel");  // the save that is lost
    }
    put_file(folder / NotificationService::kFileName, bytes);
    LogCapture log;
    NotificationService s(folder, {.poll_interval_seconds = 0.0});
    s.start();
    EXPECT_TRUE(log.contains("unreadable"));
    EXPECT_TRUE(log.contains("previous generation"));
    EXPECT_EQ(intents(s.scheduled()), std::vector<std::string>{"Return1"});
    EXPECT_EQ(s.permission(), NotificationPermission::Allowed);
    EXPECT_EQ(s.channels().size(), 1u);
    EXPECT_EQ(read_text_file(folder / (std::string(NotificationService::kFileName) + ".corrupt-1")), bytes);
  }
}

TEST_F(Notifications, TheJsonFileOfEarlierVersionsLoadsAndMovesToTheStoreFile) {
  std::filesystem::create_directories(folder);
  const auto legacy = folder / NotificationService::kLegacyFileName;
  // One entry of the old JSON format. The days feed both the fire time and the intent text, so
  // item(3, 2) has id 3, is due in two days and reads "Return2".
  auto item = [&](int id, int days) {
    return R"({"id": )" + std::to_string(id) + R"(, "channel": "default_channel", "title": "Come back", "text": "t",)" +
           R"( "fire_time": ")" + format_round_trip_utc(reminder(days).fire_time) +
           R"(", "small_icon": "", "large_icon": "", "intent_data": "Return)" + std::to_string(days) + R"("})";
  };
  // The scheduled entries are written with the later one first, while the service is expected to
  // list "Return1" before "Return2". The delivered entry was due a day ago.
  put_file(legacy, R"({"version": 1, "next_id": 9, "permission": "Allowed",)"
                   R"( "groups": [{"id": "Main", "name": "Main notifications", "description": ""}],)"
                   R"( "channels": [{"id": "default_channel", "name": "Default Channel", "group": "Main",)"
                   R"( "importance": 4, "enable_lights": true}],)"
                   R"( "scheduled": [)" +
                       item(3, 2) + ", " + item(2, 1) + R"(], "delivered": [)" + item(1, -1) + "]}");
  // The first run reads the JSON file and leaves a store file in its place; the second run must
  // find the same state in that one.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "from the JSON file" : "from the store file it became");
    LogCapture log;
    NotificationService s(folder, {.poll_interval_seconds = 0.0});
    s.start();
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
    std::vector<std::string> expected{"Return1", "Return2"};
    if (run == 1) expected.push_back("Return5");  // scheduled in the first run
    EXPECT_EQ(intents(s.scheduled()), expected);
    EXPECT_EQ(intents(s.delivered()), std::vector<std::string>{"Return-1"});
    ASSERT_EQ(s.channels().size(), 1u);
    // The number 4 in the JSON file is expected to arrive as High.
    EXPECT_EQ(s.channels()[0].importance, NotificationImportance::High);
    EXPECT_TRUE(s.channels()[0].enable_lights);
    EXPECT_EQ(s.permission(), NotificationPermission::Allowed);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_TRUE(std::filesystem::exists(folder / NotificationService::kFileName));
    if (run == 0) {
      // The highest id in the file is 3, but numbering continues from the stored next_id of 9, so
      // ids used earlier and since removed are not given out again.
      EXPECT_EQ(s.schedule(reminder(5), "default_channel"), 9);  // ids go on from next_id
    }
  }

  // One that cannot be read is kept aside, not overwritten.
  std::error_code ec;
  // Clears the store file from the runs above, so that the old format is again the only thing to
  // load.
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  put_file(legacy, "{ not json");
  LogCapture log;
  NotificationService s(folder, {.poll_interval_seconds = 0.0});
  s.start();
  EXPECT_TRUE(log.contains("unreadable"));
  EXPECT_TRUE(s.scheduled().empty());
  EXPECT_EQ(read_text_file(folder / (std::string(NotificationService::kLegacyFileName) + ".corrupt-1")),
            std::string("{ not json"));
}

}  // namespace
