#pragma once
// The outcome of reading content: a value, or one error that names the file, the place inside it and
// the reason.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

struct LoadError {
  std::string file;       // relative to the content root, e.g. "assets/Dinos/Carn.json"
  std::string json_path;  // a JSON pointer inside the file, e.g. "/template/components/0/MaxHealth"
  std::string reason;

  // "assets/Dinos/Carn.json: /template/components/0/MaxHealth: expected a number, got a string \"lots\""
  // (empty parts left out)
  std::string message() const;
};

// Content text quoted in a message: at most `max` bytes (cut on a character boundary) and "..." when
// there is more, so a huge key or value cannot make a huge message.
inline constexpr std::size_t kQuotedTextLimit = 60;
std::string quoted_excerpt(std::string_view text, std::size_t max = kQuotedTextLimit);

template <class T>
class [[nodiscard]] LoadResult {
 public:
  LoadResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}           // NOLINT: implicit by design
  LoadResult(LoadError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT
  // Anything T is made from (a loader returns its std::shared_ptr<const Clip> as a shared_ptr<const void>).
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, LoadError> &&
             !std::is_same_v<std::remove_cvref_t<U>, LoadResult> && std::is_constructible_v<T, U &&>)
  LoadResult(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const LoadError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, LoadError> v_;
};

template <>
class [[nodiscard]] LoadResult<void> {
 public:
  LoadResult() = default;
  LoadResult(LoadError error) : error_(std::move(error)), ok_(false) {}  // NOLINT
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const LoadError& error() const { return error_; }

 private:
  LoadError error_;
  bool ok_ = true;
};

}  // namespace engine
