// Content fields, the shared lookup caches, the AI switch, textures and the damage tint.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "tests/support/fresh_app.hpp"
#include "engine/render/texture.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace {

using engine::Vec3;
using zevo_test::CreatureScene;
using zevo_test::TestCreature;

// Content reaches a field by its registered name, so a field missing from the registry can't be
// set from scene data. Working state must stay out of it, or content could overwrite values the
// animal computes at run time.
TEST(CreatureFields, SceneFieldsAreContentFieldsAndWorkingStateIsNot) {
  Creature c;
  const engine::TypeInfo& type = engine::type_of<Creature>();
  const std::vector<std::string> sceneFields = {
      "CreatureName", "UseAI", "PathEditor", "TargetEditor", "bodyTexture", "eyesTexture", "Health", "MaxHealth",
      "Water", "Food", "Stamina", "DamageMultiplier", "ArmorMultiplier", "AnimSpeed", "Herbivorous", "CanAttack",
      "CanTailAttack", "CanWalk", "CanJump", "CanFly", "CanSwim", "LowAltitude", "CanInvertBody", "BaseMass",
      "Ang_T", "Crouch_Max", "Yaw_Max", "Pitch_Max", "body", "anm", "source", "rend", "Head", "IsPlayer",
      "IsFollower", "IsSpawned", "IsAutoHide", "IsAlwaysVisible", "IsClosed", "AutoHideTime", "RoarAniID",
      "EatLayer", "SkillExperience", "LevelExperience", "Coins", "AttackRange", "FollowBlood", "isFrozen"};
  for (const std::string& name : sceneFields) EXPECT_TRUE(type.locate(&c, name)) << name;
  for (const char* name : {"IsActive", "behavior", "loop", "currframe", "main", "beforeHealth", "roll", "reverse"}) {
    EXPECT_FALSE(type.locate(&c, name)) << name;
  }
  EXPECT_EQ(c.reverse, 0.0f);

  // A field found through the registry is the member itself.
  engine::FieldSlot health = type.locate(&c, "MaxHealth");
  // The write below goes straight through the slot's untyped address, so the test stops here if
  // the lookup failed.
  ASSERT_TRUE(health);
  *static_cast<float*>(health.address) = 150.0f;
  EXPECT_EQ(c.MaxHealth, 150.0f);

  Creature::_PathEditor waypoint;
  // The list entries are types of their own with their own registration; the owner's registration
  // does not cover their fields.
  EXPECT_TRUE(engine::type_of<Creature::_PathEditor>().locate(&waypoint, "_Priority"));
  Creature::_TargetEditor target;
  EXPECT_TRUE(engine::type_of<Creature::_TargetEditor>().locate(&target, "MaxRange"));

  Manager m;
  const engine::TypeInfo& settings = engine::type_of<Manager>();
  for (const char* name : {"IsPause", "UseIK", "RealtimeGame", "TimeAfterDead", "MaxSlope", "UseRaycast", "HaveWater",
                           "waterLayer", "treeLayer", "WaterAlt", "blood", "tres", "TreeAddSize", "environmentState"}) {
    EXPECT_TRUE(settings.locate(&m, name)) << name;
  }
  // The animal list is built by animals joining at run time, so it is working state as well.
  EXPECT_FALSE(settings.locate(&m, "creaturesList"));
}

TEST(SceneSettings, CreationTurnsTheTreeLayerIntoAMaskAndKeepsTheWaterLayer) {
  engine::LogCapture log;
  CreatureScene scene;
  scene.Frames(1);
  // The layer number becomes a bit mask, 1 << 9 = 512, while the water layer below stays a plain
  // number. Code that uses the two must not treat them alike.
  EXPECT_EQ(scene.manager->treeLayer, 1 << 9);
  EXPECT_EQ(scene.manager->waterLayer, 4);
  // Missing terrain is a normal case: the terrain fields stay empty, the position stays zero and
  // nothing is logged.
  EXPECT_FALSE(scene.manager->T) << "a scene without terrain";
  EXPECT_FALSE(scene.manager->tdata);
  EXPECT_EQ(scene.manager->tpos, Vec3());
  EXPECT_EQ(log.count(engine::LogLevel::Error) + log.count(engine::LogLevel::Warning), 0u);
}

TEST(SceneSettings, ListsHoldEachAnimalOnceAndKeepTheOthersInOrder) {
  CreatureScene scene;
  engine::Node* a = scene.world.create_node("a");
  engine::Node* b = scene.world.create_node("b");
  engine::Node* c = scene.world.create_node("c");
  Manager& m = *scene.manager;
  // The repeats of a and b are dropped and first arrival sets the order, which leaves a, b, c.
  for (engine::Node* n : {a, b, a, c, b}) m.AddCreature(n);
  ASSERT_EQ(m.creaturesList.size(), 3u);
  m.RemoveCreature(b);
  // Removing an animal that is no longer listed changes nothing, and the gap closes without
  // reordering a and c.
  m.RemoveCreature(b);
  ASSERT_EQ(m.creaturesList.size(), 2u);
  EXPECT_EQ(m.creaturesList[0], a);
  EXPECT_EQ(m.creaturesList[1], c);
  m.AddDead(c);
  m.AddDead(c);
  EXPECT_EQ(m.deadList.size(), 1u);
  EXPECT_TRUE(m.HasDead(c));
  // A null object is ignored rather than stored.
  m.AddCreature(nullptr);
  EXPECT_EQ(m.creaturesList.size(), 2u);
}

TEST(CreatureCache, LookupsRememberLiveEntriesAndNeverAnswerForAGoneComponent) {
  CreatureScene scene;
  // The caches are shared by all animals and outlive a scene, so the counts below hold only from
  // an empty start.
  Creature::ClearComponentCache();
  TestCreature* c = scene.Spawn({0, 0, 10});
  engine::Node* animal = &c->node();
  engine::Node* rock = scene.world.create_node("rock");

  EXPECT_EQ(Creature::GetCachedCreature(animal), c);
  EXPECT_EQ(Creature::GetCachedRigidbody(animal), c->body.get());
  // A repeated lookup gives the same answer and adds no second entry, as the counts below show.
  EXPECT_EQ(Creature::GetCachedCreature(animal), c);
  EXPECT_EQ(Creature::CachedCreatureCount(), 1u);
  EXPECT_EQ(Creature::CachedRigidbodyCount(), 1u);

  // No component: none, and nothing stored.
  EXPECT_EQ(Creature::GetCachedCreature(rock), nullptr);
  EXPECT_EQ(Creature::GetCachedRigidbody(rock), nullptr);
  EXPECT_EQ(Creature::GetCachedCreature(nullptr), nullptr);
  // Misses are not remembered. If they were, a component added to the rock later would stay hidden
  // behind a stored null.
  EXPECT_EQ(Creature::CachedCreatureCount(), 1u);
  EXPECT_EQ(Creature::CachedRigidbodyCount(), 1u);

  // The cached body goes and another takes its place on the same object.
  scene.world.destroy(c->body.get());
  // One frame lets the destruction finish before the cache is asked again.
  scene.Frames(1);
  // The object is still alive and only its body is gone, so a cache that checked just the object
  // would hand out a dead component here.
  EXPECT_EQ(Creature::GetCachedRigidbody(animal), nullptr);
  EXPECT_EQ(Creature::CachedRigidbodyCount(), 0u);
  auto* replacement = animal->add_component<engine::Body>();
  EXPECT_EQ(Creature::GetCachedRigidbody(animal), replacement);

  // A destroyed animal leaves the cache with it; a new one on the object is found afresh.
  scene.world.destroy(c);
  scene.Frames(1);
  // Counted before any lookup, so the entry has to leave with the animal itself and not be cleaned
  // up by the next query.
  EXPECT_EQ(Creature::CachedCreatureCount(), 0u);
  EXPECT_EQ(Creature::GetCachedCreature(animal), nullptr);
  auto* again = animal->add_component<TestCreature>();
  EXPECT_EQ(Creature::GetCachedCreature(animal), again);

  Creature::ClearComponentCache();
  EXPECT_EQ(Creature::CachedCreatureCount(), 0u);
  EXPECT_EQ(Creature::CachedRigidbodyCount(), 0u);
  // Clearing drops the entries but leaves the components alone.
  EXPECT_EQ(Creature::GetCachedCreature(animal), again) << "after clearing, lookups search again";
}

TEST(CreatureAI, SwitchingTheAIOffDropsItsTargets) {
  CreatureScene scene;
  TestCreature* c = scene.Spawn({0, 0, 10});
  engine::Node* prey = scene.world.create_node("prey");
  // Fills the four values that belong to a current goal, so the test can see which of them each
  // switch clears.
  auto aim = [&] {
    c->behaviorCount = 40.0f;
    c->objTGT = prey;
    c->objCOL = prey;
    c->posTGT = {1, 2, 3};
  };
  aim();
  // Runs before the AI is switched off, because it has to show that switching on an AI that is
  // already on keeps the goal.
  c->SetAI(true);
  EXPECT_TRUE(c->UseAI);
  EXPECT_EQ(c->objTGT, prey);
  EXPECT_EQ(c->behaviorCount, 40.0f);

  // Countdown, target, collision object and position are cleared together; a leftover one would
  // let the animal resume a stale goal when its AI comes back.
  c->SetAI(false);
  EXPECT_FALSE(c->UseAI);
  EXPECT_EQ(c->behaviorCount, 0.0f);
  EXPECT_FALSE(c->objTGT);
  EXPECT_FALSE(c->objCOL);
  EXPECT_EQ(c->posTGT, Vec3());
}

// ---------------------------------------------------------------- appearance

struct SkinnedAnimal {
  CreatureScene scene;
  TestCreature* c = nullptr;
  std::shared_ptr<engine::Material> sharedBody = std::make_shared<engine::Material>("body");
  std::shared_ptr<engine::Material> sharedEyes = std::make_shared<engine::Material>("eyes");
  // Three skins and two eye textures make 0 to 2 and 0 to 1 the valid indices, so a test can go
  // past either list.
  std::vector<std::shared_ptr<engine::Texture>> skins, eyes;

  // The textures go in through the configure step, but the shared materials follow after the
  // spawn, because the renderer exists only then. Slot 0 is the body and slot 1 the eyes.
  SkinnedAnimal() {
    for (int i = 0; i < 3; ++i) skins.push_back(std::make_shared<engine::ImageTexture>(1, 1));
    for (int i = 0; i < 2; ++i) eyes.push_back(std::make_shared<engine::ImageTexture>(1, 1));
    c = scene.Spawn({0, 0, 10}, [&](TestCreature& t) {
      t.UseAI = true;
      t.skin = skins;
      t.eyes = eyes;
    });
    renderer().set_shared_materials({sharedBody, sharedEyes});
  }
  // Needs at least one live renderer in the list, which Spawn provides.
  engine::SkinnedMeshDrawer& renderer() { return *c->rend[0]; }
};

TEST(CreatureAppearance, SetMaterialsPutsBodyAndEyeTexturesOnTheRenderersOwnMaterials) {
  // The body texture sits under this name, while the eye texture is read through the material's
  // main texture, so the two slots are checked differently.
  static const engine::Name kMainTexture("_MainTexture");
  SkinnedAnimal s;
  // Indices count from zero in the enums and the lists alike: body 2 is SkinC and the third skin,
  // eyes 1 is Type1 and the second eye texture.
  s.c->SetMaterials(2, 1);
  EXPECT_EQ(s.c->bodyTexture, Creature::Skin::SkinC);
  EXPECT_EQ(s.c->eyesTexture, Creature::Eyes::Type1);
  EXPECT_EQ(s.renderer().drawn_material(0)->texture(kMainTexture), s.skins[2]);
  EXPECT_EQ(s.renderer().drawn_material(1)->main_texture(), s.eyes[1]);
  // The renderer draws its own copies, so the textures must not show up on the shared originals.
  EXPECT_FALSE(s.sharedBody->has_texture(kMainTexture)) << "other animals sharing the material keep theirs";
  EXPECT_FALSE(s.sharedEyes->main_texture());

  // Indices beyond the textures change the choice but no material, and never read past the lists.
  s.c->SetMaterials(5, 9);
  // The choice is stored as given, without clamping, so later code can't take it for a valid index
  // into the textures.
  EXPECT_EQ(static_cast<int>(s.c->bodyTexture), 5);
  EXPECT_EQ(s.renderer().drawn_material(0)->texture(kMainTexture), s.skins[2]);
  EXPECT_EQ(s.renderer().drawn_material(1)->main_texture(), s.eyes[1]);
}

TEST(CreatureAppearance, SetMaterialsLeavesThePlayerAndEyelessRenderersAlone) {
  SkinnedAnimal s;
  s.c->IsPlayer = true;
  s.c->SetMaterials(1, 1);
  // The call returns before even the choice changes, so the player keeps SkinA as well as the
  // shared materials.
  EXPECT_EQ(s.c->bodyTexture, Creature::Skin::SkinA);
  EXPECT_FALSE(s.renderer().has_own_material(0));

  s.c->IsPlayer = false;
  // With one material there is no slot 1, so the eye step has to be skipped even though the eye
  // index itself is valid.
  s.renderer().set_shared_materials({s.sharedBody});
  s.c->SetMaterials(1, 1);
  EXPECT_EQ(s.renderer().material_count(), 1) << "no eye material is made up";
}

TEST(CreatureAppearance, DamageTintReachesWhatEachRendererDraws) {
  static const engine::Name kTrans("_Trans5");
  static const engine::Name kAlpha("_Alpth5");
  SkinnedAnimal s;
  s.c->CachRendMaterials();
  // The cache holds one entry for each renderer in the list, and that entry is the very material
  // the renderer draws, so a tint written to it is visible at once.
  ASSERT_EQ(s.c->_cachedRendMaterials.size(), 1u);
  const engine::Material* cached = s.c->_cachedRendMaterials[0].get();
  EXPECT_EQ(s.renderer().drawn_material(0), cached);
  s.c->CachRendMaterials();
  EXPECT_EQ(s.c->_cachedRendMaterials[0].get(), cached) << "an up-to-date cache is kept";

  s.c->SetDamageEffect(0.25f);
  EXPECT_EQ(s.renderer().drawn_material(0)->get_float(kTrans), 0.25f);
  EXPECT_EQ(s.renderer().drawn_material(0)->get_float(kAlpha), 0.25f);
  // The tint stays on this animal; on the shared material it would colour every animal that uses
  // it.
  EXPECT_FALSE(s.sharedBody->has_float(kTrans));

  // Skin loading replaces the material after the cache was made: the tint follows the new one.
  s.renderer().set_material(std::make_shared<engine::Material>("new skin"), 0);
  // Tinting through the old cached pointer would change a material that is no longer drawn, so the
  // renderer's current material has to be compared first.
  s.c->SetDamageEffect(0.5f);
  EXPECT_EQ(s.renderer().drawn_material(0)->name(), "new skin");
  EXPECT_EQ(s.renderer().drawn_material(0)->get_float(kTrans), 0.5f);

  // A renderer that is gone leaves an empty entry in a new cache.
  s.c->rend.push_back(engine::Handle<engine::SkinnedMeshDrawer>());
  s.c->CachRendMaterials();
  // The empty renderer still takes a place, which keeps cache and renderer list matched by index.
  ASSERT_EQ(s.c->_cachedRendMaterials.size(), 2u);
  EXPECT_FALSE(s.c->_cachedRendMaterials[1]);
  // The tint passes over the empty entry and still reaches the live renderer.
  s.c->SetDamageEffect(1.0f);
  EXPECT_EQ(s.renderer().drawn_material(0)->get_float(kAlpha), 1.0f);
}

}  // namespace

namespace {

TEST(SceneSettings, TheActiveTerrainIsTakenAtCreationOrAtTheStartWhenItCameLater) {
  for (bool terrainFirst : {true, false}) {
    SCOPED_TRACE(terrainFirst ? "terrain before the camera" : "terrain after the camera");
    // Starts without a camera, so each round decides whether the terrain exists when the scene
    // settings are created.
    zevo_test::CreatureScene scene(false);
    auto makeTerrain = [&] {
      engine::Node* n = scene.world.create_node("Terrain");
      n->transform().set_position({-500.0f, 3.0f, -500.0f});
      return n->add_component<engine::Terrain>();
    };
    engine::Terrain* terrain = terrainFirst ? makeTerrain() : nullptr;
    scene.MakeCamera();
    if (!terrainFirst) {
      // At creation there was no terrain to find, so a later value can only come from the start
      // step in the frame below.
      EXPECT_FALSE(scene.manager->T);
      terrain = makeTerrain();
    }
    scene.Frames(1);
    EXPECT_EQ(scene.manager->T.get(), terrain);
    // Both fields point at the same terrain component, and the position is that of the object
    // carrying it.
    EXPECT_EQ(scene.manager->tdata.get(), terrain);
    EXPECT_EQ(scene.manager->tpos, (engine::Vec3{-500.0f, 3.0f, -500.0f}));
  }
}

}  // namespace

namespace {

// An animal template as content writes it, read by the data layer.
constexpr const char* kAnimalTemplate = R"({"template": {
  "name": "Carn", "tag": "Creature",
  "components": [
    {"type": "Body"}, {"type": "AudioSource"}, {"type": "Animator"}, {"type": "GetFollowBlood"},
    {"type": "TestCreature", "CreatureName": "Carn", "MaxHealth": 150, "Health": 150, "BaseMass": 2,
     "bodyTexture": "SkinB", "eyesTexture": "Type12", "Herbivorous": true, "RoarAniID": 4, "Coins": 9,
     "body": ".", "anm": ".", "source": [".", "Carn"], "rend": ["Carn"], "Head": "Carn/Root",
     "FollowBlood": ".", "IsAutoHide": true,
     "PathEditor": [{"_Waypoint": "Carn/Root", "_PathType": "Run", "_TargetAction": "Drink", "_Priority": 40}],
     "TargetEditor": [{"_TargetType": "Friend", "MaxRange": 30}]}
  ],
  "children": [
    {"name": "Carn", "components": [{"type": "AudioSource"}, {"type": "SkinnedMeshDrawer"}],
     "children": [{"name": "Root", "position": [0, 3, 0]}]}
  ]}})";

TEST(CreatureFields, AnAnimalTemplateFromContentSetsEveryKindOfField) {
  zevo_test::FreshApp app;
  const auto folder = app.folder() / "content" / "assets" / "Dinos";
  std::filesystem::create_directories(folder);
  {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it.
    std::ofstream(folder / "TestCarn.json") << kAnimalTemplate;
  }
  // Asset names are relative to the assets folder under this root and leave out the extension, so
  // Dinos/TestCarn finds the file written above.
  engine::assets().set_root(app.folder() / "content");
  (void)engine::type_of<TestCreature>();
  (void)engine::type_of<GetFollowBlood>();

  CreatureScene scene;
  auto loaded = engine::assets().try_load<engine::Template>("Dinos/TestCarn");
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Type names in the template are looked up in the registry, which is why the two game types are
  // registered before this point.
  engine::Node* root = engine::instantiate(scene.world, *loaded.value(), {0, 0, 20}, engine::Quat());
  ASSERT_NE(root, nullptr);
  auto* c = root->get_component<TestCreature>();
  ASSERT_NE(c, nullptr);
  engine::Node* model = root->find("Carn");

  EXPECT_EQ(c->CreatureName, "Carn");
  EXPECT_EQ(c->MaxHealth, 150.0f);
  EXPECT_EQ(c->bodyTexture, Creature::Skin::SkinB);
  EXPECT_EQ(c->eyesTexture, Creature::Eyes::Type12);
  EXPECT_TRUE(c->Herbivorous);
  EXPECT_EQ(c->RoarAniID, 4);
  EXPECT_EQ(c->Coins, 9);
  EXPECT_EQ(c->EatLayer, 3) << "left out: the default";
  // A path of "." means the object that carries the component, here the root.
  EXPECT_EQ(c->body.get(), root->get_component<engine::Body>());
  EXPECT_EQ(c->anm.get(), root->get_component<engine::Animator>());
  ASSERT_EQ(c->source.size(), 2u);
  // The source list mixes both kinds of path: entry 0 is the root's audio source, entry 1 the one
  // on the child named Carn.
  EXPECT_EQ(c->source[1].get(), model->get_component<engine::AudioSource>());
  ASSERT_EQ(c->rend.size(), 1u);
  EXPECT_EQ(c->rend[0].get(), model->get_component<engine::SkinnedMeshDrawer>());
  EXPECT_EQ(c->Head, root->find("Carn/Root"));
  EXPECT_EQ(c->FollowBlood.get(), root->get_component<GetFollowBlood>());
  ASSERT_EQ(c->PathEditor.size(), 1u);
  // Paths inside list entries start from the animal's root too, not from the entry.
  EXPECT_EQ(c->PathEditor[0]._Waypoint, root->find("Carn/Root"));
  EXPECT_EQ(c->PathEditor[0]._PathType, Creature::PathType::Run);
  EXPECT_EQ(c->PathEditor[0]._TargetAction, Creature::TargetAction::Drink);
  EXPECT_EQ(c->PathEditor[0]._Priority, 40);
  ASSERT_EQ(c->TargetEditor.size(), 1u);
  EXPECT_EQ(c->TargetEditor[0]._TargetType, Creature::TargetType::Friend);
  EXPECT_EQ(c->TargetEditor[0].MaxRange, 30);

  // The enabling step saw the data: it joined the scene and sized the animal from it.
  EXPECT_TRUE(scene.manager->HasCreature(root));
  EXPECT_EQ(c->specie, "Carn");
  // Base mass 2 at scale 1 gives 2. The hip bone 3 units up gives the withers size, and the second
  // source reaches 50 + 100 × 1 = 150.
  EXPECT_FLOAT_EQ(c->body->mass(), 2.0f);
  EXPECT_FLOAT_EQ(c->withersSize, 3.0f);
  EXPECT_FLOAT_EQ(c->source[1]->max_distance(), 150.0f);
  // The asset store is shared by the whole program, so the root is cleared to keep later tests
  // away from this folder.
  engine::assets().set_root({});
}

}  // namespace
