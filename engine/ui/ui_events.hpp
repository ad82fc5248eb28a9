#pragma once
// The event system: turns pointers into UI events and answers what lies under a point.
//
// Once per frame (frame begin, after the input system) it brings the layout up to date, reads the
// pointers of the frame from its input source, hit-tests each and delivers enter, exit, down, up,
// click, begin drag, drag, drop and end drag (drop before end drag) to the nearest handler on the
// node hit or its ancestors (see ui_handlers.hpp), moves the selection on presses, and hands typed
// text to the selected node. Between frames it answers whether a pointer is over UI, lists all UI
// under a point topmost first, and keeps the lists of graphics and selectables.
//
// Topmost first means: overlay canvases above camera and world canvases, then higher sort order,
// then the later canvas, and inside one canvas the later node in hierarchy order (a child above its
// parent, a later sibling above an earlier one). Hit tests skip nodes that are inactive, graphics
// that are disabled or not ray targets, elements under a group that does not block rays and points
// outside a mask above the element.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_handlers.hpp"

namespace engine {

// --- delivering events by hand (the event system uses these; so may components) ---

// The nearest node from `start` up whose active and enabled components implement H, or null.
template <class H>
Node* ui_find_handler(Node* start) {
  for (Node* n = start; n; n = n->parent_node()) {
    for (auto& c : n->components()) {
      if (dynamic_cast<H*>(c.get()) && c->is_active_and_enabled()) return n;
    }
  }
  return nullptr;
}

// Calls fn(H&) on every active and enabled component of `target` implementing H, in component order.
// Returns whether any did.
template <class H, class Fn>
bool ui_execute(Node* target, Fn&& fn) {
  if (!target) return false;
  bool any = false;
  // Index loop: a handler may add components to the node.
  for (std::size_t i = 0; i < target->components().size(); ++i) {
    Component* c = target->components()[i].get();
    auto* h = dynamic_cast<H*>(c);
    if (!h || !c->is_active_and_enabled()) continue;
    any = true;
    fn(*h);
  }
  return any;
}

// ui_execute on the nearest handler node from `start` up; returns that node (null when none).
template <class H, class Fn>
Node* ui_execute_hierarchy(Node* start, Fn&& fn) {
  Node* target = ui_find_handler<H>(start);
  if (target) ui_execute<H>(target, fn);
  return target;
}

class UiGraphic;
class UiCanvas;
class UiSelectable;
class UiLayoutController;
class UiTouchStick;
class Texture;
struct UiMesh;

enum class UiPointerPhase {
  Began,       // went down this frame
  Moved,       // held and moved
  Stationary,  // held, not moved
  Ended,       // released this frame
  Canceled,    // taken away by the system: no click, no drop
  Hover,       // the mouse, no button held
};

// One pointer of one frame as the source reports it.
struct UiPointerInput {
  int id = 0;  // finger id, or kUiMouseLeft / kUiMouseRight / kUiMouseMiddle
  UiPointerPhase phase = UiPointerPhase::Began;
  Vec2 position;
};

// Where the event system reads its pointers and typed text. The default reads the world's input
// system (engine/input): its touches by finger id and the mouse buttons.
class UiInputSource {
 public:
  virtual ~UiInputSource() = default;
  // Appends this frame's pointer reports in the order they happened (a finger may go down and up
  // within one frame: two entries).
  virtual void read_pointers(World& world, std::vector<UiPointerInput>& out) = 0;
  // Appends text typed this frame ('\b' deletes, '\n' submits).
  virtual void read_text(World& world, std::string& out) {
    (void)world;
    (void)out;
  }
};

// The default source: touches as the input system reports them (Began, Moved, Stationary, Ended,
// Cancelled), the mouse as pointers kUiMouseLeft (also hovering with no button held), kUiMouseRight
// and kUiMouseMiddle, and Backspace and Return pressed this frame as '\b' and '\n'.
class UiInputSystemSource : public UiInputSource {
 public:
  void read_pointers(World& world, std::vector<UiPointerInput>& out) override;
  void read_text(World& world, std::string& out) override;
};

struct UiHit {
  Node* node = nullptr;
  UiGraphic* graphic = nullptr;
  UiCanvas* canvas = nullptr;  // the root canvas
  // What the order depends on: screen canvases drawn over everything, then the camera's depth,
  // then the sort order of the graphic's canvas.
  bool overlay = true;
  float camera_depth = 0.0f;
  int sort_order = 0;
};

// One graphic to draw: its mesh in its node's space, the node-to-world matrix of the canvas' world
// space (screen pixels for screen canvases, see UiCanvas::view), the colour multiplying the vertex
// colours, the texture (texts draw with the shared glyph atlas instead, UiFont::atlas()) and the
// screen rectangle the masks leave.
struct UiDrawItem {
  const UiGraphic* graphic = nullptr;
  const UiMesh* mesh = nullptr;
  Mat4 to_world;
  Color color;
  std::shared_ptr<const Texture> texture;
  bool glyph_atlas = false;
  const UiCanvas* canvas = nullptr;  // the root canvas
  bool clipped = false;
  Rect clip;
};

class UiEvents : public WorldSystem {
 public:
  UiEvents() = default;
  ~UiEvents() override;

  // The world's event system, made on first use.
  static UiEvents& of(World& world);

  int order() const override { return 100; }
  void frame_begin(World& world, double dt) override;

  // --- input ---
  // The source read each frame (not owned); null goes back to the input system.
  void set_source(UiInputSource* source) { source_ = source ? source : &input_source_; }
  UiInputSource* source() const { return source_; }
  // Text for the selected node, delivered with the next processing (the platform's text input, the
  // test driver). '\b' deletes, '\n' submits.
  void type_text(std::string_view text) { pending_text_ += text; }

  // Brings layout controllers and rectangles up to date (done at every frame begin).
  void update_layout();
  // Reads the source and delivers events now (done at every frame begin after the layout).
  void process(World& world);

  // Moves beyond this many pixels from the press start a drag.
  float drag_threshold() const { return drag_threshold_; }
  void set_drag_threshold(float px) { drag_threshold_ = px; }

  // --- queries ---
  // Whether the pointer with that id (a finger, or a mouse id) was over UI when last processed.
  bool is_pointer_over_ui(int pointer_id) const;
  // The mouse pointer.
  bool is_pointer_over_ui() const { return is_pointer_over_ui(kUiMouseLeft); }
  // Every UI element under a screen point, topmost first (see the file comment).
  void raycast_all(Vec2 screen, std::vector<UiHit>& out) const;
  std::vector<UiHit> raycast_all(Vec2 screen) const;
  // The topmost node under a point, or null.
  Node* raycast_top(Vec2 screen) const;
  // Everything to draw, back to front (the reverse of the hit order): camera and world canvases by
  // camera depth, then screen canvases; by sort order; then hierarchy order. Graphics that show
  // nothing (no alpha, empty mesh, a mask hiding its own graphic) are left out.
  void draw_list(std::vector<UiDrawItem>& out) const;
  // The state of a pointer seen this frame or held (null when unknown).
  const UiPointerEvent* pointer(int pointer_id) const;

  Node* selected() const { return selected_.get(); }
  // Deselects the old node's select handlers and selects the new one's (null clears).
  void set_selected(Node* node);
  // The selectables that are enabled, in the order they were enabled.
  const std::vector<UiSelectable*>& selectables() const { return selectables_; }
  const std::vector<UiGraphic*>& graphics() const { return graphics_; }
  // Text typed this frame (as handed to the selected node).
  const std::string& typed_text() const { return text_; }

  // Hierarchy order: true when a is drawn before b (b lies over a) inside one canvas tree.
  static bool drawn_before(const Node& a, const Node& b);

  // --- registration (graphics, selectables, layout controllers, sticks) ---
  void add_graphic(UiGraphic* g);
  void remove_graphic(UiGraphic* g);
  void add_selectable(UiSelectable* s);
  void remove_selectable(UiSelectable* s);
  void add_layout(UiLayoutController* c);
  void remove_layout(UiLayoutController* c);
  void add_stick(UiTouchStick* s);
  void remove_stick(UiTouchStick* s);

 private:
  struct PointerState {
    int id = 0;
    UiPointerEvent event;
    Handle<Node> hit, press, raw_press, drag, enter;
    std::vector<Handle<Node>> hovered;  // nodes that got an enter and no exit yet
    UiTouchStick* stick = nullptr;      // the on-screen stick that took this pointer
    bool held = false;
    bool seen = false;  // reported this frame
    bool over_ui = false;
  };

  PointerState& state_for(int id);
  void handle(const UiPointerInput& in);
  void press(PointerState& s);
  void release(PointerState& s, bool canceled);
  void move(PointerState& s);
  void update_enter(PointerState& s, Node* now);
  void fill(PointerState& s);
  void deliver_text();

  UiInputSystemSource input_source_;
  UiInputSource* source_ = &input_source_;
  std::string pending_text_;
  float drag_threshold_ = 10.0f;

  std::vector<PointerState> pointers_;
  std::vector<UiPointerInput> inputs_;
  std::string text_;
  Handle<Node> selected_;

  std::vector<UiGraphic*> graphics_;
  std::vector<UiSelectable*> selectables_;
  std::vector<UiLayoutController*> layouts_;
  std::vector<UiTouchStick*> sticks_;

  mutable std::vector<UiHit> hits_;
  mutable std::vector<int> order_keys_;
};

}  // namespace engine
