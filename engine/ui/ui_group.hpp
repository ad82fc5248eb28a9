#pragma once
// Groups: settings a node hands down to every UI element below it. The effective values multiply
// (alpha) or combine (interactable, blocks rays) along the ancestors up to a group that ignores its
// parents. A disabled group has no effect.

#include "engine/scene/component.hpp"

namespace engine {

class Node;

class UiGroup : public Component {
  ZEVO_COMPONENT(UiGroup, Component)
  static void describe(TypeBuilder<UiGroup>& t);

  float alpha() const { return alpha_; }
  void set_alpha(float a);
  bool interactable() const { return interactable_; }
  void set_interactable(bool on) { interactable_ = on; }
  // When false, the elements below are skipped by hit tests: taps go through to what lies beneath.
  bool blocks_raycasts() const { return blocks_raycasts_; }
  void set_blocks_raycasts(bool on) { blocks_raycasts_ = on; }
  bool ignore_parent_groups() const { return ignore_parent_groups_; }
  void set_ignore_parent_groups(bool on) { ignore_parent_groups_ = on; }

 private:
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocks_raycasts_ = true;
  bool ignore_parent_groups_ = false;
};

// The combined values of the groups on `node` and its ancestors.
float ui_group_alpha(const Node& node);
bool ui_group_interactable(const Node& node);
bool ui_group_blocks_raycasts(const Node& node);

}  // namespace engine
