#pragma once
// The family members' data assets: the partner (a FamilyData) and the children (ChildData). The
// assets hold the fixed design values; everything that changes in play (bought, hatched, level,
// experience, name, follow switch) lives in the key-value store under a prefix and the member's ID,
// read and written at once, never cached.

#include <string>
#include <vector>

#include "engine/scene/type.hpp"

namespace Home {

struct FamilyData {
  ZEVO_RECORD(FamilyData)
  static void describe(engine::TypeBuilder<FamilyData>& t);

  std::string ID;                // suffix of every key of this member
  std::string SkinMaterialName;  // under "HomeMaterials/"

  // "Follow_" + ID, default 1: the member walks with the player into the game scene.
  bool IsFollow() const;
  void SetIsFollow(bool follow) const;
  // Resource path of the member's skin material.
  std::string SkinMaterialPath() const { return "HomeMaterials/" + SkinMaterialName; }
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
  // "Home_ChildName_" + ID, default empty.
  std::string ChildName() const;
  void SetChildName(const std::string& name) const;
};

}  // namespace Home
