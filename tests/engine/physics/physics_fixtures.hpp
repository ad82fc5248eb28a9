#pragma once
// Small scene builders and recorders shared by the physics and terrain tests.

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"

namespace physics_test {

using namespace engine;

// Runs `each_step` in every physics step, before the advance (where game code adds its forces).
class StepScript : public Component {
  ZEVO_COMPONENT(StepScript, Component)
  std::function<void()> each_step;
  void on_fixed_step() override {
    if (each_step) each_step();
  }
};

struct Seen {
  std::string what;   // "contact_enter", "trigger_exit", ...
  std::string self;   // this side's collider node
  std::string other;  // the other collider's node ("-" when gone)
  std::string other_body;
  Vec3 point;
  Vec3 normal;
  std::int64_t step = 0;
  Vec3 relative_velocity;
};

// Records every contact and trigger event its node receives.
class EventLog : public Component {
  ZEVO_COMPONENT(EventLog, Component)
  std::vector<Seen> seen;
  std::vector<Seen>* copy_to = nullptr;          // also recorded here (outlives the node)
  std::function<void(const Contact&)> on_enter;  // extra action on contact enter

  void on_contact_enter(const Contact& c) override {
    add("contact_enter", c);
    if (on_enter) on_enter(c);
  }
  void on_contact_stay(const Contact& c) override { add("contact_stay", c); }
  void on_contact_exit(const Contact& c) override { add("contact_exit", c); }
  void on_trigger_enter(Collider& other) override { add_trigger("trigger_enter", other); }
  void on_trigger_stay(Collider& other) override { add_trigger("trigger_stay", other); }
  void on_trigger_exit(Collider& other) override { add_trigger("trigger_exit", other); }

  int count(const std::string& what) const {
    int n = 0;
    for (const auto& s : seen) n += s.what == what ? 1 : 0;
    return n;
  }

 private:
  void add(const char* what, const Contact& c) {
    record({what, c.collider->name(), c.other_collider ? c.other_collider->name() : "-",
            c.other_body ? c.other_body->name() : "-", c.point, c.normal, world().time().fixed_step_count,
            c.relative_velocity});
  }
  void add_trigger(const char* what, Collider& other) {
    record({what,
            "",
            other.name(),
            other.attached_body() ? other.attached_body()->name() : "-",
            {},
            {},
            world().time().fixed_step_count});
  }
  void record(const Seen& s) {
    seen.push_back(s);
    if (copy_to) copy_to->push_back(s);
  }
};

inline Node* box_node(World& w, const std::string& name, Vec3 position, Vec3 size, Node* parent = nullptr) {
  Node* n = w.create_node(name, parent);
  n->transform().set_position(position);
  n->add_component<BoxCollider>()->set_size(size);
  return n;
}

inline Node* sphere_node(World& w, const std::string& name, Vec3 position, float radius, Node* parent = nullptr) {
  Node* n = w.create_node(name, parent);
  n->transform().set_position(position);
  n->add_component<SphereCollider>()->set_radius(radius);
  return n;
}

// A dynamic body without gravity or damping.
inline Body* free_body(Node* n, float mass = 1.0f) {
  Body* b = n->add_component<Body>();
  b->set_use_gravity(false);
  b->set_angular_damping(0.0f);
  b->set_mass(mass);
  return b;
}

// One frame of exactly one physics step.
inline void step(World& w, int steps = 1) {
  for (int i = 0; i < steps; ++i) w.step_frame(w.time().fixed_delta);
}

}  // namespace physics_test
