#pragma once
// The skin and the four body colours of an animal the player owns: the player's own animal (the
// selected skin's material, painted from the stored colours) and the family members the home base
// spawns (each member's own material and colours, and a child's name tag). The colours are written by
// the skin screen; here they are only read and applied.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/name.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/foundation/data_assets.hpp"
#include "game/home/family_data.hpp"

// One body colour channel: the key prefix its colour is stored under, the material colour it paints
// and the default it falls back to. Belly, body 1, body 2, detail: the order the body shader, the
// playable animal and the skin screen share.
struct BodyColorChannel {
  const std::string* prefix;
  engine::Name property;
  engine::Color BodyColorData::* fallback;
};
const std::array<BodyColorChannel, 4>& body_color_channels();

class PlayerSkin : public engine::Component {
  ZEVO_COMPONENT(PlayerSkin, engine::Component)
  static void describe(engine::TypeBuilder<PlayerSkin>& t);

  bool IsPlayer = true;
  engine::AssetRef<SkinDataBase> SkinDatas;
  engine::AssetRef<BodyColorData> ColorData;
  // The body material whose colours are set.
  std::shared_ptr<engine::Material> PlayerMate;
  // An optional effect on the animal that the home screen switches with its camera state.
  engine::Handle<engine::Node> BodyEffect;
  // A family member's body drawers.
  std::vector<engine::Handle<engine::SkinnedMeshDrawer>> renders;
  // The family member shown (a copy of its data asset), none on the player's animal.
  std::shared_ptr<const Home::FamilyData> familyData;
  engine::Handle<engine::UiText> familyNameText;
  std::string currentSkinSaveName;
  std::shared_ptr<const SkinData> selectSkin;

  void on_start() override;

  // Takes the skin "SelectedSkin" names (empty: the list's default one) and its material. A name no
  // listed skin has changes nothing.
  void LoadPlayerSkin();
  // Paints PlayerMate from the stored colours of the current skin, else the default colours.
  void LoadPlayerColor();
  // Dresses a spawned family member in its skin material and colours.
  void LoadFamilyColor(const Home::FamilyData& data);
  void LoadFamilyColor(const Home::ChildData& data);
  // Paints `mate` with the colours stored under each slot's prefix followed directly by `Id`.
  void SetColor(engine::Material* mate, std::string_view Id) const;
  // Repaints a family member's drawers when `id` is its own; nothing on the player's animal.
  void UpdateColor(std::string_view id);
  // A child's name tag shows its stored name; nothing for the partner.
  void UpdateName();

 private:
  void DressFamily();
  void RefreshCreatureMaterials();
  std::shared_ptr<const Home::ChildData> familyChild_;
};

// Gives the animal of its object its species word.
class PlayerSpiece : public engine::Component {
  ZEVO_COMPONENT(PlayerSpiece, engine::Component)
  static void describe(engine::TypeBuilder<PlayerSpiece>& t);

  std::string SpecieName;

  void on_start() override;
};
