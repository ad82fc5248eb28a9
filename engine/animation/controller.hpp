#pragma once
// Animator controllers: the state machine an Animator runs, read from content (JSON).
//
// A controller has parameters (int, float, bool, trigger) with defaults, states with full names
// ("Carn|Run"), tags, a clip (name and length), a loop flag, a speed and an optional float speed
// parameter, transitions from a state or from any state, and a default state. Only one layer exists.
//
//   {
//     "parameters": [{"name": "Move", "type": "int", "default": 0}, {"name": "Revival", "type": "trigger"}],
//     "default_state": "Carn|Idle",
//     "states": [
//       {"name": "Carn|Idle", "length": 2.0, "loop": true, "tags": ["Idle"],
//        "transitions": [{"to": "Carn|Walk", "duration": 0.2,
//                         "conditions": [{"parameter": "Move", "mode": "equals", "value": 1}]}]},
//       {"name": "Carn|Die", "length": 1.5, "loop": false, "behaviours": [{"type": "SoundBehavior"}]}
//     ],
//     "any_state_transitions": [{"to": "Carn|Die", "conditions": [{"parameter": "Death"}]}]
//   }
//
// State keys: "name" (required, unique), "clip" (clip name, default the part after '|'; null for a
// state without a clip, which then times itself as a 1 s clip), "length" (seconds, required with a
// clip, above 0), "loop" (default true), "speed" (default 1), "speed_parameter" (a float parameter
// multiplying the speed), "tags", "transitions", "behaviours" (state behaviour types by registered
// name, each with its fields: {"type": "SoundBehavior", "pitch": 1.2}), "bones" (optional
// procedural turns: [{"bone": "Spine0/Neck0", "axis": [1, 0, 0], "degrees": <curve>}] with the curve
// over the state's normalised time within a loop), "values" (optional curves into interface values
// below the animated node: [{"path": "Panel_Load", "property": "alpha", "curve": <curve>}], over the
// state's normalised time within a loop; "path" "" is the animated node itself; properties "alpha"
// (the node's UiGroup), "anchored_x" and "anchored_y" (its UiRect's anchored position)).
//
// Transition keys: "to" (required), "conditions" (all must hold), "exit_time" (normalised; when
// present the transition also waits for it), "duration" (seconds, default 0.25) or
// "normalised_duration" (a fraction of the source state's length), "offset" (normalised start time
// in the destination, default 0); any-state transitions also take "can_transition_to_self"
// (default false). A transition needs conditions or an exit time. Transitions are never
// interrupted.
//
// Condition keys: "parameter", "mode" and "value": int parameters take "equals", "not_equal",
// "greater", "less" with an integer value; float parameters "greater" or "less"; bool parameters
// "true" or "false"; triggers no mode (or "set").
//
// A controller template is written once for a family with "{prefix}" wherever the species prefix
// goes, and instantiated for each species by a small document:
//   {"family": "Controllers/LargeBiped", "prefix": "Carn", "clip_lengths": {"Run": 0.8, "Carn|Die1": 2}}
// "clip_lengths" keys name clips, or single states when they contain '|'.
//
// Loading fails (ControllerError) with a message naming the controller, the state and the reason:
// an unknown parameter or state, a clip length of 0 or below, malformed values.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/curve.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/type.hpp"

namespace engine {

class StateBehaviour;

class ControllerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ParamType : std::uint8_t { Int, Float, Bool, Trigger };

const char* to_string(ParamType type);

struct ParamDef {
  std::string name;
  Name id;
  ParamType type = ParamType::Int;
  // The default, by type: int and float in `number`, bool and trigger in `flag`.
  float number = 0.0f;
  bool flag = false;
};

enum class ConditionMode : std::uint8_t { Equals, NotEqual, Greater, Less, IsTrue, IsFalse, TriggerSet };

struct Condition {
  int parameter = -1;  // index into the controller's parameters
  ConditionMode mode = ConditionMode::Equals;
  float threshold = 0.0f;  // int thresholds are whole numbers
};

struct TransitionDef {
  int from = -1;  // -1: any state
  int to = -1;
  std::vector<Condition> conditions;
  bool has_exit_time = false;
  float exit_time = 0.0f;
  float duration = 0.25f;
  bool normalised_duration = false;  // duration is a fraction of the source state's length
  float offset = 0.0f;
  bool can_transition_to_self = false;  // any-state transitions only
};

struct BoneCurveDef {
  std::string bone;  // path below the animated node
  Vec3 axis = Vec3::right();
  Curve degrees;  // over the normalised time within one loop
};

// The interface value a value track writes.
enum class ValueProperty : std::uint8_t { Alpha, AnchoredX, AnchoredY };

const char* to_string(ValueProperty property);

struct ValueTrackDef {
  std::string path;  // below the animated node; "" is the node itself
  ValueProperty property = ValueProperty::Alpha;
  Curve curve;  // over the normalised time within one loop
};

// Makes one instance of a state behaviour configured from the controller's data.
using BehaviourFactory = std::function<std::shared_ptr<StateBehaviour>()>;

struct BehaviourDef {
  const TypeInfo* type = nullptr;
  BehaviourFactory make;
};

struct StateDef {
  std::string name;        // full name, "Carn|Run"
  std::string short_name;  // after the last '|', "Run"
  Name id;
  Name short_id;
  std::vector<Name> tags;
  bool has_clip = true;
  int clip = -1;  // index into the controller's clips; -1 without a clip
  float length = 1.0f;
  bool loop = true;
  float speed = 1.0f;
  int speed_parameter = -1;
  std::vector<int> transitions;  // indices into the controller's transitions, in authored order
  std::vector<BehaviourDef> behaviours;
  std::vector<BoneCurveDef> bones;
  std::vector<ValueTrackDef> values;
};

struct ClipInfo {
  std::string name;
  float length = 0.0f;
};

// Reads the JSON of a content path ("Controllers/LargeBiped"); throws when it cannot. The asset
// loader (animation_types.hpp) reads through the data layer.
using JsonSource = std::function<nlohmann::json(std::string_view path)>;

// Applies the fields of a behaviour's JSON to a fresh instance (`self` points at an object of
// `type`); throws on an unknown field or a value of the wrong kind. The default reader handles
// bool, int, float, double, string, enums, vectors, colours, nested records and lists of them;
// the data layer supplies one that also resolves asset and node references.
using FieldReader = std::function<void(const TypeInfo& type, void* self, const nlohmann::json& fields,
                                       const std::string& where)>;

struct ControllerLoadOptions {
  JsonSource source;    // needed for template instances ("family")
  FieldReader fields;   // empty: the default reader
};

class AnimationGraph {
 public:
  ZEVO_RECORD(AnimationGraph)

  AnimationGraph() = default;

  // Parses a controller or a template instance. `name` names it in messages (usually its path).
  static std::shared_ptr<const AnimationGraph> parse(const nlohmann::json& doc, std::string name,
                                                         const ControllerLoadOptions& options = {});
  static std::shared_ptr<const AnimationGraph> parse(std::string_view json_text, std::string name,
                                                         const ControllerLoadOptions& options = {});

  const std::string& name() const { return name_; }
  const std::string& family() const { return family_; }  // empty unless made from a template
  const std::string& prefix() const { return prefix_; }

  std::span<const ParamDef> parameters() const { return parameters_; }
  std::span<const StateDef> states() const { return states_; }
  std::span<const TransitionDef> transitions() const { return transitions_; }
  std::span<const int> any_state_transitions() const { return any_state_; }
  // Clips in the order their states list them, each once.
  std::span<const ClipInfo> clips() const { return clips_; }
  int default_state() const { return default_state_; }

  // Index lookups; -1 when absent. States match by full or short name.
  int find_parameter(Name name) const;
  int find_parameter(std::string_view name) const;
  int find_state(Name name) const;
  int find_state(std::string_view name) const;
  // The clip's length in seconds; -1 when no clip has that name.
  float clip_length(std::string_view clip) const;

 private:
  friend class ControllerParser;
  std::string name_;
  std::string family_;
  std::string prefix_;
  std::vector<ParamDef> parameters_;
  std::vector<StateDef> states_;
  std::vector<TransitionDef> transitions_;
  std::vector<int> any_state_;
  std::vector<ClipInfo> clips_;
  int default_state_ = 0;
};

}  // namespace engine
