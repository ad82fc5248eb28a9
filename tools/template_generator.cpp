#include "tools/template_generator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace body_tool {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

// "place: why", or only "why" for the top of the species file (whose name the caller adds).
std::string at(const std::string& place, const std::string& why) { return place.empty() ? why : place + ": " + why; }

const Json& list_of(const Json& node, const char* key) {
  static const Json kNone = Json::array();
  const auto it = node.find(key);
  return it != node.end() && it->is_array() ? *it : kNone;
}

const Json& need(const Json& object, const std::string& key, const std::string& place) {
  if (!object.is_object()) refuse(at(place, "expected an object"));
  const auto it = object.find(key);
  if (it == object.end()) refuse(at(place, fmt::format("missing '{}'", key)));
  return *it;
}

std::string need_text(const Json& object, const std::string& key, const std::string& place) {
  const Json& v = need(object, key, place);
  if (!v.is_string() || v.get_ref<const std::string&>().empty())
    refuse(at(place, fmt::format("'{}' is not a name", key)));
  return v.get<std::string>();
}

// A class or species name becomes part of a file and an asset path: one plain word.
std::string need_word(const Json& object, const std::string& key, const std::string& place) {
  std::string word = need_text(object, key, place);
  if (word.find_first_of("/\\.{} ") != std::string::npos)
    refuse(at(place, fmt::format("'{}' is not a plain name: '{}'", key, word)));
  return word;
}

std::string with(std::string pattern, const std::string& slot, const std::string& value) {
  const std::string mark = "{" + slot + "}";
  for (auto at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + value.size()))
    pattern.replace(at, mark.size(), value);
  return pattern;
}

// Assets are named by their path under assets/ without the extension.
std::string asset_of(const std::string& file, const std::string& place) {
  constexpr std::string_view kFolder = "assets/", kExtension = ".json";
  if (!file.starts_with(kFolder) || !file.ends_with(kExtension) || file.size() <= kFolder.size() + kExtension.size())
    refuse(fmt::format("{}: '{}' is not a file under assets/", place, file));
  return file.substr(kFolder.size(), file.size() - kFolder.size() - kExtension.size());
}

std::string join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "/" + name; }

const Json& children_of(const Json& node) { return list_of(node, "children"); }

// Every named node of the body by its name, with its path from the template's root.
void index_nodes(const Json& node, const std::string& path, std::map<std::string, std::vector<std::string>>& out) {
  for (const Json& child : children_of(node)) {
    const std::string at = join(path, child.value("name", ""));
    out[child.value("name", "")].push_back(at);
    index_nodes(child, at, out);
  }
}

bool is_collider(const Json& node, const Json& kinds) {
  const std::string name = node.value("name", "");
  if (!kinds.contains(name)) return false;
  const std::string type = kinds.at(name).value("type", "");
  const Json& components = list_of(node, "components");
  return std::any_of(components.begin(), components.end(), [&](const Json& c) { return c.value("type", "") == type; });
}

// The paths of the body's colliders: a bone's own before those further down, bones in file order
// (for the walking biped: the root's, the head's, the jaw's, then the tail's from the hips outward).
void collider_paths(const Json& node, const std::string& path, const Json& kinds, std::vector<std::string>& out) {
  for (const Json& child : children_of(node))
    if (is_collider(child, kinds)) out.push_back(join(path, child.value("name", "")));
  for (const Json& child : children_of(node)) collider_paths(child, join(path, child.value("name", "")), kinds, out);
}

// One line with ", " and ": " between the parts, the form of the controller files.
std::string one_line(const Json& v) {
  std::string out;
  if (v.is_object()) {
    out += '{';
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it != v.begin()) out += ", ";
      out += Json(it.key()).dump() + ": " + one_line(it.value());
    }
    return out + '}';
  }
  if (v.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + one_line(v[i]);
    return out + ']';
  }
  return v.dump();
}

std::string template_file(Json body) {
  Json root = Json::object();
  root["template"] = std::move(body);
  return root.dump(1) + "\n";
}

struct Creature {
  const Json& plan;     // the plan's "creature" section
  const Json& species;  // the species file
  const Json& block;    // its "creature" block
  std::string name;
  const Json* body = nullptr;  // the generated body template

  // The name of the object carrying the mesh: the prefix of the animator states the species plays,
  // which the animal reads back from that object as its species word.
  std::string model_name() const {
    if (species.contains("model")) return need_text(species, "model", "");
    if (!block.contains("animation") || !block.at("animation").contains("prefix")) return name;
    return need_text(block.at("animation"), "prefix", "/creature/animation");
  }

  // Plan field values name the mesh object as "{model}".
  Json with_model(const Json& v) const {
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      for (std::size_t at = s.find("{model}"); at != std::string::npos; at = s.find("{model}", at))
        s.replace(at, 7, model_name());
      return s;
    }
    if (v.is_array()) {
      Json out = Json::array();
      for (const Json& e : v) out.push_back(with_model(e));
      return out;
    }
    return v;
  }

  // The class component both templates share: the stats in the plan's order, the frame's fields,
  // then a path for each bone field of the plan.
  Json class_component(const std::string& type) const {
    const Json& order = need(plan, "stats", "plan creature");
    const Json& stats = need(block, "stats", "/creature");
    if (!stats.is_object()) refuse("/creature/stats: expected an object of stats");
    for (auto it = stats.begin(); it != stats.end(); ++it) {
      if (!order.contains(it.key())) refuse(fmt::format("/creature/stats: unknown stat '{}'", it.key()));
    }
    Json c = Json::object();
    c["type"] = type;
    for (auto it = order.begin(); it != order.end(); ++it) {
      if (*it != "required" && *it != "optional")
        refuse(fmt::format("plan creature stats: '{}' is neither \"required\" nor \"optional\"", it.key()));
      if (stats.contains(it.key())) {
        c[it.key()] = stats.at(it.key());
      } else if (*it == "required") {
        refuse(fmt::format("/creature/stats: missing '{}'", it.key()));
      }
    }
    for (const auto& [key, value] : need(plan, "fields", "plan creature").items()) c[key] = with_model(value);
    std::map<std::string, std::vector<std::string>> nodes;
    index_nodes(body->at("template"), "", nodes);
    // The plan's bone fields, then those the species' classes read beyond them (a root bone, longer
    // chains).
    auto add_bones = [&](const Json& list, const char* whose) {
      for (const Json& bone : list) {
        const std::string field = bone.get<std::string>();
        const auto it = nodes.find(field);
        if (it == nodes.end())
          refuse(fmt::format("/bones: {} bone field '{}' names no bone of this species", whose, field));
        if (it->second.size() != 1)
          refuse(fmt::format("/bones: {} bone field '{}' names {} nodes", whose, field, it->second.size()));
        if (c.contains(field)) refuse(fmt::format("/creature/bones: '{}' is a field of the template already", field));
        c[field] = it->second.front();
      }
    };
    add_bones(need(plan, "bones", "plan creature"), "the plan's");
    if (block.contains("bones")) add_bones(need(block, "bones", "/creature"), "the species'");
    // Bone fields of a plan whose chains vary in length (a shorter tail): set where the body has them.
    if (plan.contains("bones_if_present")) {
      for (const Json& bone : plan.at("bones_if_present")) {
        const std::string field = bone.get<std::string>();
        const auto it = nodes.find(field);
        if (it == nodes.end()) continue;
        if (it->second.size() != 1)
          refuse(fmt::format("/bones_if_present: the plan's bone field '{}' names {} nodes", field, it->second.size()));
        c[field] = it->second.front();
      }
    }
    return c;
  }

  static void add_fields(Json& component, const Json& side, const std::string& place) {
    if (!side.contains("fields")) return;
    for (const auto& [key, value] : need(side, "fields", place).items()) component[key] = value;
  }

  // The species' sound fields and their clips, last in both templates.
  void add_clips(Json& component) const {
    if (!block.contains("clips")) return;
    const Json& clips = block.at("clips");
    if (!clips.is_object()) refuse("/creature/clips: expected an object of sound fields and clips");
    for (auto it = clips.begin(); it != clips.end(); ++it) {
      if (!it->is_string() || it->get_ref<const std::string&>().empty())
        refuse(fmt::format("/creature/clips: '{}' names no clip", it.key()));
      if (component.contains(it.key()))
        refuse(fmt::format("/creature/clips: '{}' is a field of the template already", it.key()));
      component[it.key()] = *it;
    }
  }

  Json ai_template(const Json& root_plan) const {
    const Json& ai = need(plan, "ai", "plan creature");
    const std::string cls = need_word(block, "class", "/creature");
    Json c = class_component(cls);
    add_fields(c, ai, "plan creature ai");
    add_clips(c);
    Json components = Json::array({c});
    if (ai.contains("components")) {
      for (const Json& extra : ai.at("components")) components.push_back(extra);
    }
    Json t = Json::object();
    t["instance"] = with(need_text(root_plan, "instance", "plan"), "name", name);
    t["name"] = cls;
    t["components"] = std::move(components);
    return t;
  }

  // A species with a player body of its own is played in it (its colliders are on the player's layer
  // already); any other species' player template puts each collider of the body on that layer.
  Json player_template(const Json& root_plan) const {
    const Json& player = need(plan, "player", "plan creature");
    const std::string cls = need_word(block, "player_class", "/creature");
    Json c = class_component(cls);
    add_fields(c, player, "plan creature player");
    add_clips(c);
    // What the species' player class has beyond its AI class (a clip, an effect it plays).
    Json extra_components = Json::array();
    if (block.contains("player")) {
      const Json& own = block.at("player");
      for (auto it = own.begin(); it != own.end(); ++it)
        if (it.key() != "fields" && it.key() != "components" && it.key() != "feet")
          refuse(fmt::format("/creature/player: unknown key '{}'", it.key()));
      if (own.contains("fields")) {
        for (const auto& [key, value] : own.at("fields").items()) {
          if (c.contains(key)) refuse(fmt::format("/creature/player/fields: '{}' is a field of the template already", key));
          c[key] = value;
        }
      }
      if (own.contains("components")) extra_components = own.at("components");
    }
    Json t = Json::object();
    Json overrides = Json::object();
    if (species.contains("player")) {
      const std::string own = need_word(species.at("player"), "name", "/player");
      t["instance"] = asset_of(with(need_text(root_plan, "player_file", "plan"), "player", own), "plan player_file");
    } else {
      t["instance"] = with(need_text(root_plan, "instance", "plan"), "name", name);
      std::vector<std::string> paths;
      collider_paths(body->at("template"), "", need(root_plan, "colliders", "plan"), paths);
      const Json& layer = need(player, "collider_layer", "plan creature player");
      for (const std::string& p : paths) overrides[p] = Json{{"layer", layer}};
    }
    if (block.contains("player") && block.at("player").contains("feet")) {
      extra_components.push_back(feet(block.at("player").at("feet"), overrides));
    }
    t["name"] = cls;
    t["components"] = Json::array({c});
    for (const Json& extra : extra_components) t["components"].push_back(extra);
    if (!overrides.empty()) t["overrides"] = std::move(overrides);
    return t;
  }

  // Footprints: the animal's footprint settings on the player's root, and on each named foot bone a
  // trigger sphere that reports its touches to them. Returns the settings component; the triggers go
  // into `overrides` (added children of the bones).
  Json feet(const Json& feet, Json& overrides) const {
    const std::string where = "/creature/player/feet";
    if (!feet.is_object()) refuse(where + ": expected an object");
    for (auto it = feet.begin(); it != feet.end(); ++it) {
      if (it.key() != "steps" && it.key() != "bones" && it.key() != "radius" && it.key() != "layer")
        refuse(fmt::format("{}: unknown key '{}'", where, it.key()));
    }
    Json manager = Json::object({{"type", "StepsManager"}});
    if (feet.contains("steps")) {
      const Json& steps = feet.at("steps");
      if (!steps.is_object()) refuse(where + "/steps: expected an object of footprint fields");
      for (const auto& [key, value] : steps.items()) manager[key] = value;
    }
    const Json& bones = need(feet, "bones", where);
    if (!bones.is_object() || bones.empty()) refuse(where + "/bones: expected an object of foot bones and step indices");
    const Json& radius = need(feet, "radius", where);
    if (!radius.is_number() || radius.get<double>() <= 0.0) refuse(where + "/radius: expected a positive number");
    std::map<std::string, std::vector<std::string>> nodes;
    index_nodes(body->at("template"), "", nodes);
    for (const auto& [bone, index] : bones.items()) {
      const auto it = nodes.find(bone);
      if (it == nodes.end() || it->second.size() != 1)
        refuse(fmt::format("{}/bones: '{}' is not one bone of this species", where, bone));
      if (!index.is_number_integer()) refuse(fmt::format("{}/bones/{}: expected a step index", where, bone));
      const std::string& path = it->second.front();
      Json trigger = Json::object();
      trigger["name"] = "StepTrigger";
      if (feet.contains("layer")) trigger["layer"] = feet.at("layer");
      trigger["components"] = Json::array({
          Json{{"type", "SphereCollider"}, {"is_trigger", true}, {"radius", radius}},
          Json{{"type", "StepTrigger"}, {"StepsManager", "."}, {"StepTrans", path}, {"StepIndex", index}},
      });
      overrides[path]["children"].push_back(std::move(trigger));
    }
    return manager;
  }

  // The family with each bone curve moved onto the node of this body that plays that bone: the
  // curve's bone by its name in the family's skeleton, renamed where `names` says (a chain that starts
  // at another number, a longer spine whose last bone carries the neck). A curve on a bone the body
  // lacks is refused, so the animator never looks for a node that is not there.
  Json family_on_own_bones(Json family, const Json& names) const {
    if (!names.is_object()) refuse("/creature/animation/family_bones: expected an object of bone names");
    std::map<std::string, std::vector<std::string>> nodes;
    index_nodes(body->at("template"), "", nodes);
    for (Json& state : family.at("states")) {
      const auto curves = state.find("bones");
      if (curves == state.end()) continue;
      for (Json& curve : *curves) {
        const std::string path = curve.at("bone").get<std::string>();
        const std::string bone = path.substr(path.rfind('/') + 1);
        const std::string own = names.contains(bone) ? names.at(bone).get<std::string>() : bone;
        const auto it = nodes.find(own);
        if (it == nodes.end() || it->second.size() != 1)
          refuse(fmt::format("/creature/animation/family_bones: state '{}' turns '{}', and '{}' is not one bone of "
                             "this species",
                             state.value("name", ""), path, own));
        curve["bone"] = it->second.front();
      }
    }
    return family;
  }

  // The species' controller: the plan's graph type on the species' family, its clips named with the
  // species' name, and the clip lengths it differs in. A species whose skeleton differs from the one
  // its family was written for ("family_bones") gets that family written onto its own bones, next to
  // its controller.
  std::vector<GeneratedFile> controller(const FamilySource& families) const {
    const Json& animation = need(block, "animation", "/creature");
    if (!animation.is_object()) refuse("/creature/animation: expected an object");
    for (auto it = animation.begin(); it != animation.end(); ++it) {
      if (it.key() != "family" && it.key() != "clip_lengths" && it.key() != "prefix" && it.key() != "family_bones")
        refuse(fmt::format("/creature/animation: unknown key '{}'", it.key()));
    }
    std::vector<GeneratedFile> out;
    Json graph = need(plan, "controller", "plan creature");
    graph["family"] = need_text(animation, "family", "/creature/animation");
    if (animation.contains("family_bones")) {
      if (!families) refuse("/creature/animation/family_bones: no family source to read the family from");
      const std::string own = graph["family"].get<std::string>() + "_" + name;
      const Json family = family_on_own_bones(families(graph["family"].get<std::string>()), animation.at("family_bones"));
      out.push_back({"assets/" + own + ".json", family.dump(1) + "\n"});
      graph["family"] = own;
    }
    // Species that share another's animator states (the Dryosaurus the Gallimimus', the Allosaurus the
    // Spinosaurus') name that prefix.
    graph["prefix"] = model_name();
    if (animation.contains("clip_lengths")) graph["clip_lengths"] = animation.at("clip_lengths");
    out.push_back({"assets/" + need_text(species, "controller", "") + ".json", one_line(graph) + "\n"});
    return out;
  }
};

}  // namespace

void add_creature_templates(const Json& plan, const Json& species, std::vector<GeneratedFile>& files,
                            const FamilySource& families) {
  if (!plan.contains("creature")) return;
  const std::string name = need_word(species, "name", "");
  Creature creature{plan.at("creature"), species, need(species, "creature", ""), name};
  for (auto it = creature.block.begin(); it != creature.block.end(); ++it) {
    if (it.key() != "class" && it.key() != "player_class" && it.key() != "stats" && it.key() != "animation" &&
        it.key() != "clips" && it.key() != "player" && it.key() != "bones")
      refuse(fmt::format("/creature: unknown key '{}'", it.key()));
  }
  const std::string body_file = with(need_text(plan, "file", "plan"), "name", name);
  const auto body =
      std::find_if(files.begin(), files.end(), [&](const GeneratedFile& f) { return f.path == body_file; });
  if (body == files.end()) refuse(fmt::format("plan: no body '{}' to build the creature on", body_file));
  const Json parsed = Json::parse(body->text);
  creature.body = &parsed;

  const Json& section = creature.plan;
  GeneratedFile ai{
      with(need_text(section, "file", "plan creature"), "class", need_word(creature.block, "class", "/creature")),
      template_file(creature.ai_template(plan))};
  files.push_back(std::move(ai));
  // A species only the AI drives (a fish the player never plays) has no player class.
  if (creature.block.contains("player_class")) {
    GeneratedFile player{with(need_text(section, "player_file", "plan creature"), "player_class",
                              need_word(creature.block, "player_class", "/creature")),
                         template_file(creature.player_template(plan))};
    files.push_back(std::move(player));
  } else if (creature.block.contains("player")) {
    refuse("/creature/player: a species without a player_class has no player template");
  }
  // Without an animation block the species plays a controller another species (or hand) wrote.
  if (creature.block.contains("animation"))
    for (GeneratedFile& f : creature.controller(families)) files.push_back(std::move(f));
}

}  // namespace body_tool
