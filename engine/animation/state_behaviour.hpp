#pragma once
// State behaviours: objects attached to animator states (by registered type name in the controller)
// whose steps run when the state is entered, on every animator update while it plays (also while it
// is the source or the destination of a transition) and when it is left.
//
//   class Chirp : public engine::StateBehaviour {
//     ZEVO_RECORD_BASE(Chirp, engine::StateBehaviour)
//     static void describe(engine::TypeBuilder<Chirp>& t) { t.field("pitch", &Chirp::pitch); }
//     void on_state_enter(const engine::StateContext& c) override { source = c.get_component<AudioSource>(); }
//     float pitch = 1.0f;
//   };
//
// Every animator makes its own instances when its controller is bound, so a behaviour may keep
// per-animal state. Steps run inside the animation pass, after the state machine has advanced.

#include "engine/scene/node.hpp"
#include "engine/scene/type.hpp"

namespace engine {

class Animator;
struct StateInfo;

struct StateContext {
  Animator& animator;
  const StateInfo& state;

  Node& node() const;
  // Not wrapped: 2.3 is 30 % into the third loop.
  float normalized_time() const;
  bool in_transition() const;
  // Lookups on the animated node.
  template <class T>
  T* get_component() const {
    return node().get_component<T>();
  }
  template <class T>
  T* get_component_in_children() const {
    return node().get_component_in_children<T>();
  }
};

class StateBehaviour {
 public:
  ZEVO_RECORD(StateBehaviour)
  StateBehaviour() = default;
  virtual ~StateBehaviour() = default;
  StateBehaviour(const StateBehaviour&) = delete;
  StateBehaviour& operator=(const StateBehaviour&) = delete;

  virtual void on_state_enter(const StateContext&) {}
  virtual void on_state_update(const StateContext&) {}
  virtual void on_state_exit(const StateContext&) {}
};

}  // namespace engine
