/*
 * Builds the player's animal and its separate preview model from the skin chosen in the key-value
 * store. on_create picks the skin, and ClonePlayer then takes the lobby, game or home path by the
 * name of the active scene. The game and home paths also hand the new animal to the screen,
 * spawner and camera. Order matters within each path: RebuildPreview must store the new preview
 * before GivePreviewEffect looks for the camera inside it.
 */
#include "game/rpg/init_player.hpp"

#include <array>
#include <string>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/markers.hpp"
#include "engine/kits/sky.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/foundation/quality_set.hpp"
#include "game/home/ui_home_scene.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/skills.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "game/ui/ui_manager.hpp"

namespace {

using engine::Vec3;

// Home positions shared by the rows below. One row spells out its own instead: the kHomeLand point
// raised from 130.77 to 132.
constexpr Vec3 kHomeSea{507.0f, 146.5f, 437.0f};
constexpr Vec3 kHomeLand{250.0f, 130.77f, 250.0f};
constexpr Vec3 kHomeHill{289.0f, 130.85f, 227.3f};

// Poses by application identifier, not by skin. Each row gives the lobby position, yaw and scale,
// then the home position and scale. The array size must follow the number of rows: too small does
// not compile, too large leaves default rows at the end.
constexpr std::array<PlayerPoseRow, 42> kPoseRows{{
    {"com.tarnwick.allosaurus", {}, -5.0f, 1.3f, kHomeHill, 1.2f},
    {"com.tarnwick.ankylosaurus.dinosaur", {}, 0.0f, 0.5f, kHomeLand, 0.32f},
    {"com.tarnwick.archelon", {0.0f, -0.8f, 0.0f}, -30.0f, 0.5f, kHomeSea, 1.0f},
    {"com.tarnwick.argentinosaurus", {}, 0.0f, 0.12f, kHomeLand, 0.5f},
    {"com.tarnwick.baryonyx", {}, 0.0f, 0.4f, kHomeLand, 0.35f},
    {"com.tarnwick.brachiosaurus", {}, 0.0f, 0.14f, kHomeLand, 0.5f},
    {"com.tarnwick.cameroceras", {0.0f, -1.17f, 0.0f}, 145.0f, 0.35f, kHomeSea, 1.0f},
    {"com.tarnwick.carnotaurus", {}, 0.0f, 0.35f, kHomeLand, 0.3f},
    {"com.tarnwick.ceratosaurus", {}, -5.0f, 1.8f, kHomeHill, 1.3f},
    {"com.tarnwick.compsognathus", {}, 0.0f, 2.2f, kHomeLand, 0.6f},
    {"com.tarnwick.dilophosaurus", {}, 0.0f, 1.0f, kHomeLand, 0.6f},
    {"com.tarnwick.dimetrodon", {}, 0.0f, 0.5f, kHomeLand, 0.3f},
    {"com.tarnwick.dimorphodon", {}, 0.0f, 1.5f, {250.0f, 132.0f, 250.0f}, 0.4f},
    {"com.tarnwick.dryosaurus", {}, 0.0f, 0.6f, kHomeLand, 0.4f},
    {"com.tarnwick.dunkleeosteus", {0.0f, -1.3f, -0.46f}, -25.0f, 0.25f, kHomeSea, 1.0f},
    {"com.tarnwick.gallimimus", {}, 0.0f, 0.7f, kHomeLand, 0.45f},
    {"com.tarnwick.giganotosaurus", {}, -7.5f, 1.3f, kHomeHill, 1.2f},
    {"com.tarnwick.helicoprion", {0.0f, -1.17f, 0.0f}, 0.0f, 0.35f, kHomeSea, 1.0f},
    {"com.tarnwick.ichthyosaurus", {0.0f, -0.8f, 0.0f}, -30.0f, 1.0f, kHomeSea, 1.0f},
    {"com.tarnwick.iguanodon", {}, 0.0f, 0.5f, kHomeLand, 0.45f},
    {"com.tarnwick.kentrosaurus", {}, 0.0f, 0.6f, kHomeLand, 0.3f},
    {"com.tarnwick.leedsichthys", {0.0f, -0.9f, 0.0f}, 0.0f, 0.1f, kHomeSea, 1.0f},
    {"com.tarnwick.megalodon", {0.0f, -1.69f, 2.78f}, 0.0f, 0.7f, kHomeSea, 3.5f},
    {"com.tarnwick.morvath", {}, -5.0f, 1.2f, kHomeHill, 1.2f},
    {"com.tarnwick.mosasaurus", {0.0f, -0.96f, -0.7f}, -34.0f, 0.15f, kHomeSea, 1.0f},
    {"com.tarnwick.olorotitan", {}, 0.0f, 0.45f, kHomeLand, 0.4f},
    {"com.tarnwick.ouranosaurus", {}, 0.0f, 0.5f, kHomeLand, 0.3f},
    {"com.tarnwick.oviraptor", {}, 0.0f, 0.9f, kHomeLand, 0.3f},
    {"com.tarnwick.pachycephalosaurus", {}, 0.0f, 0.45f, kHomeLand, 0.3f},
    {"com.tarnwick.parasaurolophus", {}, 0.0f, 0.5f, kHomeLand, 0.45f},
    {"com.tarnwick.plesiosaurus", {0.0f, -0.69f, -2.7f}, 0.0f, 0.16f, kHomeSea, 1.0f},
    {"com.tarnwick.protoceratops", {}, 0.0f, 0.9f, kHomeLand, 0.4f},
    {"com.tarnwick.pteranodon", {}, 0.0f, 0.6f, kHomeLand, 0.3f},
    {"com.tarnwick.quetzalcoatlus", {}, 0.0f, 0.35f, kHomeLand, 0.3f},
    {"com.tarnwick.sarcosuchus", {0.0f, -1.56f, 0.0f}, -55.0f, 0.28f, kHomeSea, 1.0f},
    {"com.tarnwick.spinosaurus.dinosaur", {}, 0.0f, 0.3f, kHomeLand, 0.4f},
    {"com.tarnwick.stegosaurus.dinosaur", {}, 0.0f, 0.45f, kHomeLand, 0.32f},
    {"com.tarnwick.styracosaurus", {}, 0.0f, 0.6f, kHomeLand, 0.35f},
    {"com.tarnwick.triceratops", {}, 0.0f, 0.5f, kHomeLand, 0.4f},
    {"com.tarnwick.troodon", {}, 0.0f, 0.8f, kHomeLand, 0.3f},
    {"com.tarnwick.tyrannosaurus", {}, 0.0f, 0.3f, kHomeLand, 0.36f},
    {"com.tarnwick.velociraptor.dinosaur", {}, 0.0f, 0.7f, kHomeLand, 0.3f},
}};
// Used when no row matches; its figures equal those of the tyrannosaurus row.
constexpr PlayerPoseRow kOtherIdentifier{"", {}, 0.0f, 0.3f, kHomeLand, 0.36f};

engine::KeyValueStore& store() { return engine::app().store(); }

Vec3 uniform(float s) { return {s, s, s}; }

// Position, rotation and scale are relative to the node's parent; the rotation is given as Euler
// angles.
void place(engine::Node& n, Vec3 pos, Vec3 rot, Vec3 scale) {
  n.transform().set_local_position(pos);
  n.transform().set_local_rotation(engine::Quat::euler(rot));
  n.transform().set_local_scale(scale);
}

// The scene's panel registry. Its creation step may come after ours in the same scene, so a registry
// not yet announced is looked up in the world.
GameUI::UIManager* registry(const engine::World& world) {
  if (GameUI::UIManager* r = GameUI::UIManager::Instance.get()) return r;
  return world.find_first<GameUI::UIManager>();
}

// The component on the object itself, else the first one among its children.
template <class T>
T* own_or_child(engine::Node& n) {
  if (T* c = n.get_component<T>()) return c;
  return n.get_component_in_children<T>(true);
}

}  // namespace

void InitPlayer::describe(engine::TypeBuilder<InitPlayer>& t) {
  t.field("SkinDatas", &InitPlayer::SkinDatas);
  t.field("PlayerUIParent", &InitPlayer::PlayerUIParent);
  t.field("PlayerParent", &InitPlayer::PlayerParent);
  t.field("PreparScene", &InitPlayer::PreparScene);
  t.field("MainScene", &InitPlayer::MainScene);
  t.field("SkySystem", &InitPlayer::SkySystem);
  t.field("MarkerSystem", &InitPlayer::MarkerSystem);
  t.field("HomeScene", &InitPlayer::HomeScene);
  t.field("Quality", &InitPlayer::Quality);
  t.field("_SpawnManager", &InitPlayer::_SpawnManager);
  t.field("OrbitCameraControl", &InitPlayer::OrbitCameraControl);
}

void InitPlayer::on_create() {
  GetCurrentSkin();
  // The preview starts hidden. If no skin was found, ClonePlayer logs a warning and builds
  // nothing.
  ClonePlayer(selectedSkin, false);
}

// Looks for the stored skin name and notes the first default skin in the same pass, so a failed
// match needs no second search. Without a skin list, selectedSkin is left as it was.
void InitPlayer::GetCurrentSkin() {
  const SkinDataBase* skins = SkinDatas.get();
  if (!skins) {
    engine::log_warning("InitPlayer on '{}': no skin list; the player's animal is not built", node().name());
    return;
  }
  const std::string stored = store().get_string("SelectedSkin", "");
  std::shared_ptr<const SkinData> byDefault;
  for (const engine::AssetRef<SkinData>& ref : skins->SkinList) {
    // A list entry whose asset is not there can be neither the match nor the default.
    if (!ref.asset) continue;
    if (!byDefault && ref.asset->IsDefault) byDefault = ref.asset;
    if (!stored.empty() && ref.asset->SkinSaveName == stored) {
      selectedSkin = ref.asset;
      return;
    }
  }
  // An empty name means nothing has been chosen yet, which is normal and gets no warning; only a
  // name that matches no skin does.
  if (!stored.empty()) {
    engine::log_warning("InitPlayer: the selected skin '{}' is not in the skin list; the default skin is used", stored);
  }
  // With neither a match nor a default, selectedSkin keeps its earlier value.
  if (byDefault) selectedSkin = byDefault;
}

// Taking the shared pointer by value keeps the skin alive through the build, even if selectedSkin
// changes meanwhile.
void InitPlayer::ClonePlayer(std::shared_ptr<const SkinData> data, bool showUI) {
  if (!data) {
    engine::log_warning("InitPlayer on '{}': no skin to build the player's animal from", node().name());
    return;
  }
  const std::string& scene = engine::scenes(world()).active_scene_name();
  // These names must equal the scene names exactly; in a scene with another name nothing is built
  // and nothing is logged.
  if (scene == "PrepareScene") {
    ClonePrepare(*data, showUI);
  } else if (scene == "GameScene") {
    CloneGame(*data, showUI);
  } else if (scene == "HomeScene") {
    CloneHome(*data, showUI);
  }
}

void InitPlayer::ClonePrepare(const SkinData& data, bool showUI) {
  if (engine::Node* old = PlayerObj.get()) world().destroy(old);
  // Clearing the handle before building means that a failed instantiate leaves it empty instead of
  // pointing at the outgoing model.
  PlayerObj.reset();
  engine::Node* model = engine::instantiate(data.PrefabPreparePath, PlayerParent.get());
  if (!model) return;
  PlayerObj = model;
  Vec3 pos, rot, scale;
  SetPlayerPosPrepare(pos, rot, scale);
  place(*model, pos, rot, scale);
  RebuildPreview(data.PrefabUIPath, showUI);
  GivePreviewEffect();
}

engine::Node* InitPlayer::CreateAnimal(const SkinData& data, Vec3 pos, Vec3 rot, Vec3 scale) {
  engine::Node* animal = engine::instantiate(data.PrefabMainPath, nullptr);
  // Stored even when null, so PlayerObj does not go on naming an earlier animal after a failed
  // build. Callers test the returned pointer before wiring anything.
  PlayerObj = animal;
  if (animal) place(*animal, pos, rot, scale);
  return animal;
}

void InitPlayer::CloneGame(const SkinData& data, bool showUI) {
  Vec3 pos, rot, scale;
  SetPlayerPos(pos, rot, scale);
  // A saved position replaces only the position; rotation and scale still come from SetPlayerPos.
  if (store().has_key(PlayerPrefsKey::PlayerPosKey())) pos = PlayerPrefsKey::PlayerPos();
  engine::Node* animal = CreateAnimal(data, pos, rot, scale);
  // Without an animal the preview and all the wiring below are skipped too.
  if (!animal) return;
  RebuildPreview(data.PrefabUIPath, showUI);

  Creature* creature = animal->get_component<Creature>();
  if (UIMainScene* screen = MainScene.get()) screen->PlayerCreature = creature;
  if (engine::SkySystem* sky = SkySystem.get()) sky->set_player(animal);
  WireCommon(*animal);
  // A missing marker system is reported, while a missing screen or sky above is passed over
  // silently.
  if (engine::MarkerLayer* markers = MarkerSystem.get()) {
    markers->set_player(animal);
  } else {
    engine::log_warning("InitPlayer on '{}': no marker system; the map markers do not follow the player",
                        node().name());
  }
}

void InitPlayer::CloneHome(const SkinData& data, bool showUI) {
  Vec3 pos, rot, scale;
  SetPlayerPosHome(pos, rot, scale);
  // The home position has a key of its own, so it does not mix with the position saved for the
  // game scene.
  if (store().has_key("PlayerHomePos")) pos = PlayerPrefsKey::PlayerHomePos();
  engine::Node* animal = CreateAnimal(data, pos, rot, scale);
  if (!animal) return;
  // The home base has no equipment, skills or skill bar.
  if (PlayerEquipment* e = own_or_child<PlayerEquipment>(*animal)) e->set_enabled(false);
  if (PlayerSkills* s = own_or_child<PlayerSkills>(*animal)) s->set_enabled(false);
  if (Skillbar* b = own_or_child<Skillbar>(*animal)) b->set_enabled(false);
  RebuildPreview(data.PrefabUIPath, showUI);
  WireCommon(*animal);

  if (Home::UIHomeScene* screen = HomeScene.get()) {
    screen->PlayerCreature = animal->get_component<Creature>();
    // The loop below appends, so drawers of an earlier animal would stay in the list without this.
    screen->Rend.clear();
    for (engine::SkinnedMeshDrawer* d : animal->get_components_in_children<engine::SkinnedMeshDrawer>(true)) {
      screen->Rend.emplace_back(d);
    }
  }
  // TODO(H3): the breeding screen's Renders become the preview's skinned drawers.
}

// Replaces the preview model under PlayerUIParent. If the new one cannot be built, PlayerUIObj
// stays empty and the panel registry is not updated.
void InitPlayer::RebuildPreview(std::string_view path, bool showUI) {
  if (engine::Node* old = PlayerUIObj.get()) world().destroy(old);
  PlayerUIObj.reset();
  engine::Node* preview = engine::instantiate(path, PlayerUIParent.get());
  if (!preview) return;
  // Position and rotation are reset under the parent, but the scale stays as the template has it.
  preview->transform().set_local_position({});
  preview->transform().set_local_rotation(engine::Quat::identity());
  preview->set_active(showUI);
  PlayerUIObj = preview;
  // The registry keeps its own reference to the preview, so it has to be renewed with each
  // rebuild.
  if (GameUI::UIManager* r = registry(world())) r->PlayerRaw = preview;
}

void InitPlayer::GivePreviewEffect() {
  QualitySet* q = Quality.get();
  if (!q) return;
  engine::Node* preview = PlayerUIObj.get();
  engine::Node* camera = preview ? preview->find("Camera") : nullptr;
  // Null is written when the preview or its camera is missing, so the quality settings do not keep
  // the effect of an earlier preview.
  q->ColorSet2 = camera ? camera->get_component<engine::ColorCorrectionEffect>() : nullptr;
}

// Shared last part of the game and home paths. Call it after RebuildPreview, since its first step
// reads the new preview. Each scene reference is optional and skipped when unset.
void InitPlayer::WireCommon(engine::Node& animal) {
  GivePreviewEffect();
  if (SpawnManager* spawner = _SpawnManager.get()) spawner->PlayerTrans = &animal;
  if (engine::OrbitCamera* orbit = OrbitCameraControl.get()) {
    orbit->set_follow(&animal);
    orbit->set_look_at(&animal);
  }
}

// Swaps only the preview and leaves the animal in the scene alone: the selected skin's model for
// true, the family model for false. The new preview starts hidden.
void InitPlayer::ResetUIPlayer(bool isPlayer) {
  std::string path(kFamilyPreviewPath);
  if (isPlayer) {
    // The store is read again because the selection may have changed since on_create.
    GetCurrentSkin();
    // Leaving here keeps the present preview, as RebuildPreview has not yet destroyed it.
    if (!selectedSkin) return;
    path = selectedSkin->PrefabUIPath;
  }
  RebuildPreview(path, false);
  // TODO(H3): the breeding screen's Renders become the new preview's skinned drawers.
}

// Compares whole identifiers, and some rows end in ".dinosaur", so one without that ending falls
// through to kOtherIdentifier. The returned reference points to a constant that lives as long as
// the program.
const PlayerPoseRow& InitPlayer::PoseOf(std::string_view identifier) {
  for (const PlayerPoseRow& row : kPoseRows) {
    if (row.identifier == identifier) return row;
  }
  return kOtherIdentifier;
}

void InitPlayer::SetPlayerPosPrepare(Vec3& pos, Vec3& rot, Vec3& scale) {
  const PlayerPoseRow& row = PoseOf(engine::app().identifier());
  pos = row.lobbyPosition;
  // Only the turn about the vertical axis varies between rows.
  rot = {0.0f, row.lobbyYaw, 0.0f};
  scale = uniform(row.lobbyScale);
}

// Takes the pose from the current map's placement asset; map 3, for example, reads
// "SceneData/SceneData3". A map number of zero or less, an absent asset or a failed load all end
// at the fallback pose below.
void InitPlayer::SetPlayerPos(Vec3& pos, Vec3& rot, Vec3& scale) {
  const int map = PlayerPrefsKey::SceneId();
  if (map > 0) {
    const std::string path = "SceneData/SceneData" + std::to_string(map);
    // Asking first means that a map without a placement asset goes to the fallback without a load
    // being tried.
    if (engine::assets().exists(path)) {
      if (std::shared_ptr<const ZevoSceneData> placement = engine::assets().load<ZevoSceneData>(path)) {
        pos = placement->Postion;
        rot = placement->Rotation;
        scale = placement->Scale;
        return;
      }
    }
  }
  pos = kFallbackPosition;
  rot = kFallbackRotation;
  scale = uniform(kFallbackScale);
}

void InitPlayer::SetPlayerPosHome(Vec3& pos, Vec3& rot, Vec3& scale) {
  const PlayerPoseRow& row = PoseOf(engine::app().identifier());
  pos = row.homePosition;
  // The lobby yaw is not used at home: an animal turned by -30 in the lobby stands unrotated here,
  // with its separate home scale.
  rot = {};
  scale = uniform(row.homeScale);
}
