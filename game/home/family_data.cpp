#include "game/home/family_data.hpp"

#include "engine/platform/application.hpp"

namespace Home {

namespace {

engine::KeyValueStore& store() { return engine::app().store(); }

}  // namespace

void FamilyData::describe(engine::TypeBuilder<FamilyData>& t) {
  t.field("ID", &FamilyData::ID);
  t.field("SkinMaterialName", &FamilyData::SkinMaterialName);
}

bool FamilyData::IsFollow() const { return store().get_int("Follow_" + ID, 1) != 0; }
void FamilyData::SetIsFollow(bool follow) const { store().set_int("Follow_" + ID, follow ? 1 : 0); }

void ChildData::describe(engine::TypeBuilder<ChildData>& t) {
  t.field("RequireLevel", &ChildData::RequireLevel);
  t.field("BreedPrice", &ChildData::BreedPrice);
  t.field("LevelExp", &ChildData::LevelExp);
}

bool ChildData::IsBought() const { return store().get_int("Home_ChildID_" + ID, 0) != 0; }
void ChildData::MarkBought() const { store().set_int("Home_ChildID_" + ID, 1); }
int ChildData::Level() const { return store().get_int("Home_ChildLevel_" + ID, 1); }
void ChildData::SetLevel(int level) const { store().set_int("Home_ChildLevel_" + ID, level); }
float ChildData::Exp() const { return store().get_float("Home_ChildExp_" + ID, 0.0f); }
void ChildData::SetExp(float exp) const { store().set_float("Home_ChildExp_" + ID, exp); }
bool ChildData::IsEgg() const { return store().get_int("Home_ChildEgg_" + ID, 0) != 0; }
void ChildData::SetIsEgg(bool egg) const { store().set_int("Home_ChildEgg_" + ID, egg ? 1 : 0); }
std::string ChildData::ChildName() const { return store().get_string("Home_ChildName_" + ID); }
void ChildData::SetChildName(const std::string& name) const { store().set_string("Home_ChildName_" + ID, name); }

}  // namespace Home
