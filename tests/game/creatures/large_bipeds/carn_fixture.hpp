/*
 * Assembles a large biped by hand instead of loading a template, so tests can leave out a bone
 * field or vary the number of audio sources. Nodes are created dormant, the species' fields are
 * then filled by name through its type information, and waking the root comes last so that the
 * animal starts with its references in place. The animation graph is generated from one list of
 * state names, and state() looks states up in that same graph.
 */
#pragma once
// A Carnotaurus on a plain skeleton: every bone field of the template, the voice and step sources,
// named clips, and a controller with every state of the two-set layout (no transitions: tests pick
// the state and its time).

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/controller.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/large_bipeds/carn.hpp"

namespace zevo_test {

// The foot below an ankle bone ("Right_Foot0") and its three toes, which the large bipeds' foot
// placement turns and measures.
inline void add_foot_bones(engine::World& world, engine::Node* ankle) {
  // The side is what precedes the underscore: "Right_Foot0" gives "Right", hence Right_Foot1 and
  // Right_Toe0 to Right_Toe2.
  const std::string side = ankle->name().substr(0, ankle->name().find('_'));
  engine::Node* foot = world.create_dormant_node(side + "_Foot1", ankle);
  // Three is what the foot placement asks for: with fewer children under this bone, set-up refuses
  // the animal.
  for (int t = 0; t < 3; ++t) world.create_dormant_node(side + "_Toe" + std::to_string(t), foot);
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
inline const std::vector<std::string>& two_set_states() {
  static const std::vector<std::string> names = {
      "Idle1A", "Idle1B", "Idle1C", "Idle2A", "Idle2B", "Idle2C", "Idle2D", "ToIdle1C", "ToIdle2A", "ToIdle2B",
      "ToIdle2D", "Step1+", "Step1-", "Step2+", "Step2-", "Strafe1+", "Strafe1-", "Strafe2+", "Strafe2-",
      "Walk", "WalkGrowl", "Run", "RunGrowl", "IdleAtk1", "IdleAtk2", "StepAtk1", "StepAtk2", "WalkAtk1",
      "WalkAtk2", "ToEatA", "ToEatC", "EatA", "EatB", "EatC", "ToSleep1", "ToSleep2", "Sleep", "Die1", "Die2",
      "Die1-", "Die2-"};
  return names;
}

// State names carry the prefix and a bar, as in "Carn|Run"; lookups and play calls must use that
// full form. The states share one length, so the same normalized time means the same moment in
// each of them.
inline std::shared_ptr<const engine::AnimationGraph> two_set_controller(const std::string& prefix) {
  nlohmann::json doc;
  doc["parameters"] = nlohmann::json::array({{{"name", "Move"}, {"type", "int"}},
                                             {{"name", "Idle"}, {"type", "int"}},
                                             {{"name", "Attack"}, {"type", "bool"}}, {{"name", "Turn"}, {"type", "float"}},
                                             {{"name", "Pitch"}, {"type", "float"}}});
  doc["default_state"] = prefix + "|Idle1A";
  for (const std::string& s : two_set_states()) doc["states"].push_back({{"name", prefix + "|" + s}, {"length", 1.0}});
  return engine::AnimationGraph::parse(doc, "Controllers/" + prefix);
}

// Species must have a source list, and fields named exactly like the bones and clips used below,
// since they are found by those strings.
template <class Species>
struct BasicCarnFixture {
  engine::World world;
  engine::Node* root = nullptr;
  Species* carn = nullptr;
  std::shared_ptr<const engine::AnimationGraph> controller = two_set_controller("Carn");
  // Serves both as node names and as field names. The order matters too: each bone hangs from the
  // one before it until a chain ends.
  std::vector<std::string> bone_names = {"Spine0", "Spine1", "Spine2", "Neck0", "Neck1", "Neck2", "Head",
                                         "Tail2", "Tail3", "Tail4", "Tail5", "Tail6", "Left_Hips", "Left_Leg",
                                         "Left_Foot0", "Right_Hips", "Right_Leg", "Right_Foot0"};

  // skip: a bone or clip field left unset, to see the template rejected.
  explicit BasicCarnFixture(std::string_view skip = {}, int sources = 2, bool wake = true) {
    root = world.create_dormant_node("Carn");
    root->set_tag("Creature");
    for (int i = 0; i < sources; ++i) root->add_component<engine::AudioSource>();
    carn = root->add_component<Species>();
    engine::Node* parent = root;
    for (const std::string& b : bone_names) {
      engine::Node* n = world.create_dormant_node(b, parent);
      if (b == "Head") {
        engine::Node* jaw = world.create_dormant_node("Jaw", n);
        world.create_dormant_node("JawTip", jaw);
      }
      if (b == "Left_Foot0" || b == "Right_Foot0") add_foot_bones(world, n);
      // The end of a chain sends the next bone back to the root. Neck2 is thus the parent of Head,
      // while Tail2, which follows Head, hangs from the root.
      parent = (b == "Head" || b == "Tail6" || b == "Left_Foot0" || b == "Right_Foot0") ? root : n;
      // A skipped bone still gets its node and its children; the field alone stays unset.
      if (b != skip) set_bone(b, n);
    }
    for (int i = 0; i < sources; ++i) carn->source.emplace_back(root->get_components<engine::AudioSource>()[static_cast<std::size_t>(i)]);
    for (std::string_view c : {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep", "Largesplash",
                               "Largestep", "Idlecarn", "Bite", "Swallow", "Sniff1", "Carn1", "Carn2", "Carn3",
                               "Carn4"}) {
      engine::FieldSlot slot = carn->type().locate(carn, c);
      // The cast is unchecked, so each name in the list has to belong to an AudioClip reference
      // field.
      auto* ref = static_cast<engine::AssetRef<engine::AudioClip>*>(slot.address);
      ref->asset = engine::AudioClip::make(std::string(c), 0.5f);
    }
    if (wake) world.wake(root);
  }

  // Writes through the address found by name, again with an unchecked cast: the name must be that
  // of a node handle field.
  void set_bone(const std::string& name, engine::Node* n) {
    engine::FieldSlot slot = carn->type().locate(carn, name);
    *static_cast<engine::Handle<engine::Node>*>(slot.address) = engine::Handle<engine::Node>(n);
  }

  // Makes a state snapshot without running an animator. state("Run", 0.5f) finds "Carn|Run" and
  // places it halfway through. An unknown name leaves def at its default and index negative. def
  // points into the fixture's controller, so it must not outlive the fixture.
  engine::StateInfo state(std::string_view name, float t) const {
    engine::StateInfo s;
    int i = controller->find_state(std::string("Carn|") + std::string(name));
    if (i >= 0) s.def = &controller->states()[static_cast<std::size_t>(i)];
    s.index = i;
    s.normalized_time = t;
    return s;
  }
};

using CarnFixture = BasicCarnFixture<Carn>;

}  // namespace zevo_test
