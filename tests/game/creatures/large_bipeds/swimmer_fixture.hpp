#pragma once
// The species fixture for classes whose skeletons reach past the walking-biped bones (the root bone,
// longer tails, a fourth spine bone): every bone field the plain skeleton leaves empty gets a bone of
// its own under the object, and the animal an animator on a controller with the swimmers' parameters.

#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace zevo_test {

// The two-set layout and the ten swim states.
inline const std::vector<std::string>& swimmer_states() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v = two_set_states();
    for (const char* s : {"Swim", "SwimGlide", "Swim-", "SwimFast", "SwimGrowl", "SwimFastGrowl", "SwimFastAtk",
                          "SwimAtk", "SwimEat", "SwimDie-"})
      v.push_back(s);
    return v;
  }();
  return names;
}

inline std::shared_ptr<const engine::AnimationGraph> swimmer_controller(const std::string& prefix) {
  nlohmann::json doc;
  doc["parameters"] = nlohmann::json::array({{{"name", "Move"}, {"type", "int"}},
                                             {{"name", "Idle"}, {"type", "int"}},
                                             {{"name", "Attack"}, {"type", "bool"}},
                                             {{"name", "Turn"}, {"type", "float"}},
                                             {{"name", "Pitch"}, {"type", "float"}},
                                             {{"name", "OnGround"}, {"type", "bool"}}});
  doc["default_state"] = prefix + "|Idle1A";
  for (const std::string& s : swimmer_states()) doc["states"].push_back({{"name", prefix + "|" + s}, {"length", 1.0}});
  return engine::AnimationGraph::parse(doc, "Controllers/TestSwim" + prefix);
}

// Fills the bone fields the plain skeleton lacks with bones of their own (skip: names left empty).
template <class T>
void add_missing_bones(T& a, const std::vector<std::string>& skip = {}) {
  engine::World& w = a.world();
  a.type().for_each_field(&a, [&](const engine::FieldInfo& f, void* at) {
    if (f.type.kind != engine::FieldKind::NodeRef) return;
    if (std::find(skip.begin(), skip.end(), f.name) != skip.end()) return;
    auto* h = static_cast<engine::Handle<engine::Node>*>(at);
    if (*h || f.name == "Head") return;
    *h = engine::Handle<engine::Node>(w.create_dormant_node(f.name, &a.node()));
  });
}

template <class T>
struct LongChainFixture : SpeciesFixture<T> {
  engine::Animator* animator;
  engine::Body* body;

  LongChainFixture(std::string prefix, const std::vector<std::string>& clips, std::vector<std::string> skip = {})
      : SpeciesFixture<T>(prefix, swimmer_states(), clips, [&](T& a) {
          add_missing_bones(a, skip);
          // The Giganotosaurus leg rig reads a fan of four below the first toe bone.
          for (engine::Node* ankle : {a.Left_Foot0.get(), a.Right_Foot0.get()}) {
            engine::Node* toe = ankle->child(0)->child(0);
            for (int t = 0; t < 4; ++t) a.world().create_dormant_node(toe->name() + "_" + std::to_string(t), toe);
          }
          a.anm = engine::Handle<engine::Animator>(a.node().template add_component<engine::Animator>());
          auto* b = a.node().template add_component<engine::Body>();
          b->set_use_gravity(false);
          a.body = engine::Handle<engine::Body>(b);
        }),
        animator(this->animal->anm.get()),
        body(this->animal->body.get()) {
    animator->set_controller(swimmer_controller(this->prefix));
    this->animal->SetUp();
  }
};

}  // namespace zevo_test
