#pragma once
// The family members' data assets: the partner (a FamilyData) and the children (ChildData). The
// assets hold the fixed design values; everything that changes in play (bought, hatched, level,
// experience, name, follow switch) lives in the key-value store under a prefix and the member's ID,
// read and written at once, never cached.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/asset_ref.hpp"
#include "engine/scene/type.hpp"

namespace engine {
class Material;
struct UiSprite;
}  // namespace engine

namespace Home {

struct FamilyData {
  ZEVO_RECORD(FamilyData)
  static void describe(engine::TypeBuilder<FamilyData>& t);

  std::string ID;                           // suffix of every key of this member
  engine::AssetRef<engine::UiSprite> icon;  // the member's picture
  std::string SkinMaterialName;             // under "HomeMaterials/"

  // "Follow_" + ID, default 1: the member walks with the player into the game scene.
  bool IsFollow() const;
  void SetIsFollow(bool follow) const;
  // "Home_PartnerName", default "Partner". The key has no ID part: every member reads and writes the
  // one partner name.
  std::string PartnerName() const;
  void SetPartnerName(const std::string& name) const;
  // Resource path of the member's skin material.
  std::string SkinMaterialPath() const { return "HomeMaterials/" + SkinMaterialName; }
  // The material at SkinMaterialPath(), asked of the asset store on every read (none when it does
  // not load).
  std::shared_ptr<const engine::Material> SkinMaterial() const;
};

struct ChildData : FamilyData {
  ZEVO_RECORD_BASE(ChildData, FamilyData)
  static void describe(engine::TypeBuilder<ChildData>& t);

  static constexpr int kLevels = 11;

  int RequireLevel = 0;
  int BreedPrice = 500;
  // Experience needed to pass each child level, entry level - 1.
  std::vector<int> LevelExp{100, 200, 400, 600, 1000, 1500, 2000, 3000, 4000, 5000, 5000};

  // "Home_ChildID_" + ID, default 0. Buying is for good: the key is never set back.
  bool IsBought() const;
  void MarkBought() const;
  // "Home_ChildLevel_" + ID, default 1.
  int Level() const;
  void SetLevel(int level) const;
  // "Home_ChildExp_" + ID, default 0: the experience collected within the current level.
  float Exp() const;
  void SetExp(float exp) const;
  // "Home_ChildEgg_" + ID, default 0: laid and not hatched.
  bool IsEgg() const;
  void SetIsEgg(bool egg) const;
  // "Home_ChildEggTime_" + ID, default empty: the local time the egg was laid. Hatching leaves it;
  // only a new laying overwrites it.
  std::string EggTime() const;
  void SetEggTime(const std::string& time) const;
  // "Home_ChildName_" + ID, default empty.
  std::string ChildName() const;
  void SetChildName(const std::string& name) const;

  // The experience needed to pass `level`; a level outside the table reads its nearest end (0 for an
  // empty table).
  int LevelExpOf(int level) const;
};

// A category of building pieces.
struct GroupData {
  ZEVO_RECORD(GroupData)
  static void describe(engine::TypeBuilder<GroupData>& t);

  int max_number = 20;                      // the most pieces of the category that may stand placed at once
  std::string group_id;                     // the category text of the pieces it groups
  std::string title;                        // caption
  engine::AssetRef<engine::UiSprite> icon;  // shown on the category button
};

}  // namespace Home
