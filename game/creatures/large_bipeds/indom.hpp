#pragma once
// The Ziduvazar: `Indom` (AI) and `IndomMove` (player), the Allosaurus's rows under other class names.

#include "game/creatures/large_bipeds/allo.hpp"

inline const species::SpeciesRows& IndomRows() { return AlloRows(); }
inline const species::SpeciesRows& IndomMoveRows() { return AlloMoveRows(); }
inline const species::HarnessRow& IndomMoveHarness() { return AlloMoveHarness(); }

ZEVO_SPECIES_PAIR(Indom, IndomMove, ZEVO_SWIMMER_FIELDS)
