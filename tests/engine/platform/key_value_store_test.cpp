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
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using engine::LogCapture;
using engine::LogLevel;

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "zevo-kvs-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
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
    ASSERT_TRUE(store.flush());
  }
  KeyValueStore store(dir.path());
  EXPECT_EQ(store.size(), 0u);
}

// Restores the "C" locale the test binary runs in, whatever a test switched to.
struct LocaleGuard {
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
  EXPECT_NE(text.find("\"0.5\""), std::string::npos) << text;
  EXPECT_EQ(text.find("0,5"), std::string::npos) << text;

  // Read back under the comma locale and under "C": the same bits both times.
  for (const char* locale : {"de_DE.UTF-8", "C"}) {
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
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(KeyValueStore(folder).get_int("a"), 1);
}

// A child process saves in a loop and is killed with SIGKILL at random moments. Every generation
// writes the same number into all keys, so a file that mixes two saves, is cut short or is missing
// shows up as a failed load or mixed values.
TEST(KeyValueStoreCrash, KillsWhileSavingNeverLeaveATornFile) {
  TempFolder dir;
  constexpr int kKeys = 60;
  constexpr int kRounds = 80;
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
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(60);  // never outlive a parent that failed to kill us
      ::close(saved[0]);
      KeyValueStore s(dir.path());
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
      pollfd p{saved[0], POLLIN, 0};
      char byte = 0;
      return ::poll(&p, 1, 30000) == 1 && ::read(saved[0], &byte, 1) == 1;
    };
    const bool first = next_save();
    const auto t0 = std::chrono::steady_clock::now();
    const bool second = first && next_save();
    const auto cycle = std::chrono::steady_clock::now() - t0;
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(cycle * phase(rng)));
    ::kill(pid, SIGKILL);
    ::close(saved[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(first && second) << "the child did not save twice (round " << rounds << ")";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;

    if (dir.names().size() > 1) ++cut_in_write;
    LogCapture log;
    KeyValueStore s(dir.path());
    ASSERT_EQ(problems(log), 0u) << log.lines().front().text;
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kKeys + 2));
    const int gen = s.get_int("n_0", -1);
    ASSERT_GT(gen, last) << "round " << rounds << " lost its first save";
    for (int k = 0; k < kKeys; ++k) ASSERT_EQ(s.get_int("n_" + std::to_string(k), -1), gen) << "key " << k;
    ASSERT_EQ(s.get_float("gen_f"), static_cast<float>(gen) + 0.25f);
    ASSERT_EQ(s.get_string("gen_s"), std::string(4000, static_cast<char>('a' + gen % 26)) + std::to_string(gen));
    // Temporary files of the killed save are cleared away; nothing was set aside as corrupt.
    ASSERT_EQ(dir.names(), std::vector<std::string>{"prefs.json"});
    last = gen;
  }
  EXPECT_EQ(rounds, kRounds) << "ran out of time";
  // About a quarter of the kills land between creating the temporary file and the rename; none at
  // all would mean the test no longer reaches the moment it is about.
  EXPECT_GT(cut_in_write, 0);
}

}  // namespace
