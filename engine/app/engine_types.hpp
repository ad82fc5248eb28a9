#pragma once
// Registers every engine type content may name, and the loaders of the engine's own asset kinds
// (controllers, sprites), before the first template or scene is read.

namespace engine {

void register_engine_types();

}  // namespace engine
