#pragma once
// Makes the module's component and record types known to content by name.

namespace engine {

void register_audio_types();

}  // namespace engine
