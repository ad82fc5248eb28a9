/*
 * Turns a controller's JSON into an AnimationGraph whose states, transitions, parameters and clips
 * refer to one another by vector index, and answers name lookups on the result.
 * AnimationGraph::parse builds a short-lived ControllerParser, which fills one graph and hands it
 * back as const. A template instance first loads its family, puts the prefix into it and then
 * takes the same path as a plain document, with clip length overrides applied last. Order matters:
 * parameters, then state heads, then state bodies and any-state transitions, because later steps
 * look up indices made by earlier ones. The first problem found throws, so a partly built graph
 * does not get out.
 */
#include "engine/animation/controller.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/animation/field_reader.hpp"
#include "engine/animation/state_behaviour.hpp"

namespace engine {

using nlohmann::json;

const char* to_string(ParamType type) {
  switch (type) {
    case ParamType::Int: return "int";
    case ParamType::Float: return "float";
    case ParamType::Bool: return "bool";
    case ParamType::Trigger: return "trigger";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "?";
}

// These strings are also the spellings parse_value_track accepts in content, so changing one
// changes the file format.
const char* to_string(ValueProperty property) {
  switch (property) {
    case ValueProperty::Alpha: return "alpha";
    case ValueProperty::AnchoredX: return "anchored_x";
    case ValueProperty::AnchoredY: return "anchored_y";
  }
  return "?";
}

namespace {

// Cuts after the last bar: "A|B|Run" gives "Run", a name without a bar is returned whole, and
// "Carn|" gives an empty string.
std::string short_name_of(const std::string& full) {
  const auto bar = full.rfind('|');
  return bar == std::string::npos ? full : full.substr(bar + 1);
}

void replace_all(std::string& s, std::string_view what, std::string_view with) {
  // An empty pattern matches at every position, so the loop below would not end.
  if (what.empty()) return;
  // The search resumes after the inserted text, so a replacement that itself contains the pattern
  // is not expanded again and the loop ends.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
    s.replace(at, what.size(), with);
  }
}

// Builds a copy with the prefix put into strings at any depth: with prefix "Carn", "{prefix}|Run"
// becomes "Carn|Run". Numbers, booleans and null are copied as they are.
json substitute(const json& j, std::string_view prefix) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    replace_all(s, "{prefix}", prefix);
    return s;
  }
  if (j.is_array()) {
    json out = json::array();
    for (const auto& e : j) out.push_back(substitute(e, prefix));
    return out;
  }
  if (j.is_object()) {
    json out = json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
      std::string key = it.key();
      replace_all(key, "{prefix}", prefix);
      // Keys are expanded too. If two keys become equal after expansion, the one visited later
      // replaces the earlier value.
      out[key] = substitute(it.value(), prefix);
    }
    return out;
  }
  return j;
}

// Walks the registered bases from `type` up to `target`, adjusting the pointer on the way.
void* upcast_to(const TypeInfo* type, void* p, const TypeInfo& target) {
  while (type && type != &target) {
    // The chain ended before the target was reached, so there is no way to adjust the pointer.
    if (!type->upcast) return nullptr;
    // Convert with the current type's own function before stepping to its base. Each upcast
    // expects a pointer to exactly its own type, so swapping these two lines would apply the wrong
    // adjustment.
    p = type->upcast(p);
    type = type->base;
  }
  return type ? p : nullptr;
}

}  // namespace

// Builds a single graph and is then thrown away. It is the friend that may write AnimationGraph's
// private fields.
class ControllerParser {
 public:
  ControllerParser(std::string name, const ControllerLoadOptions& options) : options_(options) {
    out_ = std::make_shared<AnimationGraph>();
    // Set before any parsing, because fail() puts this name in front of each message.
    out_->name_ = std::move(name);
  }

  std::shared_ptr<AnimationGraph> run(const json& doc) {
    if (!doc.is_object()) fail("", "the document must be a JSON object");
    // The mere presence of "family" makes the document a template instance, and the keys of a full
    // controller are then refused.
    if (doc.contains("family")) return run_instance(doc);
    parse_controller(doc);
    return out_;
  }

 private:
  // Being noreturn lets callers use an iterator or index straight after the check that calls this.
  // A message reads like: animator controller 'X' (family 'F'): state 'Carn|Run': declared twice.
  // The family part appears once family_ has been read.
  [[noreturn]] void fail(std::string_view where, std::string_view reason) const {
    std::string who = fmt::format("animator controller '{}'", out_->name_);
    if (!out_->family_.empty()) who += fmt::format(" (family '{}')", out_->family_);
    if (where.empty()) throw ControllerError(fmt::format("{}: {}", who, reason));
    throw ControllerError(fmt::format("{}: {}: {}", who, where, reason));
  }

  // Refuses keys outside the list, so a misspelt optional key fails the load instead of quietly
  // leaving its default in force. The value must already be known to be an object.
  void check_keys(const json& obj, std::initializer_list<std::string_view> allowed, std::string_view where) const {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (std::string_view a : allowed) ok = ok || it.key() == a;
      if (!ok) fail(where, fmt::format("unknown key '{}'", it.key()));
    }
  }

  std::string string_at(const json& obj, const char* key, std::string_view where) const {
    auto it = obj.find(key);
    if (it == obj.end()) fail(where, fmt::format("'{}' is missing", key));
    if (!it->is_string()) fail(where, fmt::format("'{}' must be a string", key));
    return it->get<std::string>();
  }

  // Only an absent key gives the fallback; an explicit null is a wrong type and fails. The finite
  // check matters for documents built in code, which can hold NaN or infinity.
  float number_at(const json& obj, const char* key, float fallback, std::string_view where) const {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number()) fail(where, fmt::format("'{}' must be a number", key));
    const double v = it->get<double>();
    if (!std::isfinite(v)) fail(where, fmt::format("'{}' must be finite", key));
    return static_cast<float>(v);
  }

  bool bool_at(const json& obj, const char* key, bool fallback, std::string_view where) const {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) fail(where, fmt::format("'{}' must be true or false", key));
    return it->get<bool>();
  }

  const json& array_at(const json& obj, const char* key, std::string_view where) const {
    // Static so that the reference returned for an absent key stays valid. Otherwise the reference
    // points into obj, which the caller must keep alive while iterating.
    static const json empty = json::array();
    auto it = obj.find(key);
    if (it == obj.end()) return empty;
    if (!it->is_array()) fail(where, fmt::format("'{}' must be a list", key));
    return *it;
  }

  std::shared_ptr<AnimationGraph> run_instance(const json& doc) {
    check_keys(doc, {"family", "prefix", "clip_lengths"}, "");
    // Stored before the family is fetched, so that errors from here on name the family as well as
    // the controller.
    out_->family_ = string_at(doc, "family", "");
    out_->prefix_ = string_at(doc, "prefix", "");
    if (!options_.source) fail("", "a template instance needs a content source to read its family");
    json family;
    try {
      family = options_.source(out_->family_);
    } catch (const std::exception& e) {
      // Whatever the source throws is rethrown as a ControllerError that names this controller.
      fail("", fmt::format("cannot read the family: {}", e.what()));
    }
    if (!family.is_object()) fail("", "the family must be a JSON object");
    // Templates go one level deep, which also rules out families that refer to each other in a
    // circle.
    if (family.contains("family")) fail("", "a family cannot itself be a template instance");
    // The prefix goes in before parsing, so names, ids and lookups only see final names such as
    // "Carn|Run".
    parse_controller(substitute(family, out_->prefix_));
    if (auto it = doc.find("clip_lengths"); it != doc.end()) {
      if (!it->is_object()) fail("", "'clip_lengths' must be an object of clip names to seconds");
      // Runs after parsing because it needs the finished clips and states. The instance document
      // is not expanded, so its keys use final names. Keys arrive in sorted order: if "Carn|Run"
      // gives 2 and "Run" gives 0.8 for the same clip, "Run" comes later and 0.8 stays.
      for (auto c = it->begin(); c != it->end(); ++c) override_clip(c.key(), c.value());
    }
    return out_;
  }

  void override_clip(const std::string& key, const json& value) {
    int clip = -1;
    std::string where;
    if (key.find('|') != std::string::npos) {
      const int s = out_->find_state(key);
      // find_state also accepts short names, so the id is compared to insist on the full name.
      if (s < 0 || out_->states_[static_cast<std::size_t>(s)].id != Name(key)) {
        fail(fmt::format("clip_lengths '{}'", key), "unknown state");
      }
      clip = out_->states_[static_cast<std::size_t>(s)].clip;
      where = fmt::format("state '{}'", key);
      if (clip < 0) fail(where, "the state has no clip");
    } else {
      for (std::size_t i = 0; i < out_->clips_.size(); ++i) {
        if (out_->clips_[i].name == key) clip = static_cast<int>(i);
      }
      where = fmt::format("clip '{}'", key);
      if (clip < 0) fail(fmt::format("clip_lengths '{}'", key), "unknown clip");
    }
    if (!value.is_number()) fail(where, "a clip length must be a number");
    const double len = value.get<double>();
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(len > 0.0) || !std::isfinite(len)) fail(where, fmt::format("clip length must be above 0 (got {})", len));
    out_->clips_[static_cast<std::size_t>(clip)].length = static_cast<float>(len);
    // Each state keeps its own copy of its clip's length. All states playing the clip are updated,
    // even when the key named just one of them, so the copies stay equal to the clip's entry.
    for (StateDef& s : out_->states_) {
      if (s.clip == clip) s.length = static_cast<float>(len);
    }
  }

  void parse_controller(const json& doc) {
    check_keys(doc, {"parameters", "states", "default_state", "any_state_transitions"}, "");
    // Parameters come first because speed parameters and conditions are resolved to parameter
    // indices as they are read.
    for (const json& p : array_at(doc, "parameters", "")) parse_parameter(p);

    const json& states = array_at(doc, "states", "");
    // Beyond being useless, an empty list would leave the default state index 0 pointing at
    // nothing.
    if (states.empty()) fail("", "it has no states");
    // States first, so transitions may point forward.
    for (const json& s : states) parse_state_head(s);
    // A bad state throws instead of being skipped, so each head added exactly one entry and
    // position i in the JSON list is also index i in states_.
    for (std::size_t i = 0; i < states.size(); ++i) parse_state_body(states[i], static_cast<int>(i));

    for (const json& t : array_at(doc, "any_state_transitions", "")) {
      // Any-state transitions share the vector used by state transitions and follow them: after
      // three state transitions the first one here gets index 3. The -1 marks that they have no
      // source state.
      out_->any_state_.push_back(parse_transition(t, -1, "any state"));
    }

    // Without this key default_state_ stays 0, the first state listed. The name may be full or
    // short.
    if (auto it = doc.find("default_state"); it != doc.end()) {
      if (!it->is_string()) fail("", "'default_state' must be a state name");
      const int s = out_->find_state(it->get<std::string>());
      if (s < 0) fail(fmt::format("default state '{}'", it->get<std::string>()), "unknown state");
      out_->default_state_ = s;
    }
  }

  void parse_parameter(const json& p) {
    if (!p.is_object()) fail("parameters", "each parameter must be an object");
    // The name is read before the key check so that later messages can say which parameter is
    // wrong.
    const std::string name = string_at(p, "name", "parameters");
    const std::string where = fmt::format("parameter '{}'", name);
    check_keys(p, {"name", "type", "default"}, where);
    if (out_->find_parameter(std::string_view(name)) >= 0) fail(where, "declared twice");
    ParamDef d;
    d.name = name;
    d.id = Name(name);
    const std::string type = string_at(p, "type", where);
    if (type == "int") {
      d.type = ParamType::Int;
    } else if (type == "float") {
      d.type = ParamType::Float;
    } else if (type == "bool") {
      d.type = ParamType::Bool;
    } else if (type == "trigger") {
      d.type = ParamType::Trigger;
    } else {
      fail(where, fmt::format("unknown type '{}' (int, float, bool or trigger)", type));
    }
    if (auto it = p.find("default"); it != p.end()) {
      switch (d.type) {
        case ParamType::Int:
          // Tests how the number is written, so 2 passes and 2.0 does not. The value is then held
          // in a float, which is exact for whole numbers up to 16777216.
          if (!it->is_number_integer()) fail(where, "the default of an int must be a whole number");
          d.number = static_cast<float>(it->get<long long>());
          break;
        case ParamType::Float:
          d.number = number_at(p, "default", 0.0f, where);
          break;
        case ParamType::Bool:
          d.flag = bool_at(p, "default", false, where);
          break;
        case ParamType::Trigger:
          // Any "default" key is refused here, even false.
          fail(where, "a trigger has no default");
      }
    }
    out_->parameters_.push_back(std::move(d));
  }

  // Reads what does not depend on other states' names and appends the state. Once this has run for
  // the whole list, transitions can be resolved to indices in either direction.
  void parse_state_head(const json& s) {
    if (!s.is_object()) fail("states", "each state must be an object");
    StateDef d;
    d.name = string_at(s, "name", "states");
    const std::string where = fmt::format("state '{}'", d.name);
    check_keys(s, {"name", "clip", "length", "loop", "speed", "speed_parameter", "tags", "transitions",
                   "behaviours", "bones", "values"},
               where);
    d.id = Name(d.name);
    d.short_name = short_name_of(d.name);
    d.short_id = Name(d.short_name);
    for (const StateDef& other : out_->states_) {
      // Only full names must be unique. "Carn|Run" and "Other|Run" may coexist, and a short lookup
      // of "Run" then finds the first of them.
      if (other.id == d.id) fail(where, "declared twice");
    }
    std::string clip_name = d.short_name;
    if (auto it = s.find("clip"); it != s.end()) {
      // An explicit null means no clip, while an absent key means the clip is named after the
      // state's short name.
      if (it->is_null()) {
        d.has_clip = false;
      } else if (it->is_string()) {
        clip_name = it->get<std::string>();
      } else {
        fail(where, "'clip' must be a clip name or null");
      }
    }
    if (d.has_clip && !s.contains("length")) fail(where, "'length' (the clip length in seconds) is missing");
    // The fallback of 1 is reached only by a state without a clip, since the line above demands a
    // length from the others. A state without a clip may still give its own length.
    d.length = number_at(s, "length", 1.0f, where);
    if (!(d.length > 0.0f)) fail(where, fmt::format("clip length must be above 0 (got {})", d.length));
    if (d.has_clip) {
      for (std::size_t i = 0; i < out_->clips_.size(); ++i) {
        if (out_->clips_[i].name != clip_name) continue;
        // States that share a clip must agree on its length: "Run" at 0.8 in one state and 0.9 in
        // a later one fails. Exact comparison works because both values went through the same
        // conversion, so 2 and 2.0 agree.
        if (out_->clips_[i].length != d.length) {
          fail(where, fmt::format("clip '{}' has length {} here but {} in an earlier state", clip_name, d.length,
                                  out_->clips_[i].length));
        }
        d.clip = static_cast<int>(i);
      }
      if (d.clip < 0) {
        // Taken before the push, so the old size is the index of the new entry.
        d.clip = static_cast<int>(out_->clips_.size());
        out_->clips_.push_back({clip_name, d.length});
      }
    }
    d.loop = bool_at(s, "loop", true, where);
    d.speed = number_at(s, "speed", 1.0f, where);
    if (auto it = s.find("speed_parameter"); it != s.end()) {
      if (!it->is_string()) fail(where, "'speed_parameter' must be a parameter name");
      const std::string p = it->get<std::string>();
      d.speed_parameter = out_->find_parameter(std::string_view(p));
      if (d.speed_parameter < 0) fail(where, fmt::format("unknown parameter '{}'", p));
      if (out_->parameters_[static_cast<std::size_t>(d.speed_parameter)].type != ParamType::Float) {
        fail(where, fmt::format("speed parameter '{}' must be a float", p));
      }
    }
    for (const json& tag : array_at(s, "tags", where)) {
      if (!tag.is_string()) fail(where, "tags must be strings");
      d.tags.emplace_back(tag.get<std::string>());
    }
    out_->states_.push_back(std::move(d));
  }

  // Needs the heads of all states in place. Nothing here adds to states_, so references into it
  // stay valid while transitions and behaviours are appended.
  void parse_state_body(const json& s, int index) {
    StateDef& d = out_->states_[static_cast<std::size_t>(index)];
    const std::string where = fmt::format("state '{}'", d.name);
    for (const json& t : array_at(s, "transitions", where)) {
      const int ti = parse_transition(t, index, where);
      out_->states_[static_cast<std::size_t>(index)].transitions.push_back(ti);
    }
    StateDef& state = out_->states_[static_cast<std::size_t>(index)];
    for (const json& b : array_at(s, "behaviours", where)) state.behaviours.push_back(parse_behaviour(b, where));
    for (const json& b : array_at(s, "bones", where)) state.bones.push_back(parse_bone(b, where));
    for (const json& v : array_at(s, "values", where)) state.values.push_back(parse_value_track(v, where));
  }

  // Appends the transition to the shared list and returns its index there, which the caller stores
  // in authored order. A `from` of -1 means any state.
  int parse_transition(const json& t, int from, const std::string& where) {
    if (!t.is_object()) fail(where, "each transition must be an object");
    const std::string to = string_at(t, "to", where);
    const std::string here = fmt::format("{}: transition to '{}'", where, to);
    check_keys(t, {"to", "conditions", "exit_time", "duration", "normalised_duration", "offset",
                   "can_transition_to_self"},
               here);
    TransitionDef d;
    d.from = from;
    // Resolved by full name first, then by short name, so "Walk" can stand for "Carn|Walk".
    d.to = out_->find_state(to);
    if (d.to < 0) fail(where, fmt::format("transition to unknown state '{}'", to));
    for (const json& c : array_at(t, "conditions", here)) d.conditions.push_back(parse_condition(c, here));
    if (t.contains("exit_time")) {
      // The flag keeps an exit time of 0 apart from having none. Values above 1 are accepted.
      d.has_exit_time = true;
      d.exit_time = number_at(t, "exit_time", 0.0f, here);
      if (d.exit_time < 0.0f) fail(here, "'exit_time' must not be negative");
    }
    // Both keys fill the same duration field and the flag says how to read it, so giving both
    // would be ambiguous. The default of 0.25 applies to seconds only.
    if (t.contains("duration") && t.contains("normalised_duration")) {
      fail(here, "give 'duration' or 'normalised_duration', not both");
    }
    if (t.contains("normalised_duration")) {
      d.normalised_duration = true;
      d.duration = number_at(t, "normalised_duration", 0.0f, here);
    } else {
      d.duration = number_at(t, "duration", 0.25f, here);
    }
    if (d.duration < 0.0f) fail(here, "the duration must not be negative");
    d.offset = number_at(t, "offset", 0.0f, here);
    // Refused on a state's own transition even when the value is false, since from is 0 or more
    // there.
    if (t.contains("can_transition_to_self") && from >= 0) {
      fail(here, "'can_transition_to_self' is for any-state transitions");
    }
    d.can_transition_to_self = bool_at(t, "can_transition_to_self", false, here);
    // With neither, nothing would say when the transition should start.
    if (d.conditions.empty() && !d.has_exit_time) fail(here, "a transition needs conditions or an exit time");
    out_->transitions_.push_back(std::move(d));
    return static_cast<int>(out_->transitions_.size() - 1);
  }

  // The parameter's declared type decides which modes are legal and whether a value is required or
  // forbidden, so the parameter is looked up before the mode is judged.
  Condition parse_condition(const json& c, const std::string& where) {
    if (!c.is_object()) fail(where, "each condition must be an object");
    check_keys(c, {"parameter", "mode", "value"}, where);
    const std::string name = string_at(c, "parameter", where);
    Condition d;
    d.parameter = out_->find_parameter(std::string_view(name));
    if (d.parameter < 0) fail(where, fmt::format("unknown parameter '{}'", name));
    const ParamDef& p = out_->parameters_[static_cast<std::size_t>(d.parameter)];
    // A missing mode becomes an empty string, which the trigger case accepts and the other types
    // reject with their list of modes.
    const std::string mode = c.contains("mode") ? string_at(c, "mode", where) : std::string();
    const std::string here = fmt::format("{}: condition on '{}'", where, name);
    auto need_value = [&] {
      // Checked separately because number_at would otherwise turn a missing value into a threshold
      // of 0.
      if (!c.contains("value")) fail(here, "'value' is missing");
      d.threshold = number_at(c, "value", 0.0f, here);
    };
    switch (p.type) {
      case ParamType::Int:
        if (mode == "equals") {
          d.mode = ConditionMode::Equals;
        } else if (mode == "not_equal") {
          d.mode = ConditionMode::NotEqual;
        } else if (mode == "greater") {
          d.mode = ConditionMode::Greater;
        } else if (mode == "less") {
          d.mode = ConditionMode::Less;
        } else {
          fail(here, fmt::format("mode '{}' does not apply to an int (equals, not_equal, greater, less)", mode));
        }
        need_value();
        // Refuses 1.5 and also 2.0, because the test is on how the JSON number is stored, not on
        // its value.
        if (!c.at("value").is_number_integer()) fail(here, "an int condition compares with a whole number");
        break;
      case ParamType::Float:
        if (mode == "greater") {
          d.mode = ConditionMode::Greater;
        } else if (mode == "less") {
          d.mode = ConditionMode::Less;
        } else {
          fail(here, fmt::format("mode '{}' does not apply to a float (greater, less)", mode));
        }
        need_value();
        break;
      case ParamType::Bool:
        if (mode == "true") {
          d.mode = ConditionMode::IsTrue;
        } else if (mode == "false") {
          d.mode = ConditionMode::IsFalse;
        } else {
          fail(here, fmt::format("mode '{}' does not apply to a bool (true, false)", mode));
        }
        // Refused instead of ignored: "mode": "true" with "value": 0 would otherwise look as if
        // the value mattered.
        if (c.contains("value")) fail(here, "a bool condition takes no value");
        break;
      case ParamType::Trigger:
        if (!mode.empty() && mode != "set") fail(here, fmt::format("mode '{}' does not apply to a trigger", mode));
        if (c.contains("value")) fail(here, "a trigger condition takes no value");
        d.mode = ConditionMode::TriggerSet;
        break;
    }
    return d;
  }

  // Produces a factory, not an instance. Keys are not checked against a list here because the
  // legal fields depend on the type, so they are left to the field reader.
  BehaviourDef parse_behaviour(const json& b, const std::string& where) {
    if (!b.is_object()) fail(where, "each behaviour must be an object with a 'type'");
    const std::string type_name = string_at(b, "type", where);
    const std::string here = fmt::format("{}: behaviour '{}'", where, type_name);
    const TypeInfo* type = TypeRegistry::instance().find(type_name);
    const TypeInfo* base = &type_of<StateBehaviour>();
    if (!type) fail(here, "unknown type");
    if (!type->is_a(*base) || !type->make_record) fail(here, "the type is not a state behaviour");
    // The factory outlives the document, which for a template is a temporary, so it needs its own
    // copy of the fields. Sharing it keeps copies of the factory cheap.
    auto fields = std::make_shared<json>(b);
    // "type" chose the class and is not one of its fields, so the reader must not see it.
    fields->erase("type");
    // Copied by value because options_ is only a reference, valid during the load, while the
    // factory runs later.
    FieldReader reader = options_.fields ? options_.fields : FieldReader(&read_fields_from_json);
    BehaviourDef d;
    d.type = type;
    d.make = [type, fields, reader, here, base]() -> std::shared_ptr<StateBehaviour> {
      std::shared_ptr<void> object = type->make_record();
      reader(*type, object.get(), *fields, here);
      // The reader fills the object through its real type; only then is the pointer converted to
      // the base, which need not sit at the same address.
      auto* self = static_cast<StateBehaviour*>(upcast_to(type, object.get(), *base));
      // Shares ownership with the original object but points at its base part. If the base lay 16
      // bytes in, callers would see that address while release still destroys the whole object
      // from its start.
      return std::shared_ptr<StateBehaviour>(object, self);
    };
    // Made once here so bad fields fail the load rather than the first animal that binds it.
    try {
      (void)d.make();
    } catch (const ControllerError&) {
      // A ControllerError passes through unchanged; other exceptions get the controller, state and
      // behaviour put in front of their text.
      throw;
    } catch (const std::exception& e) {
      fail(here, e.what());
    }
    return d;
  }

  BoneCurveDef parse_bone(const json& b, const std::string& where) {
    if (!b.is_object()) fail(where, "each bone curve must be an object");
    BoneCurveDef d;
    d.bone = string_at(b, "bone", where);
    const std::string here = fmt::format("{}: bone '{}'", where, d.bone);
    check_keys(b, {"bone", "axis", "degrees"}, here);
    try {
      // Without this key the axis keeps its default, Vec3::right().
      if (auto it = b.find("axis"); it != b.end()) read_value_from_json(detail::field_type_of<Vec3>(), &d.axis, *it, here);
      if (!b.contains("degrees")) fail(here, "'degrees' (a curve) is missing");
      read_fields_from_json(type_of<Curve>(), &d.degrees, b["degrees"], here);
    } catch (const ControllerError&) {
      // The fail() call inside this try throws ControllerError with the controller's name already
      // in it, and the handler below would add the name a second time.
      throw;
    } catch (const std::exception& e) {
      fail(here, e.what());
    }
    if (!d.degrees.is_ordered()) fail(here, "the curve's keys must be in time order");
    // A vector this short gives no direction to turn about. The axis is stored as written, without
    // being normalised.
    if (d.axis.sqr_length() < kZeroSqrLength) fail(here, "the axis must not be zero");
    return d;
  }

  ValueTrackDef parse_value_track(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where, "each value track must be an object");
    ValueTrackDef d;
    // Read before the location text is built, so messages can include it. An absent path stays
    // empty and means the animated node itself.
    if (auto it = v.find("path"); it != v.end()) {
      if (!it->is_string()) fail(where, "a value track's 'path' must be a node path");
      d.path = it->get<std::string>();
    }
    const std::string here = fmt::format("{}: value track '{}'", where, d.path);
    check_keys(v, {"path", "property", "curve"}, here);
    const std::string property = string_at(v, "property", here);
    bool known = false;
    // Matching through to_string keeps the spellings in one place. A new property must be added to
    // this list as well, or content that uses it is refused as unknown.
    for (ValueProperty p : {ValueProperty::Alpha, ValueProperty::AnchoredX, ValueProperty::AnchoredY}) {
      if (property == to_string(p)) {
        d.property = p;
        known = true;
      }
    }
    if (!known) fail(here, fmt::format("unknown property '{}' (alpha, anchored_x or anchored_y)", property));
    if (!v.contains("curve")) fail(here, "'curve' is missing");
    try {
      read_fields_from_json(type_of<Curve>(), &d.curve, v["curve"], here);
    } catch (const ControllerError&) {
      throw;
    } catch (const std::exception& e) {
      fail(here, e.what());
    }
    if (!d.curve.is_ordered()) fail(here, "the curve's keys must be in time order");
    if (d.curve.keys.empty()) fail(here, "the curve has no keys");
    return d;
  }

  // Held by reference, so the parser must not outlive the options passed to parse().
  const ControllerLoadOptions& options_;
  std::shared_ptr<AnimationGraph> out_;
};

// The parser lives only for this call. Its graph is returned as pointer to const, so callers can
// share it and rely on the indices inside it.
std::shared_ptr<const AnimationGraph> AnimationGraph::parse(const json& doc, std::string name,
                                                                    const ControllerLoadOptions& options) {
  ControllerParser parser(std::move(name), options);
  return parser.run(doc);
}

std::shared_ptr<const AnimationGraph> AnimationGraph::parse(std::string_view json_text, std::string name,
                                                                    const ControllerLoadOptions& options) {
  json doc;
  try {
    doc = json::parse(json_text);
  } catch (const json::exception& e) {
    // The name is still intact here because it is moved only after the text has parsed.
    throw ControllerError(fmt::format("animator controller '{}': malformed JSON: {}", name, e.what()));
  }
  return parse(doc, std::move(name), options);
}

int AnimationGraph::find_parameter(Name name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].id == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimationGraph::find_parameter(std::string_view name) const { return find_parameter(Name(name)); }

// Two passes let a full name win wherever it stands. With "Carn|Run" at 0 and a state named just
// "Run" at 1, looking up "Run" gives 1, while a single mixed pass would stop at 0.
int AnimationGraph::find_state(Name name) const {
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].id == name) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].short_id == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimationGraph::find_state(std::string_view name) const { return find_state(Name(name)); }

float AnimationGraph::clip_length(std::string_view clip) const {
  for (const ClipInfo& c : clips_) {
    if (c.name == clip) return c.length;
  }
  // Cannot be mistaken for a real length, since parsing only accepts lengths above 0.
  return -1.0f;
}

}  // namespace engine
