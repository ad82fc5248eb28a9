#pragma once
// Makes every game component and record type known to the content loader by its registered name.
// Run once before the first template or scene is read (after engine::register_engine_types()).

void register_game_types();
