/*
 * Tests the key-value store from its setters down to the bytes of prefs.json. The usual flow is to
 * open a store on a TempFolder, set values, flush, then open another store on the same folder and
 * compare what it loads and logs. The damage tests write one known file, spoil copies of it and
 * work out for each copy which entries may be lost. Others cover the older JSON format, the
 * fallback to prefs.json.prev, the size limit and a child process killed while saving. A
 * LogCapture has to exist before the store it watches, because loading happens in the constructor.
 */
#include "engine/platform/key_value_store.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using engine::LogCapture;
using engine::LogLevel;

// Deletes the folder and all that the stores left in it when the test ends, whether it passed or
// not.
class TempFolder {
 public:
  explicit TempFolder(const fs::path& base = fs::temp_directory_path()) {
    std::string tmpl = (base / "zevo-kvs-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Tests compare the whole list, so an unexpected extra file fails them. A folder that can't be
  // listed reads as empty.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : engine::list_folder(path_).value_or(std::vector<engine::FolderEntry>{})) out.push_back(e.name);
    return out;
  }

 private:
  fs::path path_;
};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::size_t problems(const LogCapture& log) { return log.count(LogLevel::Warning) + log.count(LogLevel::Error); }

// Floats that are easily lost on the way through text. 1/3 printed with six digits reads back as
// 0.333333, a different float; a float can need nine significant digits. The list is built once
// and lives until the program ends, so the reference stays valid.
const std::vector<std::pair<std::string, float>>& sample_floats() {
  static const std::vector<std::pair<std::string, float>> floats = {
      {"f_tenth", 0.1f},
      {"f_third", 1.0f / 3.0f},
      {"f_neg_zero", -0.0f},
      {"f_min_denormal", std::numeric_limits<float>::denorm_min()},
      {"f_max", std::numeric_limits<float>::max()},
      {"f_lowest", std::numeric_limits<float>::lowest()},
      {"f_big", 123456789.0f},
      {"f_inf", std::numeric_limits<float>::infinity()},
      {"f_neg_inf", -std::numeric_limits<float>::infinity()},
      {"f_nan", std::numeric_limits<float>::quiet_NaN()},
  };
  return floats;
}

TEST(KeyValueStore, EveryKindSurvivesARestart) {
  TempFolder dir;
  const std::vector<std::pair<std::string, int>> ints = {
      {"Coins", 250}, {"Game_Kill_Carn_2", -1}, {"int_min", INT_MIN}, {"int_max", INT_MAX}, {"zero", 0}};
  // The value with the NUL is built with an explicit length of 3; from the literal alone the
  // string would stop after "a". FF and FE can't occur in UTF-8, so that value does not fit into
  // plain JSON text.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"SelectedSkin", "Carn_Red"},
      {"empty", ""},
      {"Game_Quest_3", "quote\" backslash\\ newline\n tab\t"},
      {"with_nul", std::string("a\0b", 3)},
      {"unicode", "Grüße 漢字 🦖"},
      {"not_utf8", "\xff\xfe\x80 raw"},
      {"Schlüssel mit Leerzeichen", "unicode key"},
  };
  {
    KeyValueStore store(dir.path());
    EXPECT_EQ(store.size(), 0u);
    for (const auto& [k, v] : ints) store.set_int(k, v);
    for (const auto& [k, v] : sample_floats()) store.set_float(k, v);
    for (const auto& [k, v] : strings) store.set_string(k, v);
    EXPECT_TRUE(store.has_unsaved_changes());
    ASSERT_TRUE(store.flush());
    EXPECT_FALSE(store.has_unsaved_changes());
    store.set_int("unflushed", 1);  // never flushed: must not survive
  }
  LogCapture log;
  KeyValueStore store(dir.path());
  EXPECT_EQ(problems(log), 0u);
  EXPECT_EQ(store.size(), ints.size() + sample_floats().size() + strings.size());
  EXPECT_FALSE(store.has_key("unflushed"));
  for (const auto& [k, v] : ints) {
    EXPECT_EQ(store.kind(k), KeyValueStore::Kind::Int) << k;
    // The default 7 is not among the stored values, so a lookup that misses can't pass by luck.
    EXPECT_EQ(store.get_int(k, 7), v) << k;
  }
  for (const auto& [k, v] : sample_floats()) {
    EXPECT_EQ(store.kind(k), KeyValueStore::Kind::Float) << k;
    EXPECT_TRUE(same_bits(store.get_float(k, 7.0f), v)) << k << " read back as " << store.get_float(k);
  }
  for (const auto& [k, v] : strings) {
    EXPECT_EQ(store.kind(k), KeyValueStore::Kind::String) << k;
    EXPECT_EQ(store.get_string(k, "default"), v) << k;
  }
}

TEST(KeyValueStore, AbsentOrWrongKindReadsGiveTheDefaultAndChangeNothing) {
  TempFolder dir;
  KeyValueStore store(dir.path());
  EXPECT_EQ(store.get_int("absent", 7), 7);
  EXPECT_EQ(store.get_float("absent", 2.5f), 2.5f);
  EXPECT_EQ(store.get_string("absent", "dflt"), "dflt");
  EXPECT_FALSE(store.has_key("absent"));
  EXPECT_FALSE(store.has_unsaved_changes());

  store.set_string("s", "12");
  store.set_int("i", 3);
  store.set_float("f", 1.5f);
  // Saved first, so that a true has_unsaved_changes below could come only from the reads.
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(store.get_int("s", -1), -1);  // no conversion from text
  EXPECT_EQ(store.get_float("i", -1.0f), -1.0f);
  EXPECT_EQ(store.get_int("f", -1), -1);
  EXPECT_EQ(store.get_string("i", "d"), "d");
  EXPECT_FALSE(store.has_unsaved_changes());
  EXPECT_EQ(store.kind("s"), KeyValueStore::Kind::String);
  EXPECT_EQ(store.get_string("s"), "12");

  // Setting the same value again is not a change; setting another kind replaces the value.
  store.set_float("f", 1.5f);
  EXPECT_FALSE(store.has_unsaved_changes());
  store.set_int("s", 9);
  EXPECT_EQ(store.get_int("s"), 9);
  EXPECT_EQ(store.get_string("s", "gone"), "gone");
}

TEST(KeyValueStore, RefusesEmptyAndNonUtf8Keys) {
  TempFolder dir;
  KeyValueStore store(dir.path());
  LogCapture log;
  store.set_int("", 1);
  store.set_string("bad\xff", "x");
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(store.has_unsaved_changes());
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST(KeyValueStore, DeletionsPersist) {
  TempFolder dir;
  {
    KeyValueStore store(dir.path());
    store.set_int("a", 1);
    store.set_int("b", 2);
    store.set_string("c", "3");
    ASSERT_TRUE(store.flush());
    store.delete_key("a");
    store.delete_key("never_there");
    ASSERT_TRUE(store.flush());
  }
  {
    KeyValueStore store(dir.path());
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"b", "c"}));
    store.delete_all();
    EXPECT_EQ(store.size(), 0u);
    // An emptied store has to be saved as such: the next load must give no entries and must not
    // bring back b and c from the earlier save.
    ASSERT_TRUE(store.flush());
  }
  KeyValueStore store(dir.path());
  EXPECT_EQ(store.size(), 0u);
}

// Restores the "C" locale the test binary runs in, whatever a test switched to.
struct LocaleGuard {
  // Runs on each way out of the test, also after GTEST_SKIP and a failed ASSERT, which return
  // early. The C locale used by printf and the C++ global locale are separate settings, so both
  // are put back.
  ~LocaleGuard() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
};

TEST(KeyValueStore, FloatsDoNotFollowTheUserLocale) {
  LocaleGuard guard;
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  std::locale::global(std::locale("de_DE.UTF-8"));
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5") << "the comma-decimal locale is not in effect";

  TempFolder dir;
  {
    KeyValueStore store(dir.path());
    for (const auto& [k, v] : sample_floats()) store.set_float(k, v);
    store.set_float("half", 0.5f);
    ASSERT_TRUE(store.flush());
  }
  const std::string text = engine::read_text_file(dir.path() / "prefs.json").value_or("");
  // Floats are stored as quoted text, so the needle includes the quotes and can't match digits
  // inside a longer number such as 10.5.
  EXPECT_NE(text.find("\"0.5\""), std::string::npos) << text;
  EXPECT_EQ(text.find("0,5"), std::string::npos) << text;

  // Read back under the comma locale and under "C": the same bits both times.
  for (const char* locale : {"de_DE.UTF-8", "C"}) {
    // This changes the C locale alone; the C++ global locale stays de_DE until the guard resets
    // it.
    std::setlocale(LC_ALL, locale);
    LogCapture log;
    KeyValueStore store(dir.path());
    EXPECT_EQ(problems(log), 0u) << locale;
    EXPECT_EQ(store.get_float("half"), 0.5f) << locale;
    for (const auto& [k, v] : sample_floats()) EXPECT_TRUE(same_bits(store.get_float(k), v)) << k << " in " << locale;
  }
}

TEST(KeyValueStore, MalformedEntriesAreDroppedAndTheRestKept) {
  TempFolder dir;
  struct Bad {
    const char* key;
    const char* entry;
  };
  // The entries are valid JSON, so the file parses and each is judged by itself. 4294967296 is
  // 2^32 and would become 0 if cut to 32 bits; -2147483649 is one below INT_MIN.
  const Bad bad[] = {
      {"no_type", R"({"v": 5})"},
      {"no_value", R"({"t": "i"})"},
      {"unknown_type", R"({"t": "q", "v": 1})"},
      {"type_not_text", R"({"t": 1, "v": 1})"},
      {"int_with_fraction", R"({"t": "i", "v": 1.5})"},
      {"int_too_big", R"({"t": "i", "v": 4294967296})"},
      {"int_too_small", R"({"t": "i", "v": -2147483649})"},
      {"int_as_text", R"({"t": "i", "v": "5"})"},
      {"float_comma", R"({"t": "f", "v": "0,5"})"},
      {"float_trailing", R"({"t": "f", "v": "1.5x"})"},
      {"float_empty", R"({"t": "f", "v": ""})"},
      {"float_out_of_range", R"({"t": "f", "v": "1e999"})"},
      {"float_as_number", R"({"t": "f", "v": 0.5})"},
      {"string_as_number", R"({"t": "s", "v": 5})"},
      {"hex_odd", R"({"t": "b", "v": "abc"})"},
      {"hex_not_hex", R"({"t": "b", "v": "zz"})"},
      {"not_an_object", R"(5)"},
      {"", R"({"t": "i", "v": 1})"},
  };
  std::string file = R"({"version": 1, "entries": {)"
                     R"("good_int": {"t": "i", "v": -42}, "good_float": {"t": "f", "v": "2.25"},)"
                     R"("good_string": {"t": "s", "v": "ok"}, "good_bytes": {"t": "b", "v": "ff00"},)"
                     R"("extra_fields_ok": {"t": "i", "v": 1, "note": "ignored"})";
  // Each bad entry brings its own leading comma, which works because the good ones come first; the
  // two braces below close "entries" and the document.
  for (const Bad& b : bad) file += std::string(",\"") + b.key + "\": " + b.entry;
  file += "}}";
  ASSERT_TRUE(engine::write_text_file(dir.path() / "prefs.json", file));

  LogCapture log;
  KeyValueStore store(dir.path());
  EXPECT_EQ(store.keys(),
            (std::vector<std::string>{"extra_fields_ok", "good_bytes", "good_float", "good_int", "good_string"}));
  EXPECT_EQ(store.get_int("good_int"), -42);
  EXPECT_EQ(store.get_float("good_float"), 2.25f);
  EXPECT_EQ(store.get_string("good_string"), "ok");
  EXPECT_EQ(store.get_string("good_bytes"), std::string("\xff\x00", 2));
  for (const Bad& b : bad) {
    EXPECT_TRUE(log.contains(std::string("dropped entry '") + b.key + "'")) << "no warning for '" << b.key << "'";
  }
  for (const auto& line : log.lines()) EXPECT_NE(line.text.find("prefs.json"), std::string::npos) << line.text;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"prefs.json"});  // kept in place, nothing set aside
}

TEST(KeyValueStore, UnreadableFilesAreKeptAsideAndTheStoreStartsEmpty) {
  // In "cut short" the last two closing braces are missing. From "an array" on the texts are
  // well-formed JSON with a wrong version or shape, and they count as unreadable too.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"garbage", "\x01\x02garbage\xff"},
      {"empty file", ""},
      {"zero bytes", std::string(64, '\0')},
      {"cut short", R"({"version": 1, "entries": {"a": {"t": "i", "v": 1})"},
      {"not UTF-8", "{\"version\": 1, \"entries\": {\"a\": {\"t\": \"s\", \"v\": \"\xff\xfe\"}}}"},
      {"an array", R"([1, 2, 3])"},
      {"no version", R"({"entries": {}})"},
      {"another version", R"({"version": 2, "entries": {}})"},
      {"version as text", R"({"version": "1", "entries": {}})"},
      {"entries not an object", R"({"version": 1, "entries": []})"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TempFolder dir;
    ASSERT_TRUE(engine::write_text_file(dir.path() / "prefs.json", bytes));
    LogCapture log;
    {
      KeyValueStore store(dir.path());
      EXPECT_EQ(store.size(), 0u);
      // The "cut short" text does give a the value 1, so reading 5 shows that nothing was salvaged
      // from it.
      EXPECT_EQ(store.get_int("a", 5), 5);
      EXPECT_TRUE(log.contains("prefs.json.corrupt-1"));
      EXPECT_EQ(dir.names(), std::vector<std::string>{"prefs.json.corrupt-1"});
      EXPECT_EQ(engine::read_text_file(dir.path() / "prefs.json.corrupt-1"), bytes);
      store.set_int("a", 1);
      ASSERT_TRUE(store.flush());
    }
    KeyValueStore store(dir.path());
    EXPECT_EQ(store.get_int("a"), 1);
  }

  // A second bad file goes beside the first instead of over it.
  TempFolder dir;
  ASSERT_TRUE(engine::write_text_file(dir.path() / "prefs.json.corrupt-1", "old"));
  ASSERT_TRUE(engine::write_text_file(dir.path() / "prefs.json", "new"));
  LogCapture log;
  KeyValueStore store(dir.path());
  EXPECT_EQ(engine::read_text_file(dir.path() / "prefs.json.corrupt-1"), "old");
  EXPECT_EQ(engine::read_text_file(dir.path() / "prefs.json.corrupt-2"), "new");
}

TEST(KeyValueStore, AFailedFlushKeepsTheChangesForTheNextOne) {
  TempFolder dir;
  const fs::path folder = dir.path() / "data";
  // A plain file named data takes the place of the store's folder, so the save must fail whatever
  // the user's rights are; a read-only folder would not stop root.
  ASSERT_TRUE(engine::write_text_file(folder, "a file where the folder should be"));
  KeyValueStore store(folder);
  store.set_int("a", 1);
  {
    LogCapture log;
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(log.contains("data/prefs.json"));
  }
  EXPECT_TRUE(store.has_unsaved_changes());
  ASSERT_TRUE(engine::remove_file(folder));
  // Nothing is set between the two flushes, so the value can come only from changes the failed one
  // kept. The folder is gone by now and flush has to create it.
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(KeyValueStore(folder).get_int("a"), 1);
}

// ---- Damage to the file ----

using StoredValue = std::variant<int, float, std::string>;

// CRC-32 as the file format names it (IEEE polynomial, reflected), computed bit by bit here so the
// test does not share the store's table.
std::uint32_t reference_crc32(std::string_view bytes) {
  // Starts with all ones, shifts right bit by bit, folds in the polynomial whenever the bit
  // shifted out is set, and inverts at the end. A later test checks it against a published value.
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) {
    // Without the cast a byte above 7F would be sign-extended where char is signed and would
    // disturb the upper 24 bits.
    c ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// Eight lowercase hex digits with leading zeros, so the checksum has a fixed width; the ninth byte
// of buf is for the terminator.
std::string crc_text(std::string_view bytes) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(reference_crc32(bytes)));
  return buf;
}

// The checksum covers the JSON alone, not the space or the newline around it.
std::string line_of(std::string_view json) { return crc_text(json) + " " + std::string(json) + "\n"; }
// count is the number of entry lines. For 3 the checksum is taken over "zevo-store 2 3", without
// the space that follows it.
std::string header_of(std::size_t count) {
  const std::string h = "zevo-store 2 " + std::to_string(count);
  return h + " " + crc_text(h) + "\n";
}

// Written without the store's atomic write: a test fixture, not data to keep.
void put_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The kind is compared as well as the value, because a getter answers a missing or wrong-kind
// entry with its default, and that could happen to equal the expected value.
bool holds(const KeyValueStore& store, const std::string& key, const StoredValue& value) {
  if (const int* i = std::get_if<int>(&value))
    return store.kind(key) == KeyValueStore::Kind::Int && store.get_int(key) == *i;
  if (const float* f = std::get_if<float>(&value)) {
    return store.kind(key) == KeyValueStore::Kind::Float && same_bits(store.get_float(key), *f);
  }
  return store.kind(key) == KeyValueStore::Kind::String && store.get_string(key) == std::get<std::string>(value);
}

// A store of 100 entries of every kind (escapes, non-ASCII text and keys, raw bytes), written to
// disk, with where each entry's line lies in the file.
struct WrittenStore {
  std::vector<std::pair<std::string, StoredValue>> entries;  // sorted by key: the order of the lines
  std::string text;
  struct Line {
    std::size_t begin = 0, end = 0;  // [begin, end) without the newline; the newline is at `end`
  };
  std::vector<Line> lines;  // [0] is the header, [i] the line of entries[i - 1]

  explicit WrittenStore(const fs::path& folder) {
    // A map keeps the keys in byte order, which is also the order of the lines in the file: the
    // ten keys starting with "S" come before those with "e".
    std::map<std::string, StoredValue> wanted;
    for (int i = 0; i < 100; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "%s_%03d", i % 10 == 0 ? "Schlüssel" : "entry", i);
      // The five cases take turns, twenty entries each. Entry 1 is the NaN. The text cases hold
      // characters that JSON must escape and multi-byte ones; the default case holds bytes that
      // are not UTF-8, with an explicit length of 3 to include the NUL.
      switch (i % 5) {
        case 0:
          wanted[key] = i * 7919 - 50000;
          break;
        case 1:
          wanted[key] = i == 1 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(i) / 3.0f;
          break;
        case 2:
          wanted[key] = "line\n\"quoted\" back\\slash\ttab " + std::to_string(i);
          break;
        case 3:
          wanted[key] = "Grüße 漢字 🦖 " + std::to_string(i);
          break;
        default:
          wanted[key] = std::string("\xff\xfe\x00", 3) + std::to_string(i);
      }
    }
    {
      KeyValueStore store(folder);
      for (const auto& [k, v] : wanted) {
        if (const int* n = std::get_if<int>(&v)) store.set_int(k, *n);
        if (const float* f = std::get_if<float>(&v)) store.set_float(k, *f);
        if (const std::string* t = std::get_if<std::string>(&v)) store.set_string(k, *t);
      }
      EXPECT_TRUE(store.flush());
    }
    entries.assign(wanted.begin(), wanted.end());
    text = engine::read_text_file(folder / "prefs.json").value_or("");
    // Newlines inside values are escaped in JSON, so a raw newline ends a line. Each line, the
    // last included, has to end in one: its position becomes the line's end, and the next line
    // starts one further on.
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = text.find('\n', pos);
      lines.push_back({pos, end});
      pos = end + 1;
    }
    EXPECT_EQ(lines.size(), entries.size() + 1);
    // The damage cases name entries by line number, so line i has to hold entries[i - 1];
    // otherwise the damage test would blame the wrong keys.
    for (std::size_t i = 1; i < lines.size() && i <= entries.size(); ++i) {
      EXPECT_NE(
          text.substr(lines[i].begin, lines[i].end - lines[i].begin).find("\"k\":\"" + entries[i - 1].first + "\""),
          std::string::npos)
          << "line " << i;
    }
  }

  // The line (0 is the header) holding byte `offset`, its newline counted as part of it.
  std::size_t line_at(std::size_t offset) const {
    // With lines [0, 30) and [31, 80), offset 30 is the header's newline and gives 0, offset 31
    // gives 1. An offset past the last newline gives lines.size().
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (offset <= lines[i].end) return i;
    }
    return lines.size();
  }
};

// One spoiled copy of the file with the entries its load must lose. An empty set means that all
// entries must still read back, not that the load is silent.
struct Damage {
  std::string name;
  std::string bytes;
  std::set<std::size_t> lost;  // entry lines (1-based) the damage touches
};

std::vector<Damage> damage_table(const WrittenStore& w) {
  std::vector<Damage> cases;
  const std::string& t = w.text;
  const std::size_t n_lines = w.lines.size();
  // Cut short at offset n: every line that does not end (apart from its newline) before the cut.
  auto truncation = [&](std::size_t n) {
    Damage d{"truncated to " + std::to_string(n) + " bytes", t.substr(0, n), {}};
    for (std::size_t i = 1; i < n_lines; ++i) {
      // For a line [31, 80), a cut to 80 bytes keeps bytes 31 to 79, so the line is whole and just
      // its newline is missing; a cut to 79 loses it.
      if (w.lines[i].end > n) d.lost.insert(i);
    }
    cases.push_back(std::move(d));
  };
  for (std::size_t n = 0; n < t.size(); n += 23) truncation(n);
  for (std::size_t i = 0; i < n_lines; ++i) {
    truncation(w.lines[i].end);      // just before a newline: that line is still whole
    truncation(w.lines[i].end + 1);  // just after one
    truncation(w.lines[i].end - 1);  // its last byte gone
  }
  // One bit flipped at offset o: its line; a flipped newline merges the next line in as well. The
  // header only guards the entry count, so a flip there loses nothing.
  auto flip = [&](std::size_t o, int bit) {
    Damage d{"bit " + std::to_string(bit) + " of byte " + std::to_string(o) + " flipped", t, {}};
    d.bytes[o] = static_cast<char>(d.bytes[o] ^ (1 << bit));
    const std::size_t line = w.line_at(o);
    if (line > 0) d.lost.insert(line);
    if (o == w.lines[line].end && line + 1 < n_lines) d.lost.insert(line + 1);
    cases.push_back(std::move(d));
  };
  // 7 and 8 share no factor, so o % 8 runs through all eight bits as o moves on by 7.
  for (std::size_t o = 0; o < t.size(); o += 7) flip(o, static_cast<int>(o % 8));
  for (std::size_t o = 0; o < w.lines[0].end + 1; ++o) flip(o, static_cast<int>((o * 5) % 8));
  for (std::size_t i = 0; i < n_lines; ++i) flip(w.lines[i].end, static_cast<int>(i % 8));
  for (int bit = 0; bit < 8; ++bit) flip(0, bit);  // 'z' with bit 0 flipped reads '{'

  // Edits of one line (1-based): what a hand edit or a bad sector does.
  auto edit = [&](std::string name, std::size_t line, const std::function<void(std::string&)>& change) {
    // body has no newline, and the part appended after it starts with the old one. The checksum is
    // not recomputed, so the edited line must be lost even where its JSON is still well formed.
    std::string body = t.substr(w.lines[line].begin, w.lines[line].end - w.lines[line].begin);
    change(body);
    Damage d{std::move(name), t.substr(0, w.lines[line].begin) + body + t.substr(w.lines[line].end), {line}};
    cases.push_back(std::move(d));
  };
  auto line_with = [&](std::string_view needle) {
    for (std::size_t i = 1; i < n_lines; ++i) {
      if (t.substr(w.lines[i].begin, w.lines[i].end - w.lines[i].begin).find(needle) != std::string::npos) return i;
    }
    // Reports the failure but still returns a valid line number, so the table can be finished; the
    // damage test then stops at HasFailure.
    ADD_FAILURE() << "no line holds " << needle;
    return std::size_t{1};
  };
  edit("a missing comma", 5, [](std::string& b) { b.erase(b.find(','), 1); });
  edit("a bad escape", line_with("\\n"), [](std::string& b) { b[b.find("\\n") + 1] = 'q'; });
  edit("a byte that is not UTF-8", line_with("漢"), [](std::string& b) { b[b.find("漢")] = '\xff'; });
  edit("a byte too many", 40, [](std::string& b) { b.insert(20, "x"); });
  edit("the value retyped", line_with("\"t\":\"i\""),
       [](std::string& b) { b.replace(b.find("\"t\":\"i\""), 7, "\"t\":\"s\""); });

  auto cut = [&](std::string name, std::size_t from, std::size_t to) {
    Damage d{std::move(name), t.substr(0, from) + t.substr(to), {}};
    for (std::size_t i = 1; i < n_lines; ++i) {
      if (w.lines[i].end >= from && w.lines[i].begin < to) d.lost.insert(i);
    }
    cases.push_back(std::move(d));
  };
  cut("a whole line gone", w.lines[30].begin, w.lines[30].end + 1);
  cut("lines cut out from the middle of one to the middle of another", w.lines[50].begin + 9, w.lines[53].begin + 9);

  Damage zeroed{"a block of zero bytes", t, {}};
  const std::size_t z0 = t.size() / 3, z1 = z0 + 512;
  std::fill(zeroed.bytes.begin() + static_cast<std::ptrdiff_t>(z0),
            zeroed.bytes.begin() + static_cast<std::ptrdiff_t>(z1), '\0');
  for (std::size_t i = 1; i < n_lines; ++i) {
    if (w.lines[i].end >= z0 && w.lines[i].begin < z1) zeroed.lost.insert(i);
  }
  cases.push_back(std::move(zeroed));

  // Nothing is lost by the next two cases. The garbage must not show up as key x, which the size
  // check in the test would catch, and a line is valid by itself whatever its place in the file.
  const std::size_t at = w.lines[70].begin;
  cases.push_back({"a garbage line inserted", t.substr(0, at) + "12345678 {\"k\":\"x\"}\n" + t.substr(at), {}});
  cases.push_back(
      {"two lines swapped",
       t.substr(0, w.lines[10].begin) + t.substr(w.lines[11].begin, w.lines[11].end + 1 - w.lines[11].begin) +
           t.substr(w.lines[10].begin, w.lines[10].end + 1 - w.lines[10].begin) + t.substr(w.lines[12].begin),
       {}});
  return cases;
}

// The damage cases write over a thousand small files, each synced to disk; a folder in memory, where
// there is one, keeps that quick.
fs::path scratch_base() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

TEST(KeyValueStoreDamage, LosesOnlyTheEntriesItTouches) {
  TempFolder dir(scratch_base());
  const WrittenStore written(dir.path());
  // The EXPECTs in the constructor do not stop the test, and with a bad layout the cases below
  // would fail for the wrong reason.
  ASSERT_FALSE(HasFailure());
  const fs::path file = dir.path() / "prefs.json";
  const std::vector<Damage> cases = damage_table(written);
  std::size_t checked_repair = 0;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Damage& d = cases[c];
    SCOPED_TRACE(d.name);
    // A previous generation left by the last repair could bring lost entries back, and a leftover
    // prefs.json.corrupt-1 would push this case's copy to the next number.
    for (const auto& name : dir.names()) ASSERT_TRUE(engine::remove_file(dir.path() / name));
    put_file(file, d.bytes);
    LogCapture log;
    KeyValueStore store(dir.path());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < written.entries.size(); ++i) {
      const auto& [key, value] = written.entries[i];
      if (d.lost.count(i + 1)) {
        EXPECT_FALSE(store.has_key(key)) << key << " should be lost";
      } else {
        EXPECT_TRUE(holds(store, key, value)) << key << " did not read back";
        ++kept;
      }
    }
    EXPECT_EQ(store.size(), kept);
    if (!d.lost.empty()) {
      // The damaged bytes are kept aside, as they were, and the damage is in the log.
      EXPECT_EQ(engine::read_text_file(dir.path() / "prefs.json.corrupt-1"), d.bytes);
      EXPECT_GT(problems(log), 0u);
    }
    if (HasFailure()) break;  // one broken case is enough to read
    // The next flush writes a whole file again (checked for a sample of the cases; it is slow).
    if (c % 16 == 0) {
      ++checked_repair;
      // No value was set since the load, so after a loss the flush must write because of the
      // damage alone; otherwise reread would log it again.
      ASSERT_TRUE(store.flush());
      LogCapture again;
      KeyValueStore reread(dir.path());
      EXPECT_EQ(problems(again), 0u);
      EXPECT_EQ(reread.keys(), store.keys());
    }
  }
  // Guards against a table that shrank unnoticed. With 901 cases, indexes 0, 16 and so on up to
  // 896 are sampled, which makes 57.
  EXPECT_GT(cases.size(), 900u);
  EXPECT_GT(checked_repair, 50u);
}

TEST(KeyValueStoreDamage, AKeyFoundTwiceIsReportedAndTheLaterLineWins) {
  // In format 2 the header says 3 because it counts lines, not distinct keys, and all three
  // checksums are right, so the repeated key is the one thing to report.
  const std::pair<std::string, std::string> files[] = {
      {"format 2", header_of(3) + line_of(R"({"k":"Coins","t":"i","v":1})") +
                       line_of(R"({"k":"Other","t":"s","v":"x"})") + line_of(R"({"k":"Coins","t":"i","v":2})")},
      {"format 1", R"({"version": 1, "entries": {"Coins": {"t": "i", "v": 1}, "Other": {"t": "s", "v": "x"},)"
                   R"( "Coins": {"t": "i", "v": 2}}})"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    TempFolder dir;
    put_file(dir.path() / "prefs.json", bytes);
    LogCapture log;
    KeyValueStore store(dir.path());
    EXPECT_EQ(store.get_int("Coins"), 2);
    EXPECT_EQ(store.get_string("Other"), "x");
    EXPECT_EQ(log.count_containing("key 'Coins' appears more than once"), 1u);
    EXPECT_EQ(problems(log), 1u);
  }
}

TEST(KeyValueStoreFormat, TheFileIsChecksummedLinesAndFormatOneFilesMoveToIt) {
  TempFolder dir;
  const fs::path file = dir.path() / "prefs.json";
  put_file(file, R"({"version": 1, "entries": {"Coins": {"t": "i", "v": 250}, "Vol": {"t": "f", "v": "0.75"},)"
                 R"( "Skin": {"t": "s", "v": "Carn_Red"}, "Raw": {"t": "b", "v": "ff00"}}})");
  {
    LogCapture log;
    KeyValueStore store(dir.path());
    EXPECT_EQ(problems(log), 0u);
    EXPECT_EQ(store.get_int("Coins"), 250);
    EXPECT_TRUE(store.has_unsaved_changes());  // still in the old format on disk
    // Flushing converts the file. Entries come out sorted by key, Coins, Raw, Skin, Vol, though
    // the old file had Vol second.
    ASSERT_TRUE(store.flush());
  }
  // Exactly the documented format, with the standard CRC-32.
  EXPECT_EQ(engine::read_text_file(file),
            header_of(4) + line_of(R"({"k":"Coins","t":"i","v":250})") + line_of(R"({"k":"Raw","t":"b","v":"ff00"})") +
                line_of(R"({"k":"Skin","t":"s","v":"Carn_Red"})") + line_of(R"({"k":"Vol","t":"f","v":"0.75"})"));
  // The standard check value for CRC-32. It ties the reference function, and with it the expected
  // file text, to the real algorithm.
  EXPECT_EQ(crc_text("123456789"), "cbf43926");
  LogCapture log;
  KeyValueStore store(dir.path());
  EXPECT_EQ(problems(log), 0u);
  EXPECT_FALSE(store.has_unsaved_changes());
  EXPECT_EQ(store.get_float("Vol"), 0.75f);
  EXPECT_EQ(store.get_string("Raw"), std::string("\xff\x00", 2));
  // An intact line holding a malformed entry is dropped like one in format 1.
  put_file(file, header_of(2) + line_of(R"({"k":"good","t":"i","v":1})") + line_of(R"({"k":"bad","t":"i","v":1e400})"));
  // Both checksums are right here. 1e400 is beyond the range of a double, so the second line fails
  // in the JSON parser although its bytes are intact.
  LogCapture log2;
  KeyValueStore mixed(dir.path());
  EXPECT_EQ(mixed.keys(), std::vector<std::string>{"good"});
  EXPECT_TRUE(log2.contains("dropped an entry that is not JSON ('{\"k\":\"bad\""));
}

TEST(KeyValueStoreDamage, AnUnreadableFileFallsBackToThePreviousGeneration) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      {"emptied", [](const fs::path& f) { put_file(f, ""); }},
      {"garbage", [](const fs::path& f) { put_file(f, "\x01\x02garbage\xff"); }},
      {"all its entries cut off",
       [](const fs::path& f) {
         // Keeps the header line alone. It still announces three entries and none follows, which
         // must count as unreadable, not as an empty store.
         const std::string t = engine::read_text_file(f).value_or("");
         put_file(f, t.substr(0, t.find('\n') + 1));
       }},
      {"over the size limit", [](const fs::path& f) { fs::resize_file(f, KeyValueStore::kMaxFileBytes + 1); }},
      {"a folder in its place",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path file = dir.path() / "prefs.json";
    {
      KeyValueStore store(dir.path());
      store.set_int("Coins", 100);
      store.set_string("Skin", "Carn_Red");
      // Two saves are needed: the first creates the file, and the second keeps that one as
      // prefs.json.prev before it writes its own.
      ASSERT_TRUE(store.flush());
      store.set_int("Coins", 200);  // the generation that is lost
      store.set_int("Gems", 5);
      ASSERT_TRUE(store.flush());
    }
    ASSERT_TRUE(engine::file_exists(dir.path() / "prefs.json.prev"));
    c.spoil(file);
    LogCapture log;
    {
      KeyValueStore store(dir.path());
      // Gems was set only in the lost save and Coins was 200 there, so these values can come just
      // from the previous generation.
      EXPECT_EQ(store.keys(), (std::vector<std::string>{"Coins", "Skin"}));
      EXPECT_EQ(store.get_int("Coins"), 100);
      EXPECT_TRUE(log.contains("previous generation"));
      // The unreadable one is kept aside, not deleted.
      EXPECT_TRUE(fs::exists(dir.path() / "prefs.json.corrupt-1"));
      EXPECT_FALSE(fs::exists(file));
      // A run killed before it saved again still finds that generation next time.
      KeyValueStore killed_before_saving(dir.path());
      EXPECT_EQ(killed_before_saving.get_int("Coins"), 100);
      store.set_int("Gems", 7);
      ASSERT_TRUE(store.flush());
    }
    LogCapture clean;
    KeyValueStore store(dir.path());
    EXPECT_EQ(problems(clean), 0u);
    EXPECT_EQ(store.get_int("Coins"), 100);
    EXPECT_EQ(store.get_int("Gems"), 7);
  }
}

TEST(KeyValueStoreDamage, ADamagedFileDoesNotReplaceTheGoodPreviousGeneration) {
  TempFolder dir;
  const fs::path file = dir.path() / "prefs.json";
  {
    KeyValueStore store(dir.path());
    store.set_int("a", 1);
    store.set_int("b", 1);
    ASSERT_TRUE(store.flush());
    store.set_int("a", 2);
    ASSERT_TRUE(store.flush());
  }
  std::string t = engine::read_text_file(file).value_or("");
  // Keys are sorted, so the last line is b's. It ends in :1} and the newline, so three back is the
  // colon; 3A ^ 04 gives 3E, '>', which breaks both the JSON and its checksum.
  t[t.rfind('\n') - 3] ^= 0x04;  // the "b" line
  put_file(file, t);
  {
    LogCapture log;
    KeyValueStore store(dir.path());
    EXPECT_EQ(store.keys(), std::vector<std::string>{"a"});
    store.set_int("c", 3);
    // If this save kept the damaged file as the previous generation, the last whole copy of b
    // there would be gone.
    ASSERT_TRUE(store.flush());
  }
  LogCapture log;
  // The second argument names the file, so the previous generation can be opened as a store of its
  // own. Both values are 1, from the first save.
  KeyValueStore prev(dir.path(), "prefs.json.prev");
  EXPECT_EQ(problems(log), 0u);
  EXPECT_EQ(prev.get_int("a"), 1);
  EXPECT_EQ(prev.get_int("b"), 1);
  EXPECT_EQ(engine::read_text_file(dir.path() / "prefs.json.corrupt-1"), t);
}

TEST(KeyValueStore, ASetThatWouldPassTheSizeLimitFailsAndTheStoreStaysLoadable) {
  TempFolder dir;
  constexpr std::size_t kLimit = KeyValueStore::kMaxFileBytes;
  {
    KeyValueStore store(dir.path());
    ASSERT_TRUE(store.set_int("Coins", 250));
    ASSERT_TRUE(store.set_string("half", std::string(kLimit / 2, 'x')));
    struct Big {
      const char* key;
      std::string value;
    };
    // Raw size alone is not the file size: control characters take six bytes each, bytes that are
    // not UTF-8 two.
    const Big too_big[] = {
        {"other_half", std::string(kLimit / 2, 'y')},
        {"controls", std::string(kLimit / 5, '\x01')},
        {"raw_bytes", std::string(kLimit / 4, '\xff')},
    };
    for (const Big& b : too_big) {
      LogCapture log;
      EXPECT_FALSE(store.set_string(b.key, b.value)) << b.key;
      // A refused set must not leave the key behind, or the next flush would write a file over the
      // limit, which a load treats as unreadable.
      EXPECT_FALSE(store.has_key(b.key));
      EXPECT_EQ(log.count(LogLevel::Error), 1u);
      EXPECT_TRUE(log.contains(std::string("refused to set '") + b.key + "'")) << b.key;
      EXPECT_TRUE(log.contains("limit"));
    }
    // What fits still goes in; making a value smaller is never refused. (Small again, so the reload
    // below does not parse tens of megabytes.)
    EXPECT_TRUE(store.set_int("Gems", 3));
    EXPECT_TRUE(store.set_string("half", "small"));
    // The same value was refused above; it takes half the limit and fits now that "half" is small.
    EXPECT_TRUE(store.set_string("raw_bytes", std::string(kLimit / 4, '\xff')));
    EXPECT_TRUE(store.set_string("raw_bytes", "\xff"));
    EXPECT_TRUE(store.flush());
  }
  LogCapture log;
  KeyValueStore store(dir.path());
  EXPECT_EQ(problems(log), 0u);
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"Coins", "Gems", "half", "raw_bytes"}));
  EXPECT_EQ(store.get_int("Coins"), 250);
  EXPECT_EQ(store.get_string("half"), "small");
}

// A child process saves in a loop and is killed with SIGKILL at random moments. Every generation
// writes the same number into all keys, so a file that mixes two saves, is cut short or is missing
// shows up as a failed load or mixed values.
TEST(KeyValueStoreCrash, KillsWhileSavingNeverLeaveATornFile) {
  TempFolder dir;
  constexpr int kKeys = 60;
  constexpr int kRounds = 80;
  // gen marks all values of one save. The added quarter is exact in a float at these sizes, so the
  // checks can use plain equality.
  auto fill = [](KeyValueStore& s, int gen) {
    for (int k = 0; k < kKeys; ++k) s.set_int("n_" + std::to_string(k), gen);
    s.set_float("gen_f", static_cast<float>(gen) + 0.25f);
    s.set_string("gen_s", std::string(4000, static_cast<char>('a' + gen % 26)) + std::to_string(gen));
  };
  {
    KeyValueStore s(dir.path());
    fill(s, 0);
    ASSERT_TRUE(s.flush());
  }
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> phase(0.0, 1.0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int last = 0;
  int rounds = 0;
  int cut_in_write = 0;
  for (; rounds < kRounds && std::chrono::steady_clock::now() < give_up; ++rounds) {
    // The child writes one byte into this pipe after each finished save, which is how the parent
    // knows how far it got.
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    // Empties the stdio buffers first; the child would inherit unwritten output and could print it
    // a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(60);  // never outlive a parent that failed to kill us
      ::close(saved[0]);
      KeyValueStore s(dir.path());
      // Goes on until the parent kills it. A failed flush or write ends the child with _exit,
      // which skips the exit handlers inherited from the test program; the parent then sees that
      // SIGKILL was not the cause.
      for (int gen = last + 1;; ++gen) {
        fill(s, gen);
        if (!s.flush()) ::_exit(3);
        const char byte = 1;
        if (::write(saved[1], &byte, 1) != 1) ::_exit(4);
      }
    }
    ::close(saved[1]);
    // Time two saves to learn how long one save cycle takes here (sanitizers slow it down), then
    // kill at a random phase of the next cycle.
    auto next_save = [&] {
      // Waits up to 30 seconds for a byte. If the child dies, read returns 0 and this gives false,
      // which works because the parent closed its own copy of the write end.
      pollfd p{saved[0], POLLIN, 0};
      char byte = 0;
      return ::poll(&p, 1, 30000) == 1 && ::read(saved[0], &byte, 1) == 1;
    };
    const bool first = next_save();
    const auto t0 = std::chrono::steady_clock::now();
    const bool second = first && next_save();
    const auto cycle = std::chrono::steady_clock::now() - t0;
    // phase is in [0, 1): with a cycle of 40 ms and a phase of 0.25 the kill comes about 10 ms
    // after the second save was reported.
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(cycle * phase(rng)));
    ::kill(pid, SIGKILL);
    ::close(saved[0]);
    int status = 0;
    // Waiting before looking at the folder makes sure that the child is gone and writes nothing
    // more. The asserts on its progress come after this, so a failing one leaves no child running.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(first && second) << "the child did not save twice (round " << rounds << ")";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;

    if (dir.names().size() > 1) ++cut_in_write;
    LogCapture log;
    KeyValueStore s(dir.path());
    ASSERT_EQ(problems(log), 0u) << log.lines().front().text;
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kKeys + 2));
    const int gen = s.get_int("n_0", -1);
    // The child starts at last + 1 and reported two finished saves, so an older number would mean
    // that a finished save was lost.
    ASSERT_GT(gen, last) << "round " << rounds << " lost its first save";
    for (int k = 0; k < kKeys; ++k) ASSERT_EQ(s.get_int("n_" + std::to_string(k), -1), gen) << "key " << k;
    ASSERT_EQ(s.get_float("gen_f"), static_cast<float>(gen) + 0.25f);
    ASSERT_EQ(s.get_string("gen_s"), std::string(4000, static_cast<char>('a' + gen % 26)) + std::to_string(gen));
    // Temporary files of the killed save are cleared away; nothing was set aside as corrupt.
    ASSERT_EQ(dir.names(), (std::vector<std::string>{"prefs.json", "prefs.json.prev"}));
    // The previous generation is whole too: the save before this one, or this one when the kill fell
    // between keeping it and writing the new file.
    KeyValueStore prev(dir.path(), "prefs.json.prev");
    ASSERT_EQ(problems(log), 0u) << log.lines().front().text;
    const int prev_gen = prev.get_int("n_0", -1);
    ASSERT_TRUE(prev_gen == gen || prev_gen == gen - 1) << prev_gen << " before " << gen;
    for (int k = 0; k < kKeys; ++k) ASSERT_EQ(prev.get_int("n_" + std::to_string(k), -1), prev_gen) << "key " << k;
    // The next child continues from the number found on disk, so gen keeps growing over the rounds
    // and an old file can't pass for a new one.
    last = gen;
  }
  EXPECT_EQ(rounds, kRounds) << "ran out of time";
  // About a quarter of the kills land between creating the temporary file and the rename; none at
  // all would mean the test no longer reaches the moment it is about.
  EXPECT_GT(cut_in_write, 0);
}

}  // namespace
