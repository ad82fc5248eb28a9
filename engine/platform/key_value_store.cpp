/*
 * Keeps typed values in a sorted in-memory map and moves them to and from a text file whose format
 * 2 lines are checksummed one by one. The constructor runs load(), where read_store_file() judges
 * the file missing, whole, damaged or unreadable, and a missing or unreadable one leads on to the
 * ".prev" generation. Getters look only at the map; the typed setters go through set(), which
 * checks the key and the size before it changes anything. flush() serializes the map, snapshots
 * the file on disk if it is known to be good, then writes the new text. put_entry_json() both
 * measures and writes an entry, so entry_bytes_ can follow the file size without building the
 * text.
 */
#include "engine/platform/key_value_store.hpp"

#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The trailing space is part of the magic: header_text() appends the count straight after it, and
// the reader takes the count from the first byte past it.
constexpr std::string_view kMagic = "zevo-store 2 ";
constexpr std::size_t kDamagedLinesLogged = 10;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF; the JSON reader and writer
// accept exactly this.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0x80 to 0xBF are continuation bytes and cannot lead; 0xC0 and 0xC1 could only begin an
    // overlong form of an ASCII character. Both groups fall through to the final refusal.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      // Narrowing the second byte is what rules out the special cases: E0 80 80 is overlong, ED A0
      // 80 would be the surrogate U+D800, and below F4 90 80 80 would be U+110000.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, which also keeps the reads of s[i
    // + 1] and s[i + k] within bounds.
    if (n - i < len) return false;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if (!continuation(static_cast<unsigned char>(s[i + k]))) return false;
    }
    i += len;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts both letter cases. Empty input yields an empty string rather than nothing, so an empty
// "b" value decodes; an odd length or any non-hex character fails the whole text.
std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int a = hex_digit(hex[i]), b = hex_digit(hex[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out += static_cast<char>((a << 4) | b);
  }
  return out;
}

// The whole text must be consumed, so "0.5x" and "" both fail. from_chars also reads "inf" and
// "nan", the forms that put_entry_json() writes for those values.
std::optional<float> parse_float(std::string_view text) {
  float v = 0.0f;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, v);
  // Out of range is an error for from_chars; a value we wrote never is.
  if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
  return v;
}

// Compares representations instead of values. With ==, setting -0 over 0 would look unchanged and
// lose the sign, while a NaN would differ from itself and mark the store dirty on every set.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// CRC-32 (the IEEE polynomial, reflected), table-driven.
constexpr auto kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // One shift per bit of the index, lowest bit first as the reflected form requires. Index 128,
    // for example, shifts down to 1 in seven steps and the eighth turns it into 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}();

std::uint32_t crc32(std::string_view bytes) {
  // Starting from all ones makes leading zero bytes count. The final inversion undoes it for empty
  // input, whose checksum is therefore 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Fills exactly eight characters from the last digit back to the first and adds no terminator, so
// the caller must already have that room. 0x1A comes out as "0000001a".
void put_crc(char* out, std::uint32_t crc) {
  static constexpr char digits[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i) {
    out[i] = digits[crc & 0xFu];
    crc >>= 4;
  }
}

std::optional<std::uint32_t> parse_crc(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t crc = 0;
  for (char c : text) {
    const int d = hex_digit(c);
    // hex_digit() would take upper case too; it is refused here so that only the exact form
    // put_crc() writes is accepted. A letter whose case bit flipped then counts as damage.
    if (d < 0 || (c >= 'A' && c <= 'F')) return std::nullopt;
    crc = (crc << 4) | static_cast<std::uint32_t>(d);
  }
  return crc;
}

// Entry lines are written by hand rather than by the JSON library so that their size is known
// exactly before anything is written: the same code counts (for the size limit at set) and writes.
struct CountSink {
  std::size_t n = 0;
  void put(char) { ++n; }
  void put(std::string_view s) { n += s.size(); }
  void put_hex(std::string_view bytes) { n += 2 * bytes.size(); }
};

struct StringSink {
  std::string& out;
  void put(char c) { out += c; }
  void put(std::string_view s) { out += s; }
  // Lower-case hex of each byte.
  void put_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::size_t at = out.size();
    // Grows the string once, then fills the new part by index, so a long value does not pay for an
    // append per digit.
    out.resize(at + 2 * bytes.size());
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      out[at++] = digits[c >> 4];
      out[at++] = digits[c & 0x0F];
    }
  }
};

// A JSON string of valid UTF-8 text, escaped as JSON requires and nothing more.
template <class Sink>
void put_json_string(Sink& sink, std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  sink.put('"');
  // Unescaped bytes are passed on in runs, not one at a time. For a"b the sink gets a, then the
  // escaped quote, then b from the final put after the loop.
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass through unchanged, so multi-byte characters stay as they are. This
    // is why the caller must hand over valid UTF-8: nothing here checks it.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    sink.put(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"':
        sink.put("\\\"");
        break;
      case '\\':
        sink.put("\\\\");
        break;
      case '\n':
        sink.put("\\n");
        break;
      case '\r':
        sink.put("\\r");
        break;
      case '\t':
        sink.put("\\t");
        break;
      case '\b':
        sink.put("\\b");
        break;
      case '\f':
        sink.put("\\f");
        break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0x0F]};
        sink.put(std::string_view(esc, 6));
      }
    }
  }
  sink.put(text.substr(plain));
  sink.put('"');
}

template <class Sink>
void put_entry_json(Sink& sink, std::string_view key, const std::variant<int, float, std::string>& value) {
  sink.put("{\"k\":");
  put_json_string(sink, key);
  char buf[64];
  if (const int* i = std::get_if<int>(&value)) {
    sink.put(",\"t\":\"i\",\"v\":");
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *i);
    sink.put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  } else if (const float* f = std::get_if<float>(&value)) {
    // The number goes in quotes because JSON numbers cannot express infinity or NaN. to_chars
    // without a precision gives the shortest text that reads back to the same value.
    sink.put(",\"t\":\"f\",\"v\":\"");
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *f);
    sink.put(ec == std::errc() ? std::string_view(buf, static_cast<std::size_t>(end - buf)) : std::string_view("nan"));
    sink.put('"');
  } else {
    const std::string& s = std::get<std::string>(value);
    // The type letter depends on the bytes, not on what the caller asked for. The two bytes FF 00
    // are not UTF-8 and are stored as "ff00" under "b", which costs two characters per byte.
    if (valid_utf8(s)) {
      sink.put(",\"t\":\"s\",\"v\":");
      put_json_string(sink, s);
    } else {
      sink.put(",\"t\":\"b\",\"v\":\"");
      sink.put_hex(s);
      sink.put('"');
    }
  }
  sink.put('}');
}

// "<crc> <json>\n"
std::size_t entry_line_size(std::string_view key, const std::variant<int, float, std::string>& value) {
  CountSink count;
  put_entry_json(count, key, value);
  return 8 + 1 + count.n + 1;
}

void append_entry_line(std::string& out, std::string_view key, const std::variant<int, float, std::string>& value) {
  // Positions are kept as offsets, not pointers, because appending the JSON may reallocate the
  // string. The zeros hold the place of the checksum, which can be computed only once the JSON
  // behind it is complete.
  const std::size_t crc_at = out.size();
  out.append("00000000 ");
  const std::size_t json_at = out.size();
  StringSink sink{out};
  put_entry_json(sink, key, value);
  put_crc(out.data() + crc_at, crc32(std::string_view(out).substr(json_at)));
  out += '\n';
}

std::string header_text(std::size_t count) { return std::string(kMagic) + std::to_string(count); }

// "<magic><count> <crc>\n"
std::size_t header_line_size(std::size_t count) { return header_text(count).size() + 1 + 8 + 1; }

// The value of one entry object ({"t": ..., "v": ...}); nothing, with the reason, when malformed.
std::optional<std::variant<int, float, std::string>> decode_entry(const json& e, std::string& why) {
  using Value = std::variant<int, float, std::string>;
  if (!e.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  auto t = e.find("t");
  auto v = e.find("v");
  if (t == e.end() || !t->is_string() || v == e.end()) {
    why = "needs \"t\" and \"v\"";
    return std::nullopt;
  }
  const std::string& type = t->get_ref<const std::string&>();
  if (type == "i") {
    bool ok = false;
    std::int64_t n = 0;
    // Unsigned is tested first because the library's is_number_integer() is true for unsigned
    // numbers as well. Read as signed, 18446744073709551615 would turn into -1 and pass the range
    // check.
    if (v->is_number_unsigned()) {
      auto u = v->get<std::uint64_t>();
      ok = u <= static_cast<std::uint64_t>(INT_MAX);
      n = static_cast<std::int64_t>(u);
    } else if (v->is_number_integer()) {
      n = v->get<std::int64_t>();
      ok = n >= INT_MIN && n <= INT_MAX;
    }
    if (!ok) {
      why = "\"v\" is not a 32-bit integer";
      return std::nullopt;
    }
    return Value(static_cast<int>(n));
  }
  if (type == "f") {
    std::optional<float> f;
    if (v->is_string()) f = parse_float(v->get_ref<const std::string&>());
    if (!f) {
      why = "\"v\" is not a float text";
      return std::nullopt;
    }
    return Value(*f);
  }
  if (type == "s") {
    if (!v->is_string()) {
      why = "\"v\" is not a string";
      return std::nullopt;
    }
    return Value(v->get<std::string>());
  }
  if (type == "b") {
    std::optional<std::string> bytes;
    if (v->is_string()) bytes = from_hex(v->get_ref<const std::string&>());
    if (!bytes) {
      why = "\"v\" is not hex text";
      return std::nullopt;
    }
    return Value(std::move(*bytes));
  }
  why = "unknown type \"" + type + "\"";
  return std::nullopt;
}

// At most this much of a damaged line is quoted in a message.
std::string quote_prefix(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out;
  // Damaged lines can hold arbitrary bytes; anything outside printable ASCII is shown as '?' so
  // that it cannot upset the log.
  for (char ch : text.substr(0, kMax)) {
    const auto c = static_cast<unsigned char>(ch);
    out += (c >= 0x20 && c < 0x7F) ? ch : '?';
  }
  if (text.size() > kMax) out += "...";
  return out;
}

// A key as messages show it: whole when short, else a prefix cut at a character boundary.
std::string short_key(std::string_view key) {
  constexpr std::size_t kMax = 80;
  if (key.size() <= kMax) return std::string(key);
  // key[n] is the first byte left out. While it is a continuation byte the cut would split a
  // character, so n moves back: with a three-byte character at 79 to 81, n goes from 80 to 79.
  std::size_t n = kMax;
  while (n > 0 && continuation(static_cast<unsigned char>(key[n]))) --n;
  return std::string(key.substr(0, n)) + "...";
}

using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

// load() picks its recovery by this result. Damaged means that at least one line passed its
// checksum and the entries found are usable; Unreadable means that values holds nothing to use.
enum class Read { Missing, Whole, Damaged, Unreadable };

struct FileRead {
  Read read = Read::Missing;
  // Meaningful only with Read::Whole, where load() uses it to decide whether the file has to be
  // rewritten.
  int format = 2;
  std::string text;  // what was read, for a copy of a damaged file
  Values values;
};

FileRead read_store_file(const fs::path& file) {
  FileRead r;
  Values& out = r.values;
  std::error_code ec;
  // Only a definite "not there" counts as missing. If the check itself fails, the read below is
  // still tried, so a file that cannot be examined is not mistaken for a first run.
  if (!fs::exists(file, ec) && !ec) return r;

  const std::string name = file.string();
  std::string error;
  auto text = read_text_file(file, &error, KeyValueStore::kMaxFileBytes);
  if (!text) {
    log_warning("key-value store '{}' is unreadable: {}", name, error);
    r.read = Read::Unreadable;
    return r;
  }
  r.text = std::move(*text);
  // A view into r.text, as are the lines cut from it later; r.text must stay untouched until
  // parsing is done.
  const std::string_view all = r.text;
  auto first_char = all.find_first_not_of(" \t\r\n");

  // Format 1: one JSON document. It was only ever written whole, so a damaged one is unreadable.
  if (!all.starts_with(kMagic) && first_char != std::string_view::npos && all[first_char] == '{') {
    // The parsed object keeps a single value per key, so duplicates have to be caught while
    // parsing. Depth 1 is a key of the root and depth 2 a key inside it, counted only under
    // "entries". Testing for exactly 2 reports a key once however often it repeats.
    bool in_entries = false;
    std::vector<std::string> seen_twice;
    std::map<std::string, int, std::less<>> seen;
    auto note_keys = [&](int depth, json::parse_event_t event, json& parsed) {
      if (event == json::parse_event_t::key && parsed.is_string()) {
        const auto& k = parsed.get_ref<const std::string&>();
        if (depth == 1) in_entries = k == "entries";
        if (depth == 2 && in_entries && ++seen[k] == 2) seen_twice.push_back(k);
      }
      return true;
    };
    json root = json::parse(all, note_keys, false);
    if (!root.is_discarded()) {
      // Text that parses as JSON but is not a version 1 store is given up at once; the line scan
      // is only for text that failed to parse.
      auto version = root.is_object() ? root.find("version") : root.end();
      auto entries = root.is_object() ? root.find("entries") : root.end();
      if (!root.is_object() || version == root.end() || !version->is_number_integer() ||
          version->get<std::int64_t>() != 1 || entries == root.end() || !entries->is_object()) {
        log_warning("key-value store '{}' is unreadable: not a store of format 1 or 2", name);
        r.read = Read::Unreadable;
        return r;
      }
      for (const std::string& k : seen_twice) {
        log_warning("key-value store '{}': key '{}' appears more than once; the last one is kept", name, short_key(k));
      }
      std::size_t dropped = 0;
      for (auto it = entries->begin(); it != entries->end(); ++it) {
        // why doubles as the flag: an empty key sets it, which skips the decoding and leaves value
        // empty, so both kinds of failure meet in the one check below.
        std::string why = it.key().empty() ? "empty key" : "";
        std::optional<Value> value;
        if (why.empty()) value = decode_entry(it.value(), why);
        if (!value) {
          ++dropped;
          log_warning("key-value store '{}': dropped entry '{}': {}", name, short_key(it.key()), why);
          continue;
        }
        out.emplace(it.key(), std::move(*value));
      }
      if (dropped > 0) log_warning("key-value store '{}': kept {} entries, dropped {}", name, out.size(), dropped);
      // Dropped entries do not change this result. The document parsed as a whole, so the file
      // still qualifies to be kept as the previous generation.
      r.read = Read::Whole;
      r.format = 1;
      return r;
    }
    // Not JSON: maybe a format-2 file whose first bytes are damaged; the line scan below decides.
  }

  // Format 2: a header line, then one line per entry.
  std::optional<std::size_t> declared;  // the header's entry count, when the header is intact
  std::size_t damaged_lines = 0;
  std::size_t intact_entries = 0;
  bool header_seen = false;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find('\n', pos);
    // A last line without its newline is still read, and its checksum decides whether it is
    // complete.
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    const bool first = !header_seen;
    header_seen = true;
    if (first) {
      // "<magic><count> <crc>"
      const std::size_t space = line.rfind(' ');
      const auto crc = space == std::string_view::npos ? std::nullopt : parse_crc(line.substr(space + 1));
      // The checksum is tested before the count is read, so a damaged count is not believed. When
      // any test here fails, declared stays empty, and the line goes on to be tried as an entry.
      if (line.starts_with(kMagic) && crc && *crc == crc32(line.substr(0, space))) {
        const std::string_view digits = line.substr(kMagic.size(), space - kMagic.size());
        std::size_t count = 0;
        auto [p, perr] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
        if (perr == std::errc() && p == digits.data() + digits.size() && !digits.empty()) {
          declared = count;
          continue;
        }
      }
      log_warning("key-value store '{}': its header line is damaged ('{}')", name, quote_prefix(line));
      // The first line may still be an intact entry whose header was lost entirely.
    }
    if (line.empty()) continue;
    // The shortest line that can qualify has eight digits, a space and one byte of body. A damaged
    // header that is no entry either fails here and so adds one to damaged_lines.
    const auto crc = line.size() > 9 && line[8] == ' ' ? parse_crc(line.substr(0, 8)) : std::nullopt;
    const std::string_view body = line.size() > 9 ? line.substr(9) : std::string_view();
    if (!crc || *crc != crc32(body)) {
      // A few are enough to see what happened; a file of garbage must not flood the log.
      if (++damaged_lines <= kDamagedLinesLogged) {
        log_warning("key-value store '{}': dropped a damaged line ('{}')", name, quote_prefix(line));
      }
      continue;
    }
    // Counted before the content is looked at, because this number is compared with the header's
    // count of lines. An entry dropped below for its content was still present in the file and
    // must not look like a missing line.
    ++intact_entries;
    json e = json::parse(body, nullptr, false);
    if (e.is_discarded()) {
      log_warning("key-value store '{}': dropped an entry that is not JSON ('{}')", name, quote_prefix(body));
      continue;
    }
    auto k = e.is_object() ? e.find("k") : e.end();
    if (k == e.end() || !k->is_string() || k->get_ref<const std::string&>().empty()) {
      log_warning("key-value store '{}': dropped an entry without a key ('{}')", name, quote_prefix(body));
      continue;
    }
    const std::string& key = k->get_ref<const std::string&>();
    std::string why;
    auto value = decode_entry(e, why);
    if (!value) {
      log_warning("key-value store '{}': dropped entry '{}': {}", name, short_key(key), why);
      continue;
    }
    // The value is copied here so that it is still available when the key turns out to exist and
    // the later line has to replace the earlier one.
    auto [it, inserted] = out.try_emplace(key, *value);
    if (!inserted) {
      log_warning("key-value store '{}': key '{}' appears more than once; the last one is kept", name, short_key(key));
      it->second = std::move(*value);
    }
  }
  const bool header_ok = declared.has_value();
  // The comparison comes first because the subtraction is unsigned. With 5 declared, 3 intact and
  // 1 damaged line, 2 are missing: one is explained by the damaged line and the other is reported
  // as absent.
  const std::size_t missing = header_ok && *declared > intact_entries ? *declared - intact_entries : 0;
  if (header_ok && missing > damaged_lines) {
    log_warning("key-value store '{}': {} of the {} entries its header counts are not in it", name,
                missing - damaged_lines, *declared);
  }
  // More intact entries than declared also counts as damage. An intact header declaring 0 with no
  // lines after it is a whole, empty store.
  const bool damaged = !header_ok || damaged_lines > 0 || missing > 0 || (header_ok && intact_entries > *declared);
  if (!damaged) {
    r.read = Read::Whole;
    return r;
  }
  // An empty file ends here too: it has no header and no entry. load() then turns to the previous
  // generation instead of taking the file for an empty store.
  if (intact_entries == 0) {
    log_warning("key-value store '{}' is unreadable: no intact entry in it", name);
    out.clear();
    r.read = Read::Unreadable;
    return r;
  }
  log_warning("key-value store '{}' is damaged: kept {} entries, lost {} lines", name, out.size(),
              damaged_lines + (missing > damaged_lines ? missing - damaged_lines : 0));
  r.read = Read::Damaged;
  return r;
}

// Keeps a copy of a damaged file whose intact entries are in use.
void keep_damaged_copy(const fs::path& file, std::string_view text) {
  if (auto kept = keep_copy_aside(file, text)) {
    log_warning("key-value store '{}': kept a copy of the damaged file as '{}'", file.string(), kept->string());
  }
}

}  // namespace

const char* to_string(KeyValueStore::Kind kind) {
  switch (kind) {
    case KeyValueStore::Kind::Int:
      return "int";
    case KeyValueStore::Kind::Float:
      return "float";
    case KeyValueStore::Kind::String:
      return "string";
  }
  return "?";
}

KeyValueStore::KeyValueStore(fs::path folder, std::string_view file_name) : path_(std::move(folder) / file_name) {
  load();
}

int KeyValueStore::get_int(std::string_view key, int default_value) const {
  auto it = values_.find(key);
  if (it == values_.end()) return default_value;
  // get_if gives null for another kind, so nothing is converted: a stored float 2.0 read as an int
  // yields the default.
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : default_value;
}

float KeyValueStore::get_float(std::string_view key, float default_value) const {
  auto it = values_.find(key);
  if (it == values_.end()) return default_value;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : default_value;
}

std::string KeyValueStore::get_string(std::string_view key, std::string_view default_value) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  }
  return std::string(default_value);
}

bool KeyValueStore::set_int(std::string_view key, int value) { return set(key, Value(value)); }
bool KeyValueStore::set_float(std::string_view key, float value) { return set(key, Value(value)); }
bool KeyValueStore::set_string(std::string_view key, std::string_view value) {
  // The string is built in place because std::string converts from a string_view only explicitly,
  // so the variant would not accept the view directly.
  return set(key, Value(std::in_place_type<std::string>, value));
}

bool KeyValueStore::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  // A key already in the map was checked when it came in, so only a new one is validated.
  if (it == values_.end() && (key.empty() || !valid_utf8(key))) {
    log_warning("key-value store '{}': refused a key that is {}", path_.string(),
                key.empty() ? "empty" : "not valid UTF-8");
    return false;
  }
  if (it != values_.end()) {
    const Value& old = it->second;
    // The kinds are compared first because std::get throws when the variant holds another kind. An
    // unchanged value returns before dirty_ is set and so causes no write.
    const bool unchanged =
        old.index() == value.index() &&
        (std::holds_alternative<float>(old) ? same_bits(std::get<float>(old), std::get<float>(value)) : old == value);
    if (unchanged) return true;
  }
  // Refused here rather than at flush: a file the loader would refuse must never be written, and
  // the caller learns at once which value did not fit.
  const std::size_t old_line = it == values_.end() ? 0 : entry_line_size(key, it->second);
  const std::size_t new_line = entry_line_size(key, value);
  const std::size_t count = values_.size() + (it == values_.end() ? 1 : 0);
  // Subtracting first cannot wrap, since entry_bytes_ includes the old line. Changing 5 to 250
  // under the sole key a gives 33 - 33 + 35, plus 24 for the header: 59 bytes.
  const std::size_t new_total = entry_bytes_ - old_line + new_line + header_line_size(count);
  // A set that does not lengthen its line passes even above the limit, so an oversized store can
  // still be reduced. One can start out that way, as format 2 lines may need more room than the
  // format 1 text they came from.
  if (new_total > kMaxFileBytes && new_line > old_line) {
    log_error("key-value store '{}': refused to set '{}': the file would grow to {} bytes, more than its limit of {}",
              path_.string(), short_key(key), new_total, kMaxFileBytes);
    return false;
  }
  // Everything before this point only reads, which is why a refused set leaves the store as it
  // was.
  entry_bytes_ = entry_bytes_ - old_line + new_line;
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
  dirty_ = true;
  return true;
}

bool KeyValueStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<KeyValueStore::Kind> KeyValueStore::kind(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // Relies on Kind listing its values in the order of the alternatives in Value: index 0 is Int, 1
  // Float, 2 String. Reordering either one alone would report wrong kinds.
  return static_cast<Kind>(it->second.index());
}

void KeyValueStore::delete_key(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  // Has to come before the erase, which invalidates the iterator and destroys the entry being
  // measured.
  entry_bytes_ -= entry_line_size(it->first, it->second);
  values_.erase(it);
  dirty_ = true;
}

void KeyValueStore::delete_all() {
  // Clearing an empty store does not mark it dirty, so it does not cause a write by itself.
  if (values_.empty()) return;
  values_.clear();
  entry_bytes_ = 0;
  dirty_ = true;
}

std::vector<std::string> KeyValueStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

std::string KeyValueStore::serialize() const {
  std::string out;
  // entry_bytes_ is the exact size of the entry lines, so the text is normally built in a single
  // allocation.
  out.reserve(header_line_size(values_.size()) + entry_bytes_);
  const std::string header = header_text(values_.size());
  out += header;
  out += ' ';
  // Room for the header checksum, which starts one past the header because of the space. It covers
  // the header text alone, without that space.
  out.append(8, '0');
  put_crc(out.data() + header.size() + 1, crc32(header));
  out += '\n';
  for (const auto& [key, value] : values_) append_entry_line(out, key, value);
  return out;
}

bool KeyValueStore::flush() {
  if (!dirty_ && !rewrite_) return true;
  std::string text;
  // Building a large text can run out of memory. Nothing has been touched by then, so the file and
  // the pending changes both survive the failure.
  try {
    text = serialize();
  } catch (const std::exception& e) {
    log_warning("key-value store '{}': not saved: {}", path_.string(), e.what());
    return false;
  }
  if (text.size() > kMaxFileBytes) {
    // set() keeps the size in bounds; this only guards against the two ever disagreeing.
    log_error("key-value store '{}': not saved: {} bytes is more than the limit of {}", path_.string(), text.size(),
              kMaxFileBytes);
    return false;
  }
  // A file that was damaged or could not be read must not overwrite ".prev", which may be the last
  // good state. The snapshot also has to come before the write that replaces its source.
  if (file_is_good_ && file_exists(path_)) {
    fs::path prev = path_;
    prev += ".prev";
    std::string error;
    // Without it the store still saves; it only has no generation to fall back on this time.
    if (!snapshot_file(path_, prev, &error)) {
      log_warning("key-value store '{}': the previous generation is not kept: {}", path_.string(), error);
    }
  }
  std::string error;
  if (!write_text_file(path_, text, &error)) {
    log_warning("key-value store '{}': not saved; the changes stay pending", path_.string());
    return false;
  }
  // Cleared only once the write has succeeded. Each failure above returns with the flags as they
  // were, so has_unsaved_changes() stays true and the next flush tries again.
  dirty_ = false;
  rewrite_ = false;
  file_is_good_ = true;
  return true;
}

void KeyValueStore::load() {
  values_.clear();
  entry_bytes_ = 0;
  dirty_ = false;
  rewrite_ = false;
  file_is_good_ = false;

  fs::path prev = path_;
  prev += ".prev";
  // Temporary files of writes that were cut short (the process was killed before the rename).
  const std::string temp_prefixes[] = {path_.filename().string() + ".tmp-", prev.filename().string() + ".tmp-"};
  // The folder may not exist before the first flush, so it is checked before it is listed; if it
  // cannot be listed, the cleanup is skipped and loading goes on.
  if (auto entries = folder_exists(path_.parent_path()) ? list_folder(path_.parent_path()) : std::nullopt) {
    for (const auto& e : *entries) {
      for (const std::string& prefix : temp_prefixes) {
        if (!e.is_folder && e.name.starts_with(prefix)) remove_file(path_.parent_path() / e.name);
      }
    }
  }

  auto load_previous = [&](FileRead older) {
    if (older.read == Read::Whole || older.read == Read::Damaged) {
      log_warning("key-value store '{}': loaded the previous generation '{}' ({} entries)", path_.string(),
                  prev.string(), older.values.size());
      values_ = std::move(older.values);
      if (older.read == Read::Damaged) keep_damaged_copy(prev, older.text);
      // Makes the next flush write the main file even if no value is set. file_is_good_ stays
      // false, so a bad file still standing at path_ is not snapshotted over the generation just
      // loaded.
      rewrite_ = true;
      return;
    }
    if (older.read == Read::Unreadable) set_file_aside(prev);
    log_warning("key-value store '{}': no previous generation to load; starting from defaults", path_.string());
  };

  FileRead current = read_store_file(path_);
  switch (current.read) {
    case Read::Missing: {
      // No file at all is the first run, unless a run that fell back to the previous generation ended
      // before it saved: that generation is still the newest good state.
      FileRead older = read_store_file(prev);
      // The first run returns without a warning. The map is empty, so the entry_bytes_ of 0 set at
      // the top is already right.
      if (older.read == Read::Missing) return;
      load_previous(std::move(older));
      break;
    }
    case Read::Whole:
      values_ = std::move(current.values);
      file_is_good_ = true;
      // A format 1 file is both good and due for a rewrite, so the next flush keeps it as ".prev"
      // before it writes format 2.
      rewrite_ = current.format != 2;
      break;
    case Read::Damaged:
      // The damaged file stays in place until the next flush replaces it, so a crash before then
      // still finds the intact entries; it is not worth keeping as the previous generation.
      values_ = std::move(current.values);
      // The copy is made from the text already in memory, the same bytes the kept entries were
      // taken from.
      keep_damaged_copy(path_, current.text);
      rewrite_ = true;
      break;
    case Read::Unreadable: {
      if (auto kept = set_file_aside(path_)) {
        log_warning("key-value store '{}': kept the unreadable file as '{}'", path_.string(), kept->string());
      } else {
        log_error("key-value store '{}' could not be kept aside; the next save replaces it", path_.string());
      }
      load_previous(read_store_file(prev));
      break;
    }
  }
  // Measures the entries as format 2 lines whatever format they were read from. set() and
  // delete_key() only add and subtract from this total, so it must be exact before the first
  // change.
  for (const auto& [k, v] : values_) entry_bytes_ += entry_line_size(k, v);
}

}  // namespace engine
