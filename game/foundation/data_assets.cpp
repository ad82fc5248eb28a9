/*
 * Describes the game's data records to the type system and keeps the lock state of skins. A
 * SkinData asset holds only the rules; the player's progress lives in the application's store,
 * which is why the methods that change it are const. Watched ads raise a counter, the counter sets
 * an unlock flag, and IsLocked combines that flag with the skin's own stored entry.
 */
#include "game/foundation/data_assets.hpp"

#include <algorithm>

#include "engine/platform/application.hpp"

void ZevoInfo::describe(engine::TypeBuilder<ZevoInfo>& t) {
  t.field("zevoName", &ZevoInfo::zevoName);
  t.field("zevoNameTerm", &ZevoInfo::zevoNameTerm);
  t.field("diet", &ZevoInfo::diet);
  t.field("bodyLength", &ZevoInfo::bodyLength);
  t.field("damageMult", &ZevoInfo::damageMult);
  t.field("armorMult", &ZevoInfo::armorMult);
  t.field("riskFactor", &ZevoInfo::riskFactor);
  t.field("description", &ZevoInfo::description);
  t.field("zevoDescriptionTerm", &ZevoInfo::zevoDescriptionTerm);
  t.field("BodyScale", &ZevoInfo::BodyScale);
  t.field("BodyRotate", &ZevoInfo::BodyRotate);
  t.field("image", &ZevoInfo::image);
}

void MapData::describe(engine::TypeBuilder<MapData>& t) {
  t.field("SceneId", &MapData::SceneId);
  t.field("NameTerm", &MapData::NameTerm);
  t.field("IsDefault", &MapData::IsDefault);
  t.field("RequireLevel", &MapData::RequireLevel);
  t.field("UnlockPrice_Coin", &MapData::UnlockPrice_Coin);
  t.field("UnlockPrice_Gem", &MapData::UnlockPrice_Gem);
  t.field("MapSprite", &MapData::MapSprite);
}

void ZevoSceneData::describe(engine::TypeBuilder<ZevoSceneData>& t) {
  t.field("Postion", &ZevoSceneData::Postion);
  t.field("Rotation", &ZevoSceneData::Rotation);
  t.field("Scale", &ZevoSceneData::Scale);
}

void SkinData::describe(engine::TypeBuilder<SkinData>& t) {
  t.field("SkinName", &SkinData::SkinName);
  t.field("SkinNameTerm", &SkinData::SkinNameTerm);
  t.field("SkinSaveName", &SkinData::SkinSaveName);
  t.field("SkinDescription", &SkinData::SkinDescription);
  t.field("SkinIconPath", &SkinData::SkinIconPath);
  t.field("SkinMaterialPath", &SkinData::SkinMaterialPath);
  t.field("PrefabPreparePath", &SkinData::PrefabPreparePath);
  t.field("PrefabMainPath", &SkinData::PrefabMainPath);
  t.field("PrefabUIPath", &SkinData::PrefabUIPath);
  t.field("Price", &SkinData::Price);
  t.field("CanEditColor", &SkinData::CanEditColor);
  t.field("CanTrialByAd", &SkinData::CanTrialByAd);
  t.field("RequiredAdCount", &SkinData::RequiredAdCount);
  t.field("IsLock", &SkinData::IsLock);
  t.field("IsDefault", &SkinData::IsDefault);
}

int SkinData::WatchedAdCount() const { return engine::app().store().get_int(AdWatchedKey(), 0); }
bool SkinData::IsAdUnlocked() const { return engine::app().store().get_int(AdUnlockedKey(), 0) == 1; }
// Clamped at zero, since the counter can go on past the required number.
int SkinData::RemainingAdCount() const { return std::max(0, RequiredAdCount - WatchedAdCount()); }

void SkinData::AddWatchedAd() const {
  auto& store = engine::app().store();
  const int watched = WatchedAdCount() + 1;
  store.set_int(AdWatchedKey(), watched);
  // With three ads required, the third call sets the flag. IsAdUnlocked reads only this flag, so
  // the skin stays unlocked even if RequiredAdCount is raised later.
  if (watched >= RequiredAdCount) store.set_int(AdUnlockedKey(), 1);
  store.flush();
}

// A skin without IsLock is open whatever the store says. Otherwise either unlock is enough: the
// stored entry, or the ad flag while CanTrialByAd is set.
bool SkinData::IsLocked() const {
  if (!IsLock) return false;
  if (engine::app().store().get_int("SkinLocked_" + SkinSaveName, 0) == 1) return false;
  if (CanTrialByAd && IsAdUnlocked()) return false;
  return true;
}

void SkinData::SetIsLocked(bool locked) const {
  // The stored value is the reverse of the key's name: 1 means unlocked. A missing entry reads as
  // 0, so a skin starts out locked.
  engine::app().store().set_int("SkinLocked_" + SkinSaveName, locked ? 0 : 1);
}

void SkinDataBase::describe(engine::TypeBuilder<SkinDataBase>& t) { t.field("SkinList", &SkinDataBase::SkinList); }

// The first entry marked as default wins, and empty entries are skipped. Callers must expect null
// when none is marked.
const SkinData* SkinDataBase::DefaultSkin() const {
  for (const auto& s : SkinList) {
    if (s && s->IsDefault) return s.get();
  }
  return nullptr;
}

void BodyColorData::describe(engine::TypeBuilder<BodyColorData>& t) {
  t.field("Belly", &BodyColorData::Belly);
  t.field("Body1", &BodyColorData::Body1);
  t.field("Body2", &BodyColorData::Body2);
  t.field("Detail", &BodyColorData::Detail);
}

// Names each record type described above once; a new one needs its own line here.
void RegisterFoundationDataTypes() {
  engine::type_of<ZevoInfo>();
  engine::type_of<MapData>();
  engine::type_of<ZevoSceneData>();
  engine::type_of<SkinData>();
  engine::type_of<SkinDataBase>();
  engine::type_of<BodyColorData>();
}
