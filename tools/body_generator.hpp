#pragma once
// The body generator behind tools/make_bodies: writes each species' body template
// (assets/Dinos/<Name>Body.json) and its skinned mesh (assets/Meshes/Dinos/<Name>.mesh, see
// body_mesh.hpp) from one description per body plan (bodies/<plan>.json: the bone tree, its chains,
// the collider kinds on named bones, the mesh's parts and shape numbers) and one numbers file per
// species (bodies/species/<name>.json: bone offsets and girths, size and mass, colliders, materials,
// bounds, shape). The format is described in content/README.md ("Bodies").
//
// Output is deterministic: keys in a fixed order, each number written as the shortest text that
// reads back as the same 32-bit float (what the engine keeps), one-space indentation, arrays of
// numbers on one line.

#include <filesystem>
#include <string>
#include <vector>

namespace body_tool {

struct GeneratedFile {
  std::string path;  // relative to the content folder, e.g. "assets/Dinos/CarnBody.json"
  std::string text;  // the file's bytes (a mesh is binary)
};

// Reads every species under <content>/bodies/species (sorted by file name) with its plan and returns
// the files to write. On a malformed description returns false with `error` naming the file and why.
bool generate_bodies(const std::filesystem::path& content, std::vector<GeneratedFile>& out, std::string& error);

// Writes the files under `out_root` (creating folders). False with `error` on an I/O failure.
bool write_bodies(const std::vector<GeneratedFile>& files, const std::filesystem::path& out_root, std::string& error);

// The number format the generated files use (exposed for the tests).
std::string format_number(double v);

}  // namespace body_tool
