#include "engine/platform/key_value_store.hpp"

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

// A store larger than this is not ours: the game keeps a few thousand short entries.
constexpr std::size_t kMaxStoreBytes = std::size_t{64} << 20;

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
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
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

std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out += digits[c >> 4];
    out += digits[c & 0x0F];
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

std::string float_text(float v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

std::optional<float> parse_float(std::string_view text) {
  float v = 0.0f;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, v);
  // Out of range is an error for from_chars; a value we wrote never is.
  if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
  return v;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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

void KeyValueStore::set_int(std::string_view key, int value) { set(key, Value(value)); }
void KeyValueStore::set_float(std::string_view key, float value) { set(key, Value(value)); }
void KeyValueStore::set_string(std::string_view key, std::string_view value) {
  set(key, Value(std::in_place_type<std::string>, value));
}

void KeyValueStore::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    if (key.empty() || !valid_utf8(key)) {
      log_warning("key-value store '{}': refused a key that is {}", path_.string(),
                  key.empty() ? "empty" : "not valid UTF-8");
      return;
    }
    values_.emplace(std::string(key), std::move(value));
    dirty_ = true;
    return;
  }
  Value& old = it->second;
  const bool unchanged =
      old.index() == value.index() &&
      (std::holds_alternative<float>(old) ? same_bits(std::get<float>(old), std::get<float>(value)) : old == value);
  if (unchanged) return;
  old = std::move(value);
  dirty_ = true;
}

bool KeyValueStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<KeyValueStore::Kind> KeyValueStore::kind(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return static_cast<Kind>(it->second.index());
}

void KeyValueStore::delete_key(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void KeyValueStore::delete_all() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

std::vector<std::string> KeyValueStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

std::string KeyValueStore::serialize() const {
  json entries = json::object();
  for (const auto& [key, value] : values_) {
    json e = json::object();
    if (const int* i = std::get_if<int>(&value)) {
      e["t"] = "i";
      e["v"] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      e["t"] = "f";
      e["v"] = float_text(*f);
    } else {
      const std::string& s = std::get<std::string>(value);
      const bool text = valid_utf8(s);
      e["t"] = text ? "s" : "b";
      e["v"] = text ? s : to_hex(s);
    }
    entries[key] = std::move(e);
  }
  json root = json::object();
  root["version"] = 1;
  root["entries"] = std::move(entries);
  return root.dump(1) + "\n";
}

bool KeyValueStore::flush() {
  if (!dirty_) return true;
  std::string text;
  try {
    text = serialize();
  } catch (const std::exception& e) {
    log_warning("key-value store '{}': not saved: {}", path_.string(), e.what());
    return false;
  }
  std::string error;
  if (!write_text_file(path_, text, &error)) {
    log_warning("key-value store '{}': not saved; the changes stay pending", path_.string());
    return false;
  }
  dirty_ = false;
  return true;
}

void KeyValueStore::load() {
  values_.clear();
  dirty_ = false;

  // Temporary files of writes that were cut short (the process was killed before the rename).
  const std::string temp_prefix = path_.filename().string() + ".tmp-";
  if (auto entries = folder_exists(path_.parent_path()) ? list_folder(path_.parent_path()) : std::nullopt) {
    for (const auto& e : *entries) {
      if (!e.is_folder && e.name.starts_with(temp_prefix)) remove_file(path_.parent_path() / e.name);
    }
  }

  std::error_code ec;
  if (!fs::exists(path_, ec)) return;  // first run

  auto set_aside = [&](std::string_view reason) {
    values_.clear();
    for (int n = 1; n <= 10000; ++n) {
      fs::path kept = path_;
      kept += ".corrupt-" + std::to_string(n);
      if (fs::exists(kept, ec)) continue;
      fs::rename(path_, kept, ec);
      if (ec) break;
      log_warning("key-value store '{}' is unreadable ({}); kept it as '{}' and starting from defaults", path_.string(),
                  reason, kept.string());
      return;
    }
    log_error("key-value store '{}' is unreadable ({}) and could not be kept aside{}{}; starting from defaults",
              path_.string(), reason, ec ? ": " : "", ec ? ec.message() : "");
  };

  std::string error;
  auto text = read_text_file(path_, &error, kMaxStoreBytes);
  if (!text) return set_aside(error);

  json root = json::parse(*text, nullptr, false);
  if (root.is_discarded()) return set_aside("not JSON text in UTF-8");
  if (!root.is_object()) return set_aside("not a JSON object");
  auto version = root.find("version");
  if (version == root.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1) {
    return set_aside("no \"version\": 1");
  }
  auto entries = root.find("entries");
  if (entries == root.end() || !entries->is_object()) return set_aside("no \"entries\" object");

  std::size_t dropped = 0;
  for (auto it = entries->begin(); it != entries->end(); ++it) {
    const std::string& key = it.key();
    const json& e = it.value();
    auto drop = [&](std::string_view why) {
      ++dropped;
      log_warning("key-value store '{}': dropped entry '{}': {}", path_.string(), key, why);
    };
    if (key.empty()) {
      drop("empty key");
      continue;
    }
    if (!e.is_object()) {
      drop("not an object");
      continue;
    }
    auto t = e.find("t");
    auto v = e.find("v");
    if (t == e.end() || !t->is_string() || v == e.end()) {
      drop("needs \"t\" and \"v\"");
      continue;
    }
    const std::string& type = t->get_ref<const std::string&>();
    if (type == "i") {
      bool ok = false;
      std::int64_t n = 0;
      if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        ok = u <= static_cast<std::uint64_t>(INT_MAX);
        n = static_cast<std::int64_t>(u);
      } else if (v->is_number_integer()) {
        n = v->get<std::int64_t>();
        ok = n >= INT_MIN && n <= INT_MAX;
      }
      if (!ok) {
        drop("\"v\" is not a 32-bit integer");
        continue;
      }
      values_.emplace(key, Value(static_cast<int>(n)));
    } else if (type == "f") {
      std::optional<float> f;
      if (v->is_string()) f = parse_float(v->get_ref<const std::string&>());
      if (!f) {
        drop("\"v\" is not a float text");
        continue;
      }
      values_.emplace(key, Value(*f));
    } else if (type == "s") {
      if (!v->is_string()) {
        drop("\"v\" is not a string");
        continue;
      }
      values_.emplace(key, Value(v->get<std::string>()));
    } else if (type == "b") {
      std::optional<std::string> bytes;
      if (v->is_string()) bytes = from_hex(v->get_ref<const std::string&>());
      if (!bytes) {
        drop("\"v\" is not hex text");
        continue;
      }
      values_.emplace(key, Value(std::move(*bytes)));
    } else {
      drop("unknown type \"" + type + "\"");
    }
  }
  if (dropped > 0) {
    log_warning("key-value store '{}': kept {} entries, dropped {}", path_.string(), values_.size(), dropped);
  }
}

}  // namespace engine
