#pragma once
// Caustic light patterns: the bright net that sunlight focused by a rippling surface draws on the
// ground under water, as a looping run of frames for a light's cookie.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/texture.hpp"

namespace engine {

// `frames` square textures of `size` pixels (each at least 1 and 4), grey, opaque, repeating and
// bilinear. Each tiles seamlessly with itself, the pattern drifts from frame to frame and the last
// frame leads back into the first, so playing them in a loop shows no jump. Light passes at 45 %
// between the lines of the net and in full on them. The same seed makes the same frames.
std::vector<std::shared_ptr<Texture>> make_caustic_frames(int frames, int size, std::uint32_t seed = 1);

}  // namespace engine
