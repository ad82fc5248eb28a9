/*
 * Draws an editing window over the game and decides which SDL events the game still gets. Events
 * pass through handle_event, which keeps its own pointer state; draw then hands that state to
 * ImGui and rebuilds the window from the live world. There collect walks the node tree and Drawer
 * follows the registered field types, letting most widgets write straight into the component's
 * memory. Each drawn widget's rectangle lands in the world's InspectorState, so that list
 * describes the last drawn frame and is replaced by the next.
 */
#include "engine/window/inspector.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <functional>

#include "engine/kits/inspectable.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

namespace engine {

namespace {

std::string path_of(const Node& n) {
  std::string path = n.name();
  for (const Node* p = n.parent_node(); p; p = p->parent_node()) path = p->name() + "/" + path;
  return path;
}

// Resolves what path_of writes: "Root/A/B" picks a root named "Root" and asks it for "A/B". Roots
// may share a name, so a root without the rest of the path does not end the search; the first full
// match wins. Gives null when nothing matches.
Node* node_at_path(const World& world, std::string_view path) {
  const auto slash = path.find('/');
  const std::string_view root = path.substr(0, slash);
  for (Node* n : world.roots()) {
    if (n->name() != root) continue;
    if (slash == std::string_view::npos) return n;
    if (Node* found = n->find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

// Handles of every type hold just the object's id.
Object* referenced(const void* handle) { return Object::lookup(*static_cast<const ObjectId*>(handle)); }

class Drawer {
 public:
  Drawer(World& world, InspectorState& state) : world_(world), state_(state) {}

  void component(Component& c) {
    const std::string base = path_of(c.node()) + "/" + c.type().name + ".";
    // The address keeps ImGui's state apart for two components of one type on a node. Their text
    // ids are still equal, and InspectorState::find returns the first.
    ImGui::PushID(&c);
    ImGui::TextUnformatted(c.type().name.c_str());
    ImGui::Indent();
    c.type().for_each_field(&c, [&](const FieldInfo& f, void* at) { value(f.type, at, f.name, base + f.name); });
    ImGui::Unindent();
    ImGui::PopID();
  }

 private:
  // Reads the rectangle of the item ImGui handled last, so it has to be called right after the
  // widget and before another is drawn. Corners (10, 20) and (110, 40) become x 10, y 20, width
  // 100, height 20.
  void record(const std::string& id) {
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    state_.widgets.push_back({id, Rect{a.x, a.y, b.x - a.x, b.y - a.y}});
  }

  void reference_path(const std::string& label, Object* current, const std::function<void(Node*)>& set) {
    const Component* c = dynamic_cast<Component*>(current);
    const Node* n = c ? &c->node() : dynamic_cast<Node*>(current);
    std::string path = n ? path_of(*n) : std::string();
    // The text is a copy refilled every frame, and only Enter applies it. A path that matches no
    // node sets the reference to null, so clearing the text is the way to clear the reference.
    if (ImGui::InputText(label.c_str(), &path, ImGuiInputTextFlags_EnterReturnsTrue)) set(node_at_path(world_, path));
  }

  // Draws one field and calls itself for the parts of records and lists, extending the id with
  // ".name" or "[0]". Simple kinds break to the shared record call at the end; opened records and
  // lists return early, and each way out has to pop the id pushed here.
  void value(const FieldType& type, void* at, const std::string& label, const std::string& id) {
    ImGui::PushID(label.c_str());
    switch (type.kind) {
      case FieldKind::Bool: ImGui::Checkbox(label.c_str(), static_cast<bool*>(at)); break;
      case FieldKind::Int: ImGui::InputInt(label.c_str(), static_cast<int*>(at)); break;
      case FieldKind::Float: ImGui::DragFloat(label.c_str(), static_cast<float*>(at), 0.05f); break;
      case FieldKind::Double: ImGui::InputDouble(label.c_str(), static_cast<double*>(at)); break;
      case FieldKind::String: ImGui::InputText(label.c_str(), static_cast<std::string*>(at)); break;
      case FieldKind::Vec2: ImGui::DragFloat2(label.c_str(), &static_cast<Vec2*>(at)->x, 0.05f); break;
      case FieldKind::Vec3: ImGui::DragFloat3(label.c_str(), &static_cast<Vec3*>(at)->x, 0.05f); break;
      case FieldKind::Vec4: ImGui::DragFloat4(label.c_str(), &static_cast<Vec4*>(at)->x, 0.05f); break;
      case FieldKind::Color: ImGui::ColorEdit4(label.c_str(), &static_cast<Color*>(at)->r); break;
      case FieldKind::Quat: {
        auto* q = static_cast<Quat*>(at);
        Vec3 e = q->euler_angles();
        // Written back only on an edit, since the trip through Euler angles could otherwise change
        // an untouched rotation by rounding.
        if (ImGui::DragFloat3(label.c_str(), &e.x, 0.5f)) *q = Quat::euler(e);
        break;
      }
      case FieldKind::Enum: {
        const int current = type.enum_get(at);
        // A value without a registered name is shown as its number.
        const auto* named = type.enumeration ? type.enumeration->find(current) : nullptr;
        if (ImGui::BeginCombo(label.c_str(), named ? named->first.c_str() : std::to_string(current).c_str())) {
          if (type.enumeration) {
            for (const auto& [name, v] : type.enumeration->values) {
              if (ImGui::Selectable(name.c_str(), v == current)) type.enum_set(at, v);
            }
          }
          ImGui::EndCombo();
        }
        break;
      }
      case FieldKind::Record:
        if (ImGui::TreeNode(label.c_str())) {
          // Recorded before the children are drawn, because afterwards the last item would be a
          // child and not this header.
          record(id);
          type.type->for_each_field(at, [&](const FieldInfo& f, void* v) { value(f.type, v, f.name, id + "." + f.name); });
          ImGui::TreePop();
          ImGui::PopID();
          return;
        }
        break;
      case FieldKind::List: {
        const std::size_t n = type.list_size(at);
        // The label alone is the ImGui id and the count is just text, so the tree stays open when
        // the list's size changes.
        if (ImGui::TreeNode(label.c_str(), "%s [%zu]", label.c_str(), n)) {
          record(id);
          for (std::size_t i = 0; i < n; ++i) {
            const std::string item = std::to_string(i);
            value(*type.element, type.list_at(at, i), item, id + "[" + item + "]");
          }
          ImGui::TreePop();
          ImGui::PopID();
          return;
        }
        break;
      }
      case FieldKind::NodeRef:
        reference_path(label, referenced(at), [&](Node* n) { type.node_set(at, n); });
        break;
      case FieldKind::ComponentRef:
        reference_path(label, referenced(at), [&](Node* n) {
          // A missing node, or one without this component type, stores null.
          Component* c = n && type.type ? n->get_component(*type.type) : nullptr;
          type.component_set(at, c);
        });
        break;
      case FieldKind::AssetRef: {
        const std::string& path = type.asset_path(at);
        ImGui::LabelText(label.c_str(), "%s", path.empty() ? "(none)" : path.c_str());
        break;
      }
    }
    record(id);
    ImGui::PopID();
  }

  World& world_;
  InspectorState& state_;
};

// Visits a node before its children and calls fn only where inspectable components were found. One
// vector serves the whole walk and is cleared at each node, so fn must not keep it after
// returning.
void collect(Node& n, std::vector<Component*>& tools, const std::function<void(Node&, std::vector<Component*>&)>& fn) {
  tools.clear();
  for (const auto& c : n.components()) {
    if (is_inspectable(c->type())) tools.push_back(c.get());
  }
  if (!tools.empty()) fn(n, tools);
  for (int i = 0; i < n.child_count(); ++i) collect(*n.child(i), tools, fn);
}

}  // namespace

// Finds only what the last frame drew: fields inside a closed tree node give null. The pointer
// holds until the next draw clears the list.
const InspectorState::Widget* InspectorState::find(std::string_view id) const {
  for (const Widget& w : widgets) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

struct Inspector::Impl {
  SDL_Window* window = nullptr;
  ImGuiContext* context = nullptr;
  bool ready = false;
  // The pointer as the window's events tell it. Events queued by hand (tests, replays) never reach
  // SDL's own mouse state, which is all the backend polls, so the inspector keeps its own.
  bool mouse_seen = false;
  ImVec2 mouse;
  bool held[3] = {};
  bool pressed[3] = {};  // went down since the last drawn frame (a click inside one frame counts)
  // Keeps the button order ImGui uses: 0 left, 1 right, 2 middle. Other buttons still update the
  // position.
  void track(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION) {
      mouse_seen = true;
      mouse = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      mouse_seen = true;
      mouse = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b < 0) return;
      held[b] = e.type == SDL_MOUSEBUTTONDOWN;
      if (held[b]) pressed[b] = true;
    }
  }
};

Inspector::Inspector(SDL_Window* window, SDL_GLContext context) : impl_(std::make_unique<Impl>()) {
  impl_->window = window;
  IMGUI_CHECKVERSION();
  impl_->context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout is not stored between runs
  ImGui::StyleColorsDark();
  impl_->ready = ImGui_ImplSDL2_InitForOpenGL(window, context) && ImGui_ImplOpenGL3_Init("#version 330 core");
}

// The backends go first because they need the ImGui context they were set up in, and they act on
// whichever context is current.
Inspector::~Inspector() {
  ImGui::SetCurrentContext(impl_->context);
  if (impl_->ready) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext(impl_->context);
}

bool Inspector::handle_event(const SDL_Event& e, World& world) {
  InspectorState& state = world.ensure_system<InspectorState>();
  // Checked before the open test, so that F1 can also show a hidden inspector. Key repeats and the
  // release are swallowed without toggling, so holding the key does not flicker.
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1) {
    if (!e.key.repeat) state.open = !state.open;
    return true;
  }
  if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_F1) return true;
  if (!state.open || !impl_->ready) return false;
  ImGui::SetCurrentContext(impl_->context);
  impl_->track(e);
  ImGui_ImplSDL2_ProcessEvent(&e);
  // ImGui works these flags out when a frame begins, so the answer rests on the last drawn frame.
  const ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void Inspector::draw(World& world) {
  InspectorState& state = world.ensure_system<InspectorState>();
  if (!state.open || !impl_->ready) return;
  ImGui::SetCurrentContext(impl_->context);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Has to sit between the backend's new frame, which writes its polled mouse state into io, and
  // ImGui::NewFrame, which reads it.
  if (impl_->mouse_seen) io.MousePos = impl_->mouse;
  for (int b = 0; b < 3; ++b) {
    // A press and release between two draws leaves held false but pressed true, so ImGui sees the
    // button down for this one frame and up in the next.
    io.MouseDown[b] = io.MouseDown[b] || impl_->held[b] || impl_->pressed[b];
    impl_->pressed[b] = false;
  }
  ImGui::NewFrame();
  state.widgets.clear();
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(460, 560), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Inspector")) {
    Drawer drawer(world, state);
    std::vector<Component*> tools;
    int shown = 0;
    for (Node* root : world.roots()) {
      collect(*root, tools, [&](Node& n, std::vector<Component*>& found) {
        ++shown;
        ImGui::PushID(&n);
        ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
        if (ImGui::TreeNode(path_of(n).c_str())) {
          for (Component* c : found) drawer.component(*c);
          ImGui::TreePop();
        }
        ImGui::PopID();
      });
    }
    if (shown == 0) ImGui::TextUnformatted("No developer tools in this scene.");
  }
  // End has to be called even when Begin returned false for a collapsed window.
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine
