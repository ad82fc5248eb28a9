#pragma once
// The persistent key-value store: int, float and string values under string keys.
//
// Values live in memory; flush() writes them all to one file in the data folder. The write is atomic
// (temporary file, fsync, rename), so a process killed at any instant leaves the previous file or the
// new one. The loop flushes on scene changes and on quit; callers flush after saving something that
// must not be lost.
//
// File format (UTF-8 JSON, one entry per key):
//   {"version": 1,
//    "entries": {"Coins": {"t": "i", "v": 250},
//                "Game_MusicVolume": {"t": "f", "v": "0.75"},
//                "SelectedSkin": {"t": "s", "v": "Carn_Red"},
//                "Raw": {"t": "b", "v": "ff00"}}}
//   "i": a 32-bit integer as a JSON number.
//   "f": a 32-bit float as text in the shortest form that reads back to the same bits ("0.1",
//        "1e+30", "-0", "inf", "nan"), written and read without the C locale, so a comma-decimal user
//        locale changes nothing.
//   "s": a string that is valid UTF-8.
//   "b": a string value that is not valid UTF-8, as lower-case hex of its bytes (read back as a string).
// Loading keeps every well-formed entry and drops each malformed one with a warning naming the file and
// the key. A file that cannot be read as a store at all (not JSON, not UTF-8, another version, no
// entries object) is renamed to "<file>.corrupt-<n>" so nothing is lost, and the store starts empty.
//
// Reading a key with the wrong kind's getter returns the default and changes nothing. Setting a key
// replaces its value whatever kind it had. Keys are any non-empty valid UTF-8 text; a set with another
// key is refused with a warning.
//
// Main thread only.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class KeyValueStore {
 public:
  static constexpr std::string_view kDefaultFileName = "prefs.json";

  enum class Kind { Int, Float, String };

  // Opens (and reads) the store file `file_name` in `folder`. The folder is created on the first
  // flush if it does not exist yet.
  explicit KeyValueStore(std::filesystem::path folder, std::string_view file_name = kDefaultFileName);
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  int get_int(std::string_view key, int default_value = 0) const;
  float get_float(std::string_view key, float default_value = 0.0f) const;
  std::string get_string(std::string_view key, std::string_view default_value = {}) const;

  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);

  bool has_key(std::string_view key) const;
  // The kind stored under `key`, or nothing when absent.
  std::optional<Kind> kind(std::string_view key) const;
  void delete_key(std::string_view key);
  void delete_all();

  // Writes the file when anything changed since the last write. False (with a warning) when the write
  // failed; the changes stay pending and the next flush tries again.
  bool flush();
  bool has_unsaved_changes() const { return dirty_; }

  std::size_t size() const { return values_.size(); }
  // Every key, sorted.
  std::vector<std::string> keys() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  using Value = std::variant<int, float, std::string>;

  void load();
  void set(std::string_view key, Value value);
  std::string serialize() const;

  std::filesystem::path path_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

const char* to_string(KeyValueStore::Kind kind);

}  // namespace engine
