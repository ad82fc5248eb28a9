#pragma once
// The layer table lives with the nodes (engine/scene/layers.hpp) so that content loading and physics
// share one registry of layer names.

#include "engine/scene/layers.hpp"  // IWYU pragma: export
