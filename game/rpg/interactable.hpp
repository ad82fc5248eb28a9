#pragma once
// What a world pickup offers the player's animal. A pickup's object carries the tag "DropItem", a
// collider the animal can enter and a component implementing this; entering it disables that
// collider first and then hands the pickup the player's object through OnInteract, so a pickup that
// cannot be taken (a full bag) stays where it lies without being taken again.

#include <string>

namespace engine {
class Node;
}

class Interactable {
 public:
  virtual ~Interactable() = default;
  virtual bool IsInteractable() const = 0;
  virtual std::string GetInteractionText() const = 0;
  virtual void OnInteract(engine::Node& player) = 0;
};
