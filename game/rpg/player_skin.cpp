/*
 * Picks body materials and writes four colours onto them from stored values, with a colour asset
 * as fallback. The player's animal goes through LoadPlayerSkin and then LoadPlayerColor when it
 * starts; a family member waits for a LoadFamilyColor call, which copies its data and hands over
 * to DressFamily. Both paths paint through one helper that builds each store key from a channel
 * prefix and a suffix, then refresh the creature on the same node. PlayerSpiece separately gives
 * its species word to the creature on its own node.
 */
#include "game/rpg/player_skin.hpp"

#include <array>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/data/assets.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/foundation/player_prefs_key.hpp"

namespace {

// Paints each slot from the key its prefix and `suffix` make, else from the default colours.
void paint(engine::Material& mate, std::string_view suffix, const BodyColorData* defaults) {
  engine::KeyValueStore& store = engine::app().store();
  std::string key;
  for (const BodyColorChannel& slot : body_color_channels()) {
    key.assign(*slot.prefix).append(suffix);
    // A stored colour wins; without one the default is used, and with no defaults either the
    // material keeps the colour it has in that slot.
    if (store.has_key(key)) {
      mate.set_color(slot.property, PlayerPrefsKey::GetColor(store.get_string(key, "")));
    } else if (defaults) {
      mate.set_color(slot.property, defaults->*slot.fallback);
    }
  }
}

}  // namespace

const std::array<BodyColorChannel, 4>& body_color_channels() {
  // The table points at the prefix strings and the BodyColorData members, so their values are read
  // at each paint, not copied when the table is built.
  static const std::array<BodyColorChannel, 4> channels{{
      {&PlayerPrefsKey::PlayerSkin_Belly, engine::Name("_Color1"), &BodyColorData::Belly},
      {&PlayerPrefsKey::PlayerSkin_Body1, engine::Name("_Color2"), &BodyColorData::Body1},
      {&PlayerPrefsKey::PlayerSkin_Body2, engine::Name("_Color3"), &BodyColorData::Body2},
      {&PlayerPrefsKey::PlayerSkin_Detail, engine::Name("_Color4"), &BodyColorData::Detail},
  }};
  return channels;
}

void PlayerSkin::describe(engine::TypeBuilder<PlayerSkin>& t) {
  t.field("IsPlayer", &PlayerSkin::IsPlayer);
  t.field("SkinDatas", &PlayerSkin::SkinDatas);
  t.field("ColorData", &PlayerSkin::ColorData);
  t.field("BodyEffect", &PlayerSkin::BodyEffect);
  t.field("renders", &PlayerSkin::renders);
  t.field("familyNameText", &PlayerSkin::familyNameText);
}

void PlayerSkin::on_start() {
  if (!IsPlayer) return;
  if (SkinDatas.get()) LoadPlayerSkin();
  // LoadPlayerSkin must run first, because it sets selectSkin, PlayerMate and currentSkinSaveName.
  // A chosen skin without CanEditColor keeps its material's own colours; with no skin list the
  // colours go onto whatever PlayerMate already holds.
  if ((selectSkin && selectSkin->CanEditColor) || !SkinDatas.get()) LoadPlayerColor();
}

void PlayerSkin::LoadPlayerSkin() {
  const SkinDataBase* skins = SkinDatas.get();
  if (!skins) return;
  const std::string stored = engine::app().store().get_string("SelectedSkin", "");
  std::shared_ptr<const SkinData> taken;
  for (const engine::AssetRef<SkinData>& ref : skins->SkinList) {
    const SkinData* s = ref.get();
    if (s && (stored.empty() ? s->IsDefault : s->SkinSaveName == stored)) {
      taken = ref.asset;
      break;
    }
  }
  if (!taken) return;
  // The skin's templates draw with this same material, so what is painted on it shows on the body.
  PlayerMate = std::const_pointer_cast<engine::Material>(engine::assets().load<engine::Material>(taken->SkinMaterialPath));
  if (!PlayerMate) {
    engine::log_warning("PlayerSkin: the material '{}' of skin '{}' does not load", taken->SkinMaterialPath,
                        taken->SkinName);
  }
  // The default skin keeps an empty save name, so LoadPlayerColor uses the bare prefixes; a skin
  // saved as "Red" gets the prefix followed by "_Red".
  currentSkinSaveName = taken->IsDefault ? std::string() : taken->SkinSaveName;
  selectSkin = std::move(taken);
}

void PlayerSkin::LoadPlayerColor() {
  if (PlayerMate) {
    const std::string suffix = currentSkinSaveName.empty() ? std::string() : "_" + currentSkinSaveName;
    paint(*PlayerMate, suffix, ColorData.get());
  }
  RefreshCreatureMaterials();
}

// The static type picks the overload: a child passed as plain FamilyData is copied as FamilyData
// only, and familyChild_ stays empty, so UpdateName does nothing.
void PlayerSkin::LoadFamilyColor(const Home::FamilyData& data) {
  familyChild_.reset();
  familyData = std::make_shared<const Home::FamilyData>(data);
  DressFamily();
}

void PlayerSkin::LoadFamilyColor(const Home::ChildData& data) {
  familyChild_ = std::make_shared<const Home::ChildData>(data);
  familyData = familyChild_;
  DressFamily();
}

void PlayerSkin::DressFamily() {
  std::shared_ptr<engine::Material> mate = std::const_pointer_cast<engine::Material>(familyData->SkinMaterial());
  if (!mate) {
    engine::log_warning("PlayerSkin: the family material '{}' does not load; member {} keeps its body colours",
                        familyData->SkinMaterialPath(), familyData->ID);
  } else {
    for (const engine::Handle<engine::SkinnedMeshDrawer>& h : renders) {
      if (engine::SkinnedMeshDrawer* r = h.get()) r->set_material(mate);
    }
  }
  // PlayerMate becomes null too when the material failed to load, and SetColor then does nothing.
  PlayerMate = mate;
  SetColor(PlayerMate.get(), familyData->ID);
  RefreshCreatureMaterials();
}

void PlayerSkin::SetColor(engine::Material* mate, std::string_view Id) const {
  if (mate) paint(*mate, Id, ColorData.get());
}

void PlayerSkin::UpdateColor(std::string_view id) {
  if (IsPlayer || !familyData || familyData->ID != id) return;
  for (const engine::Handle<engine::SkinnedMeshDrawer>& h : renders) {
    if (engine::SkinnedMeshDrawer* r = h.get()) SetColor(r->material(), familyData->ID);
  }
}

void PlayerSkin::UpdateName() {
  engine::UiText* text = familyNameText.get();
  if (text && familyChild_) text->set_text(familyChild_->ChildName());
}

void PlayerSkin::RefreshCreatureMaterials() {
  Creature* creature = node().get_component<Creature>();
  if (creature && creature->enabled()) creature->CachRendMaterials();
}

void PlayerSpiece::describe(engine::TypeBuilder<PlayerSpiece>& t) { t.field("SpecieName", &PlayerSpiece::SpecieName); }

void PlayerSpiece::on_start() {
  if (Creature* creature = node().get_component<Creature>()) creature->specie = SpecieName;
}
