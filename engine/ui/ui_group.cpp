/*
 * Computes the group settings in force at a node by walking from it up to the root. One template
 * does the walk, skips inactive groups and stops at a group that ignores its parents; the three
 * query functions differ only in how they combine what it passes them. Without groups they give 1
 * and true.
 */
#include "engine/ui/ui_group.hpp"

#include "engine/scene/node.hpp"

namespace engine {

void UiGroup::describe(TypeBuilder<UiGroup>& t) {
  t.field("alpha", &UiGroup::alpha_);
  t.field("interactable", &UiGroup::interactable_);
  t.field("blocks_raycasts", &UiGroup::blocks_raycasts_);
  t.field("ignore_parent_groups", &UiGroup::ignore_parent_groups_);
  t.method("set_alpha", &UiGroup::set_alpha);
  t.method("set_interactable", &UiGroup::set_interactable);
  t.method("set_blocks_raycasts", &UiGroup::set_blocks_raycasts);
}

void UiGroup::set_alpha(float a) { alpha_ = clamp01(a); }

namespace {

template <class Fn>
void walk_groups(const Node& node, Fn&& fn) {
  for (const Node* n = &node; n; n = n->parent_node()) {
    bool stop = false;
    for (auto& c : n->components()) {
      auto* g = dynamic_cast<const UiGroup*>(c.get());
      if (!g || !g->is_active_and_enabled()) continue;
      // A false result from the callback ends the whole walk at once.
      if (!fn(*g)) return;
      // Takes effect after this node's remaining components, so other groups on the same node
      // still count.
      stop = stop || g->ignore_parent_groups();
    }
    if (stop) return;
  }
}

}  // namespace

float ui_group_alpha(const Node& node) {
  float a = 1.0f;
  walk_groups(node, [&](const UiGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

bool ui_group_interactable(const Node& node) {
  bool ok = true;
  walk_groups(node, [&](const UiGroup& g) {
    // The first false settles the answer and stops the walk, so ok cannot turn true again.
    ok = g.interactable();
    return ok;
  });
  return ok;
}

bool ui_group_blocks_raycasts(const Node& node) {
  bool ok = true;
  walk_groups(node, [&](const UiGroup& g) {
    ok = g.blocks_raycasts();
    return ok;
  });
  return ok;
}

}  // namespace engine
