// The building kit: the registry read from piece templates, the builder's preview, placement, turns,
// removal and edits aimed through the screen's centre, the events they raise and the store that
// brings placed pieces back.

#include "engine/kits/building.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/files.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"

namespace {

// Counts what happens to its own piece.
class CountingAddon : public engine::PieceAddon {
  // Records the two hooks a piece calls on its add-on, so a test can tell them apart from the
  // global events, which report on every piece.
  ZEVO_COMPONENT(CountingAddon, engine::PieceAddon)
  int placed = 0;
  // The state is copied inside the hook, because the piece itself may be gone by the time a test
  // looks.
  std::vector<engine::PieceState> removed;

 protected:
  void on_piece_instantiated(engine::Piece&, engine::Node*) override { ++placed; }
  void on_piece_destroyed(engine::Piece& p) override { removed.push_back(p.state()); }
};

// The box is 4 high with its centre at 2, so the piece's origin lies at its foot and a piece
// placed at y = 0 stands on the ground. No rotation axis is given, which leaves the kind with its
// default.
constexpr const char* kPine =
    R"({"template": {"name": "PineTree", "components": [{"type": "Piece", "id": 1, "name": "Pine", "category": "Tree"},
                                          {"type": "BoxCollider", "size": [1, 4, 1], "center": [0, 2, 0]}]}})";
constexpr const char* kRock =
    R"({"template": {"name": "GreyRock", "components": [{"type": "Piece", "id": 7, "name": "Rock", "category": "Stone",
                                           "rotation_axis": [1, 0, 0]},
                                          {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0.5, 0]}]}})";

// A content root and a data folder of the test's own, a ground plane and a camera looking down at
// the origin from above and behind.
struct BuildWorld {
  std::filesystem::path root;
  std::filesystem::path previous;
  // Owns the nodes and components behind cam, builder and store. Open() replaces the world and
  // sets those three pointers again, so copies taken before it must not be used afterwards.
  std::unique_ptr<engine::World> world;
  engine::Node* cam = nullptr;
  engine::PieceBuilder* builder = nullptr;
  engine::PieceStore* store = nullptr;
  std::shared_ptr<const engine::PieceRegistry> registry;
  // Raw pointers into the current world. Clear this before Open(), or it mixes pieces of the old
  // world with those of the new one.
  std::vector<engine::Piece*> instantiated;
  std::vector<engine::PieceState> destroyed_states;
  // Both handlers capture this and write to the vectors above, so the fixture has to stay at one
  // address while they are connected.
  engine::Connection on_inst, on_dest;

  // The order matters: component types are registered before any template naming them is read, the
  // asset files exist before the registry loads, and the app has its data folder before a store
  // opens.
  BuildWorld() {
    engine::register_physics_types();
    engine::register_ui_types();
    engine::register_building_types();
    std::random_device rd;
    // Two random numbers in the name keep test processes running at the same time out of each
    // other's folders.
    root = std::filesystem::temp_directory_path() / ("zevo-build-" + std::to_string(rd()) + std::to_string(rd()));
    Write("assets/Pieces/Pine.json", kPine);
    Write("assets/Pieces/Rock.json", kRock);
    Write("assets/Pieces/Registry.json", R"({"type": "PieceRegistry", "pieces": ["Pieces/Pine", "Pieces/Rock"]})");
    // Read before set_root() overwrites it, so that the destructor can put it back for the tests
    // that follow.
    previous = engine::assets().root();
    engine::assets().set_root(root);
    engine::reset_app();
    engine::app().configure("com.tarnwick.test", root / "data");
    engine::app().set_screen_size(1280, 720);
    registry = engine::assets().load<engine::PieceRegistry>("Pieces/Registry");
    // Connected before Open(), so pieces that a store brings back during the first frame are
    // counted as well.
    on_inst = engine::piece_instantiated().connect([this](engine::Piece& p, engine::Node*) { instantiated.push_back(&p); });
    on_dest = engine::piece_destroyed().connect([this](engine::Piece& p) { destroyed_states.push_back(p.state()); });
    Open();
  }
  // The world goes first, while its content root and app settings are still in place. The folder
  // is removed last, with an error code, so that a failed delete does not throw from a destructor.
  ~BuildWorld() {
    world.reset();
    engine::assets().set_root(previous);
    engine::reset_app();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // The path is relative to the test's root. The stream is a temporary that closes at the end of
  // its statement, so the file is complete when this returns.
  void Write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }

  // A new scene, as after a reload.
  void Open() {
    // Reset explicitly: assigning the new world directly would construct it while the old one was
    // still alive.
    world.reset();
    world = std::make_unique<engine::World>();
    engine::Node* ground = world->create_node("Ground");
    // The box is 1 thick and centred at -0.5, which puts its upper face at y = 0, reaching 100
    // units each way.
    ground->transform().set_position({0, -0.5f, 0});
    ground->add_component<engine::BoxCollider>()->set_size({200, 1, 200});
    cam = world->create_node("Camera");
    cam->set_tag(engine::Camera::kMainCameraTag);
    cam->add_component<engine::Camera>();
    Aim({0, 0, 0});
    engine::Node* kit = world->create_node("Building");
    builder = kit->add_component<engine::PieceBuilder>();
    builder->registry.asset = registry;
    store = kit->add_component<engine::PieceStore>();
    store->registry.asset = registry;
    // The first frame lets the components start. Stored pieces are standing once it has run, so
    // callers can check them straight after Open().
    world->step_frame(1.0 / 60.0);
  }
  // Places the camera 8 above and 8 behind the point, looking 45 degrees down: for (10, 0, 0) it
  // stands at (10, 8, -8). The preview needs a frame step to follow, while remove_aimed() and
  // edit_aimed() use the new aim at once.
  void Aim(engine::Vec3 at) {
    cam->transform().set_position(at + engine::Vec3{0, 8, -8});
    cam->transform().look_at(at);
  }
  // Filters by state because find_all() also returns previews and pieces being edited or removed.
  std::vector<engine::Piece*> Standing() const {
    std::vector<engine::Piece*> out;
    for (engine::Piece* p : world->find_all<engine::Piece>()) {
      if (p->state() == engine::PieceState::Placed) out.push_back(p);
    }
    return out;
  }
};

TEST(Building, RegistryReadsKindsInOrderAndRejectsRepeatedIdsAndBareTemplates) {
  BuildWorld w;
  ASSERT_NE(w.registry, nullptr);
  ASSERT_EQ(w.registry->count(), 2);
  EXPECT_EQ(w.registry->kind(0)->id, 1);
  EXPECT_EQ(w.registry->kind(0)->category, "Tree");
  EXPECT_EQ(w.registry->kind(1)->name, "Rock");
  EXPECT_EQ(w.registry->kind(1)->rotation_axis, (engine::Vec3{1, 0, 0}));
  // The object name comes from the template, "GreyRock", while the kind's name comes from its
  // Piece component, "Rock".
  EXPECT_EQ(w.registry->kind(1)->object_name, "GreyRock");
  // find() takes an id and returns an index: id 7 is the second entry, so 1. An unknown id gives
  // -1.
  EXPECT_EQ(w.registry->find(7), 1);
  EXPECT_EQ(w.registry->find(3), -1);
  EXPECT_EQ(w.registry->kind(2), nullptr);

  // Takes the Rock's id. The Rock is listed first in the case below, so the error names the Twin.
  w.Write("assets/Pieces/Twin.json",
          R"({"template": {"name": "Twin", "components": [{"type": "Piece", "id": 7, "category": "Stone"}]}})");
  w.Write("assets/Pieces/Bare.json", R"({"template": {"name": "Bare"}})");
  struct Case {
    const char* json;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"type": "PieceRegistry", "pieces": ["Pieces/Rock", "Pieces/Twin"]})", "id 7 of 'Pieces/Twin' is already taken"},
      {R"({"type": "PieceRegistry", "pieces": ["Pieces/Bare"]})", "'Pieces/Bare' carries no Piece"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = "Pieces/Bad" + std::to_string(n++);
    w.Write("assets/" + path + ".json", c.json);
    engine::LogCapture log;
    auto r = engine::assets().try_load<engine::PieceRegistry>(path);
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_NE(r.error().message().find(c.reason), std::string::npos) << r.error().message();
  }
}

TEST(Building, PreviewFollowsTheAimOnTheGridStaysOnAMissAndPlacingAlwaysPlaces) {
  BuildWorld w;
  w.builder->grid_step = 2.0f;
  ASSERT_TRUE(w.builder->select(1));
  EXPECT_EQ(w.builder->preview(), nullptr);  // no preview outside Place mode
  w.builder->set_mode(engine::BuildMode::Place);
  engine::Piece* preview = w.builder->preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->state(), engine::PieceState::Preview);
  // A registered collider on the preview could stop the aim ray, and the preview would then follow
  // itself instead of the ground.
  for (engine::Collider* c : preview->node().get_components_in_children<engine::Collider>(true)) {
    EXPECT_FALSE(c->registered());
  }
  w.Aim({3.3f, 0, 4.6f});
  w.world->step_frame(1.0 / 60.0);
  const engine::Vec3 at = preview->transform().position();
  // With a step of 2, 3.3 is 1.65 steps and rounds up to 4, while 4.6 is 2.3 steps and rounds down
  // to 4.
  EXPECT_NEAR(at.x, 4.0f, 1e-3f);
  EXPECT_NEAR(at.z, 4.0f, 1e-3f);
  EXPECT_NEAR(at.y, 0.0f, 1e-3f);

  // Looking at the sky: the preview stays and a placement still lands there.
  w.cam->transform().look_at(w.cam->transform().position() + engine::Vec3{0, 1, 0.1f});
  w.world->step_frame(1.0 / 60.0);
  EXPECT_EQ(preview->transform().position(), at);
  // One call turns the preview by 45 degrees, here about the vertical axis, as the yaw check below
  // shows.
  w.builder->rotate_preview(w.builder->selected()->rotation_axis);
  engine::Piece* placed = w.builder->place_preview();
  ASSERT_NE(placed, nullptr);
  EXPECT_NE(placed, preview);
  EXPECT_EQ(placed->state(), engine::PieceState::Placed);
  EXPECT_EQ(placed->transform().position(), at);
  EXPECT_NEAR(placed->transform().euler_angles().y, 45.0f, 1e-3f);
  ASSERT_EQ(w.instantiated.size(), 1u);
  EXPECT_EQ(w.instantiated[0], placed);
  // The preview stays for the next placement; leaving Place mode drops it without an event.
  EXPECT_EQ(w.builder->preview(), preview);
  w.builder->set_mode(engine::BuildMode::None);
  w.world->step_frame(1.0 / 60.0);
  EXPECT_EQ(w.builder->preview(), nullptr);
  EXPECT_TRUE(w.destroyed_states.empty());
  // The one piece left is the placed one, so the preview's object is gone too and not just the
  // builder's pointer to it.
  EXPECT_EQ(w.world->find_all<engine::Piece>().size(), 1u);
  // Outside Place and Edit mode nothing is placed.
  EXPECT_EQ(w.builder->place_preview(), nullptr);
  EXPECT_FALSE(w.builder->select(99));
}

TEST(Building, RemoveAndEditActOnTheAimedPieceOnly) {
  BuildWorld w;
  ASSERT_TRUE(w.builder->select(7));
  w.builder->set_mode(engine::BuildMode::Place);
  w.Aim({0, 0, 0});
  w.world->step_frame(1.0 / 60.0);
  engine::Piece* a = w.builder->place_preview();
  w.Aim({10, 0, 0});
  w.world->step_frame(1.0 / 60.0);
  engine::Piece* b = w.builder->place_preview();
  ASSERT_TRUE(a && b);
  w.builder->set_mode(engine::BuildMode::None);
  // An add-on hears of its own piece only.
  CountingAddon* addon = b->node().add_component<CountingAddon>();
  EXPECT_EQ(addon->piece(), b);
  w.world->step_frame(1.0 / 60.0);

  // Removal only in Destroy mode, only where the aim finds a piece.
  w.Aim({0, 0, 0});
  EXPECT_FALSE(w.builder->remove_aimed());
  w.builder->set_mode(engine::BuildMode::Destroy);
  // Halfway between the rocks at x = 0 and x = 10, each 1 wide, so the ray meets bare ground.
  w.Aim({5, 0, 0});
  EXPECT_FALSE(w.builder->remove_aimed());
  w.Aim({0, 0, 0});
  EXPECT_TRUE(w.builder->remove_aimed());
  // No frame has run since the removal: the event is raised inside remove_aimed(), with the piece
  // already marked as Removing.
  ASSERT_EQ(w.destroyed_states.size(), 1u);
  EXPECT_EQ(w.destroyed_states[0], engine::PieceState::Removing);
  w.world->step_frame(1.0 / 60.0);
  ASSERT_EQ(w.Standing().size(), 1u);
  EXPECT_EQ(w.Standing()[0], b);
  EXPECT_TRUE(addon->removed.empty());

  // Edit lifts the aimed piece; placing puts it down at the new aim; abandoning puts it back.
  w.builder->set_mode(engine::BuildMode::Edit);
  w.Aim({10, 0, 0});
  ASSERT_TRUE(w.builder->edit_aimed());
  EXPECT_EQ(b->state(), engine::PieceState::Editing);
  w.Aim({-6, 0, 2});
  w.world->step_frame(1.0 / 60.0);
  // Unlike a placement from the preview, an edit returns the same piece, and it raises the
  // instantiated event again.
  EXPECT_EQ(w.builder->place_preview(), b);
  EXPECT_EQ(b->state(), engine::PieceState::Placed);
  EXPECT_NEAR(b->transform().position().x, -6.0f, 1e-3f);
  EXPECT_EQ(w.instantiated.back(), b);
  EXPECT_EQ(addon->placed, 1);
  w.Aim({-6, 0, 2});
  ASSERT_TRUE(w.builder->edit_aimed());
  w.Aim({20, 0, 20});
  w.world->step_frame(1.0 / 60.0);
  // The frame above had the edited piece aimed at (20, 0, 20). Leaving Edit mode without placing
  // returns it to x = -6.
  w.builder->set_mode(engine::BuildMode::None);
  EXPECT_EQ(b->state(), engine::PieceState::Placed);
  EXPECT_NEAR(b->transform().position().x, -6.0f, 1e-3f);
  // Colliders must be back on after an abandoned edit, or the removal below could not find the
  // piece by aiming.
  for (engine::Collider* c : b->node().get_components_in_children<engine::Collider>(true)) EXPECT_TRUE(c->enabled());
  w.builder->set_mode(engine::BuildMode::Destroy);
  w.Aim({-6, 0, 2});
  ASSERT_TRUE(w.builder->remove_aimed());
  EXPECT_EQ(addon->removed, std::vector<engine::PieceState>{engine::PieceState::Removing});
}

TEST(Building, StoreBringsPlacedPiecesBackAndSurvivesBadFiles) {
  BuildWorld w;
  ASSERT_TRUE(w.builder->select(7));
  w.builder->set_mode(engine::BuildMode::Place);
  const engine::Vec3 spots[] = {{0, 0, 0}, {6, 0, 0}, {-6, 0, 4}};
  for (const engine::Vec3& at : spots) {
    w.Aim(at);
    w.world->step_frame(1.0 / 60.0);
    w.builder->place_preview();
    // The turn comes after each placement and adds up, so the three rocks stand at 0, 45 and 90
    // degrees. Removing the middle one leaves 0 and 90 for the checks after the reload.
    w.builder->rotate_preview({0, 1, 0});
  }
  w.builder->set_mode(engine::BuildMode::Destroy);
  w.Aim(spots[1]);
  ASSERT_TRUE(w.builder->remove_aimed());
  // Saved at each change: the file already holds the two that stand.
  EXPECT_EQ(w.store->stored_count(), 2);
  const std::string file = w.store->path();

  // These pointers belong to the world that Open() is about to destroy. Clearing them also makes
  // the count below cover restored pieces alone.
  w.instantiated.clear();
  w.Open();
  const auto back = w.Standing();
  ASSERT_EQ(back.size(), 2u);
  ASSERT_EQ(w.instantiated.size(), 2u);
  EXPECT_EQ(w.builder->mode(), engine::BuildMode::None);
  EXPECT_NEAR(back[0]->transform().position().x, 0.0f, 1e-3f);
  EXPECT_NEAR(back[0]->transform().euler_angles().y, 0.0f, 1e-3f);
  EXPECT_NEAR(back[1]->transform().position().x, -6.0f, 1e-3f);
  EXPECT_NEAR(back[1]->transform().position().z, 4.0f, 1e-3f);
  EXPECT_NEAR(back[1]->transform().euler_angles().y, 90.0f, 1e-3f);

  // An unknown id is skipped with a warning; a damaged file is set aside and the scene starts empty.
  struct Case {
    const char* text;
    std::size_t standing;
    const char* warning;
  };
  const Case cases[] = {
      {R"({"pieces": [{"id": 42, "position": [0,0,0], "rotation": [0,0,0,1]},
                      {"id": 1, "position": [1,0,1], "rotation": [0,0,0,1]}]})", 1, "no piece has the id 42"},
      {R"({"pieces": [{"id": 1, "posit)", 0, "is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    // Overwrites the store's own file before the scene opens, since the store reads it during
    // Open().
    ASSERT_TRUE(engine::write_text_file(file, c.text));
    // Must exist before Open(), because the warning is logged while the scene loads.
    engine::LogCapture log;
    w.Open();
    EXPECT_EQ(w.Standing().size(), c.standing);
    EXPECT_TRUE(log.contains(c.warning));
  }
  // The damaged text is kept under a new name beside the original, so its contents are not lost.
  EXPECT_TRUE(engine::file_exists(file + ".corrupt-1"));
}

}  // namespace
