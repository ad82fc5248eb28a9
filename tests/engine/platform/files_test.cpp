/*
 * Exercises the helpers of files.hpp on a real folder: whole-file reads and writes, listing,
 * folder creation, removal, snapshots and setting damaged files aside. Each test owns a
 * TempFolder, builds its paths below it and checks what a helper did by reading or listing the
 * folder afterwards. Helpers that fail answer with false or an empty optional, and the failure
 * tests pair that with the error text and, through LogCapture, with the log. Steps within a test
 * build on each other, so their order matters.
 */
#include "engine/platform/files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace {

namespace fs = std::filesystem;
using engine::FolderEntry;
using engine::LogCapture;
using engine::LogLevel;

// Owns a fresh folder for one test and deletes it with everything in it afterwards. If mkdtemp
// fails, path_ stays empty and the destructor removes nothing.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "zevo-files-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    // With an error_code, remove_all reports file system errors there instead of throwing, which
    // in a destructor would end the process.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Files, WholeFilesRoundTripAndWritesReplaceAtomically) {
  TempFolder dir;
  const fs::path text_path = dir.path() / "nested" / "deeper" / "ad_full.json";
  ASSERT_TRUE(engine::write_text_file(text_path, "{\"id\": 1}\n"));  // missing folders are made
  EXPECT_EQ(engine::read_text_file(text_path), "{\"id\": 1}\n");
  // The new text is shorter than the old: overwriting in place without truncating would leave
  // "short: 1}" and a newline.
  ASSERT_TRUE(engine::write_text_file(text_path, "short"));
  EXPECT_EQ(engine::read_text_file(text_path), "short");

  // i * 7 alone repeats every 256 bytes; adding i >> 9 shifts the pattern by one in each 512-byte
  // block, so a swapped or repeated block shows. Byte 0 is 0, byte 512 is 3584 + 1, stored as 1.
  std::vector<std::uint8_t> bytes(200000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  const fs::path bin = dir.path() / "blob.png";
  ASSERT_TRUE(engine::write_binary_file(bin, bytes));
  EXPECT_EQ(engine::read_binary_file(bin), bytes);

  ASSERT_TRUE(engine::write_binary_file(dir.path() / "empty", {}));
  // An empty file is a success with no bytes; a failed read would be an empty optional, which does
  // not equal an empty vector.
  EXPECT_EQ(engine::read_binary_file(dir.path() / "empty"), std::vector<std::uint8_t>{});

  // No temporary files are left behind by the writes.
  EXPECT_EQ(engine::list_folder(dir.path()),
            (std::vector<FolderEntry>{{"blob.png", false}, {"empty", false}, {"nested", true}}));
  EXPECT_EQ(engine::list_folder(dir.path() / "nested" / "deeper"), (std::vector<FolderEntry>{{"ad_full.json", false}}));
}

TEST(Files, FailuresAreReportedWithThePath) {
  TempFolder dir;
  const fs::path missing = dir.path() / "nothing.json";
  ASSERT_TRUE(engine::write_text_file(dir.path() / "file", "x"));
  ASSERT_TRUE(engine::make_folders(dir.path() / "folder"));

  struct Case {
    const char* name;
    std::function<bool(std::string*)> call;
    std::string path_in_message;
    bool logged;  // a missing file is an ordinary outcome and not logged
  };
  // The limit case allows 0 bytes and the file holds one, "x", so it fails on size although the
  // file is there.
  const std::vector<Case> cases = {
      {"read a missing file", [&](std::string* e) { return engine::read_text_file(missing, e).has_value(); },
       missing.string(), false},
      {"list a missing folder", [&](std::string* e) { return engine::list_folder(missing, e).has_value(); },
       missing.string(), false},
      {"read a folder", [&](std::string* e) { return engine::read_binary_file(dir.path() / "folder", e).has_value(); },
       (dir.path() / "folder").string(), true},
      {"read beyond the limit",
       [&](std::string* e) { return engine::read_text_file(dir.path() / "file", e, 0).has_value(); },
       (dir.path() / "file").string(), true},
      {"write under a file", [&](std::string* e) { return engine::write_text_file(dir.path() / "file" / "x", "y", e); },
       (dir.path() / "file" / "x").string(), true},
      {"write over a folder", [&](std::string* e) { return engine::write_text_file(dir.path() / "folder", "y", e); },
       (dir.path() / "folder").string(), true},
      {"make a folder over a file", [&](std::string* e) { return engine::make_folders(dir.path() / "file", e); },
       (dir.path() / "file").string(), true},
      {"list a file", [&](std::string* e) { return engine::list_folder(dir.path() / "file", e).has_value(); },
       (dir.path() / "file").string(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case so that the count below covers this case alone.
    LogCapture log;
    std::string error;
    EXPECT_FALSE(c.call(&error));
    EXPECT_NE(error.find(c.path_in_message), std::string::npos) << error;
    EXPECT_EQ(log.count(LogLevel::Warning), c.logged ? 1u : 0u);
  }
  // Failed writes leave what was there untouched.
  EXPECT_EQ(engine::read_text_file(dir.path() / "file"), "x");
  EXPECT_TRUE(engine::folder_exists(dir.path() / "folder"));
}

TEST(Files, ExistsRemoveAndFolders) {
  TempFolder dir;
  const fs::path f = dir.path() / "MainTerrain.data";
  const fs::path sub = dir.path() / "a" / "b";
  EXPECT_FALSE(engine::file_exists(f));
  ASSERT_TRUE(engine::write_text_file(f, "1\n2\n"));
  ASSERT_TRUE(engine::make_folders(sub));
  EXPECT_TRUE(engine::make_folders(sub));  // already there
  EXPECT_TRUE(engine::file_exists(f));
  EXPECT_FALSE(engine::folder_exists(f));
  EXPECT_TRUE(engine::folder_exists(sub));
  EXPECT_FALSE(engine::file_exists(sub));

  LogCapture log;
  // remove_file accepts a folder when it is empty, as sub shows below, so a wrong path does not
  // take a whole tree with it.
  EXPECT_FALSE(engine::remove_file(dir.path() / "a"));  // not empty
  EXPECT_TRUE(engine::folder_exists(sub));
  EXPECT_TRUE(engine::remove_file(f));
  EXPECT_FALSE(engine::file_exists(f));
  EXPECT_TRUE(engine::remove_file(f));  // already gone
  EXPECT_TRUE(engine::remove_file(sub));
  EXPECT_EQ(engine::list_folder(dir.path() / "a"), std::vector<FolderEntry>{});
}

}  // namespace

namespace {

TEST(Files, SnapshotsStayAsTheyWereAndDamagedFilesGoAsideWithoutOverwriting) {
  TempFolder dir;
  const fs::path file = dir.path() / "state";
  const fs::path kept = dir.path() / "state.prev";
  ASSERT_TRUE(engine::write_text_file(file, "first"));
  ASSERT_TRUE(engine::snapshot_file(file, kept));
  ASSERT_TRUE(engine::write_text_file(file, "second"));
  ASSERT_TRUE(engine::snapshot_file(file, kept));  // replaces the older snapshot
  ASSERT_TRUE(engine::write_text_file(file, "third"));
  // Writes replace the file, so the snapshot keeps what it was given.
  EXPECT_EQ(engine::read_text_file(kept), "second");
  EXPECT_EQ(engine::read_text_file(file), "third");
  {
    LogCapture log;
    EXPECT_FALSE(engine::snapshot_file(dir.path() / "absent", dir.path() / "absent.prev"));
    EXPECT_FALSE(fs::exists(dir.path() / "absent.prev"));
  }

  // Each damaged file takes the next free name; earlier ones are never overwritten.
  EXPECT_EQ(engine::keep_copy_aside(file, "copy one"), dir.path() / "state.corrupt-1");
  // set_file_aside moves the file, which frees its name for the next write; keep_copy_aside wrote
  // the given text and left the file in place.
  EXPECT_EQ(engine::set_file_aside(file), dir.path() / "state.corrupt-2");
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(engine::write_text_file(file, "fourth"));
  EXPECT_EQ(engine::set_file_aside(file), dir.path() / "state.corrupt-3");
  EXPECT_EQ(engine::read_text_file(dir.path() / "state.corrupt-1"), "copy one");
  EXPECT_EQ(engine::read_text_file(dir.path() / "state.corrupt-2"), "third");
  EXPECT_EQ(engine::read_text_file(dir.path() / "state.corrupt-3"), "fourth");
  LogCapture log;
  std::string error;
  // The last set_file_aside took the file away, so there is nothing left to move.
  EXPECT_FALSE(engine::set_file_aside(file, &error));
  EXPECT_NE(error.find("state"), std::string::npos);
}

}  // namespace
