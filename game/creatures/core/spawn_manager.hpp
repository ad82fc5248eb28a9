#pragma once
// The scene's shared spawner: heads-up prompts and kill toasts, effects from resources, damage
// numbers, pickup icon flights, loot and spawn points, and the player's family. Visual pieces come
// from the shared pool "EffectPool" or from resources by path.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/kits/pool.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/routine.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "game/home/family_data.hpp"

class Creature;
class Manager;
class SpawnManager;

// Where a species may appear.
enum class MoveType : int { Walk = 0, Swim = 1, Both = 2 };
ZEVO_ENUM(MoveType, {"Walk", 0}, {"Swim", 1}, {"Both", 2})

// The population record of one species of the scene.
struct DinosState {
  ZEVO_RECORD(DinosState)
  static void describe(engine::TypeBuilder<DinosState>& t);

  std::string ZevoName;  // template "Dinos/<name>" and the name of its sub-pool
  int MinNumber = 1;     // population target; the pool culls its parked animals down to it
  int MaxNumber = 5;
  bool rndSkin = true;
  bool rndSize = false;
  int CurrentNumber = 0;  // spawned and not yet returned
  float SpawnSize = -1.0f;  // uniform scale of spawned animals when > 0
  MoveType ZevoMoveType = MoveType::Walk;
  bool IsRandomPoint = true;  // around the camera; false: around SpawnerPoints
  bool rndSetting = false;
  bool IsPoolCreated = false;
  bool IsAutoHide = false;
  std::vector<engine::Handle<engine::Node>> SpawnerPoints;
};

// Which population record a spawned animal counts in: set when the population spawns it, cleared
// when it is counted down, so an animal is counted down once per spawn and only in its own record,
// whatever its name holds.
class SpawnedZevo : public engine::Component {
  ZEVO_COMPONENT(SpawnedZevo, engine::Component)
  static void describe(engine::TypeBuilder<SpawnedZevo>& t);

  engine::Handle<SpawnManager> Owner;
  int Index = -1;  // into Owner's Dinos
  bool Counted = false;
};

class SpawnManager : public engine::Component {
  ZEVO_COMPONENT(SpawnManager, engine::Component)
  static void describe(engine::TypeBuilder<SpawnManager>& t);

  // The spawner of the current scene; tests false while the scene has none.
  static inline engine::Handle<SpawnManager> Instance;

  // Channel values written as 0..255, as the palette is usually given.
  static constexpr engine::Color Rgb255(float r, float g, float b, float a = 255.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }

  // ---- scene data ----
  engine::Handle<engine::UiCanvas> UICanvas;  // the heads-up canvas
  engine::Handle<engine::Node> PickUps;       // holds the prompt toasts
  engine::Handle<engine::Node> PickBlood;     // holds the damage numbers
  // Heads-up targets of the pickup icon flights.
  engine::Handle<engine::Node> BagPos;
  engine::Handle<engine::Node> CoinPos;
  engine::Handle<engine::Node> ZevoPos;
  engine::Handle<engine::Node> PlayerTrans;
  // The player's family: the partner and the children, spawned around PlayerTrans at the start.
  engine::AssetRef<Home::FamilyData> PartnerDinos;
  std::vector<engine::AssetRef<Home::ChildData>> YoungDinos;
  // Every spawn point's x and z lie in [MinPos, MaxPos].
  float MinPos = 100.0f;
  float MaxPos = 1945.0f;

  // Toast colours of the header and description texts and their outlines. They carry over from one
  // toast to the next: a kind that does not set one keeps the previous toast's.
  engine::Color _c = engine::Color::white();
  engine::Color _cStroke = Rgb255(255, 255, 255, 0);
  engine::Color _cDesc = engine::Color::white();
  engine::Color _cDescStroke = Rgb255(255, 255, 255, 0);
  engine::Color colorOrange = Rgb255(253, 82, 21);
  engine::Color colorGreen = Rgb255(0, 197, 85);
  engine::Color colorBlue = Rgb255(50, 100, 170);
  engine::Color colorYellow = Rgb255(255, 210, 84);
  engine::Color colorRed = Rgb255(188, 28, 28);
  engine::Color colorPink = Rgb255(255, 85, 213);
  engine::Color colorPurple = Rgb255(177, 35, 172);

  // ---- population settings ----
  float StartSpawnTime = 1.0f;
  float SpawnTime = 15.0f;
  float RandomMinDistance = 50.0f;
  float RandomMaxDistance = 300.0f;
  float MinDistanceInView = 100.0f;  // a spawn closer than this lies outside the camera's view
  float SpawnSize = 200.0f;          // half width of the square around a spawner point
  std::vector<DinosState> Dinos;

  // ---- population state ----
  float cameraAngle = 30.0f;  // half the horizontal field of view, degrees
  int SpawnerNumber = 0;      // spawn routines waiting; spaces their start 0.5 s apart
  engine::Handle<Manager> mainManager;
  engine::Handle<Manager> CreatureManager;
  engine::Handle<Creature> playerCreature;
  engine::Handle<engine::Node> cameraTrans;
  engine::Vec3 SetVec, SetVec2, spawnDirection;
  engine::Vec3 viewportPoint;
  bool IsInit = false;

  // ---- working state ----
  // Game time of the last kill toast and the current streak; a kill toast within 10 s of the last
  // one extends the streak.
  float killTime = -1000.0f;
  int killNumber = 0;
  engine::Vec3 PickVec;  // start of the last icon flight, in canvas units
  engine::Handle<engine::Pool> EffectPool;
  engine::Handle<engine::Camera> mainCamera;

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

  // A prompt toast of `pickUpName`'s kind; the texts are already translated, an empty one hides its
  // line. `icon` names a sprite asset shown above the texts (empty: none). The sound is an interface
  // sound name (empty: none) and plays even when no toast can be shown.
  void SpawnUI(std::string_view pickUpName, std::string_view pickUpHeader, std::string_view pickUpDescription,
               std::string_view pickUpSound, std::string_view icon = {});
  // Instantiates the effect template at the resource path `path` at `pos`, unrotated and unparented.
  // Null (logged by the data layer) when the template cannot be loaded.
  engine::Node* SpawnEffect(engine::Vec3 pos, std::string_view path);
  // Flies the icon of a pickup ("Zevo", "Coin" or "Item") from the screen point of `pickPos` to its
  // heads-up element; nothing outside a game scene's screen.
  void SpawnPickEffect(std::string_view pickName, engine::Vec3 pickPos);
  // A damage number rising `offset` (+0.5) above `followPos` for one second.
  void SpawnBloodDecreased(engine::Vec3 followPos, float offset, float value);
  // The loot of a kill, ahead of the player; `health` is the killed animal's maximum health.
  void SpawnInventoryItems(float health);
  // A point on the ground or the water within `range` of `center` (x and z), clamped into the map.
  engine::Vec3 GetSpawnPos(engine::Vec3 center, float range);
  // Returns a spawned animal to its pool and counts it down in the record it was spawned for.
  void DespawnCall(engine::Transform* obj);

  // ---- family ----
  // The partner and the children by the scene kind and the stored family state; run by the start
  // step.
  void SpawnFamily();
  // A child near the player (within 20), or at `pos`: a follower of the player, never auto-hidden,
  // named and coloured after `data`. Its Child component is left to the caller. Null when the child
  // template cannot be made.
  engine::Transform* SpawnChild(const Home::ChildData& data);
  engine::Transform* SpawnChild(const Home::ChildData& data, engine::Vec3 pos);

  // ---- population ----
  // The refill, every SpawnTime seconds in a game scene.
  void RespawnRange();
  // Whether the player's medium allows the species now (in water: no walkers; on ground: no swimmers).
  bool CanSpawnZevo(const DinosState& Zevo) const;
  void CreateSpeciesPool(const std::string& zevoName, int minNumber);
  // Starts the missing spawns of the species at `index`, whatever the player's medium.
  void RespawnEnter(int index);
  // Counts one animal of the first species whose name occurs in `zevoName` down (not below 0).
  void ResetDinosNumber(std::string_view zevoName);
  // Makes sure `number` animals of the first species whose name occurs in `Name` exist.
  void QuestSpawner(std::string_view Name, int number);
  bool IsInView(engine::Vec3 position);
  static float CalculateHorizontalFOV(float verticalFOV, float aspectRatio);
  // The spawn routine of one animal of Dinos[index] and its set-up over the next frames. Routines
  // take the species by index: the record lives in Dinos and keeps changing while they wait.
  engine::Routine SpawnerDinos(int index, bool isQuest, int questNumber);
  engine::Routine SetZevoState(std::string zevoName, engine::Handle<engine::Node> spawncreature, int index);

  // The shared effect pool and the main camera, found again when the kept ones are gone.
  engine::Pool* EffectPoolNow();
  engine::Camera* MainCameraNow();

 private:
  static void DescribePopulation(engine::TypeBuilder<SpawnManager>& t);
  // A spawn point for the species, or false after 5 failed tries.
  bool FindSpawnPoint(const DinosState& state, engine::Vec3& out);
  engine::Vec3 AroundCamera(float distance, float yaw) const;
  // The player's object: what family members befriend and gather around.
  engine::Node* PlayerObject() const;
  bool InGameScene() const;
};
