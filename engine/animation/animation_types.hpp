#pragma once
// Makes the module known to content: the component and record types by name, and the loader that
// reads animator controllers (and controller template instances) as assets by path.

namespace engine {

class Assets;

// Animator controllers load from JSON assets that say {"type": "AnimationGraph", ...} (see
// controller.hpp for the rest); families are read by asset path, and state behaviour fields go
// through the data layer's field reader, so asset references in them resolve.
void register_controller_loader(Assets& assets);

// Registers the types, and the controller loader with the process-wide asset registry (once).
void register_animation_types();

}  // namespace engine
