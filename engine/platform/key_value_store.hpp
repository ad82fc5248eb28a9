#pragma once
// The persistent key-value store: int, float and string values under string keys.
//
// Values live in memory; flush() writes them all to one file in the data folder. The write is atomic
// (temporary file, fsync, rename), so a process killed at any instant leaves the previous file or the
// new one. The loop flushes on scene changes and on quit; callers flush after saving something that
// must not be lost.
//
// File format 2: UTF-8 text, one line per entry after a header line, every line with its own CRC-32
// (IEEE, as 8 lower-case hex digits) so that damage stays local to the lines it touches:
//   zevo-store 2 <count> <crc>     the header: format 2, the number of entry lines, the CRC of the
//                                  text before the last space
//   <crc> <entry>                  the CRC of <entry>, one JSON object on one line, e.g.
//       {"k":"Coins","t":"i","v":250}
//       {"k":"Game_MusicVolume","t":"f","v":"0.75"}
//       {"k":"Raw","t":"b","v":"ff00"}
//       {"k":"SelectedSkin","t":"s","v":"Carn_Red"}
// Lines are sorted by key.
//   "i": a 32-bit integer as a JSON number.
//   "f": a 32-bit float as text in the shortest form that reads back to the same bits ("0.1",
//        "1e+30", "-0", "inf", "nan"), written and read without the C locale, so a comma-decimal user
//        locale changes nothing.
//   "s": a string that is valid UTF-8.
//   "b": a string value that is not valid UTF-8, as lower-case hex of its bytes (read back as a string).
// (The default name ends in ".json" because format 1 was one JSON document; it still loads, and the
// next flush writes it as format 2.)
//
// Loading keeps every entry whose line is intact. Lines that fail their checksum and lines missing
// against the header's count (a file cut short) lose only their own entries; a damaged header loses
// nothing but the count. The rest loads, a copy of the damaged file is kept as "<file>.corrupt-<n>"
// and the next flush writes a whole file again. An intact line that is not a valid entry is dropped
// with a warning naming the key. A key found twice is reported; the later line wins.
//
// Each successful flush first keeps the file it replaces as "<file>.prev" (when that file was read
// whole or written by us). A file that cannot be read at all (unreadable, over the size limit, not a
// store, nothing recoverable) is renamed to "<file>.corrupt-<n>" and the previous generation is
// loaded instead; without one the store starts empty. A missing file with a previous generation beside
// it (a run that fell back to it ended before saving) loads that generation too. Nothing damaged is
// ever deleted.
//
// Reading a key with the wrong kind's getter returns the default and changes nothing. Setting a key
// replaces its value whatever kind it had. Keys are any non-empty valid UTF-8 text; a set with another
// key is refused with a warning. The file never grows past kMaxFileBytes (what the loader accepts): a
// set that would take it there is refused with an error and changes nothing.
//
// Not thread-safe: one thread at a time (the game's store is used from the main thread).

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
  // The largest file the loader reads; the game keeps a few thousand short entries.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

  enum class Kind { Int, Float, String };

  // Opens (and reads) the store file `file_name` in `folder`. The folder is created on the first
  // flush if it does not exist yet.
  explicit KeyValueStore(std::filesystem::path folder, std::string_view file_name = kDefaultFileName);
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  int get_int(std::string_view key, int default_value = 0) const;
  float get_float(std::string_view key, float default_value = 0.0f) const;
  std::string get_string(std::string_view key, std::string_view default_value = {}) const;

  // True when the value is stored (or was already); false, with a message, when the key is refused
  // or the file would pass kMaxFileBytes.
  bool set_int(std::string_view key, int value);
  bool set_float(std::string_view key, float value);
  bool set_string(std::string_view key, std::string_view value);

  bool has_key(std::string_view key) const;
  // The kind stored under `key`, or nothing when absent.
  std::optional<Kind> kind(std::string_view key) const;
  void delete_key(std::string_view key);
  void delete_all();

  // Writes the file when anything changed since the last write (or the file on disk is damaged or in
  // an older format). False (with a warning) when the write failed; the changes stay pending and the
  // next flush tries again.
  bool flush();
  bool has_unsaved_changes() const { return dirty_ || rewrite_; }

  std::size_t size() const { return values_.size(); }
  // Every key, sorted.
  std::vector<std::string> keys() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  using Value = std::variant<int, float, std::string>;

  void load();
  bool set(std::string_view key, Value value);
  std::string serialize() const;

  std::filesystem::path path_;
  std::map<std::string, Value, std::less<>> values_;
  std::size_t entry_bytes_ = 0;  // the size of the entry lines flush() would write
  bool dirty_ = false;
  bool rewrite_ = false;       // the file on disk is damaged or in format 1
  bool file_is_good_ = false;  // the file on disk was read whole or written by us: worth keeping as .prev
};

const char* to_string(KeyValueStore::Kind kind);

}  // namespace engine
