#pragma once
// Small utilities of the screens and the definition tables.

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/ui/ui_binding.hpp"

namespace engine {
class PathMover;
}

class Extensions {
 public:
  Extensions() = delete;

  // The text as a decimal integer; `fallback` when it is not one.
  static int ToInt(std::string_view text, int fallback);

  // Makes `listener` the only run-time listener of an event or a UI action: every other one is removed
  // first (a UI action's content bindings stay). The scoped connection comes back; the listener goes
  // when the caller drops it.
  template <class Source, class F>
  [[nodiscard]] static engine::Connection SetListener(Source& source, F&& listener) {
    source.clear();
    return source.connect(std::forward<F>(listener));
  }

  // The keys that more than one element has, in the order of their first appearance.
  template <class T, class KeyOf>
  static auto FindDuplicates(const std::vector<T>& list, KeyOf&& keyOf)
      -> std::vector<std::decay_t<std::invoke_result_t<KeyOf&, const T&>>> {
    using Key = std::decay_t<std::invoke_result_t<KeyOf&, const T&>>;
    std::vector<Key> keys;  // distinct, in order of first appearance
    std::vector<int> counts;
    keys.reserve(list.size());
    for (const T& element : list) {
      Key key = keyOf(element);
      std::size_t i = 0;
      while (i < keys.size() && !(keys[i] == key)) ++i;
      if (i == keys.size()) {
        keys.push_back(std::move(key));
        counts.push_back(1);
      } else {
        ++counts[i];
      }
    }
    std::vector<Key> out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (counts[i] > 1) out.push_back(std::move(keys[i]));
    }
    return out;
  }

  template <class T>
  static bool HasDuplicates(const std::vector<T>& list) {
    return !FindDuplicates(list, [](const T& v) -> const T& { return v; }).empty();
  }

  // Clears the agent's path and stops it. No caller in the game.
  static void ResetMovement(engine::PathMover& agent);
};
