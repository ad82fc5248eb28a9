#pragma once
// Interned names: a string turned once into a small integer, so hot paths compare ids, not text.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Name {
 public:
  constexpr Name() = default;
  explicit Name(std::string_view text);
  std::uint32_t id() const { return id_; }
  bool empty() const { return id_ == 0; }
  const std::string& str() const;
  friend bool operator==(Name a, Name b) { return a.id_ == b.id_; }
  friend bool operator!=(Name a, Name b) { return a.id_ != b.id_; }
  friend bool operator<(Name a, Name b) { return a.id_ < b.id_; }

 private:
  std::uint32_t id_ = 0;
};

}  // namespace engine

template <>
struct std::hash<engine::Name> {
  std::size_t operator()(engine::Name n) const noexcept { return n.id(); }
};
