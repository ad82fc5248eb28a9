/*
 * Registers the fields of the home camera's presets with the type system and refuses a preset that
 * lacks an entry for one of the rigs.
 */
#include "game/home/camera_value.hpp"

#include <optional>
#include <string>

namespace Home {

void OrbitValue::describe(engine::TypeBuilder<OrbitValue>& t) {
  t.field("h", &OrbitValue::h);
  t.field("r", &OrbitValue::r);
}

void CameraValue::describe(engine::TypeBuilder<CameraValue>& t) {
  t.field("CommonOrbit", &CameraValue::CommonOrbit);
  t.field("CommonOffset", &CameraValue::CommonOffset);
  t.field("BuildOrbit", &CameraValue::BuildOrbit);
  t.field("BuildOffset", &CameraValue::BuildOffset);
  // Reports the first list that is too short and returns nullopt when all four are long enough.
  // Two entries in BuildOrbit are refused, four pass. The message spells out 3, so it must change
  // together with kRigs.
  t.check([](const CameraValue& v) -> std::optional<std::string> {
    const std::pair<const char*, std::size_t> sizes[] = {{"CommonOrbit", v.CommonOrbit.size()},
                                                         {"CommonOffset", v.CommonOffset.size()},
                                                         {"BuildOrbit", v.BuildOrbit.size()},
                                                         {"BuildOffset", v.BuildOffset.size()}};
    for (const auto& [name, n] : sizes) {
      if (n < static_cast<std::size_t>(kRigs)) {
        return std::string(name) + " has " + std::to_string(n) + " entries; the camera has 3 rigs";
      }
    }
    return std::nullopt;
  });
}

}  // namespace Home
