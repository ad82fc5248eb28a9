#pragma once
// The creature side of tools/make_bodies: from a species' "creature" block (its class pair, stats
// and animation family) and its plan's "creature" section (the stat order, the frame's fields, the
// bone fields its classes read), the AI template assets/Dinos/<class>.json, the player template
// assets/Dinos/<player_class>.json and the species' animation controller. The bone paths and the
// player's collider layers are read off the body template generated just before, so they follow the
// plan's bone tree and collider kinds and never name a node the body lacks.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "tools/body_generator.hpp"

namespace body_tool {

// Reads a controller family by its asset name ("Controllers/LargeBiped"); throws when it cannot.
using FamilySource = std::function<nlohmann::ordered_json(const std::string& asset)>;

// Appends the species' creature templates to `files`, which holds the files generated for its body.
// Nothing when the plan has no "creature" section. A faulty description throws std::invalid_argument
// whose message names the place in the species or plan file (not the file itself) and why.
// `families` is read only for a species that plays its family on its own bones ("family_bones").
void add_creature_templates(const nlohmann::ordered_json& plan, const nlohmann::ordered_json& species,
                            std::vector<GeneratedFile>& files, const FamilySource& families = {});

}  // namespace body_tool
