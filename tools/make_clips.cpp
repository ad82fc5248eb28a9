// Writes the game's synthesised sound clips: make_clips [--seed N] [--content DIR] (DIR defaults to
// ./content). The same seed always writes the same samples (the Ogg container's serial number may
// differ between runs; the decoded sound does not).

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/clip_synth.hpp"

namespace {

int usage() {
  fmt::print(stderr, "usage: make_clips [--seed N] [--content DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = clip_tool::kDefaultSeed;
  std::string content = "content";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string_view value = argv[++i];
    if (arg == "--seed") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (ec != std::errc{} || end != value.data() + value.size()) return usage();
    } else if (arg == "--content") {
      content = value;
    } else {
      return usage();
    }
  }
  const auto clips = clip_tool::synthesise(seed);
  std::string error;
  if (!clip_tool::write_clips(clips, content, error)) {
    fmt::print(stderr, "make_clips: {}\n", error);
    return 1;
  }
  for (const auto& c : clips) {
    fmt::print("{}: {:.2f} s\n", clip_tool::clip_file(c).string(),
               static_cast<double>(c.samples.size()) / c.channels / c.frequency);
  }
  return 0;
}
