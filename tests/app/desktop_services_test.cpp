// The platform services as the game's start-up makes them for its data folder.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/game_run.hpp"
#include "engine/core/executor.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::platform_services;

// Binary mode keeps the bytes as written, so the newline check below sees the real line ending. A
// file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DesktopServices, StartUpRegistersThemAndAnalyticsWritesToTheDataFolderOnceStarted) {
  zevo_test::FreshApp fresh;
  // A fresh application has no services registered, so the non-null pointers checked further down
  // must come from the start-up call.
  ASSERT_EQ(platform_services().ads, nullptr);
  std::string error;
  auto services = start_desktop_services(false, &error);
  ASSERT_TRUE(services) << error;
  // This is a copy taken after registration. The last check asks platform_services() again,
  // because the copy would not show that the registration is gone.
  const engine::PlatformServices s = platform_services();
  ASSERT_NE(s.ads, nullptr);
  ASSERT_NE(s.analytics, nullptr);
  ASSERT_NE(s.notifications, nullptr);
  ASSERT_NE(s.review, nullptr);
  ASSERT_NE(s.http, nullptr);
  EXPECT_TRUE(s.notifications->is_started());
  EXPECT_EQ(services->data_folder(), fresh.folder());

  const auto log_file = fresh.folder() / engine::JsonLinesAnalyticsSink::kFileName;
  // An event sent before the start is refused. The search for "Before:Start" below also shows that
  // it was not held back and written later.
  EXPECT_FALSE(s.analytics->send_design("Before:Start"));
  s.analytics->start();
  engine::MainThreadExecutor& ex = engine::MainThreadExecutor::instance();
  // No world is stepped here, so the test runs the main thread's queued work itself, for at most
  // ten rounds, until the sink reports that it has started.
  for (int frame = 0; frame < 10 && !s.analytics->is_started(); ++frame) ex.run_pending();
  ASSERT_TRUE(s.analytics->is_started());
  EXPECT_TRUE(s.analytics->send_design("EnterScene:GameScene"));
  // The file is read while the services are still alive, so the event has to be on disk without
  // help from a shutdown.
  const std::string written = read_file(log_file);
  EXPECT_NE(written.find("EnterScene:GameScene"), std::string::npos) << written;
  EXPECT_EQ(written.find("Before:Start"), std::string::npos) << written;
  EXPECT_EQ(written.back(), '\n');

  // A run without the desktop's browser has nothing that opens URLs, and says so.
  EXPECT_FALSE(engine::app().open_url("https://example.com/"));
  // Destroying the returned object has to take the services out of the global registration too.
  services.reset();
  EXPECT_EQ(platform_services().ads, nullptr);
}

TEST(DesktopServices, ABadSettingsFileStopsTheStartUpWithItsReason) {
  zevo_test::FreshApp fresh;
  // The temporary stream closes at the end of this statement, so the settings are complete on disk
  // before the start-up reads them.
  std::ofstream(fresh.folder() / engine::kStandInSettingsFile) << R"({"ads": {"video_secs": 9}})";
  std::string error;
  EXPECT_FALSE(start_desktop_services(true, &error));
  // The reason gives the full path of the key, here video_secs inside ads, and a failed start
  // leaves no ads service registered.
  EXPECT_NE(error.find("$.ads.video_secs: unknown key"), std::string::npos) << error;
  EXPECT_EQ(platform_services().ads, nullptr);
}

}  // namespace
