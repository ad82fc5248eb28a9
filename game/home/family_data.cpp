/*
 * Describes the partner, child and building-group records to the type system, with load checks for
 * the last two, and maps the changing values of a family member to keys of the application's
 * key-value store. The setters are const because they write to the store and leave the record
 * untouched, so an asset never carries progress. Records with the same ID share the values whose
 * keys contain it, and changing an ID cuts a member off from what it has saved. Flags are written
 * as 1 or 0, and any nonzero value reads as true.
 */
#include "game/home/family_data.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/data/assets.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/ui_sprite.hpp"

namespace Home {

namespace {

engine::KeyValueStore& store() { return engine::app().store(); }

}  // namespace

void FamilyData::describe(engine::TypeBuilder<FamilyData>& t) {
  t.field("ID", &FamilyData::ID);
  t.field("icon", &FamilyData::icon);
  t.field("SkinMaterialName", &FamilyData::SkinMaterialName);
}

bool FamilyData::IsFollow() const { return store().get_int("Follow_" + ID, 1) != 0; }
void FamilyData::SetIsFollow(bool follow) const { store().set_int("Follow_" + ID, follow ? 1 : 0); }
std::string FamilyData::PartnerName() const { return store().get_string("Home_PartnerName", "Partner"); }
void FamilyData::SetPartnerName(const std::string& name) const { store().set_string("Home_PartnerName", name); }

std::shared_ptr<const engine::Material> FamilyData::SkinMaterial() const {
  return engine::assets().load<engine::Material>(SkinMaterialPath());
}

void ChildData::describe(engine::TypeBuilder<ChildData>& t) {
  t.field("RequireLevel", &ChildData::RequireLevel);
  t.field("BreedPrice", &ChildData::BreedPrice);
  t.field("LevelExp", &ChildData::LevelExp);
  // The growth loop takes the current level's entry until less is left: a missing entry would be read
  // past the table, and one of 0 or less would never let the loop end.
  t.check([](const ChildData& v) -> std::optional<std::string> {
    // A longer table passes, but 10 entries for 11 levels are refused. The returned text is the
    // reason for the refusal, and nullopt accepts the record.
    if (v.LevelExp.size() < static_cast<std::size_t>(kLevels)) {
      return fmt::format("LevelExp has {} entries; a child needs one for each of its {} levels", v.LevelExp.size(),
                         kLevels);
    }
    // Entries beyond kLevels are tested too, since LevelExpOf can return them for a higher level.
    for (std::size_t i = 0; i < v.LevelExp.size(); ++i) {
      if (v.LevelExp[i] <= 0) {
        return fmt::format("LevelExp entry {} (level {}) is {}; each level needs more than 0", i, i + 1, v.LevelExp[i]);
      }
    }
    return std::nullopt;
  });
}

bool ChildData::IsBought() const { return store().get_int("Home_ChildID_" + ID, 0) != 0; }
void ChildData::MarkBought() const { store().set_int("Home_ChildID_" + ID, 1); }
int ChildData::Level() const { return store().get_int("Home_ChildLevel_" + ID, 1); }
void ChildData::SetLevel(int level) const { store().set_int("Home_ChildLevel_" + ID, level); }
float ChildData::Exp() const { return store().get_float("Home_ChildExp_" + ID, 0.0f); }
void ChildData::SetExp(float exp) const { store().set_float("Home_ChildExp_" + ID, exp); }
bool ChildData::IsEgg() const { return store().get_int("Home_ChildEgg_" + ID, 0) != 0; }
void ChildData::SetIsEgg(bool egg) const { store().set_int("Home_ChildEgg_" + ID, egg ? 1 : 0); }
std::string ChildData::EggTime() const { return store().get_string("Home_ChildEggTime_" + ID); }
void ChildData::SetEggTime(const std::string& time) const { store().set_string("Home_ChildEggTime_" + ID, time); }
std::string ChildData::ChildName() const { return store().get_string("Home_ChildName_" + ID); }
void ChildData::SetChildName(const std::string& name) const { store().set_string("Home_ChildName_" + ID, name); }

int ChildData::LevelExpOf(int level) const {
  // This has to return before the clamp: with no entries the bounds would be 1 and 0, which
  // std::clamp does not allow, and there would be nothing to index.
  if (LevelExp.empty()) return 0;
  const int last = static_cast<int>(LevelExp.size());
  // With the default 11 entries, level 0 reads entry 0 (100), level 3 reads entry 2 (400) and
  // level 15 reads entry 10 (5000).
  return LevelExp[static_cast<std::size_t>(std::clamp(level, 1, last) - 1)];
}

void GroupData::describe(engine::TypeBuilder<GroupData>& t) {
  t.field("max_number", &GroupData::max_number);
  t.field("group_id", &GroupData::group_id);
  t.field("title", &GroupData::title);
  t.field("icon", &GroupData::icon);
  t.check([](const GroupData& v) -> std::optional<std::string> {
    // A limit of 0 is accepted. The home screen counts the preview as well, so 0 blocks placing in
    // that category.
    if (v.max_number < 0) return fmt::format("max_number {} is below 0", v.max_number);
    return std::nullopt;
  });
}

}  // namespace Home
