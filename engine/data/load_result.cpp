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

}  // namespace engine
