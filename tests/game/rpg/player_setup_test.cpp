// The player's animal entering each scene (lobby, game, home) from the selected skin, and the skins'
// body colours on the player's animal and on the family members.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/markers.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/foundation/quality_set.hpp"
#include "game/home/ui_home_scene.hpp"
#include "game/rpg/init_player.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/rpg/skills.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"
#include "tests/support/test_creature.hpp"

namespace {

using engine::Color;
using engine::Vec3;

// Asks engine::app() on every call, so no reference to the store of an earlier test's app is kept.
engine::KeyValueStore& store() { return engine::app().store(); }

// The material slots behind the "Belly" and "Detail" colours; the tests compare these two as
// samples of the painted slots.
const engine::Name kBelly("_Color1"), kDetail("_Color4");

// Three skins: the default "Plain" and "Striped" allow colour editing, "Gold" (locked look) does not.
// Each has a playable template (a test animal with the player's components), a lobby model and a
// preview whose "Camera" carries the colour correction the quality levels take.
struct SetupContent {
  // Owns the asset files, and its root is also used to reload them in the middle of a test.
  zevo_test::ItemContent content;

  SetupContent() {
    engine::register_engine_types();
    // Only the call matters, its result is dropped: the player template below names TestCreature
    // by its type string.
    static_cast<void>(engine::type_of<zevo_test::TestCreature>());
    // All three materials hold the same authored colours, so the tests tell skins apart by
    // material path and not by colour.
    for (const char* skin : {"Plain", "Striped", "Gold"}) {
      const std::string s = skin;
      content.Asset("Materials/" + s, R"({"type": "Material", "colors": [{"name": "_Color1", "value": [0.1, 0.2, 0.3, 1]},
          {"name": "_Color4", "value": [0.4, 0.5, 0.6, 1]}]})");
      // The paths are built from the skin's name: for "Striped" the playable template is
      // Main/Striped, the preview UI/Striped and the lobby model Lobby/Striped. These must match
      // the asset names written below.
      content.Asset("Skins/" + s, R"({"type": "SkinData", "SkinName": ")" + s + R"(", "SkinSaveName": ")" + s +
                                      R"(", "SkinMaterialPath": "Materials/)" + s + R"(", "PrefabPreparePath": "Lobby/)" +
                                      s + R"(", "PrefabMainPath": "Main/)" + s + R"(", "PrefabUIPath": "UI/)" + s +
                                      R"(", "CanEditColor": )" + (s == "Gold" ? "false" : "true") +
                                      R"(, "IsDefault": )" + (s == "Plain" ? "true" : "false") + "}");
      // The override addresses the drawer on the "Model" child and replaces just its material, so
      // the drawn material's path reveals which skin's template was used.
      const std::string material = R"({"Model:SkinnedMeshDrawer": {"materials": ["Materials/)" + s + R"("]}})";
      // "Plain" is the base that the other two are instances of, so it is written out in full
      // further down and skipped here.
      if (s != "Plain") {
        content.Asset("Main/" + s, R"({"template": {"instance": "Main/Plain", "overrides": )" + material + "}}");
        content.Asset("UI/" + s, R"({"template": {"instance": "UI/Plain", "overrides": )" + material + "}}");
        content.Asset("Lobby/" + s, R"({"template": {"instance": "Lobby/Plain", "overrides": )" + material + "}}");
      }
    }
    // The default skin is deliberately not the first entry, so code that simply took the head of
    // the list would fail the tests.
    content.Asset("Skins/List", R"({"type": "SkinDataBase", "SkinList": ["Skins/Striped", "Skins/Plain", "Skins/Gold"]})");
    // These default colours differ from the authored ones in the materials, which lets a test tell
    // a slot painted with its default from a slot left alone.
    content.Asset("Skins/Colors", R"({"type": "BodyColorData", "Belly": [0, 1, 0, 1], "Body1": [0, 0, 1, 1],
        "Body2": [1, 1, 0, 1], "Detail": [1, 0, 1, 1]})");
    // A "." points a component at its own node, so inventory, equipment and skills refer to each
    // other on the same animal. The "Model" child must keep its name, since the creature, the
    // material overrides and the tests all find it by that.
    content.Asset("Main/Plain", R"({"template": {"name": "Player", "components": [
        {"type": "TestCreature", "IsPlayer": true, "rend": ["Model"]}, {"type": "Player"},
        {"type": "PlayerInventory"}, {"type": "PlayerEquipment", "inventory": "."}, {"type": "PlayerSkills"},
        {"type": "Skillbar", "skills": ".", "inventory": ".", "equipment": "."},
        {"type": "PlayerSkin", "SkinDatas": "Skins/List", "ColorData": "Skins/Colors"}],
      "children": [{"name": "Model", "components": [{"type": "SkinnedMeshDrawer", "materials": ["Materials/Plain"]}]}]}})");
    content.Asset("UI/Plain", R"({"template": {"name": "Preview", "children": [
        {"name": "Model", "components": [{"type": "SkinnedMeshDrawer", "materials": ["Materials/Plain"]}]},
        {"name": "Camera", "components": [{"type": "Camera", "render_on_demand": true}, {"type": "ColorCorrectionEffect"}]}]}})");
    // The same preview under another name, so a test can tell the family's preview from the skin's
    // by node name.
    content.Asset("PrefabUI/PlayerUI_1", R"({"template": {"instance": "UI/Plain", "name": "FamilyPreview"}})");
    content.Asset("Lobby/Plain", R"({"template": {"name": "LobbyModel",
        "children": [{"name": "Model", "components": [{"type": "SkinnedMeshDrawer", "materials": ["Materials/Plain"]}]}]}})");
    // Map 1 and 4 have a placement, map 3 too; map 2 has none.
    content.Asset("SceneData/SceneData1", R"({"type": "ZevoSceneData", "Postion": [10, 1, 20], "Rotation": [0, 126, 0], "Scale": [1, 1, 1]})");
    content.Asset("SceneData/SceneData3", R"({"type": "ZevoSceneData", "Postion": [30, 3, 60], "Rotation": [0, 45, 0], "Scale": [2, 2, 2]})");
    content.Asset("SceneData/SceneData4", R"({"type": "ZevoSceneData", "Postion": [40, 4, 80], "Rotation": [5, 90, 0], "Scale": [0.5, 0.5, 0.5]})");
    // The family: their own materials and data, spawned by the population director.
    content.Asset("HomeMaterials/Mate", R"({"type": "Material", "colors": [{"name": "_Color", "value": [0.5, 0.5, 0.5, 1]}]})");
    content.Asset("HomeMaterials/Kid", R"({"type": "Material", "colors": [{"name": "_Color", "value": [0.6, 0.6, 0.6, 1]}]})");
    content.Asset("FamilyData/Partner", R"({"type": "FamilyData", "ID": "Partner", "SkinMaterialName": "Mate"})");
    // The ID "7" is the suffix of the child's stored keys, as in Home_ChildID_7 and
    // PlayerSkin_Detail7.
    content.Asset("FamilyData/Kid7", R"({"type": "ChildData", "ID": "7", "SkinMaterialName": "Kid"})");
    // The drawer has no material and the name text says "tag", so a member shows its own look or
    // name only once PlayerSkin has applied it.
    const char* member = R"({"template": {"name": "Member", "components": [
        {"type": "PlayerSkin", "IsPlayer": false, "ColorData": "Skins/Colors", "renders": ["Model"], "familyNameText": "Name"}],
      "children": [{"name": "Model", "components": [{"type": "SkinnedMeshDrawer"}]},
                   {"name": "Name", "components": [{"type": "UiText", "text": "tag"}]}]}})";
    content.Asset("Family/Partner", member);
    content.Asset("Family/Child", member);

    // Nodes shared by all three scenes. The list ends in a comma so more nodes can follow, and %S
    // is filled in for each scene.
    const std::string common = R"(
      {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "Manager", "environmentState": "%S"}]},
      {"name": "QualitySet", "components": [{"type": "QualitySet"}]},
      {"name": "UI", "components": [{"type": "UIManager"}]},
      {"name": "Rig", "components": [{"type": "OrbitCamera"}]},
      {"name": "SpawnManager", "components": [{"type": "SpawnManager", "PartnerDinos": "FamilyData/Partner",
                                               "YoungDinos": ["FamilyData/Kid7"]}]},
      {"name": "PlayerParent"}, {"name": "PlayerUIParent", "position": [0, -500, 0]},)";
    // Builds one scene file. Nodes passed in "more" each end with a comma because InitPlayer comes
    // last, while "refs" starts with one because it continues InitPlayer's fields. Each name used
    // as a reference must belong to a node in that scene.
    auto scene = [&](const std::string& name, const std::string& more, const std::string& refs) {
      std::string nodes = common;
      // Works on a copy of the shared text, so the placeholder is still there for the next scene.
      // The lobby's state is "PrepareScenes", with an extra s; the other two use the scene name
      // itself.
      nodes.replace(nodes.find("%S"), 2, name == "PrepareScene" ? "PrepareScenes" : name);
      content.Scene(name, R"({"nodes": [)" + nodes + more + R"(
        {"name": "InitPlayer", "components": [{"type": "InitPlayer", "SkinDatas": "Skins/List", "PlayerParent": "PlayerParent",
          "PlayerUIParent": "PlayerUIParent", "Quality": "QualitySet", "_SpawnManager": "SpawnManager",
          "OrbitCameraControl": "Rig")" + refs + "}]}]}");
    };
    scene("PrepareScene", "", "");
    // Only this scene has a main screen and a marker layer, so only here is InitPlayer given
    // references to them.
    scene("GameScene", R"({"name": "Hud", "components": [{"type": "UIMainScene"}]}, {"name": "Markers", "components": [{"type": "MarkerLayer"}]},)",
          R"(, "MainScene": "Hud", "MarkerSystem": "Markers")");
    scene("HomeScene", R"({"name": "HomeUI", "components": [{"type": "UIHomeScene"}]},)", R"(, "HomeScene": "HomeUI")");
  }
};

struct PlayerSetup : ::testing::Test {
  zevo_test::FreshApp app;
  SetupContent content;
  // Declared last and therefore destroyed first, while the app and the content are still there.
  engine::World world;

  PlayerSetup() { PlayerPrefsKey::ResetRunState(); }
  ~PlayerSetup() override { PlayerPrefsKey::ResetRunState(); }

  // Loading is only requested by the first call and takes effect in the first stepped frame, so
  // stored values that the scene reads must be set before calling this. The returned setup belongs
  // to the scene just loaded; after another call, use the new one.
  InitPlayer& Enter(const char* scene) {
    EXPECT_TRUE(engine::scenes(world).load(scene));
    world.step_frame(1.0 / 60.0);  // the switch, then the start steps
    world.step_frame(1.0 / 60.0);
    EXPECT_EQ(engine::scenes(world).active_scene_name(), scene);
    InitPlayer* setup = world.find_first<InitPlayer>();
    EXPECT_NE(setup, nullptr);
    return *setup;
  }
  // Reads the shared material, which maps back to an asset path. A null node, a missing drawer or
  // a missing material all give an empty string, which matches no skin.
  static std::string DrawnMaterialOf(engine::Node* n) {
    engine::SkinnedMeshDrawer* d = n ? n->get_component_in_children<engine::SkinnedMeshDrawer>(true) : nullptr;
    return d && d->shared_material() ? std::string(engine::assets().path_of(d->shared_material().get())) : "";
  }
  static void ExpectNear(Vec3 a, Vec3 b) { EXPECT_LT(engine::distance(a, b), 1e-3f) << a.x << " " << a.y << " " << a.z; }
};

// Both pose functions are static and depend only on the application's identifier, so no scene is
// loaded.
TEST(InitPlayerPoses, TheApplicationPicksTheLobbyAndHomePose) {
  struct Case {
    const char* identifier;
    Vec3 lobby;
    float yaw, lobbyScale;
    Vec3 home;
    float homeScale;
  };
  const Case cases[] = {
      {"com.tarnwick.cameroceras", {0, -1.17f, 0}, 145, 0.35f, {507, 146.5f, 437}, 1},
      {"com.tarnwick.megalodon", {0, -1.69f, 2.78f}, 0, 0.7f, {507, 146.5f, 437}, 3.5f},
      {"com.tarnwick.giganotosaurus", {}, -7.5f, 1.3f, {289, 130.85f, 227.3f}, 1.2f},
      {"com.tarnwick.dimorphodon", {}, 0, 1.5f, {250, 132, 250}, 0.4f},
      {"com.tarnwick.velociraptor.dinosaur", {}, 0, 0.7f, {250, 130.77f, 250}, 0.3f},
      {"com.tarnwick.velociraptor", {}, 0, 0.3f, {250, 130.77f, 250}, 0.36f},  // compared exactly
      {"com.example.other", {}, 0, 0.3f, {250, 130.77f, 250}, 0.36f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    // A new app for each row supplies that row's identifier and is gone before the next one is
    // made.
    zevo_test::FreshApp app(c.identifier);
    Vec3 pos, rot, scale;
    InitPlayer::SetPlayerPosPrepare(pos, rot, scale);
    EXPECT_EQ(pos, c.lobby);
    EXPECT_EQ(rot, (Vec3{0, c.yaw, 0}));
    EXPECT_EQ(scale, (Vec3{c.lobbyScale, c.lobbyScale, c.lobbyScale}));
    // The same three variables are passed again, so the home pose has to overwrite every one of
    // them. In the first row the lobby leaves a yaw of 145 behind, and the zero rotation expected
    // below fails if it stays.
    InitPlayer::SetPlayerPosHome(pos, rot, scale);
    EXPECT_EQ(pos, c.home);
    EXPECT_EQ(rot, Vec3{});
    EXPECT_EQ(scale, (Vec3{c.homeScale, c.homeScale, c.homeScale}));
  }
}

// The rows share one world and one store, so their order matters: the position stored for map 3 is
// still there when map 4 is entered, and map 4 must use its own placement.
TEST_F(PlayerSetup, TheGameSceneAnimalStandsAtItsMapsPlacementOrTheStoredPosition) {
  struct Case {
    const char* what;
    int map;
    bool stored;
    Vec3 pos, rot;
    float scale;
  };
  const Vec3 kept{7, 8, 9};
  const Case cases[] = {
      {"first start on map 1", 1, false, {10, 1, 20}, {0, 126, 0}, 1},
      {"map 3 with a stored position", 3, true, kept, {0, 45, 0}, 2},
      {"map 4 after map 3 was stored", 4, false, {40, 4, 80}, {5, 90, 0}, 0.5f},
      {"a map without placement", 2, false, InitPlayer::kFallbackPosition, InitPlayer::kFallbackRotation, 0.36f},
      {"no map selected", -1, false, InitPlayer::kFallbackPosition, InitPlayer::kFallbackRotation, 0.36f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerPrefsKey::SetSceneId(c.map);
    // Stored after the map is selected, so it counts for that map. It replaces only the position;
    // rotation and scale still come from the map's placement, 45 degrees and 2 for map 3.
    if (c.stored) PlayerPrefsKey::SetPlayerPos(kept);
    InitPlayer& setup = Enter("GameScene");
    engine::Node* animal = setup.PlayerObj.get();
    ASSERT_NE(animal, nullptr);
    EXPECT_EQ(animal->parent_node(), nullptr) << "at the scene's root";
    EXPECT_EQ(DrawnMaterialOf(animal), "Materials/Plain") << "the default skin's animal";
    ExpectNear(animal->transform().local_position(), c.pos);
    const engine::Quat want = engine::Quat::euler(c.rot);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_GT(std::abs(engine::dot(animal->transform().local_rotation(), want)), 0.9999f);
    ExpectNear(animal->transform().local_scale(), Vec3{c.scale, c.scale, c.scale});
  }

  // Everything that follows the player was handed the animal.
  InitPlayer& setup = *world.find_first<InitPlayer>();
  // These checks look at the scene of the last row, the one without a selected map, so the
  // hand-over does not depend on a placement.
  engine::Node* animal = setup.PlayerObj.get();
  engine::Node* preview = setup.PlayerUIObj.get();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->active_self()) << "the preview waits for a panel";
  EXPECT_EQ(preview->parent_node(), world.find_first<InitPlayer>()->PlayerUIParent.get());
  EXPECT_EQ(GameUI::UIManager::Instance->PlayerRaw.get(), preview);
  // The quality levels adjust the preview camera's colour correction, so they need the effect of
  // the very preview that was created.
  EXPECT_EQ(world.find_first<QualitySet>()->ColorSet2.get(),
            preview->find("Camera")->get_component<engine::ColorCorrectionEffect>());
  EXPECT_EQ(world.find_first<UIMainScene>()->PlayerCreature.get(), animal->get_component<Creature>());
  EXPECT_EQ(world.find_first<SpawnManager>()->PlayerTrans.get(), animal);
  const engine::OrbitCamera* rig = world.find_first<engine::OrbitCamera>();
  EXPECT_EQ(rig->follow(), animal);
  EXPECT_EQ(rig->look_at(), animal);
  EXPECT_EQ(world.find_first<engine::MarkerLayer>()->player(), animal);
}

TEST_F(PlayerSetup, ALobbySkinPickReplacesModelAndPreviewAndShowsThePreview) {
  InitPlayer& setup = Enter("PrepareScene");
  engine::Node* model = setup.PlayerObj.get();
  ASSERT_NE(model, nullptr);
  // In the lobby the model stands under PlayerParent, whereas the game scene's animal is at the
  // root.
  EXPECT_EQ(model->parent_node(), setup.PlayerParent.get());
  ExpectNear(model->transform().local_scale(), Vec3{0.35f, 0.35f, 0.35f});  // the carnotaurus application's pose
  engine::Node* firstPreview = setup.PlayerUIObj.get();
  ASSERT_NE(firstPreview, nullptr);
  EXPECT_FALSE(firstPreview->active_self());

  // The second argument asks for the new preview to be shown at once; the one made on entering the
  // scene stayed hidden.
  setup.ClonePlayer(engine::assets().load<SkinData>("Skins/Striped"), true);
  // A frame passes before the checks, so the child counts of 1 are taken once the replaced model
  // and preview are gone.
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(world.find_first<InitPlayer>(), &setup);
  engine::Node* picked = setup.PlayerObj.get();
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(DrawnMaterialOf(picked), "Materials/Striped");
  EXPECT_EQ(setup.PlayerParent->transform().child_count(), 1) << "the old model is gone";
  engine::Node* preview = setup.PlayerUIObj.get();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(DrawnMaterialOf(preview), "Materials/Striped");
  EXPECT_TRUE(preview->active_self());
  EXPECT_EQ(setup.PlayerUIParent->transform().child_count(), 1);
  // The UI manager and the quality settings must follow to the new preview, or they would keep
  // pointing at the one just removed.
  EXPECT_EQ(GameUI::UIManager::Instance->PlayerRaw.get(), preview);
  EXPECT_EQ(world.find_first<QualitySet>()->ColorSet2.get(),
            preview->find("Camera")->get_component<engine::ColorCorrectionEffect>());
}

TEST_F(PlayerSetup, TheHomeBaseAnimalHasNoEquipmentOrSkillsAndSwapsThePreviewForTheFamily) {
  // A nested app provides another identifier for this test; as a local it ends before the
  // fixture's members do.
  zevo_test::FreshApp megalodon("com.tarnwick.megalodon");
  InitPlayer& setup = Enter("HomeScene");
  engine::Node* animal = setup.PlayerObj.get();
  ASSERT_NE(animal, nullptr);
  ExpectNear(animal->transform().local_position(), {507, 146.5f, 437});
  ExpectNear(animal->transform().local_scale(), {3.5f, 3.5f, 3.5f});
  // The three components are still on the animal, since the home base uses the same template as
  // the game; they are only switched off.
  EXPECT_FALSE(animal->get_component<PlayerEquipment>()->enabled());
  EXPECT_FALSE(animal->get_component<PlayerSkills>()->enabled());
  EXPECT_FALSE(animal->get_component<Skillbar>()->enabled());
  const Home::UIHomeScene* screen = world.find_first<Home::UIHomeScene>();
  EXPECT_EQ(screen->PlayerCreature.get(), animal->get_component<Creature>());
  ASSERT_EQ(screen->Rend.size(), 1u);
  EXPECT_EQ(screen->Rend[0].get(), animal->find("Model")->get_component<engine::SkinnedMeshDrawer>());
  EXPECT_EQ(world.find_first<SpawnManager>()->PlayerTrans.get(), animal);

  // False swaps the skin's preview for the family's, true brings the skin's back. Both leave the
  // new preview under PlayerUIParent and hand it to the UI manager.
  setup.ResetUIPlayer(false);
  world.step_frame(1.0 / 60.0);
  engine::Node* family = setup.PlayerUIObj.get();
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(family->name(), "FamilyPreview");
  EXPECT_FALSE(family->active_self());
  EXPECT_EQ(GameUI::UIManager::Instance->PlayerRaw.get(), family);
  setup.ResetUIPlayer(true);
  world.step_frame(1.0 / 60.0);
  ASSERT_NE(setup.PlayerUIObj.get(), nullptr);
  EXPECT_EQ(setup.PlayerUIObj->name(), "Preview");
  EXPECT_EQ(setup.PlayerUIParent->transform().child_count(), 1);

  // A stored home position wins over the application's pose.
  store().set_string("PlayerHomePos", "1_2_3");
  InitPlayer& again = Enter("HomeScene");
  ExpectNear(again.PlayerObj->transform().local_position(), {1, 2, 3});
}

TEST_F(PlayerSetup, AnUnknownSelectedSkinGivesTheDefaultAnimalWithOneWarningAndNoStoredColours) {
  store().set_string("SelectedSkin", "Vanished");
  // Both the key without a suffix and the one for the missing skin hold red, so a colour taken
  // from either would show in the belly check below.
  store().set_string("PlayerSkin_Belly", "1_0_0_1");
  store().set_string("PlayerSkin_Belly_Vanished", "1_0_0_1");
  PlayerPrefsKey::SetSceneId(1);
  // Capturing starts before the scene is entered, because the warning comes while the animal is
  // being set up.
  engine::LogCapture log;
  InitPlayer& setup = Enter("GameScene");
  EXPECT_EQ(DrawnMaterialOf(setup.PlayerObj.get()), "Materials/Plain");
  EXPECT_EQ(log.count_containing("Vanished"), 1u);
  const PlayerSkin* skin = setup.PlayerObj->get_component<PlayerSkin>();
  // Without a matching skin there is no material to paint, so the default animal keeps its
  // authored colours.
  EXPECT_EQ(skin->PlayerMate, nullptr);
  EXPECT_EQ(engine::assets().load<engine::Material>("Materials/Plain")->color(kBelly), (Color{0.1f, 0.2f, 0.3f, 1}));
}

TEST_F(PlayerSetup, ThePlayersColoursComeFromTheKeysOfItsSkin) {
  struct Case {
    const char* selected;
    const char* material;
    Color belly;  // after the start step
  };
  store().set_string("PlayerSkin_Belly", "1_0_0_1");
  store().set_string("PlayerSkin_Belly_Striped", "0_0_1_1");
  // Gold has a stored colour too, which shows that it is ignored because of the skin's setting and
  // not because the key is missing.
  store().set_string("PlayerSkin_Belly_Gold", "0_1_1_1");
  const Case cases[] = {
      {"", "Materials/Plain", {1, 0, 0, 1}},              // the default skin: no suffix
      {"Plain", "Materials/Plain", {1, 0, 0, 1}},         // picked by name, still the default
      {"Striped", "Materials/Striped", {0, 0, 1, 1}},     // "_" and the save name
      {"Gold", "Materials/Gold", {0.1f, 0.2f, 0.3f, 1}},  // colours not editable: authored
  };
  PlayerPrefsKey::SetSceneId(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    // Painting writes into the loaded material itself, so without a reload the colours of one row
    // would still be there in the next, as in the two rows that both use Plain.
    engine::assets().set_root(content.content.root());  // fresh materials
    store().set_string("SelectedSkin", c.selected);
    InitPlayer& setup = Enter("GameScene");
    const PlayerSkin* skin = setup.PlayerObj->get_component<PlayerSkin>();
    ASSERT_NE(skin->selectSkin, nullptr);
    // Loading the path again yields the very object the skin paints, so this compares identity and
    // not just equal colours.
    EXPECT_EQ(skin->PlayerMate.get(), engine::assets().load<engine::Material>(c.material).get());
    EXPECT_EQ(skin->PlayerMate->color(kBelly), c.belly);
    // Slots without a key take the default colours, where editing is allowed.
    const bool editable = std::string(c.selected) != "Gold";
    EXPECT_EQ(skin->PlayerMate->color(kDetail), editable ? (Color{1, 0, 1, 1}) : (Color{0.4f, 0.5f, 0.6f, 1}));
    // The body draws the painted colours, in the creature's own copy.
    const engine::Material* drawn = setup.PlayerObj->find("Model")->get_component<engine::SkinnedMeshDrawer>()->drawn_material();
    EXPECT_EQ(drawn->color(kBelly), c.belly);
  }
}

TEST_F(PlayerSetup, FamilyMembersWearTheirOwnColoursAndOnlyTheirOwnRepaint) {
  // The family is spawned while the scene starts, so the partner flag, the child's entry and the
  // colours must all be stored before entering.
  PlayerPrefsKey::SetFoundPartner(true);
  store().set_int("Home_ChildID_7", 1);
  store().set_string("Home_ChildName_7", "Rex Jr");
  // Family keys join the slot and the member's ID directly, as in "Detail7", whereas a skin's key
  // puts an underscore before its save name.
  store().set_string("PlayerSkin_Detail7", "0.25_0.5_0.75_1");
  store().set_string("PlayerSkin_DetailPartner", "0.5_0.5_0_1");
  Enter("HomeScene");
  PlayerSkin* partner = nullptr;
  PlayerSkin* child = nullptr;
  // Members are recognised by their family data. The player's own PlayerSkin has none at this
  // point, hence the null test before the ID is read.
  for (PlayerSkin* s : world.find_all<PlayerSkin>()) {
    if (s->familyData && s->familyData->ID == "Partner") partner = s;
    if (s->familyData && s->familyData->ID == "7") child = s;
  }
  ASSERT_NE(partner, nullptr) << "the spawned partner was dressed";
  ASSERT_NE(child, nullptr) << "the spawned child was dressed";
  // Looks at what the mesh really draws, so a repaint that reached PlayerMate but not the body
  // would be noticed.
  auto detail = [](PlayerSkin* s) {
    return s->node().find("Model")->get_component<engine::SkinnedMeshDrawer>()->drawn_material()->color(kDetail);
  };
  EXPECT_EQ(detail(child), (Color{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(detail(partner), (Color{0.5f, 0.5f, 0, 1}));
  EXPECT_EQ(child->PlayerMate.get(), engine::assets().load<engine::Material>("HomeMaterials/Kid").get());
  EXPECT_EQ(child->PlayerMate->color(kBelly), (Color{0, 1, 0, 1})) << "no stored belly: the default colour";

  // The colour panel closes: only the member whose id it names repaints, never the player's animal.
  store().set_string("PlayerSkin_Detail7", "1_1_1_1");
  // The partner's key changes as well, so its unchanged colour below proves that the ID filter
  // held and not merely that there was nothing new to read.
  store().set_string("PlayerSkin_DetailPartner", "1_1_1_1");
  PlayerSkin* own = world.find_first<InitPlayer>()->PlayerObj->get_component<PlayerSkin>();
  const Color ownBefore = own->PlayerMate->color(kDetail);
  for (PlayerSkin* s : world.find_all<PlayerSkin>()) s->UpdateColor("7");
  EXPECT_EQ(detail(child), (Color{1, 1, 1, 1}));
  EXPECT_EQ(detail(partner), (Color{0.5f, 0.5f, 0, 1}));
  // With the partner's data attached the ID would match, so being the player's animal is the only
  // thing left that keeps it from repainting.
  own->familyData = partner->familyData;
  own->UpdateColor("Partner");
  EXPECT_EQ(own->PlayerMate->color(kDetail), ownBefore);

  // Names: the child's tag shows its stored name, the partner's stays as it was.
  for (PlayerSkin* s : world.find_all<PlayerSkin>()) s->UpdateName();
  EXPECT_EQ(child->familyNameText->text(), "Rex Jr");
  EXPECT_EQ(partner->familyNameText->text(), "tag");
}

TEST_F(PlayerSetup, PlayerSpieceGivesTheAnimalItsSpeciesWord) {
  engine::Node* n = world.create_node("Animal");
  auto* c = n->add_component<zevo_test::TestCreature>();
  // The word is set before the first frame, in which the component passes it on to the creature on
  // the same node.
  n->add_component<PlayerSpiece>()->SpecieName = "Carn";
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(c->specie, "Carn");
}

}  // namespace
