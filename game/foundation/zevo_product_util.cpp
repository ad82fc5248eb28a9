/*
 * Looks up per-application settings in one constant table, keyed by the running application's
 * identifier. The four getters take the same path: each asks the engine for the identifier, passes
 * it to Lookup and reads one field of the row it gets back. Nothing is cached or changed, so the
 * getters need no set-up of their own beyond a usable engine::app() and can be called in any
 * order.
 */
#include "game/foundation/zevo_product_util.hpp"

#include <array>

#include "engine/platform/application.hpp"

namespace {

// The mapping name can't be derived from the identifier, so both are spelled out:
// "com.tarnwick.morvath" gives "Ziduvazar", and a few identifiers end in ".dinosaur". The array
// size must follow the number of rows: one row too many doesn't compile, while one too few
// compiles and leaves an empty row at the end.
constexpr std::array<ZevoProductUtil::Row, 42> kRows = {{
    {"com.tarnwick.allosaurus", "Allosaurus", 0, 0, true},
    {"com.tarnwick.ankylosaurus.dinosaur", "Ankylosaurus", 0, 0, false},
    {"com.tarnwick.archelon", "Archelon", 1, 0, false},
    {"com.tarnwick.argentinosaurus", "Argentinosaurus", 0, 0, true},
    {"com.tarnwick.baryonyx", "Baryonyx", 0, 1, false},
    {"com.tarnwick.brachiosaurus", "Brachiosaurus", 0, 0, false},
    {"com.tarnwick.cameroceras", "Cameroceras", 1, 0, false},
    {"com.tarnwick.carnotaurus", "Carnotaurus", 0, 1, true},
    {"com.tarnwick.ceratosaurus", "Ceratosaurus", 0, 0, true},
    {"com.tarnwick.compsognathus", "Compsognathus", 0, 0, false},
    {"com.tarnwick.dilophosaurus", "Dilophosaurus", 0, 0, false},
    {"com.tarnwick.dimetrodon", "Dimetrodon", 0, 1, false},
    {"com.tarnwick.dimorphodon", "Dimorphodon", 0, 1, false},
    {"com.tarnwick.dryosaurus", "Dryosaurus", 0, 1, false},
    {"com.tarnwick.dunkleeosteus", "Dunkleosteus", 1, 0, false},
    {"com.tarnwick.gallimimus", "Gallimimus", 0, 0, false},
    {"com.tarnwick.giganotosaurus", "Giganotosaurus", 0, 0, true},
    {"com.tarnwick.helicoprion", "Helicoprion", 1, 0, false},
    {"com.tarnwick.ichthyosaurus", "Ichthyosaurus", 1, 0, false},
    {"com.tarnwick.iguanodon", "Iguanodon", 0, 0, false},
    {"com.tarnwick.kentrosaurus", "Kentrosaurus", 0, 0, false},
    {"com.tarnwick.leedsichthys", "Leedsichthys", 1, 0, false},
    {"com.tarnwick.megalodon", "Megalodon", 1, 0, false},
    {"com.tarnwick.morvath", "Ziduvazar", 0, 0, true},
    {"com.tarnwick.mosasaurus", "Mosasaurus", 1, 0, true},
    {"com.tarnwick.olorotitan", "Olorotitan", 0, 1, false},
    {"com.tarnwick.ouranosaurus", "Ouranosaurus", 0, 1, false},
    {"com.tarnwick.oviraptor", "Oviraptor", 0, 0, false},
    {"com.tarnwick.pachycephalosaurus", "Pachycephalosaurus", 0, 0, false},
    {"com.tarnwick.parasaurolophus", "Parasaurolophus", 0, 0, false},
    {"com.tarnwick.plesiosaurus", "Plesiosaurus", 1, 0, false},
    {"com.tarnwick.protoceratops", "Protoceratops", 0, 0, false},
    {"com.tarnwick.pteranodon", "Pteranodon", 0, 0, true},
    {"com.tarnwick.quetzalcoatlus", "Quetzalcoatlus", 0, 0, true},
    {"com.tarnwick.sarcosuchus", "Sarcosuchus", 2, 0, true},
    {"com.tarnwick.spinosaurus.dinosaur", "Spinosaurus", 0, 0, true},
    {"com.tarnwick.stegosaurus.dinosaur", "Stegosaurus", 0, 0, false},
    {"com.tarnwick.styracosaurus", "Styracosaurus", 0, 0, false},
    {"com.tarnwick.triceratops", "Triceratops", 0, 0, true},
    {"com.tarnwick.troodon", "Troodon", 0, 1, false},
    {"com.tarnwick.tyrannosaurus", "Tyrannosaurus Rex", 0, 0, true},
    {"com.tarnwick.velociraptor.dinosaur", "Velociraptor", 0, 0, true},
}};

// Lookup returns a reference to this row, so it has to live as long as the program, not inside the
// function.
constexpr ZevoProductUtil::Row kDefaults{"", "", 0, 0, false};

}  // namespace

// Scans from the top and returns the first match, so a duplicate identifier further down would
// have no effect. The reference stays valid for the whole run.
const ZevoProductUtil::Row& ZevoProductUtil::Lookup(std::string_view identifier) {
  for (const Row& r : kRows) {
    if (r.identifier == identifier) return r;
  }
  return kDefaults;
}

std::string ZevoProductUtil::GetMappingName() {
  return std::string(Lookup(engine::app().identifier()).mapping_name);
}
// For "com.tarnwick.sarcosuchus" the row ends in 2, 0, true, so this returns 2, the special type
// is 0 and UseChangePlayer is true.
int ZevoProductUtil::GetResourceType() { return Lookup(engine::app().identifier()).resource_type; }
int ZevoProductUtil::GetSpecialResourceType() { return Lookup(engine::app().identifier()).special_resource_type; }
bool ZevoProductUtil::UseChangePlayer() { return Lookup(engine::app().identifier()).use_change_player; }
