/*
 * Lets a player place, move and remove building pieces made from templates, and keeps the placed
 * ones in a file. PieceRegistry turns a piece id into a template, and PieceBuilder aims a ray from
 * the camera and carries one preview or lifted piece through its modes. Changes are announced
 * through two global events, which PieceAddon and PieceStore listen to. A piece's state has to be
 * set before its event is raised, because the store ignores new pieces that aren't Placed. When a
 * scene starts, the store builds its saved pieces and raises the same event for them.
 */
#include "engine/kits/building.hpp"

#include <cmath>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/log.hpp"
#include "engine/data/template.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/files.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_sprite.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------------
// Piece and its events

void Piece::describe(TypeBuilder<Piece>& t) {
  t.field("id", &Piece::id);
  t.field("name", &Piece::name_);
  t.field("category", &Piece::category);
  t.field("icon", &Piece::icon);
  t.field("rotation_axis", &Piece::rotation_axis);
}

// One event shared by all worlds and pieces, so a listener has to filter for the piece or world it
// cares about. The second argument is the socket node, null when there is none.
Event<Piece&, Node*>& piece_instantiated() {
  static Event<Piece&, Node*> e;
  return e;
}

Event<Piece&>& piece_destroyed() {
  static Event<Piece&> e;
  return e;
}

void PieceAddon::on_create() { piece_ = node().get_component<Piece>(); }

void PieceAddon::on_start() {
  instantiated_ = piece_instantiated().connect([this](Piece& p, Node* socket) {
    if (&p == piece_.get()) on_piece_instantiated(p, socket);
  });
  destroyed_ = piece_destroyed().connect([this](Piece& p) {
    if (&p == piece_.get()) on_piece_destroyed(p);
  });
}

void PieceAddon::on_destroy() {
  instantiated_.disconnect();
  destroyed_.disconnect();
}

// ---------------------------------------------------------------------------------------------------
// Registry

namespace {

// Looks at the root node alone: a Piece deeper in the template doesn't make it a piece template.
// Types derived from Piece count too.
const CompiledComponent* piece_component(const Template& t) {
  if (t.empty()) return nullptr;
  for (const CompiledComponent& c : t.tree().nodes[0].components) {
    if (c.type && c.type->is_a(type_of<Piece>())) return &c;
  }
  return nullptr;
}

// The kind a template describes: its root's Piece fields, read through a Piece that lives only for
// this call (nothing of a scene may outlive the scenes' object table in a cached asset).
std::optional<PieceKind> read_kind(const Template& t) {
  const CompiledComponent* c = piece_component(t);
  if (!c) return std::nullopt;
  // The writes address fields through the root's own type, which may derive from Piece: only the
  // Piece fields are read here, with the hops counted from Piece.
  int extra = 0;
  // `extra` is the number of steps from the root's type down to Piece. For a type derived directly
  // from Piece it is 1: a write with 0 hops sets the derived type's own field and is skipped,
  // while one with 1 hop sets a Piece field and is kept as 0 hops.
  for (const TypeInfo* ty = c->type; ty && ty != &type_of<Piece>(); ty = ty->base) ++extra;
  std::vector<FieldWrite> own;
  for (const FieldWrite& w : c->writes) {
    if (w.hops < extra) continue;
    FieldWrite copy = w;
    copy.hops -= extra;
    own.push_back(std::move(copy));
  }
  Piece piece;
  detail::apply_writes(type_of<Piece>(), &piece, own, {});
  return PieceKind{piece.id, piece.name_, piece.category, piece.icon.asset, piece.rotation_axis,
                   t.tree().nodes[0].name};
}

}  // namespace

// Entries without a readable Piece stay as empty optionals, so an index means the same here as in
// PieceRegistry::pieces.
struct PieceRegistry::Kinds {
  std::vector<std::optional<PieceKind>> pieces;
};

void PieceRegistry::describe(TypeBuilder<PieceRegistry>& t) {
  t.field("pieces", &PieceRegistry::pieces);
  // find() stops at the first match, so a second piece with the same id could not be reached; such
  // a registry is refused, as is an entry without a template or without a Piece on its root.
  t.check([](const PieceRegistry& v) -> std::optional<std::string> {
    std::set<int> ids;
    for (std::size_t i = 0; i < v.pieces.size(); ++i) {
      const AssetRef<Template>& ref = v.pieces[i];
      if (!ref) return "entry " + std::to_string(i) + " names no template";
      std::optional<PieceKind> kind = read_kind(*ref);
      if (!kind) return "the root of '" + ref.path + "' carries no Piece";
      if (!ids.insert(kind->id).second) {
        return "id " + std::to_string(kind->id) + " of '" + ref.path + "' is already taken by an earlier piece";
      }
    }
    return std::nullopt;
  });
}

// Built on first use and then kept, since reading a kind means replaying the template's writes.
// `pieces` has to be complete before the first lookup, because later changes don't reach the
// finished table.
const PieceRegistry::Kinds& PieceRegistry::kinds() const {
  if (!kinds_) {
    auto k = std::make_shared<Kinds>();
    for (const AssetRef<Template>& ref : pieces) k->pieces.push_back(ref ? read_kind(*ref) : std::nullopt);
    kinds_ = std::move(k);
  }
  return *kinds_;
}

// The pointer leads into the cached table, so callers may compare or read it but don't own it.
// Null means an index out of range or an entry without a Piece.
const PieceKind* PieceRegistry::kind(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  const std::optional<PieceKind>& k = kinds().pieces[static_cast<std::size_t>(index)];
  return k ? &*k : nullptr;
}

const Template* PieceRegistry::template_at(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return pieces[static_cast<std::size_t>(index)].get();
}

// Returns a position in `pieces`, not an id; -1 when no entry has the id.
int PieceRegistry::find(int id) const {
  for (int i = 0; i < count(); ++i) {
    const PieceKind* k = kind(i);
    if (k && k->id == id) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------------
// Builder

namespace {

// The main camera of this world (not of whichever world is current).
const Camera* main_camera(World& world) {
  RenderSystem* rs = world.system<RenderSystem>();
  return rs ? rs->main_camera() : nullptr;
}

// Covers the whole subtree, so a piece built from several nodes is lifted or set down as one.
void set_colliders(Node& root, bool on) {
  for (Collider* c : root.get_components_in_children<Collider>(true)) c->set_enabled(on);
}

// Neither sets a state nor raises an event: the caller decides whether the result is a preview or
// a placed piece, and does both in that order.
Piece* make_piece(World& world, const PieceRegistry& registry, int index, Vec3 position, Quat rotation) {
  const Template* t = registry.template_at(index);
  if (!t) return nullptr;
  Node* n = instantiate(world, *t, position, rotation);
  return n ? n->get_component<Piece>() : nullptr;
}

}  // namespace

void PieceBuilder::describe(TypeBuilder<PieceBuilder>& t) {
  t.field("registry", &PieceBuilder::registry);
  t.field("grid_step", &PieceBuilder::grid_step);
  t.field("aim_distance", &PieceBuilder::aim_distance);
  t.check([](const PieceBuilder& b) -> std::optional<std::string> {
    // Zero is allowed and turns snapping off.
    if (b.grid_step < 0.0f) return "grid_step must not be negative";
    // Written as a negation so that NaN is refused as well.
    if (!(b.aim_distance > 0.0f)) return "aim_distance must be above 0";
    return std::nullopt;
  });
}

PieceBuilder* PieceBuilder::find(World& world) { return world.find_first<PieceBuilder>(); }

const PieceKind* PieceBuilder::selected() const { return registry ? registry->kind(selected_) : nullptr; }

bool PieceBuilder::select(int id) {
  const int index = registry ? registry->find(id) : -1;
  if (index < 0) {
    log_warning("[PieceBuilder] no piece with id {}", id);
    return false;
  }
  // Choosing the same piece again keeps the current preview, and with it the rotation the player
  // has given it.
  if (index == selected_ && preview_) return true;
  selected_ = index;
  // In the other modes the choice is just remembered; make_preview uses it when Place begins.
  if (mode_ == BuildMode::Place) {
    drop_preview();
    make_preview();
  }
  return true;
}

void PieceBuilder::set_mode(BuildMode mode) {
  if (mode == mode_) return;
  const BuildMode old = mode_;
  mode_ = mode;
  if (old == BuildMode::Place) drop_preview();
  // In Edit mode preview_ is a real piece lifted from the scene, so it must not go through
  // drop_preview, which would destroy it. An unfinished edit is undone instead: old pose, Placed,
  // colliders on. No event is raised, since the piece ends up where the store has it recorded.
  if (old == BuildMode::Edit) {
    if (Piece* lifted = preview_.get()) {
      lifted->transform().set_position_and_rotation(lifted_position_, lifted_rotation_);
      lifted->set_state(PieceState::Placed);
      set_colliders(lifted->node(), true);
    }
    preview_.reset();
  }
  if (mode_ == BuildMode::Place) make_preview();
}

void PieceBuilder::make_preview() {
  if (!registry || selected_ < 0) return;
  Vec3 point;
  if (!aim(point, nullptr)) {
    // Nothing under the aim yet: in front of the camera, until the aim finds the ground.
    const Camera* cam = main_camera(world());
    point = cam ? cam->viewport_point_to_ray({0.5f, 0.5f}).point(10.0f) : transform().position();
  }
  Piece* p = make_piece(world(), *registry, selected_, point, Quat::identity());
  if (!p) return;
  p->set_state(PieceState::Preview);
  // The preview follows the aim from frame to frame and must not push or block anything on its
  // way.
  set_colliders(p->node(), false);
  preview_ = p;
}

void PieceBuilder::drop_preview() {
  if (Piece* p = preview_.get()) {
    // The preview never stood: it goes without the destroyed event.
    p->set_state(PieceState::Queued);
    world().destroy(&p->node());
  }
  preview_.reset();
}

// Snaps x and z to the nearest grid line and leaves the height to the terrain. With a grid_step of
// 2, x 3.2 becomes round(1.6) * 2 = 4. Without a terrain the hit's own height stays.
Vec3 PieceBuilder::ground_point(Vec3 hit) const {
  Vec3 p = hit;
  if (grid_step > 0.0f) {
    p.x = std::round(p.x / grid_step) * grid_step;
    p.z = std::round(p.z / grid_step) * grid_step;
  }
  // Snapping moves the point off the hit: the ground's height there keeps the piece on it.
  if (const Terrain* terrain = world().find_first<Terrain>()) p.y = terrain->world_height(p);
  return p;
}

// Casts through the middle of the view. When there is no camera or nothing within aim_distance, it
// returns false and leaves both outputs untouched; callers depend on that to keep a fallback or
// the last position.
bool PieceBuilder::aim(Vec3& point, Node** hit_node) const {
  const Camera* cam = main_camera(world());
  if (!cam) return false;
  const Ray ray = cam->viewport_point_to_ray({0.5f, 0.5f});
  RayHit hit;
  QueryFilter filter;
  filter.triggers = TriggerHits::Ignore;
  // Keeps the carried piece from catching the ray meant for the ground behind it.
  if (const Piece* p = preview_.get()) filter.ignore = &p->node();
  if (!PhysicsWorld::of(world()).raycast(ray.origin, ray.direction, hit, aim_distance, filter)) {
    return false;
  }
  point = ground_point(hit.point);
  if (hit_node) *hit_node = hit.node();
  return true;
}

Piece* PieceBuilder::aimed_piece() const {
  Vec3 point;
  Node* hit = nullptr;
  if (!aim(point, &hit) || !hit) return nullptr;
  // The collider that was hit may sit on a child node, so the Piece is looked for upwards.
  Piece* p = hit->get_component_in_parent<Piece>();
  if (p && p->state() == PieceState::Placed) return p;
  // Placements snap off the aim line, so a thin piece may stand beside the ray: aiming at the grid
  // cell a piece stands on finds it too.
  if (grid_step <= 0.0f) return nullptr;
  for (Piece* q : world().find_all<Piece>()) {
    if (q->state() != PieceState::Placed || q->node().pending_destroy()) continue;
    const Vec3 at = q->transform().position();
    // `point` is already snapped, so half a step either way singles out one cell: with a step of
    // 2, a piece at x 4 is found from 4 (distance 0) but not from 6 (distance 2, limit 1). Height
    // isn't compared.
    if (std::abs(at.x - point.x) < grid_step * 0.5f && std::abs(at.z - point.z) < grid_step * 0.5f) return q;
  }
  return nullptr;
}

void PieceBuilder::refresh_aim() {
  Piece* p = preview_.get();
  if (!p) return;
  Vec3 point;
  // When the aim finds nothing the piece stays at its last position.
  if (aim(point, nullptr)) p->transform().set_position(point);
}

void PieceBuilder::on_frame() {
  if (mode_ == BuildMode::Place || mode_ == BuildMode::Edit) refresh_aim();
}

void PieceBuilder::on_destroy() {
  // A piece still in the player's hand would be left without colliders and in the Editing state;
  // leaving the mode puts it back.
  if (mode_ == BuildMode::Edit) set_mode(BuildMode::None);
}

// Place builds a new piece at the preview's pose and keeps the preview for the next one, while
// Edit sets down the carried piece itself. The aim is refreshed first, so the piece lands where
// the player looks now and not where the last frame left it.
Piece* PieceBuilder::place_preview() {
  Piece* p = preview_.get();
  if (!p) return nullptr;
  refresh_aim();
  if (mode_ == BuildMode::Place) {
    Piece* placed = make_piece(world(), *registry, selected_, p->transform().position(), p->transform().rotation());
    if (!placed) return nullptr;
    placed->set_state(PieceState::Placed);
    piece_instantiated().raise(*placed, nullptr);
    return placed;
  }
  if (mode_ == BuildMode::Edit) {
    // Let go before the event is raised, so a listener finds the builder with empty hands and the
    // next edit_aimed can lift another piece.
    preview_.reset();
    p->set_state(PieceState::Placed);
    set_colliders(p->node(), true);
    piece_instantiated().raise(*p, nullptr);
    return p;
  }
  return nullptr;
}

void PieceBuilder::rotate_preview(Vec3 axis, float degrees) {
  Piece* p = preview_.get();
  if (!p || axis.length() <= 0.0f) return;
  Transform& t = p->transform();
  // Multiplying on the right turns the piece about its own axis, not the world's. The zero axis
  // was refused above because it has no direction to normalize.
  t.set_rotation(t.rotation() * Quat::angle_axis(degrees, axis.normalized()));
}

bool PieceBuilder::remove_aimed() {
  if (mode_ != BuildMode::Destroy) return false;
  Piece* p = aimed_piece();
  if (!p) return false;
  // The order matters: once Removing, the piece is no longer found by aimed_piece, and the event
  // goes out before destroy, while listeners can still use the piece.
  p->set_state(PieceState::Removing);
  piece_destroyed().raise(*p);
  world().destroy(&p->node());
  return true;
}

bool PieceBuilder::edit_aimed() {
  // One piece is carried at a time; lifting a second would lose the saved pose of the first.
  if (mode_ != BuildMode::Edit || preview_) return false;
  Piece* p = aimed_piece();
  if (!p) return false;
  // The pose set_mode goes back to if the edit is abandoned. Lifting raises no event, so the store
  // keeps its record of the piece.
  lifted_position_ = p->transform().position();
  lifted_rotation_ = p->transform().rotation();
  p->set_state(PieceState::Editing);
  set_colliders(p->node(), false);
  preview_ = p;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Store

void PieceStore::describe(TypeBuilder<PieceStore>& t) {
  t.field("registry", &PieceStore::registry);
  t.field("file", &PieceStore::file);
  t.check([](const PieceStore& s) -> std::optional<std::string> {
    if (s.file.empty()) return "file must name the store's file";
    return std::nullopt;
  });
  t.method("save_now", &PieceStore::save_now);
}

PieceStore* PieceStore::find(World& world) { return world.find_first<PieceStore>(); }

std::string PieceStore::path() const { return (app().data_folder() / file).string(); }

// Connects here and not in on_start, because load() runs there and fills the records through this
// very handler.
void PieceStore::on_create() {
  instantiated_ = piece_instantiated().connect([this](Piece& p, Node*) {
    // The event is shared between worlds, so pieces of another world must not end up in this one's
    // file.
    if (&p.world() != &world() || p.state() != PieceState::Placed) return;
    track(p);
    // The file already holds what it brings back.
    if (!loading_) save_now();
  });
  destroyed_ = piece_destroyed().connect([this](Piece& p) {
    if (&p.world() != &world()) return;
    forget(p);
    save_now();
  });
}

void PieceStore::on_start() { load(); }

void PieceStore::on_destroy() {
  instantiated_.disconnect();
  destroyed_.disconnect();
  // What the last write could not keep goes now; the records outlive the pieces of an ending scene.
  if (dirty_) save_now();
}

// Setting down an edited piece raises the same event as a new one. Looking for an existing record
// first means the move updates it, where a plain push_back would save the piece twice.
void PieceStore::track(Piece& piece) {
  Record* r = nullptr;
  for (Record& e : records_) {
    if (e.piece.get() == &piece) r = &e;
  }
  if (!r) {
    records_.push_back({});
    r = &records_.back();
    r->piece = &piece;
  }
  r->id = piece.id;
  r->position = piece.transform().position();
  r->rotation = piece.transform().rotation();
}

void PieceStore::forget(Piece& piece) {
  // Matches by the live piece, so it has to run before the piece is destroyed; remove_aimed raises
  // its event in time for that.
  std::erase_if(records_, [&](const Record& r) { return r.piece.get() == &piece; });
}

bool PieceStore::save_now() {
  // A lifted piece is saved where it stood; a placed one where it stands now.
  for (Record& r : records_) {
    if (Piece* p = r.piece.get(); p && p->state() == PieceState::Placed) {
      r.position = p->transform().position();
      r.rotation = p->transform().rotation();
    }
  }
  nlohmann::json list = nlohmann::json::array();
  for (const Record& r : records_) {
    list.push_back({{"id", r.id},
                    {"position", {r.position.x, r.position.y, r.position.z}},
                    {"rotation", {r.rotation.x, r.rotation.y, r.rotation.z, r.rotation.w}}});
  }
  std::string error;
  if (!write_text_file(path(), nlohmann::json{{"pieces", std::move(list)}}.dump(), &error)) {
    log_warning("[PieceStore] the placed pieces could not be saved: {}", error);
    // The records stay in memory, and on_destroy tries once more if no later save succeeds.
    dirty_ = true;
    return false;
  }
  dirty_ = false;
  return true;
}

namespace {

// The array must have exactly n numbers. The finite check also turns away a value too large for a
// float, such as 1e300. On false `out` may be partly filled, so callers must not use it.
bool read_floats(const nlohmann::json& j, std::size_t n, float* out) {
  if (!j.is_array() || j.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

}  // namespace

// The guard object clears loading_ on every way out, early returns included. While the flag is
// set, the event handler tracks pieces without saving; otherwise each restored piece would rewrite
// the file with just the pieces read so far.
void PieceStore::load() {
  struct Loading {
    bool& flag;
    explicit Loading(bool& f) : flag(f) { flag = true; }
    ~Loading() { flag = false; }
  } loading(loading_);
  const std::string where = path();
  std::string error;
  const std::optional<std::string> text = read_text_file(where, &error);
  if (!text) return;  // nothing placed yet
  // The last argument turns exceptions off: broken text gives a discarded value, which is tested
  // next.
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("pieces") || !j["pieces"].is_array()) {
    // Moved away first, because the next save writes to the same path and would replace what might
    // still be recovered by hand.
    const auto aside = set_file_aside(where);
    log_warning("[PieceStore] '{}' is damaged; set aside as '{}', starting with no pieces", where,
                aside ? aside->string() : std::string("(could not move)"));
    return;
  }
  for (const nlohmann::json& e : j["pieces"]) {
    float pos[3];
    float rot[4];
    if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer() || !e.contains("position") ||
        !e.contains("rotation") || !read_floats(e["position"], 3, pos) || !read_floats(e["rotation"], 4, rot)) {
      log_warning("[PieceStore] '{}': an entry that is not a piece is skipped", where);
      continue;
    }
    const int id = e["id"].get<int>();
    const int index = registry ? registry->find(id) : -1;
    if (index < 0) {
      log_warning("[PieceStore] '{}': no piece has the id {}; skipped", where, id);
      continue;
    }
    Quat q{rot[0], rot[1], rot[2], rot[3]};
    // Numbers from a file may be slightly off unit length, which a rotation must have.
    q = q.normalized();
    Piece* p = make_piece(world(), *registry, index, {pos[0], pos[1], pos[2]}, q);
    if (!p) continue;
    // Has to come before the event: the handler from on_create drops pieces that aren't Placed,
    // and this one would then be missing from the next save.
    p->set_state(PieceState::Placed);
    piece_instantiated().raise(*p, nullptr);
  }
}

void register_building_types() {
  (void)type_of<Piece>();
  (void)type_of<PieceAddon>();
  (void)type_of<PieceRegistry>();
  (void)type_of<PieceBuilder>();
  (void)type_of<PieceStore>();
}

}  // namespace engine
