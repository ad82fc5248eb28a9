/*
 * Exercises the process-wide application object: its identifier and data folder, the key-value
 * store kept there, URL opening, screen and device settings, and the parser that reads total
 * memory. Because that object is shared, the fixture resets it around each test, and some tests
 * also reset it midway to stand for a restart. Small scope guards supply temporary folders and
 * changed environment variables and undo them on exit. The order of calls matters: configure picks
 * the folder that the store is then opened from, and a reset discards whatever was not flushed.
 */
#include "engine/platform/application.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace {

namespace fs = std::filesystem;
using engine::app;
using engine::Application;
using engine::LogCapture;
using engine::LogLevel;

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "zevo-app-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer with the name it made, so the string is the
    // real path only after success. On failure path_ stays empty and the destructor removes
    // nothing.
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload that takes an error code is used so that a failed removal does not throw out of
    // the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets (or clears) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because the pointer from getenv may stop being valid
    // once setenv runs. An empty optional means that the variable was not set, which differs from
    // set but empty.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::reset_app(); }
  void TearDown() override { engine::reset_app(); }
};

TEST_F(ApplicationTest, IdentifierAndDataFolder) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(Application::default_data_folder("com.tarnwick.spino"), fs::path("/xdg/data/zevo/com.tarnwick.spino"));
  }
  // XDG_DATA_HOME counts only when it holds an absolute path. Unset, empty and relative values all
  // fall back to .local/share under HOME.
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/path"}) {
    ScopedEnv xdg("XDG_DATA_HOME", ignored);
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(Application::default_data_folder("com.tarnwick.spino"),
              fs::path("/home/player/.local/share/zevo/com.tarnwick.spino"));
  }

  ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
  // The variable is set before the reset, so the fresh object works out its default folder under
  // /xdg/data.
  engine::reset_app();
  EXPECT_EQ(app().identifier(), "com.tarnwick.carnotaurus");
  EXPECT_EQ(app().data_folder(), fs::path("/xdg/data/zevo/com.tarnwick.carnotaurus"));
  EXPECT_TRUE(app().configure("com.tarnwick.trex.dinosaur"));
  EXPECT_EQ(app().data_folder(), fs::path("/xdg/data/zevo/com.tarnwick.trex.dinosaur"));
  // A folder given here is used as it stands, with neither the zevo part nor the identifier added.
  EXPECT_TRUE(app().configure("com.tarnwick.raptor", "/given/dir"));
  EXPECT_EQ(app().identifier(), "com.tarnwick.raptor");
  EXPECT_EQ(app().data_folder(), fs::path("/given/dir"));

  // An identifier becomes a folder name: nothing that could leave the data root is taken.
  for (const char* bad : {"", "..", "../etc", "com/tarnwick", ".hidden", "with space", "tab\tid"}) {
    LogCapture log;
    EXPECT_FALSE(app().configure(bad)) << bad;
    EXPECT_EQ(log.count(LogLevel::Warning), 1u) << bad;
  }
  // A refused identifier changes nothing: both the name and the folder from the last accepted call
  // remain.
  EXPECT_EQ(app().identifier(), "com.tarnwick.raptor");
  EXPECT_EQ(app().data_folder(), fs::path("/given/dir"));
}

TEST_F(ApplicationTest, TheStoreLivesInTheDataFolderAndIsSavedBeforeAMove) {
  TempFolder first, second;
  ASSERT_TRUE(app().configure("com.tarnwick.carnotaurus", first.path()));
  EXPECT_TRUE(app().flush_store());  // nothing open yet
  app().store().set_int("Coins", 250);
  ASSERT_TRUE(app().flush_store());
  // Gems is left unflushed on purpose: it can be found in the first folder later only if the move
  // itself saves it.
  app().store().set_int("Gems", 3);
  // Moving to another folder saves the open store first, then opens the new folder's own store.
  ASSERT_TRUE(app().configure("com.tarnwick.carnotaurus", second.path()));
  EXPECT_FALSE(app().store().has_key("Coins"));
  app().store().set_string("SelectedSkin", "Carn_Blue");
  app().store().flush();
  // This is set after the flush, and the reset that follows must lose it, unlike the move above.
  app().store().set_int("unsaved", 1);

  engine::reset_app();  // drops unsaved changes, like a killed process
  ASSERT_TRUE(app().configure("com.tarnwick.carnotaurus", first.path()));
  EXPECT_EQ(app().store().get_int("Coins"), 250);
  EXPECT_EQ(app().store().get_int("Gems"), 3);
  ASSERT_TRUE(app().configure("com.tarnwick.carnotaurus", second.path()));
  EXPECT_EQ(app().store().get_string("SelectedSkin"), "Carn_Blue");
  EXPECT_FALSE(app().store().has_key("unsaved"));
}

TEST_F(ApplicationTest, OnlyPlainHttpAndHttpsUrlsAreOpened) {
  const std::vector<const char*> accepted = {
      "http://example.com",
      "https://example.com/path?q=1&r=a%20b#frag",
      "HTTPS://Example.COM/",
      "https://play.example.com/store/apps/details?id=com.tarnwick.carnotaurus",
      "http://127.0.0.1:8080/api/ad/7/click",
      "http://[::1]:80/",
      "https://user@example.com/",
  };
  // These fail for different reasons: another scheme, a missing host, a bad port or bracket,
  // spaces, control or non-ASCII characters, a backslash, and sheer length. The entry with an
  // explicit length needs it, since building a string from the bare literal would stop at the NUL.
  const std::vector<std::string> refused = {
      "",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "JavaScript://example.com/%0aalert(1)",
      "data:text/html,<b>x</b>",
      "mailto:someone@example.com",
      "ftp://example.com/",
      "intent://scan/#Intent;scheme=zxing;end",
      "http://",
      "https://",
      "http:example.com",
      "//example.com",
      "http:///path",
      "http://:80/",
      "http://host:/",
      "http://host:http/",
      "http://[::1/",
      " http://example.com",
      "http:// example.com",
      "http://exa mple.com/",
      "http://example.com/a b",
      "http://example.com/\n--new-window",
      "http://example.com\r\nHost: evil",
      "http://example.com/\t",
      std::string("http://example.com/\0x", 20),
      "http://ex\xc3\xa4mple.com/",
      "http://example.com\\@evil.com/",
      "https://example.com/" + std::string(9000, 'a'),
  };

  std::vector<std::string> handed;
  bool succeed = true;
  // The lambda holds references to handed and succeed, so changing succeed later changes what the
  // opener reports.
  app().set_url_opener([&](const std::string& url) {
    handed.push_back(url);
    return succeed;
  });
  LogCapture log;
  for (const char* url : accepted) EXPECT_TRUE(app().open_url(url)) << url;
  for (const std::string& url : refused) EXPECT_FALSE(app().open_url(url)) << url;
  // One warning per refused URL, and none for the accepted ones.
  EXPECT_EQ(log.count(LogLevel::Warning), refused.size());
  EXPECT_FALSE(log.contains("\n--new-window"));  // log lines show controls escaped

  const std::vector<std::string> accepted_strings(accepted.begin(), accepted.end());
  // The opener gets the accepted URLs in order and exactly as written, capitals included; no
  // refused one reaches it.
  EXPECT_EQ(handed, accepted_strings);
  EXPECT_EQ(app().opened_urls(), accepted_strings);
  EXPECT_EQ(app().refused_urls(), refused);

  succeed = false;  // the opener's failure is the caller's failure
  EXPECT_FALSE(app().open_url("https://example.com/"));

  // Without an opener (tests, headless runs) nothing can open the URL: that is a failure.
  engine::reset_app();
  EXPECT_FALSE(app().open_url("https://example.com/"));
  EXPECT_FALSE(app().open_url("file:///x"));
  // The list records URLs that passed the rules, even though no opener was there to take this one.
  // The file URL is absent.
  EXPECT_EQ(app().opened_urls(), std::vector<std::string>{"https://example.com/"});
  // The desktop opener applies the scheme rule itself, so calling it directly does not get round
  // the rule.
  EXPECT_FALSE(engine::open_url_in_desktop_browser("file:///etc/passwd"));
  // A system without the opener program: the desktop's opener reports the failure.
  TempFolder empty_bin;
  // PATH names only an empty folder, so no program can be found. The guard is declared after the
  // folder and is destroyed first, which restores PATH before the folder is deleted.
  ScopedEnv path("PATH", empty_bin.path().c_str());
  EXPECT_FALSE(engine::open_url_in_desktop_browser("https://example.com/"));
}

TEST_F(ApplicationTest, ScreenDeviceAndLoopSettings) {
  EXPECT_EQ(app().screen_width(), 1280);
  EXPECT_EQ(app().screen_height(), 720);
  app().set_screen_size(2400, 1080);
  EXPECT_EQ(app().safe_area().width, 2400.0f);  // the whole screen until told otherwise
  EXPECT_EQ(app().safe_area().height, 1080.0f);
  // The values are x, y, width and height: 80 + 2240 = 2320, which leaves 80 free on either side
  // of the 2400 wide screen.
  app().set_safe_area({80.0f, 0.0f, 2240.0f, 1080.0f});
  EXPECT_EQ(app().safe_area().x, 80.0f);
  EXPECT_EQ(app().safe_area().width, 2240.0f);

  // The device is read from the machine; tests pin the values they need.
  EXPECT_GT(app().system_memory_mb(), 0);
  EXPECT_GT(app().graphics_memory_mb(), 0);
  EXPECT_GT(app().shader_level(), 0);
  app().set_system_memory_mb(3072);
  app().set_graphics_memory_mb(1025);
  app().set_shader_level(30);
  EXPECT_EQ(app().system_memory_mb(), 3072);
  EXPECT_EQ(app().graphics_memory_mb(), 1025);
  EXPECT_EQ(app().shader_level(), 30);

  EXPECT_EQ(app().target_frame_rate(), -1);
  app().set_target_frame_rate(45);
  app().set_sleep_timeout(Application::kNeverSleep);
  EXPECT_FALSE(app().quit_requested());
  // Quitting only raises a flag for the loop to read; the process goes on, and the reset below
  // clears the flag.
  app().quit();
  EXPECT_TRUE(app().quit_requested());

  engine::reset_app();
  EXPECT_EQ(app().screen_width(), 1280);
  EXPECT_EQ(app().safe_area().width, 1280.0f);
  EXPECT_EQ(app().target_frame_rate(), -1);
  EXPECT_EQ(app().sleep_timeout(), Application::kSystemSleepSetting);
  EXPECT_FALSE(app().quit_requested());
  // The pinned 3072 is gone after the reset, and the value comes from the machine again.
  EXPECT_EQ(app().system_memory_mb(), engine::probe_device().system_memory_mb);
}

TEST(DeviceProbe, ReadsTotalMemoryFromMeminfo) {
  // The kB figure is divided by 1024 and rounded down: 16314236 / 1024 is about 15931.9, so 15931.
  EXPECT_EQ(engine::meminfo_total_mb("MemTotal:       16314236 kB\nMemFree:  1 kB\n"), 15931);
  EXPECT_EQ(engine::meminfo_total_mb("MemFree:  1 kB\nMemTotal: 3145728 kB\n"), 3072);
  EXPECT_EQ(engine::meminfo_total_mb("MemTotal: 3145728 kB"), 3072);
  // A missing or unreadable total gives no value instead of 0, so a caller can tell "unknown" from
  // a real size. The unit must be kB as well, as the last case shows.
  EXPECT_EQ(engine::meminfo_total_mb(""), std::nullopt);
  EXPECT_EQ(engine::meminfo_total_mb("MemFree: 1 kB\n"), std::nullopt);
  EXPECT_EQ(engine::meminfo_total_mb("MemTotal: lots\n"), std::nullopt);
  EXPECT_EQ(engine::meminfo_total_mb("MemTotal: 3145728 pages\n"), std::nullopt);
}

}  // namespace
