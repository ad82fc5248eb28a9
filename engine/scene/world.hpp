#pragma once
// The world: owns every node, runs the loop and the lifecycle, calls by name and routines.
//
// One frame: executor work and frame-begin systems (input); up to `max_fixed_steps` physics steps of
// `fixed_delta` (starts, every component's physics step in creation order, then the systems' fixed
// advance: physics and contacts; then routines waiting for a physics step); starts and frame steps;
// calls by name and routines that are due; animation systems; after-animation steps; render systems,
// after-render and interface steps; end-of-frame routines; deferred destroys; frame-end systems
// (scene loads).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/routine.hpp"

namespace engine {

class World;

namespace detail {
// A running routine: owned by the world, listed with its owner so stopping an owner's routines
// touches only those.
struct RoutineEntry {
  RoutineId id;
  Routine::handle_type root;
  Component* owner;  // null for world routines
  Handle<Component> owner_handle;
  bool stopped = false;
  bool running = false;
  RoutineEntry* prev_of_owner = nullptr;
  RoutineEntry* next_of_owner = nullptr;
};
}  // namespace detail

// Engine services that take part in the loop (physics, animation, rendering, input, scenes).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // Lower runs first within each phase.
  virtual int order() const { return 0; }
  virtual void frame_begin(World&, double /*dt*/) {}
  virtual void fixed_begin(World&, double /*fixed_dt*/) {}
  virtual void fixed_advance(World&, double /*fixed_dt*/) {}
  virtual void animate(World&, double /*dt*/) {}
  virtual void render(World&) {}
  virtual void frame_end(World&) {}
};

struct WorldSettings {
  std::uint64_t seed = 1;
  double fixed_delta = 0.02;
  int max_fixed_steps = 5;
};

class World {
 public:
  explicit World(WorldSettings settings = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world whose loop or set-up is running (the most recently made one otherwise).
  static World* current();

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  // An independent generator per name (decorations, clouds), so they never disturb the game's draws.
  Random& random_stream(std::string_view name);
  std::uint64_t seed() const { return settings_.seed; }

  // --- nodes ---
  // A new active node; under `parent` when given (then active as the parent is).
  Node* create_node(std::string name = "Node", Node* parent = nullptr);
  // A node built without any lifecycle step until wake(): templates and scenes build every node first.
  Node* create_dormant_node(std::string name, Node* parent = nullptr);
  // Runs creation and enabling over the given dormant roots, after marking them all live, so a
  // creation step already finds every other node of the batch.
  void wake(std::span<Node* const> roots);
  void wake(Node* root) { wake(std::span<Node* const>(&root, 1)); }

  // Destroys at the end of the frame (or once `delay` seconds of game time have passed).
  void destroy(Node* node, double delay = 0.0);
  void destroy(Component* component, double delay = 0.0);
  void keep_across_loads(Node* node);
  // Runs the destroys requested so far now instead of at the end of the frame (scene changes tear
  // the old scene down before the new one is built).
  void flush_destroys();

  const std::vector<Node*>& roots() const { return roots_; }
  std::size_t node_count() const { return nodes_.size(); }
  Node* find_node(std::string_view name) const;  // first active node with that name

  int active_scene() const { return active_scene_; }
  void set_active_scene(int scene) { active_scene_ = scene; }
  int new_scene_id() { return ++last_scene_id_; }
  // Destroys every root of a scene (kept nodes stay), with their disabling and destruction steps.
  void destroy_scene(int scene);

  template <class T>
  T* find_first(bool include_inactive = false) const {
    T* found = nullptr;
    visit_components(include_inactive, [&](Component* c) {
      if (!found) found = dynamic_cast<T*>(c);
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> find_all(bool include_inactive = false) const {
    std::vector<T*> out;
    visit_components(include_inactive, [&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
      return true;
    });
    return out;
  }

  // --- the loop ---
  void step_frame(double dt);
  // Steps frames of `frame_dt` until `seconds` of unscaled time have passed.
  void run_for(double seconds, double frame_dt = 1.0 / 60.0);
  void notify_focus(bool focused);

  template <class S>
  S* system() const {
    for (auto& s : systems_) {
      if (auto* p = dynamic_cast<S*>(s.get())) return p;
    }
    return nullptr;
  }
  template <class S, class... A>
  S& add_system(A&&... args) {
    auto s = std::make_unique<S>(std::forward<A>(args)...);
    S& ref = *s;
    insert_system(std::move(s));
    return ref;
  }
  template <class S>
  S& ensure_system() {
    if (S* s = system<S>()) return *s;
    return add_system<S>();
  }

  // --- routines ---
  RoutineId start_routine(Component* owner, Routine routine);
  void stop_routine(RoutineId id);
  void stop_routines_of(Component* owner);
  std::size_t routine_count() const;

  // --- statistics ---
  std::int64_t fixed_steps_last_frame() const { return fixed_steps_last_frame_; }

  // Internal hooks used by Node and Component.
  void on_attach(Component* c);
  void activate(Node* node);
  void deactivate(Node* node);
  void set_component_enabled(Component* c, bool on);
  void schedule_call(Component* c, Name method, double delay, double period);
  void cancel_calls(Component* c, Name method);  // empty name: all
  bool is_call_pending(const Component* c, Name method) const;
  std::int64_t routine_stamp(WaitKind kind) const;

 private:
  struct StepEntry {
    std::uint32_t order;
    Component* component;
  };
  // A call by name in its slot; a free slot has seq 0. Slots of one component form a list.
  struct Call {
    Handle<Component> target;
    Component* owner = nullptr;
    const MethodInfo* method = nullptr;
    double due = 0.0;
    double period = 0.0;  // <= 0: once
    std::uint64_t seq = 0;
    std::int32_t prev = -1, next = -1;
  };
  // When a slot is due; stale once its slot is freed or rescheduled (seq or due differ).
  struct CallDue {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
  };
  using RoutineEntry = detail::RoutineEntry;
  struct TimedDestroy {
    Handle<Object> target;
    bool is_node;
    double due;
  };

  friend class Node;
  friend class Transform;
  void add_root(Node* n) { roots_.push_back(n); }
  void remove_root(Node* n);
  void insert_system(std::unique_ptr<WorldSystem> s);
  void sync_system_walk();
  template <class Fn>
  void each_system(const char* phase, Fn&& fn);
  Node* make_node(std::string name, Node* parent, bool dormant);
  void create_component(Component* c);
  void enable_component(Component* c);
  void disable_component(Component* c);
  void collect_subtree(Node* n, std::vector<Node*>& out, bool only_active_self) const;
  void run_activation(const std::vector<Node*>& nodes);
  void run_starts();
  void run_steps(std::vector<StepEntry>& list, void (Component::*step)(), const char* step_name);
  void run_calls();
  void free_call(std::uint32_t slot);
  void rebuild_call_heap();
  void unlink_routine(RoutineEntry& e);
  void resume_routines(WaitKind pass);
  bool routine_ready(const Routine::promise_type& p, WaitKind pass) const;
  void resume_entry(RoutineEntry& e);
  void finish_routine_if_done(RoutineEntry& e);
  void compact_routines();
  void process_timed_destroys();
  void process_destroys();
  void teardown_node(Node* n);
  void teardown_component(Component* c, bool detach_from_node);
  void forget_component(Component* c);
  void delete_node_tree(Node* n);
  void visit_components(bool include_inactive, const std::function<bool(Component*)>& fn) const;
  bool visit_node(Node* n, bool include_inactive, const std::function<bool(Component*)>& fn) const;
  void compact(std::vector<StepEntry>& list);

  WorldSettings settings_;
  Time time_;
  Random random_;
  std::map<std::string, std::unique_ptr<Random>, std::less<>> streams_;  // looked up without a copy of the name
  double accumulator_ = 0.0;
  std::int64_t fixed_steps_last_frame_ = 0;
  std::int64_t end_of_frame_pass_ = 0;

  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<Node*> roots_;
  int active_scene_ = 0;
  int last_scene_id_ = 0;

  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::vector<WorldSystem*> system_walk_;  // what the loop walks, in order
  int walking_systems_ = 0;
  bool systems_changed_ = false;

  std::uint32_t next_order_ = 1;
  std::vector<StepEntry> fixed_list_, frame_list_, after_animation_list_, after_render_list_, gui_list_, focus_list_;
  bool lists_dirty_ = false;
  std::vector<Handle<Component>> start_queue_;

  std::vector<Call> calls_;              // slots
  std::vector<std::uint32_t> free_calls_;
  std::vector<CallDue> call_heap_;       // min-heap on (due, seq)
  std::vector<CallDue> due_calls_;       // this frame's due calls, in firing order
  std::size_t live_calls_ = 0;
  std::uint64_t next_call_seq_ = 1;

  std::vector<std::unique_ptr<RoutineEntry>> routines_;  // by id (ids only grow; compaction keeps order)
  RoutineId next_routine_id_ = 1;
  bool routines_dirty_ = false;

  std::vector<Handle<Node>> pending_nodes_;
  std::vector<Handle<Component>> pending_components_;
  std::vector<TimedDestroy> timed_destroys_;
  bool tearing_down_ = false;
  World* previous_current_ = nullptr;
};

}  // namespace engine
