#pragma once
// The developer inspector, drawn over the game in the window with Dear ImGui: F1 shows and hides it.
// It lists the objects that carry inspectable components (the developer tools, see
// engine/kits/inspectable.hpp) and edits their registered fields in place: flags, numbers, texts,
// vectors, colours, enums, records and lists; node and component references by path ("Root/Child",
// a component reference takes the first component of its type there). Asset references are shown,
// not edited. It adds no behaviour of its own: a tool sees an edit at its next step, exactly as when
// a test or a headless run sets the field.
//
// While it is shown, the mouse and keys it wants (over its window, or typing into a field) go to it
// and not to the game.

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// The inspector's state in a world: whether it is shown, and where it drew each field's widget in
// the last frame (window pixels, y down), so a run can find a field on the screen.
class InspectorState : public WorldSystem {
 public:
  struct Widget {
    std::string id;  // "<node path>/<component type>.<field>" ("Tools/Editor/TestEditLanguage.IsEditSingle")
    Rect rect;
  };
  bool open = false;
  std::vector<Widget> widgets;
  const Widget* find(std::string_view id) const;
};

class Inspector {
 public:
  // Needs the window's GL context current.
  Inspector(SDL_Window* window, SDL_GLContext context);
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // Takes F1 (the toggle) and, while shown, the events the inspector wants; true when the game
  // should not see the event.
  bool handle_event(const SDL_Event& e, World& world);
  // Draws over the frame the world just rendered (before the swap); nothing while hidden.
  void draw(World& world);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
