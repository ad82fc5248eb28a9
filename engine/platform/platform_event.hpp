#pragma once
// SharedEvent, the thread-shared event the platform services raise on their workers, lives with the
// other listeners in engine/core/event.hpp.

#include "engine/core/event.hpp"
