#pragma once
// The absolute path of a file of the source tree named by __FILE__. A compiler cache may compile with
// paths relative to the build folder ("../../tests/..."): run from there that path holds; run from the
// source root (ctest's working directory) the leading ".." parts are dropped and the rest is taken
// from there.

#include <filesystem>

namespace zevo_test {

inline std::filesystem::path SourcePath(const char* file) {
  const std::filesystem::path p(file);
  if (p.is_absolute()) return p;
  std::error_code ec;
  if (std::filesystem::exists(p, ec)) return std::filesystem::absolute(p, ec);
  std::filesystem::path rest;
  bool leading = true;
  for (const auto& part : p) {
    if (leading && part == "..") continue;
    leading = false;
    rest /= part;
  }
  return std::filesystem::current_path() / rest;
}

}  // namespace zevo_test
