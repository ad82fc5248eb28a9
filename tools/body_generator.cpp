/*
 * Turns JSON plans and species descriptions into the text of template, mesh and family files, held
 * in memory until write_bodies puts them on disk. generate_bodies makes the families first, then
 * takes the species in path order, finds the plan of each (cached, with a base merged in) and
 * hands both to a new Builder. The Builder lays out the bones, hangs colliders and pieces on them
 * and only then fills in the plan's template, so its steps depend on that order. A fault in a
 * description is thrown from deep in that walk and ends as one error string and a false return.
 */
#include "tools/body_generator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "tools/body_mesh.hpp"
#include "tools/template_generator.hpp"

namespace body_tool {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A malformed description; caught at the top with the file it came from.
struct DescriptionError {
  std::string message;
};

// Being noreturn lets a function that returns a value end in a call to it. The thrown type does
// not derive from std::exception, so handlers for standard exceptions let it pass.
[[noreturn]] void fail(std::string message) { throw DescriptionError{std::move(message)}; }

// The search goes on after the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, or the loop would not end. "{side}_Hips" with
// "{side}" replaced by "Left" gives "Left_Hips".
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Returns a reference into the object, which must therefore outlive the result. The text in
// `where` serves only the error message.
const Json& member(const Json& object, const std::string& key, const std::string& where) {
  if (!object.is_object() || !object.contains(key)) fail(fmt::format("{}: missing '{}'", where, key));
  return object.at(key);
}

std::string string_member(const Json& object, const std::string& key, const std::string& where) {
  const Json& v = member(object, key, where);
  if (!v.is_string()) fail(fmt::format("{}: '{}' is not a string", where, key));
  return v.get<std::string>();
}

// Integers and fractions both count as numbers here; a number written as a string does not.
double number_of(const Json& v, const std::string& where) {
  if (!v.is_number()) fail(fmt::format("{}: expected a number", where));
  return v.get<double>();
}

using Vec3 = std::array<double, 3>;

Vec3 vec3_of(const Json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 3) fail(fmt::format("{}: expected [x, y, z]", where));
  return {number_of(v[0], where), number_of(v[1], where), number_of(v[2], where)};
}

Json vec3_json(const Vec3& v) { return Json::array({v[0], v[1], v[2]}); }

// Rejects keys a description does not know, so a misspelt number is an error, not a silent default.
void only_keys(const Json& object, std::initializer_list<std::string_view> keys, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) fail(fmt::format("{}: unknown key '{}'", where, key));
  }
}

// One node of the skeleton, linked by indices into the Builder's list and not by pointers, because
// that list grows while bones are added. A parent is added before its children, so its index is
// the lower one.
struct Bone {
  std::string name;
  // -1 marks a bone without a parent, and bone_path stops its climb there.
  int parent = -1;
  Vec3 position{};
  // Kept as the plan's own JSON and written back unchanged; body_mesh is where it is read as three
  // numbers.
  std::optional<Json> rotation;
  double girth = 0;
  double length = 0;  // extent along its chain's axis; 0 outside chains
  std::vector<int> children;
  std::vector<Json> attachments;  // collider and piece nodes, in the order they are written
};

// Builds the files of one species from its plan. Both JSON documents are held by reference and
// must outlive the Builder. The bone lists and maps only grow, so build is meant to run once per
// object.
class Builder {
 public:
  Builder(const Json& plan, const Json& species, std::string where)
      : plan_(plan), species_(species), where_(std::move(where)) {}

  // Bones come first because colliders and pieces look them up by name or chain index. The
  // template is filled in after those two, since bone_json copies the attachments they leave on
  // each bone.
  std::vector<GeneratedFile> build() {
    bones_numbers_ = &member(species_, "bones", where_);
    if (!bones_numbers_->is_object()) fail(where_ + ": 'bones' is not an object");
    add_bone_node(member(plan_, "skeleton", "plan"), -1, "", 1.0);
    for (const auto& [key, value] : bones_numbers_->items()) {
      // Every entry the plan asked for was noted by numbers() during the walk, so a key left over
      // here is a misspelling or belongs to another plan.
      if (!used_keys_.count(key)) fail(fmt::format("{}: /bones/{}: no such bone or chain in the plan", where_, key));
    }
    add_colliders();
    add_pieces();

    std::vector<GeneratedFile> files;
    // Expanding "$skeleton" reads the finished bones, so nothing may be attached to a bone after
    // this line.
    Json root = substitute(member(plan_, "template", "plan"));
    files.push_back({fill(string_member(plan_, "file", "plan")), write_json(Json{{"template", root}})});
    if (plan_.contains("mesh")) {
      files.push_back(body_mesh());
    } else if (species_.contains("shape")) {
      // Shape numbers only have a use in body_mesh, so giving them without a plan mesh is an error
      // and not silently ignored.
      fail(where_ + ": /shape: the plan has no mesh to shape");
    }
    if (species_.contains("player")) files.push_back(player_body());
    return files;
  }

 private:
  // "{name}" in plan strings becomes the species' name, "{model}" the name of the object that carries
  // the mesh; a whole string "$key" the species' value.
  std::string fill(const std::string& text) const {
    return replace_all(replace_all(text, "{name}", string_member(species_, "name", where_)), "{model}", model_name());
  }

  // The animal takes its species word from the mesh object's name and prefixes its animator states with
  // it, so the object is named as the controller's states are: by the species whose states it shares.
  std::string model_name() const {
    // A species that plays another's controller names that species ("model").
    if (species_.contains("model")) return string_member(species_, "model", where_);
    // The second choice, used when no "model" is given, is the animation prefix; the species' own
    // name is the last resort.
    if (species_.contains("creature")) {
      const Json& creature = species_.at("creature");
      if (creature.contains("animation") && creature.at("animation").contains("prefix"))
        return string_member(creature.at("animation"), "prefix", where_ + ": /creature/animation");
    }
    return string_member(species_, "name", where_);
  }

  // Returns a copy of the value with every string inside it expanded, going down through arrays
  // and objects. Object keys are copied as they are. The three special words are tested before the
  // general "$" lookup, so a species value of the same name cannot be reached through them.
  Json substitute(const Json& v) {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      // Bone 0 is the first one the skeleton walk added, so writing it writes everything below it.
      if (s == "$skeleton") return bone_json(0);
      if (s == "$mesh") return fill(string_member(member(plan_, "mesh", "plan"), "asset", "plan mesh"));
      if (s == "$bone_names") {
        Json names = Json::array();
        for (const Bone& b : bones_) names.push_back(b.name);
        return names;
      }
      // The text after "$" is a dotted path into the species: "$creature.animation.prefix" steps
      // through "creature", then "animation", then "prefix". The value found is returned as it
      // stands, and "$" or "{name}" inside it is not expanded.
      if (!s.empty() && s[0] == '$') {
        const Json* at = &species_;
        std::string path = s.substr(1);
        for (std::size_t start = 0;;) {
          const std::size_t dot = path.find('.', start);
          at = &member(*at, path.substr(start, dot - start), where_);
          // Without a further dot the substring above already ran to the end of the path, so this
          // was the last key.
          if (dot == std::string::npos) break;
          start = dot + 1;
        }
        return *at;
      }
      return fill(s);
    }
    if (v.is_array()) {
      Json out = Json::array();
      for (const Json& e : v) out.push_back(substitute(e));
      return out;
    }
    if (v.is_object()) {
      Json out = Json::object();
      for (const auto& [key, value] : v.items()) out[key] = substitute(value);
      return out;
    }
    return v;
  }

  // Noting the key is what later lets build reject unused entries, so bone numbers have to be read
  // through here. Both sides of a pair may ask for the same key.
  const Json& numbers(const std::string& key) {
    used_keys_.insert(key);
    return member(*bones_numbers_, key, where_ + ": /bones");
  }

  // Checks one bone's numbers, appends the bone and links it to its parent. The mirror factor is 1
  // or -1 and touches x only: x 0.2 on a mirrored side becomes -0.2, while y and z stay.
  int add_bone(std::string name, int parent, const Json& numbers_of, const std::string& where, double mirror,
               const Json* rotation) {
    if (!numbers_of.is_object()) fail(where + ": expected {\"position\": [...], \"girth\": ...}");
    only_keys(numbers_of, {"position", "girth"}, where);
    if (by_name_.count(name)) fail(fmt::format("{}: bone '{}' twice in the plan", where, name));
    Bone bone;
    bone.name = std::move(name);
    bone.parent = parent;
    bone.position = vec3_of(member(numbers_of, "position", where), where + "/position");
    bone.position[0] *= mirror;
    bone.girth = number_of(member(numbers_of, "girth", where), where + "/girth");
    // Written as a negated test so that a NaN is refused together with zero and negative widths.
    if (!(bone.girth > 0)) fail(where + "/girth: a girth is a positive width");
    if (rotation) bone.rotation = *rotation;
    const int index = static_cast<int>(bones_.size());
    // The name must be recorded before the bone is moved into the list, which empties its string.
    by_name_[bone.name] = index;
    bones_.push_back(std::move(bone));
    // The parent is reached by index after the push, since growing the list can move the bones and
    // leave older references dangling.
    if (parent >= 0) bones_[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
  }

  // Without limits in the plan a list needs 1 to 1000 entries, so an empty list is refused unless
  // the plan sets "min" to 0.
  void check_count(const Json& node, std::size_t count, const std::string& where) {
    const auto lowest = node.value("min", 1);
    const auto highest = node.value("max", 1000);
    if (count < static_cast<std::size_t>(lowest) || count > static_cast<std::size_t>(highest))
      fail(fmt::format("{}: {} entries, the plan allows {} to {}", where, count, lowest, highest));
  }

  // One entry of the plan's skeleton: a bone, a chain, a fan of toe chains or a pair of sides.
  // `mirror` is -1 for the first bone of a mirrored side; `whole`: for every bone of that side (a
  // side whose bones are not turned, whose outer bones step sideways: a wing, a flipper).
  void add_bone_node(const Json& node, int parent, const std::string& side, double mirror, bool whole = false) {
    // The factor handed to the bones below. Positions are relative to the parent, so usually only
    // the first bone flips: on a mirrored side a hip at x 0.2 moves to -0.2 and a knee at 0.05
    // keeps 0.05. With `whole` set the knee becomes -0.05 as well.
    const double below = whole ? mirror : 1.0;
    const auto sided = [&](const std::string& text) { return replace_all(text, "{side}", side); };
    const Json* rotation = node.contains("rotation") ? &node.at("rotation") : nullptr;
    const Json no_children = Json::array();
    const Json& children = node.contains("children") ? node.at("children") : no_children;
    // A pair of sides adds no bone itself. It walks its children once per side under the same
    // parent, replacing the side name and mirror factor it was called with.
    if (node.contains("sides")) {
      // When the plan names no mirrored side this is empty, matches no named side, and both sides
      // keep their x.
      const std::string mirrored = node.value("mirror", "");
      for (const Json& s : node.at("sides")) {
        for (const Json& child : children)
          add_bone_node(child, parent, s.get<std::string>(), s == mirrored ? -1.0 : 1.0, node.value("mirror_whole", false));
      }
      return;
    }
    if (node.contains("bone")) {
      const std::string raw = node.at("bone").get<std::string>();
      // The side is cut out of the key so that both sides share one set of numbers: "{side}_Hips"
      // reads the entry "Hips" and makes the bones "Left_Hips" and "Right_Hips".
      const std::string key = replace_all(raw, "{side}_", "");
      const int index = add_bone(sided(raw), parent, numbers(key), where_ + ": /bones/" + key, mirror, rotation);
      for (const Json& child : children) add_bone_node(child, index, side, below, whole);
      return;
    }
    if (node.contains("chain")) {
      const std::string key = node.at("chain").get<std::string>();
      // The species decides how many bones the chain has by the length of this list; the plan only
      // sets limits.
      const Json& list = numbers(key);
      const std::string where = where_ + ": /bones/" + key;
      if (!list.is_array()) fail(where + ": a chain is a list of bones");
      check_count(node, list.size(), where);
      // The number given to the chain's first bone in its name. With 1, the entries 0 and 1 put 1
      // and 2 in place of "{i}", while references such as "Spine[0]" still count from 0.
      const int first = node.value("first", 0);
      const Vec3 axis = vec3_of(member(node, "axis", "plan chain " + key), "plan chain " + key);
      // The chain is stored under its plan key without a side, so a chain below a pair of sides
      // gathers the bones of both in one list, in the order they are walked.
      std::vector<int>& chain = chains_[key];
      int at = parent;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = sided(replace_all(node.at("name").get<std::string>(), "{i}", std::to_string(first + static_cast<int>(i))));
        // Each bone becomes the parent of the next, and the first entry alone takes the side's own
        // mirror factor.
        at = add_bone(name, at, list[i], fmt::format("{}/{}", where, i), i == 0 ? mirror : below, rotation);
        Bone& b = bones_[static_cast<std::size_t>(at)];
        // The length is the part of the bone's offset that lies along the axis, a dot product:
        // offset [0, 0.1, -0.5] on axis [0, 0, -1] gives 0.5. The axis is not normalised, so an
        // axis of another length scales the result.
        b.length = b.position[0] * axis[0] + b.position[1] * axis[1] + b.position[2] * axis[2];
        if (!(b.length > 0)) fail(fmt::format("{}/{}: the bone does not step along the chain's axis", where, i));
        chain.push_back(at);
      }
      // The pieces are only noted here and made in add_pieces, once all the bones exist.
      if (node.contains("piece")) chain_pieces_.push_back({key, &node.at("piece"), axis});
      // What follows a chain hangs from its last bone, which `at` now holds.
      for (const Json& child : children) add_bone_node(child, at, side, below, whole);
      return;
    }
    if (node.contains("toes")) {
      // A fan of toes below one bone, each a chain of one or more levels.
      const std::string key = node.at("toes").get<std::string>();
      const Json& fan = numbers(key);
      const std::string where = where_ + ": /bones/" + key;
      if (!fan.is_array()) fail(where + ": a fan of toes is a list of toe chains");
      check_count(node, fan.size(), where);
      for (std::size_t t = 0; t < fan.size(); ++t) {
        const Json& levels = fan[t];
        const std::string at_toe = fmt::format("{}/{}", where, t);
        if (!levels.is_array()) fail(at_toe + ": a toe is a list of levels");
        // Without limits in the plan each toe is a single bone.
        const int lowest = node.value("min_levels", 1), highest = node.value("max_levels", 1);
        if (levels.size() < static_cast<std::size_t>(lowest) || levels.size() > static_cast<std::size_t>(highest))
          fail(fmt::format("{}: {} levels, the plan allows {} to {}", at_toe, levels.size(), lowest, highest));
        // Every toe starts again from the shared parent; only the levels within one toe follow on
        // from each other.
        int at = parent;
        for (std::size_t l = 0; l < levels.size(); ++l) {
          // The "level_name" pattern is read from the second level on, so a plan with single-level
          // toes can leave it out.
          const std::string pattern = l == 0 ? node.at("name").get<std::string>() : node.at("level_name").get<std::string>();
          const std::string name = sided(replace_all(replace_all(pattern, "{t}", std::to_string(t)), "{l}", std::to_string(l)));
          // Toes take the factor for lower bones, so they flip only on a side mirrored as a whole,
          // and they carry no rotation.
          at = add_bone(name, at, levels[l], fmt::format("{}/{}", at_toe, l), below, nullptr);
        }
      }
      return;
    }
    fail("plan: a skeleton entry needs 'bone', 'chain', 'toes' or 'sides'");
  }

  // "Root", "Left_Hips" or a chain's bone "Spine[0]", "Spine[-1]".
  int bone_ref(const std::string& ref, const std::string& where) {
    // Both brackets are needed for an index into a chain; any other text is looked up as a full
    // bone name, side included.
    const auto open = ref.find('[');
    if (open != std::string::npos && ref.back() == ']') {
      const auto it = chains_.find(ref.substr(0, open));
      if (it == chains_.end()) fail(fmt::format("{}: no chain '{}'", where, ref.substr(0, open)));
      // Takes the text between the brackets: in "Spine[-1]" the bracket is at 5 and the size is 9,
      // which leaves 2 characters, "-1".
      const std::string digits = ref.substr(open + 1, ref.size() - open - 2);
      int i = 0;
      const char* first = digits.data() + (digits.starts_with('-') ? 1 : 0);
      const auto [end, ec] = std::from_chars(first, digits.data() + digits.size(), i);
      // The whole text must be used up, so "1x" is refused, and so are an empty index and a lone
      // minus sign.
      if (ec != std::errc{} || end != digits.data() + digits.size() || first == end)
        fail(fmt::format("{}: '{}' is not a bone of a chain by its index", where, ref));
      if (digits.starts_with('-')) i = -i;
      const int n = static_cast<int>(it->second.size());
      // Negative indices count from the end. In a chain of five, -1 becomes 4 and -5 becomes 0,
      // while -6 becomes -1 and is refused below.
      const int at = i < 0 ? n + i : i;
      if (at < 0 || at >= n) fail(fmt::format("{}: '{}' is outside the chain", where, ref));
      return it->second[static_cast<std::size_t>(at)];
    }
    const auto it = by_name_.find(ref);
    if (it == by_name_.end()) fail(fmt::format("{}: no bone '{}'", where, ref));
    return it->second;
  }

  void add_colliders() {
    // Read before the species is looked at, so a plan must have a "colliders" entry even when its
    // species uses none.
    const Json& kinds = member(plan_, "colliders", "plan");
    if (!species_.contains("colliders")) return;
    std::size_t index = 0;
    for (const Json& c : species_.at("colliders")) {
      const std::string where = fmt::format("{}: /colliders/{}", where_, index++);
      only_keys(c, {"kind", "bone", "center", "radius", "height", "layer"}, where);
      const std::string kind = string_member(c, "kind", where);
      const Json& plan_kind = member(kinds, kind, "plan colliders");
      const std::string type = string_member(plan_kind, "type", "plan collider " + kind);
      int bone = -1;
      // The plan either ties a kind of collider to one bone, and the species may not name another,
      // or allows a chain from which the species has to choose.
      if (plan_kind.contains("bone")) {
        if (c.contains("bone")) fail(where + ": this collider's bone is fixed by the plan");
        bone = bone_ref(plan_kind.at("bone").get<std::string>(), "plan collider " + kind);
      } else {
        const std::string chain = string_member(plan_kind, "chain", "plan collider " + kind);
        bone = bone_ref(string_member(c, "bone", where), where);
        // A chain name the plan does not define makes at() throw a standard exception, which
        // generate_bodies reports with the species file.
        const auto& members = chains_.at(chain);
        if (std::find(members.begin(), members.end(), bone) == members.end())
          fail(fmt::format("{}: '{}' is not a bone of the chain {}", where, c.at("bone").get<std::string>(), chain));
      }
      Json component = Json::object();
      component["type"] = type;
      component["center"] = vec3_json(vec3_of(member(c, "center", where), where + "/center"));
      component["radius"] = number_of(member(c, "radius", where), where + "/radius");
      // Height and direction belong to capsules. The height comes from the species, while the
      // direction is the plan's.
      if (type == "CapsuleCollider") {
        component["height"] = number_of(member(c, "height", where), where + "/height");
        component["direction"] = member(plan_kind, "direction", "plan collider " + kind);
      } else if (c.contains("height")) {
        fail(where + ": only a capsule has a height");
      }
      Json node = Json::object();
      // The node is named after its kind, so two colliders of one kind on the same bone clash and
      // are refused in bone_json.
      node["name"] = kind;
      if (c.contains("layer")) node["layer"] = c.at("layer");
      // The node sits on the bone's origin; the offset is carried by the component's center
      // instead.
      node["position"] = Json::array({0, 0, 0});
      node["components"] = Json::array({component});
      // Remembered so that player_body can address this node by its path and change its layer.
      collider_paths_.push_back({bone, kind});
      bones_[static_cast<std::size_t>(bone)].attachments.push_back(std::move(node));
    }
  }

  // Makes the node for one primitive shape. A null rotation leaves the key out of the output, and
  // the material is given as a slot name, not a path.
  Json piece_node(const std::string& name, const Json& position, const Json* rotation, const std::string& shape,
                  const Json& size, const std::string& material) {
    Json node = Json::object();
    node["name"] = name;
    node["position"] = position;
    if (rotation) node["rotation"] = *rotation;
    Json drawer = Json::object();
    drawer["type"] = "MeshDrawer";
    drawer["shape"] = shape;
    drawer["shape_size"] = size;
    drawer["materials"] = Json::array({material_path(material)});
    node["components"] = Json::array({drawer});
    return node;
  }

  // Plans and pieces name a slot and the species maps it to a path, so one plan can be drawn with
  // different materials. A slot the species lacks is an error.
  std::string material_path(const std::string& slot) {
    const Json& materials = member(species_, "materials", where_);
    return string_member(materials, slot, where_ + ": /materials");
  }

  // Primitive stand-ins on bones, for plans without a skinned mesh: the chain pieces follow from the
  // chain's girths and lengths, the plan's named pieces take their numbers from the species, then the
  // species' own extras.
  void add_pieces() {
    for (const ChainPiece& cp : chain_pieces_) {
      const std::string shape = string_member(*cp.piece, "shape", "plan chain piece");
      const std::string material = string_member(*cp.piece, "material", "plan chain piece");
      const Json* rotation = cp.piece->contains("rotation") ? &cp.piece->at("rotation") : nullptr;
      for (const int b : chains_.at(cp.chain)) {
        Bone& bone = bones_[static_cast<std::size_t>(b)];
        // The piece's centre lies half a bone length from the bone's origin along the chain's
        // axis.
        const double half = bone.length / 2;
        const Vec3 position{cp.axis[0] * half, cp.axis[1] * half, cp.axis[2] * half};
        // The long side is y, so the plan's rotation has to lay y along the axis. The added girth
        // makes the piece reach half a girth past each end: girth 0.4 and length 0.6 give a size
        // of 1.0, from -0.2 to 0.8.
        const Json size = Json::array({bone.girth, bone.girth + bone.length, bone.girth});
        const std::string name = replace_all(string_member(*cp.piece, "name", "plan chain piece"), "{bone}", bone.name);
        bone.attachments.push_back(piece_node(name, vec3_json(position), rotation, shape, size, material));
      }
    }
    // Both branches yield a new JSON value, whose life is extended by the reference to the end of
    // the function.
    const Json& given = species_.contains("pieces") ? species_.at("pieces") : Json::object();
    std::set<std::string> used;
    const Json no_pieces = Json::array();
    for (const Json& p : plan_.contains("pieces") ? plan_.at("pieces") : no_pieces) {
      const std::string raw = string_member(p, "name", "plan piece");
      const std::string key = replace_all(raw, "{side}_", "");
      const std::string where = where_ + ": /pieces/" + key;
      // The species has to give numbers for every piece its plan names; a missing entry is an
      // error, not a skipped piece.
      const Json& n = member(given, key, where_ + ": /pieces");
      only_keys(n, {"position", "rotation", "size"}, where);
      used.insert(key);
      // A piece without sides runs once with an empty side name, which also keeps it from being
      // mirrored.
      const std::vector<std::string> sides =
          p.contains("sides") ? p.at("sides").get<std::vector<std::string>>() : std::vector<std::string>{""};
      for (const std::string& side : sides) {
        Vec3 position = vec3_of(member(n, "position", where), where + "/position");
        // Only the position is mirrored; both sides get the same rotation and size.
        if (!side.empty() && p.value("mirror", "") == side) position[0] = -position[0];
        const std::string bone_name = replace_all(string_member(p, "bone", "plan piece " + raw), "{side}", side);
        const int bone = bone_ref(bone_name, "plan piece " + raw);
        const Json* rotation = n.contains("rotation") ? &n.at("rotation") : nullptr;
        bones_[static_cast<std::size_t>(bone)].attachments.push_back(
            piece_node(replace_all(raw, "{side}", side), vec3_json(position), rotation,
                       string_member(p, "shape", "plan piece " + raw),
                       vec3_json(vec3_of(member(n, "size", where), where + "/size")),
                       string_member(p, "material", "plan piece " + raw)));
      }
    }
    // Entries no plan piece asked for are refused, as with unused bone keys.
    for (const auto& [key, value] : given.items()) {
      if (!used.count(key)) fail(fmt::format("{}: /pieces/{}: no such piece in the plan", where_, key));
    }
    if (!species_.contains("extra_pieces")) return;
    std::size_t index = 0;
    // Extras carry everything themselves, bone and shape included, and are neither mirrored nor
    // checked against the plan's pieces.
    for (const Json& e : species_.at("extra_pieces")) {
      const std::string where = fmt::format("{}: /extra_pieces/{}", where_, index++);
      only_keys(e, {"name", "bone", "shape", "material", "position", "rotation", "size"}, where);
      const int bone = bone_ref(string_member(e, "bone", where), where);
      const Json* rotation = e.contains("rotation") ? &e.at("rotation") : nullptr;
      bones_[static_cast<std::size_t>(bone)].attachments.push_back(
          piece_node(string_member(e, "name", where), vec3_json(vec3_of(member(e, "position", where), where)), rotation,
                     string_member(e, "shape", where), vec3_json(vec3_of(member(e, "size", where), where)),
                     string_member(e, "material", where)));
    }
  }

  // The species' skinned mesh: the plan names the bones of each part, its shape numbers are the
  // plan's defaults with the species' own values over them.
  GeneratedFile body_mesh() {
    // Gathers what build_body_mesh needs: bone indices for each role, the merged shape numbers and
    // a plain copy of the skeleton. It reads the bones and chains only, so it must follow the
    // skeleton walk.
    const Json& mesh = plan_.at("mesh");
    const std::string where = "plan mesh";
    only_keys(mesh, {"file", "asset", "tail", "spine", "neck", "root", "head", "jaw", "jaw_tip", "legs", "arms", "wings", "flippers",
                     "bone_axes", "shape", "tubes"},
              where);
    // A copy, because the plan is cached and shared by the other species that use it.
    Json shape = member(mesh, "shape", where);
    if (species_.contains("shape")) {
      const Json& own = species_.at("shape");
      if (!own.is_object()) fail(where_ + ": /shape: expected an object of shape numbers");
      for (const auto& [key, value] : own.items()) {
        // A species may override the plan's numbers but not invent new ones; "extras" is the one
        // key allowed without a default. An overridden value replaces the default whole, nested
        // objects included.
        if (key != "extras" && !shape.contains(key)) fail(fmt::format("{}: /shape/{}: no such shape number in the plan", where_, key));
        shape[key] = value;
      }
    }
    // The reference points into the chain map, and each assignment below copies the list into the
    // roles.
    const auto chain = [&](const char* role) -> const std::vector<int>& {
      const std::string name = string_member(mesh, role, where);
      const auto it = chains_.find(name);
      if (it == chains_.end()) fail(fmt::format("{}: '{}' is not a chain", where, name));
      return it->second;
    };
    const auto bone = [&](const char* role) { return bone_ref(string_member(mesh, role, where), where); };
    MeshRoles roles;
    roles.tail = chain("tail");
    roles.spine = chain("spine");
    roles.neck = chain("neck");
    roles.root = bone("root");
    roles.head = bone("head");
    roles.jaw = bone("jaw");
    roles.jaw_tip = bone("jaw_tip");
    // One pair of legs, or a list of pairs (hind legs, then forelegs, for the four-legged walkers);
    // a swimmer's plan has none.
    const Json no_legs = Json::array();
    const Json& legs_of_plan = mesh.contains("legs") ? mesh.at("legs") : no_legs;
    // A single pair is wrapped in a list, so one loop handles both spellings.
    const Json leg_pairs = legs_of_plan.is_array() ? legs_of_plan : Json::array({legs_of_plan});
    for (const Json& legs : leg_pairs) {
      for (const Json& side : member(legs, "sides", where + " legs")) {
        // Each side adds its own leg, so two pairs of legs give four entries, pair by pair.
        std::vector<int>& leg = roles.legs.emplace_back();
        for (const Json& b : member(legs, "bones", where + " legs"))
          leg.push_back(bone_ref(replace_all(b.get<std::string>(), "{side}", side.get<std::string>()), where + " legs"));
        // The order matters as well as the count, since the bones are known by their place in this
        // list alone.
        if (leg.size() != 4) fail(where + " legs: a leg is its hip, knee, ankle and foot bones");
      }
    }
    // Wing membranes, per side from the shoulder out along the wing's bones to the finger's tip.
    if (mesh.contains("wings")) {
      const Json& wings = mesh.at("wings");
      for (const Json& side : member(wings, "sides", where + " wings")) {
        std::vector<int>& wing = roles.wings.emplace_back();
        for (const Json& b : member(wings, "bones", where + " wings"))
          wing.push_back(bone_ref(replace_all(b.get<std::string>(), "{side}", side.get<std::string>()), where + " wings"));
        if (wing.size() < 2) fail(where + " wings: a wing runs along two bones or more");
      }
    }
    // Free limbs without feet, per side along their bones.
    if (mesh.contains("tubes")) {
      const Json& tubes = mesh.at("tubes");
      for (const Json& side : member(tubes, "sides", where + " tubes")) {
        std::vector<int>& limb = roles.tubes.emplace_back();
        for (const Json& b : member(tubes, "bones", where + " tubes"))
          limb.push_back(bone_ref(replace_all(b.get<std::string>(), "{side}", side.get<std::string>()), where + " tubes"));
        if (limb.size() < 2) fail(where + " tubes: a tube runs along two bones or more");
      }
    }
    // Flippers: a list of pairs, each a membrane per side with its own shape numbers.
    if (mesh.contains("flippers")) {
      for (const Json& pair : mesh.at("flippers")) {
        // Only the name of the shape entry is passed on, so pairs with different names can have
        // different numbers.
        const std::string name = string_member(pair, "shape", where + " flippers");
        for (const Json& side : member(pair, "sides", where + " flippers")) {
          MeshRoles::Membrane& flipper = roles.flippers.emplace_back();
          flipper.shape = name;
          for (const Json& b : member(pair, "bones", where + " flippers"))
            flipper.bones.push_back(
                bone_ref(replace_all(b.get<std::string>(), "{side}", side.get<std::string>()), where + " flippers"));
          if (flipper.bones.size() < 2) fail(where + " flippers: a flipper runs along two bones or more");
        }
      }
    }
    // Without this entry the directions keep the defaults that MeshRoles gives them.
    if (mesh.contains("bone_axes")) {
      const Json& axes = mesh.at("bone_axes");
      roles.bone_forward = vec3_of(member(axes, "forward", where + " bone_axes"), where + " bone_axes");
      roles.bone_up = vec3_of(member(axes, "up", where + " bone_axes"), where + " bone_axes");
    }
    // Arms without bones of their own hang from a trunk bone; a plan whose forelegs are legs has none.
    if (mesh.contains("arms")) {
      const Json& arms = mesh.at("arms");
      roles.arm_bone = bone_ref(string_member(arms, "bone", where + " arms"), where + " arms");
      // Here the sides are numbers, not names as for the legs and wings, because no bone name is
      // made from them.
      for (const Json& side : member(arms, "sides", where + " arms")) roles.arm_sides.push_back(number_of(side, where + " arms"));
    }

    std::vector<RigBone> rig;
    // The rig keeps the order of the bone list, so parent, child and role indices stay valid for
    // it unchanged.
    for (const Bone& b : bones_) {
      RigBone r;
      r.name = b.name;
      r.parent = b.parent;
      r.position = b.position;
      if (b.rotation) r.rotation = vec3_of(*b.rotation, "rotation of " + b.name);
      r.girth = b.girth;
      r.children = b.children;
      rig.push_back(std::move(r));
    }
    try {
      return {fill(string_member(mesh, "file", where)), build_body_mesh(rig, roles, shape, by_name_)};
    } catch (const std::runtime_error& e) {
      // Puts the species file in front of the mesh builder's message. The call does not return, so
      // no value is needed after it.
      fail(fmt::format("{}: {}", where_, e.what()));
    }
  }

  // Writes a bone with its child bones first and its attachments after them, calling itself for
  // each child.
  Json bone_json(int index) {
    const Bone& bone = bones_[static_cast<std::size_t>(index)];
    Json node = Json::object();
    node["name"] = bone.name;
    node["position"] = vec3_json(bone.position);
    if (bone.rotation) node["rotation"] = *bone.rotation;
    Json children = Json::array();
    std::set<std::string> names;
    for (const int c : bone.children) children.push_back(bone_json(c));
    for (const Json& a : bone.attachments) children.push_back(a);
    for (const Json& c : children) {
      // Siblings need different names because the player's overrides find nodes by a path of
      // names. The check covers bones, colliders and pieces together.
      if (!names.insert(c.at("name").get<std::string>()).second)
        fail(fmt::format("{}: two nodes named '{}' under bone {}", where_, c.at("name").get<std::string>(), bone.name));
    }
    // A bone with nothing below it is written without a "children" key.
    if (!children.empty()) node["children"] = std::move(children);
    return node;
  }

  // Climbs from the bone to the root and puts each parent's name in front, so the foot of a leg
  // comes out as "Root/Left_Hips/...", without a slash at either end.
  std::string bone_path(int index) const {
    std::string path;
    for (int b = index; b >= 0; b = bones_[static_cast<std::size_t>(b)].parent)
      path = bones_[static_cast<std::size_t>(b)].name + (path.empty() ? "" : "/" + path);
    return path;
  }

  // The player's copy of the body: the same template with every collider on the player's layer.
  GeneratedFile player_body() {
    // Describes the player as an instance of the species' template plus a list of changes, so the
    // bones are not written a second time.
    const Json& player = species_.at("player");
    const std::string where = where_ + ": /player";
    only_keys(player, {"name", "layer"}, where);
    const std::string model = fill(string_member(plan_, "model_path", "plan"));
    Json overrides = Json::object();
    for (const auto& [bone, name] : collider_paths_) {
      // The key is the model's path, the bone's path and the collider's name. It has to match the
      // nodes build wrote, so a change in how they are named or nested must be made here too.
      overrides[model + "/" + bone_path(bone) + "/" + name] = Json{{"layer", member(player, "layer", where)}};
    }
    Json root = Json::object();
    root["instance"] = fill(string_member(plan_, "instance", "plan"));
    root["name"] = string_member(player, "name", where);
    root["overrides"] = std::move(overrides);
    const std::string file = replace_all(string_member(plan_, "player_file", "plan"), "{player}", root["name"].get<std::string>());
    return {file, write_json(Json{{"template", root}})};
  }

 public:
  // Formats a whole document from depth 0 and ends it with a newline.
  static std::string write_json(const Json& v) {
    std::string out;
    write(v, 0, out);
    out += '\n';
    return out;
  }

 private:
  // Indents by one space per level: entries get depth + 1 spaces, the closing bracket gets depth.
  static void write(const Json& v, int depth, std::string& out) {
    const std::string pad(static_cast<std::size_t>(depth + 1), ' ');
    const std::string close(static_cast<std::size_t>(depth), ' ');
    if (v.is_object()) {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (const auto& [key, value] : v.items()) {
        if (!first) out += ",\n";
        first = false;
        // The key goes through the JSON library so that quotes and other special characters are
        // escaped.
        out += pad + Json(key).dump() + ": ";
        write(value, depth + 1, out);
      }
      out += "\n" + close + "}";
    } else if (v.is_array()) {
      // Arrays of plain values, such as positions, stay on one line. An empty array passes this
      // test too and is written as "[]".
      const bool flat = std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_primitive(); });
      if (flat) {
        out += "[";
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (i) out += ", ";
          write(v[i], depth + 1, out);
        }
        out += "]";
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ",\n";
        out += pad;
        write(v[i], depth + 1, out);
      }
      out += "\n" + close + "]";
    } else if (v.is_number()) {
      // Every number goes through a 32-bit float, integers included, so whole numbers above
      // 16777216 may lose their last digits.
      out += format_number(v.get<double>());
    } else {
      out += v.dump();
    }
  }

  // A chain that wants a piece drawn on each of its bones; the pointer leads into the plan and
  // lasts as long as the plan does.
  struct ChainPiece {
    std::string chain;
    const Json* piece;
    Vec3 axis;
  };

  const Json& plan_;
  const Json& species_;
  std::string where_;
  // Set at the start of build, before the skeleton walk first calls numbers().
  const Json* bones_numbers_ = nullptr;
  std::vector<Bone> bones_;
  // Full bone names, side included, to their index; add_bone keeps them unique and body_mesh hands
  // the map on.
  std::map<std::string, int> by_name_;
  std::map<std::string, std::vector<int>> chains_;
  std::vector<ChainPiece> chain_pieces_;
  std::set<std::string> used_keys_;
  // The bone index and node name of each collider, filled by add_colliders and empty if the
  // species has none.
  std::vector<std::pair<int, std::string>> collider_paths_;
};

// Gives the parsed document, or nothing and a message that starts with the path. The error string
// is left alone on success.
std::optional<Json> read_json(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("{}: cannot be read", path.string());
    return std::nullopt;
  }
  try {
    return Json::parse(in);
  } catch (const std::exception& e) {
    error = fmt::format("{}: {}", path.string(), e.what());
    return std::nullopt;
  }
}

}  // namespace

// Whole numbers are written without a fraction, so 2.0 becomes "2", and a double such as
// 0.30000000000000004 becomes "0.3".
std::string format_number(double v) {
  // The engine keeps these numbers as 32-bit floats, so the shortest text that reads back as the
  // same float is exact for the game and stable across compilers.
  float f = static_cast<float>(v);
  // Negative zero compares equal to zero, so this assignment drops its sign.
  if (f == 0) f = 0;  // no "-0"
  // Below ten million the whole value fits an integer easily; larger ones go to the general
  // format.
  if (f == std::floor(f) && std::fabs(f) < 1e7f) return fmt::format("{}", static_cast<long long>(f));
  return fmt::format("{}", f);
}

// Declared ahead because generate_bodies calls it before its definition.
bool generate_families(const fs::path& content, std::vector<GeneratedFile>& out, std::string& error);

bool generate_bodies(const fs::path& content, std::vector<GeneratedFile>& out, std::string& error) {
  // Starts from an empty list, but a failure halfway leaves the files made so far in it, so a
  // caller should use them only when the result is true.
  out.clear();
  const fs::path species_dir = content / "bodies" / "species";
  std::vector<fs::path> species_files;
  std::error_code ec;
  // If the folder cannot be opened the loop has nothing to run over, and the error code is
  // examined after it.
  for (const auto& entry : fs::directory_iterator(species_dir, ec)) {
    if (entry.path().extension() == ".json") species_files.push_back(entry.path());
  }
  if (ec) {
    error = fmt::format("{}: {}", species_dir.string(), ec.message());
    return false;
  }
  // Folder order is not defined, so sorting keeps the output order, and which species is blamed
  // for a clash, the same on every machine.
  std::sort(species_files.begin(), species_files.end());
  // The families first: a species that plays one on its own bones reads it as generated.
  if (!generate_families(content, out, error)) return false;
  std::set<std::string> written;
  // The family files count as written too, so a species cannot produce a second file with the same
  // path.
  for (const GeneratedFile& f : out) written.insert(f.path);
  // Finds a family among the files made in this run and otherwise reads it from disk. The freshly
  // made text wins, because the copy on disk may be from an earlier run.
  const FamilySource families = [&](const std::string& asset) {
    const std::string path = "assets/" + asset + ".json";
    const auto it = std::find_if(out.begin(), out.end(), [&](const GeneratedFile& f) { return f.path == path; });
    if (it != out.end()) return Json::parse(it->text);
    std::string why;
    const auto family = read_json(content / path, why);
    // A standard exception, so when it is thrown during a species' turn the handler below adds
    // that species' file name.
    if (!family) throw std::invalid_argument(fmt::format("cannot read the family: {}", why));
    return *family;
  };
  // Plans by name, stored after merging with their base, so a plan shared by several species is
  // read once.
  std::map<std::string, Json> plans;
  for (const fs::path& file : species_files) {
    const std::string where = fs::relative(file, content).generic_string();
    const auto species = read_json(file, error);
    if (!species) return false;
    try {
      if (!species->is_object()) fail(where + ": not an object");
      only_keys(*species, {"plan", "name", "model", "scale", "mass", "controller", "bounds_center", "bounds_extents", "materials",
                           "bones", "colliders", "pieces", "extra_pieces", "shape", "player", "creature", "withers"},
                where);
      const std::string plan_name = string_member(*species, "plan", where);
      // Neither a slash nor a dot is allowed, because the name is joined with the folder and
      // ".json" to make the path.
      if (plan_name.find('/') != std::string::npos || plan_name.find('.') != std::string::npos)
        fail(where + ": a plan is named by its file under bodies/");
      auto it = plans.find(plan_name);
      if (it == plans.end()) {
        auto plan = read_json(content / "bodies" / (plan_name + ".json"), error);
        if (!plan) return false;
        // A plan on a base plan is the base with the plan's own parts merged over it (objects key by
        // key, anything else replaced whole).
        if (plan->contains("base")) {
          const std::string base_name = string_member(*plan, "base", plan_name);
          const auto base = read_json(content / "bodies" / (base_name + ".json"), error);
          if (!base) return false;
          // One level only: the base is read as it is and not merged with anything first.
          if (base->contains("base")) fail(plan_name + ": a base plan cannot itself have a base");
          Json own = *plan;
          // Removed so that the merged plan does not carry a "base" entry.
          own.erase("base");
          Json merged = *base;
          // A merge patch also treats null as a removal: a key set to null in the plan drops the
          // base's entry of that name.
          merged.merge_patch(own);
          plan = std::move(merged);
        }
        it = plans.emplace(plan_name, *plan).first;
      }
      Builder builder(it->second, *species, where);
      std::vector<GeneratedFile> files = builder.build();
      // Runs before the loop below, so any file it adds to the list goes through the same check
      // for duplicate paths.
      add_creature_templates(it->second, *species, files, families);
      for (GeneratedFile& f : files) {
        if (!written.insert(f.path).second) fail(fmt::format("{}: '{}' is written by another species too", where, f.path));
        out.push_back(std::move(f));
      }
    } catch (const DescriptionError& e) {
      // These messages already say where the fault is, so no file name is added, unlike in the
      // next handler.
      error = e.message;
      return false;
    } catch (const std::exception& e) {  // a value of the wrong JSON kind, or a faulty creature block
      error = fmt::format("{}: {}", where, e.what());
      return false;
    }
  }
  return true;
}

// A controller family on a base family: the base's parameters and states with the description's
// appended, and its extra transitions appended to the named states of the base. States the family
// `drop`s leave the base first, with every transition into them (a family that replaces a branch of
// the base's layout, not only adds to it).
bool generate_families(const fs::path& content, std::vector<GeneratedFile>& out, std::string& error) {
  // The error code is not examined after the loop, so a content folder without families gives no
  // files and still succeeds.
  const fs::path dir = content / "bodies" / "families";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string where = fs::relative(file, content).generic_string();
    const auto desc = read_json(file, error);
    if (!desc) return false;
    try {
      only_keys(*desc, {"about", "base", "file", "drop", "parameters", "states", "transitions"}, where);
      // The base is taken from the assets on disk, not from the families made earlier in this run.
      const auto base = read_json(content / "assets" / (string_member(*desc, "base", where) + ".json"), error);
      if (!base) return false;
      Json family = *base;
      if (desc->contains("drop")) {
        std::vector<std::string> drop;
        for (const Json& d : desc->at("drop")) drop.push_back(d.get<std::string>());
        // The key says which field to compare, "name" for a state and "to" for a transition. An
        // entry without that field counts as an empty string.
        const auto dropped = [&](const Json& v, const char* key) {
          return std::find(drop.begin(), drop.end(), v.value(key, "")) != drop.end();
        };
        Json& states = family["states"];
        // Each dropped name must exist in the base, so a state renamed there shows up as an error
        // and not as a drop without effect.
        for (const std::string& d : drop)
          if (std::none_of(states.begin(), states.end(), [&](const Json& st) { return st.value("name", "") == d; }))
            fail(fmt::format("{}: /drop: no state '{}' in the base", where, d));
        Json kept = Json::array();
        for (Json& st : states) {
          if (dropped(st, "name")) continue;
          // Transitions of the remaining states that lead into a dropped one go as well, or they
          // would name a state that no longer exists.
          if (st.contains("transitions")) {
            Json ts = Json::array();
            for (const Json& t : st["transitions"])
              if (!dropped(t, "to")) ts.push_back(t);
            st["transitions"] = ts;
          }
          kept.push_back(st);
        }
        states = kept;
        // These transitions belong to no single state, so the loop above did not reach them.
        if (family.contains("any_state_transitions")) {
          Json ts = Json::array();
          for (const Json& t : family["any_state_transitions"])
            if (!dropped(t, "to")) ts.push_back(t);
          family["any_state_transitions"] = ts;
        }
      }
      // Appending comes after dropping, so a family can drop a state and add its own under the
      // same name. A list the base lacks is created by the first push.
      for (const char* list : {"parameters", "states"})
        if (desc->contains(list))
          for (const Json& v : desc->at(list)) family[list].push_back(v);
      if (desc->contains("transitions")) {
        for (const auto& item : desc->at("transitions").items()) {
          const std::string state = item.key();
          const Json& extra = item.value();
          // The search runs over the merged list, so states the family has just added can be named
          // too, and dropped ones cannot.
          auto s = std::find_if(family["states"].begin(), family["states"].end(),
                                [&](const Json& st) { return st.value("name", "") == state; });
          if (s == family["states"].end()) fail(fmt::format("{}: /transitions: no state '{}' in the base", where, state));
          // A state without transitions gets the list here: indexing makes a null entry and the
          // first push turns it into an array.
          for (const Json& t : extra) (*s)["transitions"].push_back(t);
        }
      }
      // Written with the library's own dump, indented by one space, so numbers here do not pass
      // through format_number.
      out.push_back({"assets/" + string_member(*desc, "file", where) + ".json", family.dump(1) + "\n"});
    } catch (const DescriptionError& e) {
      error = e.message;
      return false;
    } catch (const std::exception& e) {
      error = fmt::format("{}: {}", where, e.what());
      return false;
    }
  }
  return true;
}

// Writes the files in order below the given root and stops at the first failure; those already
// written stay on disk.
bool write_bodies(const std::vector<GeneratedFile>& files, const fs::path& out_root, std::string& error) {
  for (const GeneratedFile& f : files) {
    const fs::path path = out_root / f.path;
    std::error_code ec;
    // The error code is not read here: if the folder is missing the file cannot be opened, and the
    // stream test below reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << f.text;
    // Flushing first makes the test below see write errors, such as a full disk, that buffered
    // text would still hide.
    out.flush();
    if (!out) {
      error = fmt::format("{}: cannot be written", path.string());
      return false;
    }
  }
  return true;
}

}  // namespace body_tool
