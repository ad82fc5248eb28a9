#include "engine/data/load_result.hpp"

namespace engine {

std::string LoadError::message() const {
  std::string out;
  for (const std::string* part : {&file, &json_path, &reason}) {
    if (part->empty()) continue;
    if (!out.empty()) out += ": ";
    out += *part;
  }
  return out;
}

std::string quoted_excerpt(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  std::size_t cut = max;
  // Back up over UTF-8 continuation bytes, so the excerpt ends on a whole character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
  std::string out(text.substr(0, cut));
  out += "...";
  return out;
}

}  // namespace engine
