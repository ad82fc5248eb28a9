/*
 * Interns strings in one mutex-guarded table that only grows: the constructor finds or appends a
 * text, and str() maps the id back by position.
 */
#include "engine/core/name.hpp"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct NameTable {
  std::mutex mutex;
  std::deque<std::string> texts{std::string()};  // id 0 is the empty name; deque keeps references stable
  std::unordered_map<std::string_view, std::uint32_t> ids{{std::string_view(), 0}};
};

NameTable& table() {
  static NameTable t;
  return t;
}

}  // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(text);
  if (it != t.ids.end()) {
    id_ = it->second;
    return;
  }
  t.texts.emplace_back(text);
  id_ = static_cast<std::uint32_t>(t.texts.size() - 1);
  // Key on the stored copy, not on the argument, whose characters may be gone once the caller
  // returns.
  t.ids.emplace(std::string_view(t.texts.back()), id_);
}

const std::string& Name::str() const {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  return t.texts[id_];
}

}  // namespace engine
