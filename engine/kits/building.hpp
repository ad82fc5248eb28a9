#pragma once
// The building kit: placeable pieces, the registry of their kinds, the builder that previews, places,
// turns, moves and removes them, the events every placed piece raises, a base for components that
// react to their own piece, and the store that brings placed pieces back when their scene loads.
//
// A kind of piece is a template whose root carries a Piece (its id, name, category, icon and the
// axis it turns about). A PieceRegistry (data asset) lists those templates in a fixed order; ids are
// unique. The builder aims with the main camera through the screen's centre: in Place mode it keeps
// a preview of the selected kind (an instance in state Preview whose colliders are off) on the ground
// at the aim point, snapped to a grid, and leaves it where it was while the aim finds nothing, so a
// placement always places. Edit mode lifts the aimed piece into the preview (state Editing) until it
// is placed again; Destroy mode removes the aimed piece.
//
// piece_instantiated() is raised for every piece that comes to stand (placed by the builder, placed
// again after an edit, recreated by the store); piece_destroyed() just before a piece goes, with the
// piece in state Removing. Both are main-thread events shared by every world; listeners compare the
// piece's world with their own.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"

namespace engine {

class Template;
class World;
class Node;
struct UiSprite;

enum class PieceState { Queued = 0, Preview = 1, Removing = 2, Editing = 3, Placed = 4 };
enum class BuildMode { None = 0, Place = 1, Destroy = 2, Edit = 3 };

class Piece : public Component {
  ZEVO_COMPONENT(Piece, Component)
  static void describe(TypeBuilder<Piece>& t);

  int id = 0;
  std::string name_;  // content key "name": the kind's display name
  std::string category;
  AssetRef<UiSprite> icon;
  Vec3 rotation_axis = Vec3::up();

  PieceState state() const { return state_; }
  void set_state(PieceState s) { state_ = s; }

 private:
  PieceState state_ = PieceState::Queued;
};

// A kind of piece as the registry lists it: the fields of its template's Piece and the name of the
// template's root object. A plain copyable value, held by the registry and by whoever shows it.
struct PieceKind {
  int id = 0;
  std::string name;
  std::string category;
  std::shared_ptr<const UiSprite> icon;
  Vec3 rotation_axis = Vec3::up();
  std::string object_name;
};

// Events of every placed piece (see the file comment). The socket is the snap point the placement
// used; none on open ground.
Event<Piece&, Node*>& piece_instantiated();
Event<Piece&>& piece_destroyed();

// A component beside a Piece that reacts to what happens to that piece only.
class PieceAddon : public Component {
  ZEVO_COMPONENT(PieceAddon, Component)

  Piece* piece() const { return piece_.get(); }

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

 protected:
  virtual void on_piece_instantiated(Piece&, Node* /*socket*/) {}
  virtual void on_piece_destroyed(Piece&) {}

 private:
  Handle<Piece> piece_;
  Connection instantiated_;
  Connection destroyed_;
};

struct PieceRegistry {
  ZEVO_RECORD(PieceRegistry)
  static void describe(TypeBuilder<PieceRegistry>& t);

  std::vector<AssetRef<Template>> pieces;

  int count() const { return static_cast<int>(pieces.size()); }
  // The kind at `index` as its template's root describes it; null for an index out of range.
  const PieceKind* kind(int index) const;
  const Template* template_at(int index) const;
  // The index of the kind with that id, or -1.
  int find(int id) const;

 private:
  // Built on first use from the templates (the check has made sure each root carries a Piece).
  struct Kinds;
  const Kinds& kinds() const;
  mutable std::shared_ptr<Kinds> kinds_;
};

class PieceBuilder : public Component {
  ZEVO_COMPONENT(PieceBuilder, Component)
  static void describe(TypeBuilder<PieceBuilder>& t);

  static constexpr float kRotateStep = 45.0f;

  AssetRef<PieceRegistry> registry;
  // Placements snap to this step on the ground plane; 0 places where the aim lands.
  float grid_step = 1.0f;
  // How far the aim reaches.
  float aim_distance = 200.0f;

  // The first builder of the world's scenes, or null.
  static PieceBuilder* find(World& world);

  BuildMode mode() const { return mode_; }
  // Leaving Place mode drops the preview, leaving Edit mode puts a lifted piece back where it stood.
  void set_mode(BuildMode mode);
  // The selected kind (a registry entry), or null.
  const PieceKind* selected() const;
  int selected_index() const { return selected_; }
  // Selects the kind with that id (true when the registry has it); in Place mode the preview follows.
  bool select(int id);
  // The preview in Place mode, the lifted piece in Edit mode, or null.
  Piece* preview() const { return preview_.get(); }

  // Place mode: a new piece of the selected kind where the preview stands; Edit mode: the lifted piece
  // stands again where the preview is. Answers the piece that came to stand, or null.
  Piece* place_preview();
  // Turns the preview about `axis` (its own frame) by `degrees`.
  void rotate_preview(Vec3 axis, float degrees = kRotateStep);
  // Destroy mode: removes the placed piece the aim finds. False when it finds none.
  bool remove_aimed();
  // Edit mode: lifts the placed piece the aim finds into the preview. False when it finds none.
  bool edit_aimed();
  // Moves the preview to the aim point now (the frame step does it every frame).
  void refresh_aim();

  void on_frame() override;
  void on_destroy() override;

 private:
  bool aim(Vec3& point, Node** hit_node) const;
  Piece* aimed_piece() const;
  void make_preview();
  void drop_preview();
  Vec3 ground_point(Vec3 hit) const;

  BuildMode mode_ = BuildMode::None;
  int selected_ = -1;
  Handle<Piece> preview_;
  // Where a lifted piece stood, to put it back when the edit is abandoned.
  Vec3 lifted_position_;
  Quat lifted_rotation_;
};

// The store of a scene's placed pieces: the id and pose of each, in one JSON file in the data folder.
// It follows every placement and removal in its world and writes at once; save_now() writes on demand.
// At its start step it recreates what the file holds, each piece Placed. A damaged file is set aside
// and a saved id the registry lacks is skipped, each with a warning.
class PieceStore : public Component {
  ZEVO_COMPONENT(PieceStore, Component)
  static void describe(TypeBuilder<PieceStore>& t);

  AssetRef<PieceRegistry> registry;
  std::string file = "placed_pieces.json";

  static PieceStore* find(World& world);

  // Writes the file now; false (logged) when it cannot.
  bool save_now();
  std::string path() const;
  // The pieces the store holds, in placement order.
  int stored_count() const { return static_cast<int>(records_.size()); }

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

 private:
  struct Record {
    Handle<Piece> piece;
    int id = 0;
    Vec3 position;
    Quat rotation;
  };
  void load();
  void track(Piece& piece);
  void forget(Piece& piece);

  std::vector<Record> records_;
  bool dirty_ = false;
  bool loading_ = false;
  Connection instantiated_;
  Connection destroyed_;
};

void register_building_types();

}  // namespace engine

ZEVO_ENUM(engine::PieceState, {"Queued", 0}, {"Preview", 1}, {"Removing", 2}, {"Editing", 3}, {"Placed", 4})
ZEVO_ENUM(engine::BuildMode, {"None", 0}, {"Place", 1}, {"Destroy", 2}, {"Edit", 3})
