#pragma once
// The skinned body mesh of a species, made from the same rig the body template is written from: a
// smooth closed skin around the bone tree, weighted to the bones, in the space of the node that
// draws it (named by the species, where the skeleton's root bone hangs).
//
// The body is a union of closed parts that overlap where they join:
//   trunk  tail tip -> tail -> root -> spine -> neck -> skull -> snout tip, one tube
//   jaw    behind its hinge to past the jaw tip (opens with the jaw bone)
//   legs   from inside the hip down the thigh, shin and foot; one tube per toe chain from the foot
//   arms   from inside the chest, on the bone they hang from (plans whose forelegs have bones of
//          their own list them with the legs instead)
//   extras ellipsoids, fins and horns a species adds on a bone (a dome, a sail, a brow horn)
//   wings  a thin membrane along each wing's bones, from the flank out to the finger's tip, its
//          chord reaching back from the bones and narrowing to the tip (flippers are the same, shorter)
//   tubes  a round tube along each free limb's bones (arms without feet), tapering to a blunt tip
// Cross-sections are ellipses sized by the bones' girths and blended between neighbouring joints;
// each ring is weighted to the bone whose length it lies on, shared with the neighbouring bone near
// a joint so bends stay smooth.
//
// Texture coordinates: u runs around the cross-section, 0 on the belly (underside) midline and 0.5
// on the back midline; v runs along the trunk from the tail tip (0) to the snout (1), the jaw
// taking the head's part of that range; legs and toes have the band 1..2 (hip to toe tips), arms
// 2..3 (shoulder to claw), extras 3..4, wings and flippers 4..5, tubes 5..6.

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace body_tool {

struct RigBone {
  std::string name;
  int parent = -1;
  std::array<double, 3> position{};                // offset from the parent, in its space
  std::optional<std::array<double, 3>> rotation;  // Euler degrees, the engine's order
  double girth = 0;
  std::vector<int> children;
};

// Which bones play which part; indices into the rig.
struct MeshRoles {
  std::vector<int> tail, spine, neck;  // each from the root outwards
  int root = -1, head = -1, jaw = -1, jaw_tip = -1;
  std::vector<std::vector<int>> legs;  // per side: hip, knee, ankle, foot; toe chains hang below the foot
  std::vector<double> arm_sides;       // +1 / -1 in x, one arm each
  int arm_bone = -1;
  // Per side: the bones a wing membrane runs along, from the shoulder out (flyers only).
  std::vector<std::vector<int>> wings;
  // Free limbs without feet (the shelled swimmers' arms): a round tube through each list of bones,
  // tapering past the last to a blunt tip.
  std::vector<std::vector<int>> tubes;
  // Flippers and paddles: membranes like the wings, each with its own numbers (`<shape>_chord`,
  // `<shape>_tip_chord`, `<shape>_thickness`), so fore and hind pairs can differ.
  struct Membrane {
    std::vector<int> bones;
    std::string shape;
  };
  std::vector<Membrane> flippers;
  // The bones' own axes the mesh reads as forward and up (skull, jaw, extras): a rig whose bones are
  // turned away from the body's axes (a swimmer whose swim direction is a bone's negated up axis)
  // names them here.
  std::array<double, 3> bone_forward{0, 0, 1}, bone_up{0, 1, 0};
};

// `shape`: the plan's shape numbers with the species' overrides applied (see walking_biped.json),
// `bone_of` resolves the bone names extras are put on. Throws std::runtime_error on a bad number.
std::string build_body_mesh(const std::vector<RigBone>& rig, const MeshRoles& roles, const nlohmann::ordered_json& shape,
                            const std::map<std::string, int>& bone_of);

}  // namespace body_tool
