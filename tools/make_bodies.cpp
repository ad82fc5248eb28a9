// Writes every species' body template and mesh, its creature templates and its controller from its
// description: make_bodies [--content DIR] [--out DIR] (DIR defaults to ./content; --out writes the
// files under another folder, as the content test does).
// The same descriptions always write the same bytes.

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tools/body_generator.hpp"

int main(int argc, char** argv) {
  std::string content = "content";
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc || (arg != "--content" && arg != "--out")) {
      std::fputs("usage: make_bodies [--content DIR] [--out DIR]\n", stderr);
      return 2;
    }
    (arg == "--content" ? content : out) = argv[++i];
  }
  if (out.empty()) out = content;
  std::vector<body_tool::GeneratedFile> files;
  std::string error;
  if (!body_tool::generate_bodies(content, files, error) || !body_tool::write_bodies(files, out, error)) {
    fmt::print(stderr, "make_bodies: {}\n", error);
    return 1;
  }
  for (const auto& f : files) fmt::print("{}\n", f.path);
  return 0;
}
