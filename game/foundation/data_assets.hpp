#pragma once
// The data assets several subsystems read: a species' encyclopedia entry, a map, the player's
// placement on a map, the skins and the default body colours. Plain records read from content; only
// a skin's lock and rewarded-video progress live in the key-value store. Field names are the ones the
// asset data uses, spelled exactly so (`Postion` included). Pictures are asset paths of sprites.

#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/type.hpp"

struct ZevoInfo {
  ZEVO_RECORD(ZevoInfo)
  static void describe(engine::TypeBuilder<ZevoInfo>& t);

  std::string zevoName;
  std::string zevoNameTerm;
  std::string diet = "Herbivore";
  float bodyLength = 5.0f;
  int damageMult = 5;
  int armorMult = 5;
  int riskFactor = 1;
  std::string description;
  std::string zevoDescriptionTerm;
  engine::Vec3 BodyScale = engine::Vec3::one();
  engine::Vec3 BodyRotate;
  std::string image;
};

struct MapData {
  ZEVO_RECORD(MapData)
  static void describe(engine::TypeBuilder<MapData>& t);

  int SceneId = 1;
  std::string NameTerm;
  bool IsDefault = false;
  int RequireLevel = 0;
  int UnlockPrice_Coin = 0;
  int UnlockPrice_Gem = 0;
  std::string MapSprite;
};

struct ZevoSceneData {
  ZEVO_RECORD(ZevoSceneData)
  static void describe(engine::TypeBuilder<ZevoSceneData>& t);

  engine::Vec3 Postion;
  engine::Vec3 Rotation;
  engine::Vec3 Scale = engine::Vec3::one();
};

struct SkinData {
  ZEVO_RECORD(SkinData)
  static void describe(engine::TypeBuilder<SkinData>& t);

  std::string SkinName;
  std::string SkinNameTerm;
  std::string SkinSaveName;
  std::string SkinDescription;
  std::string SkinIconPath;
  std::string SkinMaterialPath;
  std::string PrefabPreparePath;
  std::string PrefabMainPath;
  std::string PrefabUIPath;
  int Price = 0;
  bool CanEditColor = false;
  bool CanTrialByAd = false;
  int RequiredAdCount = 1;
  bool IsLock = false;
  bool IsDefault = false;

  std::string AdWatchedKey() const { return "SkinAdWatched_" + SkinSaveName; }
  std::string AdUnlockedKey() const { return "SkinAdUnlocked_" + SkinSaveName; }
  int WatchedAdCount() const;
  bool IsAdUnlocked() const;
  int RemainingAdCount() const;
  // Counts one watched video, unlocks at the required count, and flushes the store at once.
  void AddWatchedAd() const;
  bool IsLocked() const;
  void SetIsLocked(bool locked) const;  // stored inverted under "SkinLocked_" + save name
};

struct SkinDataBase {
  ZEVO_RECORD(SkinDataBase)
  static void describe(engine::TypeBuilder<SkinDataBase>& t);

  std::vector<engine::AssetRef<SkinData>> SkinList;
  // The first skin marked default, or null.
  const SkinData* DefaultSkin() const;
};

struct BodyColorData {
  ZEVO_RECORD(BodyColorData)
  static void describe(engine::TypeBuilder<BodyColorData>& t);

  engine::Color Belly = engine::Color::white();
  engine::Color Body1 = engine::Color::white();
  engine::Color Body2 = engine::Color::white();
  engine::Color Detail = engine::Color::white();
};

// Touches every type of this file so content can name them.
void RegisterFoundationDataTypes();
