/*
 * Runs a scene world: it owns the nodes, drives component lifecycles and advances everything from
 * step_frame. Creation and activation register components in per-step lists and queue their
 * starts; the frame then walks those lists, fires due named calls and resumes routines at fixed
 * points. Destruction is requested at once but carried out at the end of the frame or on an
 * explicit flush, so steps in progress keep valid pointers. Because user code can change almost
 * anything while it runs, objects are re-checked through handles, and lists are walked by index or
 * from a copy.
 */
#include "engine/scene/world.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "engine/core/executor.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {

// A function-local static, so the stack exists before its first use from whichever file needs it.
// The back entry is the current world; nested loop calls push on top and pop in reverse order.
std::vector<World*>& world_stack() {
  static std::vector<World*> s;
  return s;
}

// Makes `w` the current world for the duration of a loop call, so awaiters and lookups reach it.
struct CurrentWorld {
  explicit CurrentWorld(World* w) {
    world_stack().push_back(w);
  }
  ~CurrentWorld() { world_stack().pop_back(); }
};

constexpr int kMaxDestroyRounds = 64;

// The heap's order: the earliest due first, then the earliest made.
constexpr auto call_due_after = [](const auto& a, const auto& b) {
  return a.due != b.due ? a.due > b.due : a.seq > b.seq;
};

// Logs the exception being handled as thrown by a world system in one phase of the loop.
void report_system_exception(const WorldSystem& system, const char* phase) noexcept {
  try {
    int status = 0;
    const char* raw = typeid(system).name();
    // The demangler returns a malloc'ed buffer, hence free as the deleter. On failure the raw name
    // is logged instead.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    const char* name = status == 0 && readable ? readable.get() : raw;
    try {
      throw;
    } catch (const std::exception& e) {
      log_error("{} of world system {} threw: {}", phase, name, e.what());
    } catch (...) {
      log_error("{} of world system {} threw an unknown exception", phase, name);
    }
  } catch (...) {
  }
}

}  // namespace

World* World::current() { return world_stack().empty() ? nullptr : world_stack().back(); }

// The world stays on the stack from construction to destruction, so current() also works between
// loop calls. With several worlds alive and no loop call running, the one constructed last is
// current.
World::World(WorldSettings settings) : settings_(settings), random_(settings.seed) {
  time_.fixed_delta = settings.fixed_delta;
  time_.max_fixed_steps = settings.max_fixed_steps;
  world_stack().push_back(this);
}

// Teardown steps run with this world current, because they may look it up. The inner scope has to
// close before the stack is cleaned: its destructor pops the back entry, and if this world's
// entries were already erased, that pop would take another world's.
World::~World() {
  {
    CurrentWorld scope(this);
    tearing_down_ = true;
    // Every node goes with its disabling and destruction steps, as at the end of a frame.
    for (Node* r : std::vector<Node*>(roots_)) {
      if (Handle<Node> h(r); h) destroy(r);
    }
    process_destroys();
    for (auto& e : routines_) {
      if (e->root) e->root.destroy();
    }
    routines_.clear();
    calls_.clear();
    free_calls_.clear();
    call_heap_.clear();
    live_calls_ = 0;
    nodes_.clear();
  }
  auto& s = world_stack();
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

// A stream is created on first request from the world's seed and the name, then reused, so later
// calls continue its sequence. The generator is held by pointer, which keeps the returned
// reference valid when more streams are added.
Random& World::random_stream(std::string_view name) {
  auto it = streams_.find(name);
  if (it != streams_.end()) return *it->second;
  auto r = std::make_unique<Random>(Random::stream(settings_.seed, name));
  Random& ref = *r;
  streams_.emplace(std::string(name), std::move(r));
  return ref;
}

void World::insert_system(std::unique_ptr<WorldSystem> s) {
  const int order = s->order();
  // Stops at the first system with a greater order, so equal orders keep insertion order: adding a
  // 10 to 0, 10, 20 places it after the existing 10.
  auto it = std::find_if(systems_.begin(), systems_.end(), [order](auto& x) { return x->order() > order; });
  systems_.insert(it, std::move(s));
  // A system added while the loop walks the systems (a creation step inside a scene switch) joins
  // the walk list once that walk is over.
  if (walking_systems_ == 0) {
    sync_system_walk();
  } else {
    systems_changed_ = true;
  }
}

void World::sync_system_walk() {
  system_walk_.clear();
  for (auto& x : systems_) system_walk_.push_back(x.get());
  systems_changed_ = false;
}

// Calls fn on the systems in order and contains exceptions, so one failing system does not keep
// the rest from their phase. The guard counts nested walks; system_walk_ is rebuilt when the
// outermost one ends, since rebuilding it earlier would shift entries under a running index.
template <class Fn>
void World::each_system(const char* phase, Fn&& fn) {
  struct Walking {
    World& world;
    explicit Walking(World& w) : world(w) { ++world.walking_systems_; }
    ~Walking() {
      if (--world.walking_systems_ == 0 && world.systems_changed_) world.sync_system_walk();
    }
  } walking(*this);
  for (std::size_t i = 0; i < system_walk_.size(); ++i) {
    WorldSystem& system = *system_walk_[i];
    try {
      fn(system);
    } catch (...) {
      report_system_exception(system, phase);
    }
  }
}

// ---------------------------------------------------------------- nodes

Node* World::make_node(std::string name, Node* parent, bool dormant) {
  auto owned = std::unique_ptr<Node>(new Node(*this, std::move(name)));
  Node* n = owned.get();
  n->world_index_ = nodes_.size();
  nodes_.push_back(std::move(owned));
  n->dormant_ = dormant;
  n->scene_ = active_scene_;
  if (parent) {
    n->transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&n->transform_);
    n->layer_ = parent->layer_;
  } else {
    roots_.push_back(n);
  }
  const bool live = !dormant && (parent ? parent->active_in_hierarchy_ : true);
  n->active_in_hierarchy_ = live;
  return n;
}

Node* World::create_node(std::string name, Node* parent) { return make_node(std::move(name), parent, false); }

Node* World::create_dormant_node(std::string name, Node* parent) { return make_node(std::move(name), parent, true); }

void World::remove_root(Node* n) { roots_.erase(std::remove(roots_.begin(), roots_.end(), n), roots_.end()); }

// Searches depth first, parents before children. Roots and children are pushed in reverse so that
// the first one is popped first, giving hierarchy order. An inactive node is skipped together with
// everything below it.
Node* World::find_node(std::string_view name) const {
  std::vector<Node*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->active_in_hierarchy_) continue;
    if (n->name_ == name) return n;
    auto& ch = n->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->node());
  }
  return nullptr;
}

void World::keep_across_loads(Node* node) {
  if (!node) return;
  Node* root = &node->transform().root().node();
  if (root != node) log_warning("keep_across_loads('{}'): only roots can be kept; keeping its root '{}'", node->name(), root->name());
  // destroy_scene compares the scene of roots only, so marking the root is enough to keep the
  // whole tree.
  root->scene_ = -1;
}

void World::destroy_scene(int scene) {
  for (Node* r : std::vector<Node*>(roots_)) {
    if (r->scene_ == scene) destroy(r);
  }
}

// Lists parents before their children, an order that activation relies on and delete_node_tree
// reverses. With only_active_self, a child switched off itself is left out along with its subtree;
// n is included without that test.
void World::collect_subtree(Node* n, std::vector<Node*>& out, bool only_active_self) const {
  out.push_back(n);
  for (Transform* c : n->transform_.children_) {
    Node& child = c->node();
    if (only_active_self && !child.active_self_) continue;
    collect_subtree(&child, out, only_active_self);
  }
}

void World::wake(std::span<Node* const> roots) {
  CurrentWorld scope(this);
  std::vector<Node*> batch;
  // Nodes built under a dormant root may be dormant themselves; all of them join the live world now,
  // or an inactive one could never be activated later.
  auto undormant = [](auto& self, Node* n) -> void {
    n->dormant_ = false;
    for (Transform* c : n->transform_.children_) self(self, &c->node());
  };
  for (Node* r : roots) {
    if (!r || !r->dormant_) continue;
    undormant(undormant, r);
    const bool parent_active = r->transform_.parent_ ? r->transform_.parent_->node_.active_in_hierarchy_ : true;
    // A root that is switched off, or sits under an inactive parent, has now left the dormant
    // state but gets no steps yet. Those run when it is activated later.
    if (r->active_self_ && parent_active) batch.push_back(r);
  }
  // Mark all first, then run the steps: a creation step finds every node of the batch live.
  std::vector<Node*> nodes;
  for (Node* r : batch) collect_subtree(r, nodes, true);
  for (Node* n : nodes) n->active_in_hierarchy_ = true;
  run_activation(nodes);
}

// Marks the collected nodes live before running any step, so a step on the first node already sees
// the others as active. Dormant nodes stay inactive until wake.
void World::activate(Node* node) {
  CurrentWorld scope(this);
  std::vector<Node*> nodes;
  collect_subtree(node, nodes, true);
  for (Node* n : nodes) n->active_in_hierarchy_ = !n->dormant_;
  run_activation(nodes);
}

// Creation and enabling steps over nodes already marked live; a step may destroy, deactivate or
// re-parent any of them, so they are reached through handles.
void World::run_activation(const std::vector<Node*>& nodes) {
  std::vector<Handle<Node>> handles(nodes.begin(), nodes.end());
  for (Node* n : nodes) n->changing_ = true;
  for (auto& h : handles) {
    Node* n = h.get();
    if (!n || !n->active_in_hierarchy_) continue;
    // The size and the active flag are read again on each turn, because a step may add components
    // or deactivate this node. A component attached meanwhile to the live node has already been
    // created by on_attach, and the enabling call then returns early if it is already enabled.
    for (std::size_t i = 0; i < n->components_.size() && n->active_in_hierarchy_; ++i) {
      Component* c = n->components_[i].get();
      if (c->destroy_pending_) continue;
      if (!c->created_) {
        // Creation also enables the component when its own flag allows it, so no separate enabling
        // call is needed here.
        create_component(c);
      } else if (c->enabled_) {
        enable_component(c);
      }
    }
  }
  for (auto& h : handles) if (Node* n = h.get()) n->changing_ = false;
}

void World::deactivate(Node* node) {
  CurrentWorld scope(this);
  std::vector<Node*> nodes;
  collect_subtree(node, nodes, true);
  std::vector<Node*> live;
  // Nodes that were already inactive get no disabling steps. The flags are cleared before any step
  // runs, so on_disable sees the whole subtree as inactive and start_routine refuses new routines
  // on it.
  for (Node* n : nodes) {
    if (n->active_in_hierarchy_) live.push_back(n);
    n->active_in_hierarchy_ = false;
  }
  std::vector<Handle<Node>> handles(live.begin(), live.end());
  for (Node* n : live) n->changing_ = true;
  for (auto& h : handles) {
    Node* n = h.get();
    if (!n) continue;
    for (std::size_t i = 0; i < n->components_.size(); ++i) {
      Component* c = n->components_[i].get();
      disable_component(c);
      // Stopped after on_disable, while disabling just the component leaves its routines running.
      if (c->routines_ > 0) stop_routines_of(c);
    }
  }
  for (auto& h : handles) if (Node* n = h.get()) n->changing_ = false;
}

// ---------------------------------------------------------------- components

void World::on_attach(Component* c) {
  if (c->node_->active_in_hierarchy_) {
    CurrentWorld scope(this);
    create_component(c);
  }
}

// Order numbers rise and the entry is appended before on_create runs, so a component created from
// inside on_create gets a higher number and a later place. That keeps the step lists sorted, which
// the binary search in forget_component depends on.
void World::create_component(Component* c) {
  c->created_ = true;
  c->order_ = next_order_++;
  const std::uint32_t steps = c->type_->steps;
  const StepEntry e{c->order_, c};
  if (steps & kStepFixed) fixed_list_.push_back(e);
  if (steps & kStepFrame) frame_list_.push_back(e);
  if (steps & kStepAfterAnimation) after_animation_list_.push_back(e);
  if (steps & kStepAfterRender) after_render_list_.push_back(e);
  if (steps & kStepGui) gui_list_.push_back(e);
  if (steps & kStepFocus) focus_list_.push_back(e);
  Handle<Component> h(c);
  run_step(*c, "on_create", [c] { c->on_create(); });
  // on_create may have led to this component being freed, so the handle is tested before c is
  // touched again.
  if (!h) return;
  if (c->enabled_ && c->node_->active_in_hierarchy_ && !c->destroy_pending_) enable_component(c);
}

void World::enable_component(Component* c) {
  if (c->live_enabled_) return;
  c->live_enabled_ = true;
  // The start is queued once. A component disabled before its turn leaves the queue unstarted and
  // is queued again at its next enabling.
  if (!c->started_ && !c->start_queued_) {
    c->start_queued_ = true;
    start_queue_.emplace_back(c);
  }
  // live_enabled_ is already set here, so a nested attempt to enable the component from its own
  // step returns at once.
  run_step(*c, "on_enable", [c] { c->on_enable(); });
}

void World::disable_component(Component* c) {
  if (!c->live_enabled_) return;
  c->live_enabled_ = false;
  run_step(*c, "on_disable", [c] { c->on_disable(); });
}

void World::set_component_enabled(Component* c, bool on) {
  if (!c->created_) return;  // the steps run when its node first becomes active
  CurrentWorld scope(this);
  if (on) {
    if (c->node_->active_in_hierarchy_ && !c->destroy_pending_) enable_component(c);
  } else {
    disable_component(c);
  }
}

void World::run_starts() {
  // Starts may enable more components; those start in this same round, before their first step.
  for (std::size_t i = 0; i < start_queue_.size(); ++i) {
    Component* c = start_queue_[i].get();
    if (!c) continue;
    c->start_queued_ = false;
    // The queue flag was cleared just above, which lets a component skipped for being disabled
    // queue up again later.
    if (c->started_ || !c->live_enabled_) continue;
    c->started_ = true;
    run_step(*c, "on_start", [c] { c->on_start(); });
  }
  start_queue_.clear();
}

// Entries of components that went away during the pass are null rather than erased, so indices
// stay valid. The lists are compacted after the loop, when no index into this one is in use.
void World::run_steps(std::vector<StepEntry>& list, void (Component::*step)(), const char* step_name) {
  // Components made during the pass take their first step in the next pass.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i].component;
    if (!c || !c->live_enabled_ || !c->started_) continue;
    run_step(*c, step_name, [c, step] { (c->*step)(); });
  }
  if (lists_dirty_) {
    compact(fixed_list_);
    compact(frame_list_);
    compact(after_animation_list_);
    compact(after_render_list_);
    compact(gui_list_);
    compact(focus_list_);
    lists_dirty_ = false;
  }
}

void World::compact(std::vector<StepEntry>& list) {
  std::erase_if(list, [](const StepEntry& e) { return e.component == nullptr; });
}

// Cuts the links the world holds to a component before it is freed: step list entries, pending
// calls and routines. Entries are found by order number and set to null, since a pass over the
// same list may be under way.
void World::forget_component(Component* c) {
  const std::uint32_t steps = c->type_ ? c->type_->steps : 0;
  auto drop = [&](std::vector<StepEntry>& list, std::uint32_t bit) {
    if (!(steps & bit) || !c->created_) return;
    auto it = std::lower_bound(list.begin(), list.end(), c->order_,
                               [](const StepEntry& e, std::uint32_t o) { return e.order < o; });
    if (it != list.end() && it->component == c) {
      it->component = nullptr;
      lists_dirty_ = true;
    }
  };
  drop(fixed_list_, kStepFixed);
  drop(frame_list_, kStepFrame);
  drop(after_animation_list_, kStepAfterAnimation);
  drop(after_render_list_, kStepAfterRender);
  drop(gui_list_, kStepGui);
  drop(focus_list_, kStepFocus);
  if (c->calls_ > 0) cancel_calls(c, Name());
  if (c->routines_ > 0) stop_routines_of(c);
}

// Goes through the roots depth first until fn returns false, which ends the whole visit rather
// than just the current branch. Components waiting for destruction are passed over.
void World::visit_components(bool include_inactive, const std::function<bool(Component*)>& fn) const {
  for (Node* r : roots_) {
    if (!visit_node(r, include_inactive, fn)) return;
  }
}

bool World::visit_node(Node* n, bool include_inactive, const std::function<bool(Component*)>& fn) const {
  if (!include_inactive && !n->active_in_hierarchy_) return true;
  for (auto& c : n->components_) {
    if (c->destroy_pending_) continue;
    if (!fn(c.get())) return false;
  }
  for (Transform* t : n->transform_.children_) {
    if (!visit_node(&t->node(), include_inactive, fn)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- destroy

void World::destroy(Node* node, double delay) {
  if (!node) {
    log_warning("destroy: no node");
    return;
  }
  if (delay > 0.0) {
    timed_destroys_.push_back({Handle<Object>(node), true, time_.time + delay});
    return;
  }
  // The flag makes repeated requests harmless: a node is queued once however often it is destroyed
  // in a frame. A delayed request does not set it, so the node counts as alive until its time
  // comes.
  if (node->destroy_pending_) return;
  node->destroy_pending_ = true;
  pending_nodes_.emplace_back(node);
}

void World::destroy(Component* component, double delay) {
  if (!component) {
    log_warning("destroy: no component");
    return;
  }
  if (delay > 0.0) {
    timed_destroys_.push_back({Handle<Object>(component), false, time_.time + delay});
    return;
  }
  if (component->destroy_pending_) return;
  component->destroy_pending_ = true;
  pending_components_.emplace_back(component);
}

// Due entries are moved out first, and those whose target is already gone are dropped. The destroy
// calls below have no delay, so they only queue the objects; process_destroys, which follows in
// the frame, does the teardown.
void World::process_timed_destroys() {
  if (timed_destroys_.empty()) return;
  std::vector<TimedDestroy> due;
  std::erase_if(timed_destroys_, [&](const TimedDestroy& t) {
    if (!t.target) return true;
    if (t.due <= time_.time) {
      due.push_back(t);
      return true;
    }
    return false;
  });
  for (auto& t : due) {
    Object* o = t.target.get();
    if (!o) continue;
    if (t.is_node) {
      destroy(static_cast<Node*>(o));
    } else {
      destroy(static_cast<Component*>(o));
    }
  }
}

void World::flush_destroys() {
  CurrentWorld scope(this);
  process_destroys();
}

// Works in rounds, components before nodes. Each list is moved out before it is walked, because
// destruction steps may queue more objects; those go into the next round. The bound stops an
// endless chain, such as an on_destroy that keeps creating and destroying.
void World::process_destroys() {
  for (int round = 0; round < kMaxDestroyRounds; ++round) {
    if (pending_nodes_.empty() && pending_components_.empty()) return;
    auto comps = std::move(pending_components_);
    pending_components_.clear();
    for (auto& h : comps) {
      if (Component* c = h.get()) teardown_component(c, true);
    }
    auto nodes = std::move(pending_nodes_);
    pending_nodes_.clear();
    for (auto& h : nodes) {
      if (Node* n = h.get()) teardown_node(n);
    }
  }
  log_error("destroy: destruction steps kept destroying more objects after {} rounds", kMaxDestroyRounds);
}

// Disables, runs on_destroy, unregisters and then frees. The handle is tested after each user
// step, since that step may already have led to the component being freed. on_destroy is skipped
// for a component whose on_create never ran.
void World::teardown_component(Component* c, bool detach_from_node) {
  c->destroy_pending_ = true;
  Handle<Component> h(c);
  disable_component(c);
  if (!h) return;
  if (c->created_) run_step(*c, "on_destroy", [c] { c->on_destroy(); });
  if (!h) return;
  forget_component(c);
  if (detach_from_node) {
    auto& list = c->node_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) {
      // Taken out of the list before it is freed, so the component's destructor does not find
      // itself among its node's components.
      std::unique_ptr<Component> doomed = std::move(*it);
      list.erase(it);
    }
  }
}

// Marks the whole subtree first, so its objects cannot be queued again while the steps run.
// Deactivation gives the on_disable steps and stops routines, then on_destroy runs from parents to
// children with the memory of the tree still in place.
void World::teardown_node(Node* n) {
  std::vector<Node*> nodes;
  collect_subtree(n, nodes, false);
  for (Node* x : nodes) x->destroy_pending_ = true;
  if (n->active_in_hierarchy_) deactivate(n);
  std::vector<Handle<Node>> handles(nodes.begin(), nodes.end());
  for (auto& h : handles) {
    Node* x = h.get();
    if (!x) continue;
    for (std::size_t i = 0; i < x->components_.size(); ++i) {
      Component* c = x->components_[i].get();
      Handle<Component> ch(c);
      c->destroy_pending_ = true;
      disable_component(c);
      if (ch && c->created_) run_step(*c, "on_destroy", [c] { c->on_destroy(); });
    }
  }
  if (!Handle<Node>(n)) return;
  // A separate pass after the on_destroy steps, so that calls a step scheduled on any component of
  // the tree are cancelled too.
  for (auto& h : handles) {
    if (Node* x = h.get()) {
      for (auto& c : x->components_) forget_component(c.get());
    }
  }
  // Unlink from the hierarchy, then free the whole subtree.
  if (Transform* p = n->transform_.parent_) {
    auto& list = p->children_;
    list.erase(std::remove(list.begin(), list.end(), &n->transform_), list.end());
    n->transform_.parent_ = nullptr;
  } else {
    remove_root(n);
  }
  delete_node_tree(n);
}

void World::delete_node_tree(Node* n) {
  // Collected again, as the destruction steps may have changed the subtree.
  std::vector<Node*> nodes;
  collect_subtree(n, nodes, false);
  // Components first (their destructors may look at their node), children before parents.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) (*it)->components_.clear();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    Node* x = *it;
    x->transform_.children_.clear();
    const std::size_t i = x->world_index_;
    if (i < nodes_.size() && nodes_[i].get() == x) {
      // Swaps with the last node and pops, so removal takes constant time. The moved node must
      // learn its new index: removing index 2 of 5 puts the node from index 4 at 2.
      std::swap(nodes_[i], nodes_.back());
      nodes_[i]->world_index_ = i;
      nodes_.pop_back();
    }
  }
}

// ---------------------------------------------------------------- calls by name

void World::schedule_call(Component* c, Name method, double delay, double period) {
  const MethodInfo* m = c->type().find_method(method);
  if (!m) {
    log_warning("call by name: '{}' has no method '{}'", c->type().name, method.str());
    return;
  }
  std::uint32_t slot;
  if (!free_calls_.empty()) {
    slot = free_calls_.back();
    free_calls_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(calls_.size());
    calls_.emplace_back();
  }
  Call& call = calls_[slot];
  call.target = Handle<Component>(c);
  call.owner = c;
  call.method = m;
  call.due = time_.time + std::max(0.0, delay);
  call.period = period;
  call.seq = next_call_seq_++;
  call.prev = -1;
  call.next = c->first_call_;
  if (c->first_call_ >= 0) calls_[static_cast<std::size_t>(c->first_call_)].prev = static_cast<std::int32_t>(slot);
  c->first_call_ = static_cast<std::int32_t>(slot);
  ++c->calls_;
  ++live_calls_;
  call_heap_.push_back({call.due, call.seq, slot});
  std::push_heap(call_heap_.begin(), call_heap_.end(), call_due_after);
}

// Frees a slot and takes it off its owner's list (the owner is alive: components cancel their calls
// when they go).
void World::free_call(std::uint32_t slot) {
  Call& call = calls_[slot];
  Component* owner = call.owner;
  if (call.prev >= 0) {
    calls_[static_cast<std::size_t>(call.prev)].next = call.next;
  } else if (owner) {
    owner->first_call_ = call.next;
  }
  if (call.next >= 0) calls_[static_cast<std::size_t>(call.next)].prev = call.prev;
  if (owner) --owner->calls_;
  // Resetting the slot changes its seq, which turns heap entries still naming it into stale ones
  // that run_calls discards.
  call = Call{};
  free_calls_.push_back(slot);
  --live_calls_;
  // Cancelled calls leave stale heap entries behind; past a bound the heap is rebuilt from the live
  // slots, so cancelling stays linear overall.
  if (call_heap_.size() > 2 * live_calls_ + 64) rebuild_call_heap();
}

// Slots with seq 0 are treated as free. Called in the middle of run_calls, this may put back
// entries already taken out as due; once they have run, their seq or due time no longer matches
// and they are dropped.
void World::rebuild_call_heap() {
  call_heap_.clear();
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].seq != 0) call_heap_.push_back({calls_[i].due, calls_[i].seq, static_cast<std::uint32_t>(i)});
  }
  std::make_heap(call_heap_.begin(), call_heap_.end(), call_due_after);
}

// Reads next before freeing, because free_call clears the slot. An empty name matches every call
// of the component.
void World::cancel_calls(Component* c, Name method) {
  for (std::int32_t i = c->first_call_; i >= 0;) {
    const Call& call = calls_[static_cast<std::size_t>(i)];
    const std::int32_t next = call.next;
    if (method.empty() || call.method->id == method) free_call(static_cast<std::uint32_t>(i));
    i = next;
  }
}

bool World::is_call_pending(const Component* c, Name method) const {
  for (std::int32_t i = c->first_call_; i >= 0; i = calls_[static_cast<std::size_t>(i)].next) {
    if (method.empty() || calls_[static_cast<std::size_t>(i)].method->id == method) return true;
  }
  return false;
}

void World::run_calls() {
  if (call_heap_.empty()) return;
  const double now = time_.time;
  auto current = [this](const CallDue& d) {
    const Call& call = calls_[d.slot];
    // Both values are compared: seq changes when a slot is reused, while a repeated call keeps its
    // seq and moves its due time.
    return call.seq == d.seq && call.due == d.due;
  };
  // What is due now, in (due, creation) order; calls made while these run wait for the next frame.
  due_calls_.clear();
  while (!call_heap_.empty() && call_heap_.front().due <= now) {
    std::pop_heap(call_heap_.begin(), call_heap_.end(), call_due_after);
    const CallDue d = call_heap_.back();
    call_heap_.pop_back();
    if (current(d)) due_calls_.push_back(d);
  }
  for (std::size_t i = 0; i < due_calls_.size(); ++i) {
    const CallDue d = due_calls_[i];
    if (!current(d)) continue;  // cancelled by an earlier call
    Call& call = calls_[d.slot];
    Component* target = call.target.get();
    if (!target) {
      // Cannot happen through the lifecycle (a component cancels its calls when it goes); its list
      // is gone with it, so only the slot is reclaimed.
      call.owner = nullptr;
      call.prev = call.next = -1;
      free_call(d.slot);
      continue;
    }
    const MethodInfo* m = call.method;
    if (call.period > 0.0) {
      // A repeated call that missed periods in a long frame fires once and keeps its schedule.
      double next = call.due + call.period;
      // Skips whole periods that have passed. With due 1.0, period 0.5 and now 2.2, next is first
      // 1.5, then gains 0.5 * (floor(1.4) + 1) = 1.0, so the call fires once now and again at 2.5.
      if (next <= now) next += call.period * (std::floor((now - next) / call.period) + 1.0);
      call.due = next;
      call_heap_.push_back({next, call.seq, d.slot});
      std::push_heap(call_heap_.begin(), call_heap_.end(), call_due_after);
    } else {
      free_call(d.slot);
    }
    // The slot is freed or rescheduled before the method runs, so the method can cancel or
    // schedule calls, itself included. Only the copied m and target are used here, since
    // scheduling may reallocate calls_.
    run_step(*target, "call by name", [m, target] { m->invoke(*target, {}); });
  }
  due_calls_.clear();
}

// ---------------------------------------------------------------- routines

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log_error("routine ended by an exception: {}", e.what());
  } catch (...) {
    log_error("routine ended by an unknown exception");
  }
  // An exception ends just this routine. Its final suspension then resumes a waiting parent as if
  // the child had completed normally.
  finished = true;
}

namespace detail {
double routine_now(WaitKind kind) {
  World* w = World::current();
  if (!w) return 0.0;
  return kind == WaitKind::Unscaled ? w->time().unscaled_time : w->time().time;
}
std::int64_t routine_stamp(WaitKind kind) {
  World* w = World::current();
  return w ? w->routine_stamp(kind) : 0;
}
}  // namespace detail

// Picks the counter that belongs to the wait. A next_frame wait begun in frame 7 stores 7, and
// routine_ready needs a larger count, so it resumes in frame 8 at the earliest.
std::int64_t World::routine_stamp(WaitKind kind) const {
  switch (kind) {
    case WaitKind::NextFixedStep: return time_.fixed_step_count;
    case WaitKind::EndOfFrame: return end_of_frame_pass_;
    default: return time_.frame_count;
  }
}

// Takes over the coroutine frame, links it to its owner and runs it to its first suspension before
// returning. The result is 0 when nothing was started; a nonzero id may belong to a routine that
// has already finished. Ids rise and entries are appended, so routines_ stays sorted for
// stop_routine.
RoutineId World::start_routine(Component* owner, Routine routine) {
  if (!routine.valid()) return 0;
  if (owner && !owner->node_->active_in_hierarchy_) {
    log_warning("start_routine: '{}' is on an inactive node; the routine does not run", owner->name());
    return 0;
  }
  CurrentWorld scope(this);
  auto e = std::make_unique<RoutineEntry>();
  e->id = next_routine_id_++;
  e->root = routine.release();
  e->owner = owner;
  e->owner_handle = Handle<Component>(owner);
  if (owner) {
    ++owner->routines_;
    e->next_of_owner = owner->first_routine_;
    if (owner->first_routine_) owner->first_routine_->prev_of_owner = e.get();
    owner->first_routine_ = e.get();
  }
  RoutineEntry& ref = *e;
  routines_.push_back(std::move(e));
  const RoutineId id = ref.id;
  resume_entry(ref);
  return id;
}

void World::resume_entry(RoutineEntry& e) {
  // The deepest child is the coroutine that is actually suspended. When it finishes, control
  // passes to its parent within the same resume call.
  auto leaf = e.root;
  while (leaf.promise().child) leaf = leaf.promise().child;
  leaf.promise().wait = WaitKind::None;
  leaf.promise().condition = nullptr;
  leaf.promise().operation.reset();
  // While this is set, a stop request merely marks the entry. Destroying the frame then would pull
  // it from under the code that is executing, so that is left to the check after resume returns.
  e.running = true;
  leaf.resume();
  e.running = false;
  finish_routine_if_done(e);
}

void World::finish_routine_if_done(RoutineEntry& e) {
  if (e.running || !e.root) return;
  if (!e.stopped && !e.root.promise().finished) return;
  e.root.destroy();
  e.root = {};
  unlink_routine(e);
  routines_dirty_ = true;
}

// Touches the owner only while its handle is live. An entry without a predecessor is the head of
// the list, so the owner's first pointer moves on instead.
void World::unlink_routine(RoutineEntry& e) {
  if (e.owner && e.owner_handle) {
    if (e.prev_of_owner) {
      e.prev_of_owner->next_of_owner = e.next_of_owner;
    } else {
      e.owner->first_routine_ = e.next_of_owner;
    }
    if (e.next_of_owner) e.next_of_owner->prev_of_owner = e.prev_of_owner;
    --e.owner->routines_;
  }
  e.prev_of_owner = e.next_of_owner = nullptr;
  e.owner = nullptr;
}

void World::stop_routine(RoutineId id) {
  auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                             [](const std::unique_ptr<RoutineEntry>& e, RoutineId v) { return e->id < v; });
  if (it == routines_.end() || (*it)->id != id || !(*it)->root) return;
  (*it)->stopped = true;
  finish_routine_if_done(**it);
}

void World::stop_routines_of(Component* owner) {
  if (!owner || owner->routines_ == 0) return;
  // Gathered first: destroying a routine's frame runs its locals' destructors, which may stop more.
  std::vector<RoutineEntry*> mine;
  mine.reserve(static_cast<std::size_t>(owner->routines_));
  for (RoutineEntry* e = owner->first_routine_; e; e = e->next_of_owner) mine.push_back(e);
  for (auto it = mine.rbegin(); it != mine.rend(); ++it) {  // in the order they were started
    RoutineEntry* e = *it;
    // Entries stay allocated until compaction, which never runs inside this call.
    if (e->root && !e->stopped) {
      e->stopped = true;
      finish_routine_if_done(*e);
    }
  }
}

std::size_t World::routine_count() const {
  std::size_t n = 0;
  for (auto& e : routines_) n += (e->root && !e->stopped) ? 1 : 0;
  return n;
}

// Each wait is tied to one pass and needs its counter to have advanced since suspension. Even
// wait_seconds(0) therefore lasts until the next frame. The stamp is tested before a condition, so
// user code is not called in the frame that began the wait.
bool World::routine_ready(const Routine::promise_type& p, WaitKind pass) const {
  switch (p.wait) {
    case WaitKind::NextFixedStep: return pass == WaitKind::NextFixedStep && p.stamp < time_.fixed_step_count;
    case WaitKind::EndOfFrame: return pass == WaitKind::EndOfFrame && p.stamp < end_of_frame_pass_;
    case WaitKind::Seconds: return pass == WaitKind::NextFrame && p.stamp < time_.frame_count && time_.time >= p.until;
    case WaitKind::Unscaled:
      return pass == WaitKind::NextFrame && p.stamp < time_.frame_count && time_.unscaled_time >= p.until;
    case WaitKind::NextFrame: return pass == WaitKind::NextFrame && p.stamp < time_.frame_count;
    case WaitKind::Until:
      return pass == WaitKind::NextFrame && p.stamp < time_.frame_count && (!p.condition || p.condition());
    case WaitKind::Async:
      return pass == WaitKind::NextFrame && p.stamp < time_.frame_count && (!p.operation || p.operation->is_done());
    case WaitKind::None:
    case WaitKind::Child: return false;
  }
  return false;
}

void World::resume_routines(WaitKind pass) {
  // Routines started during this pass lie beyond n and are left for a later one. Entries are held
  // by pointer, so e stays valid even if routines_ grows while one is running.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineEntry* e = routines_[i].get();
    if (!e->root || e->stopped || e->running) continue;
    if (e->owner && !e->owner_handle) {
      // The owner died without stopping us (cannot happen through the lifecycle; kept as a guard).
      e->stopped = true;
      e->owner = nullptr;
      finish_routine_if_done(*e);
      continue;
    }
    auto leaf = e->root;
    while (leaf.promise().child) leaf = leaf.promise().child;
    if (routine_ready(leaf.promise(), pass)) resume_entry(*e);
  }
  compact_routines();
}

void World::compact_routines() {
  if (!routines_dirty_) return;
  std::erase_if(routines_, [](auto& e) { return !e->root && !e->running; });
  routines_dirty_ = false;
}

// ---------------------------------------------------------------- the loop

void World::step_frame(double dt) {
  CurrentWorld scope(this);
  if (!std::isfinite(dt) || dt < 0.0) {
    log_warning("step_frame: bad frame delta {}; using 0", dt);
    dt = 0.0;
  }
  Time& t = time_;
  ++t.frame_count;
  t.unscaled_delta = dt;
  t.unscaled_time += dt;
  t.delta = dt * t.time_scale;
  t.frame_time += t.delta;
  t.time = t.frame_time;

  MainThreadExecutor::instance().run_pending();
  each_system("frame_begin", [&](WorldSystem& s) { s.frame_begin(*this, dt); });

  // Physics steps on an accumulator; a small tolerance keeps exact multiples from losing a step to
  // rounding.
  accumulator_ += t.delta;
  int steps = 0;
  // With fixed_delta 0.02 and a scaled delta of 0.05, two steps run and 0.01 is carried into the
  // next frame.
  while (accumulator_ + 1e-9 >= t.fixed_delta && steps < t.max_fixed_steps) {
    accumulator_ -= t.fixed_delta;
    ++steps;
    ++t.fixed_step_count;
    t.fixed_time += t.fixed_delta;
    t.in_fixed_step = true;
    // During a fixed step, time and delta show the fixed clock, so code called from here reads the
    // step's own time. Both are set back to the frame's values after the step.
    t.time = t.fixed_time;
    t.delta = t.fixed_delta;
    each_system("fixed_begin", [&](WorldSystem& s) { s.fixed_begin(*this, t.fixed_delta); });
    // Starts are run before the fixed list so that on_start comes before a component's first
    // on_fixed_step. They are run again before the frame list for components enabled since.
    run_starts();
    run_steps(fixed_list_, &Component::on_fixed_step, "on_fixed_step");
    each_system("fixed_advance", [&](WorldSystem& s) { s.fixed_advance(*this, t.fixed_delta); });
    resume_routines(WaitKind::NextFixedStep);
    t.in_fixed_step = false;
    t.time = t.frame_time;
    t.delta = dt * t.time_scale;
  }
  // When the step limit is hit, whole steps still owed are discarded and the remainder is kept.
  // With fixed_delta 0.02, a limit of 5 and 0.25 accumulated, five steps leave 0.15, which is cut
  // to about 0.01.
  if (accumulator_ + 1e-9 >= t.fixed_delta) accumulator_ = std::fmod(accumulator_, t.fixed_delta);  // dropped
  // The tolerance can let a step run slightly early and leave a tiny negative rest, which is
  // cleared here.
  if (accumulator_ < 0.0) accumulator_ = 0.0;
  fixed_steps_last_frame_ = steps;

  run_starts();
  run_steps(frame_list_, &Component::on_frame, "on_frame");
  run_calls();
  resume_routines(WaitKind::NextFrame);

  each_system("animate", [&](WorldSystem& s) { s.animate(*this, t.delta); });
  run_steps(after_animation_list_, &Component::on_after_animation, "on_after_animation");

  each_system("render", [&](WorldSystem& s) { s.render(*this); });
  run_steps(after_render_list_, &Component::on_after_render, "on_after_render");
  run_steps(gui_list_, &Component::on_gui, "on_gui");

  // Advanced before the pass, so an end_of_frame wait begun earlier in this frame resumes now,
  // while one begun during the pass waits for the next frame.
  ++end_of_frame_pass_;
  resume_routines(WaitKind::EndOfFrame);

  process_timed_destroys();
  process_destroys();
  each_system("frame_end", [&](WorldSystem& s) { s.frame_end(*this); });
  // Handles objects that systems destroyed in frame_end, which would otherwise last into the next
  // frame.
  process_destroys();
}

void World::run_for(double seconds, double frame_dt) {
  if (frame_dt <= 0.0) frame_dt = 1.0 / 60.0;
  // Rounds to the nearest whole number of frames: 0.1 seconds at 0.03 gives 3 frames, and 1 second
  // at the default rate gives 60.
  const auto frames = static_cast<std::int64_t>(std::llround(seconds / frame_dt));
  for (std::int64_t i = 0; i < frames; ++i) step_frame(frame_dt);
}

void World::notify_focus(bool focused) {
  CurrentWorld scope(this);
  const std::size_t n = focus_list_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = focus_list_[i].component;
    // Unlike the loop steps, this does not require on_start to have run, so an enabled component
    // can hear of a focus change before it starts.
    if (c && c->live_enabled_) run_step(*c, "on_focus", [c, focused] { c->on_focus(focused); });
  }
}

}  // namespace engine
