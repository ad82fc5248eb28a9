#pragma once
// Developer tool: edits localisation term sources from inspector flags. Each flag that is set runs
// its action once at the next frame step and is cleared first, so a tick in the inspector is one
// edit.

#include <string>

#include "engine/core/handle.hpp"
#include "engine/kits/localization.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "game/foundation/data_assets.hpp"

class TestEditLanguage : public engine::Component {
  ZEVO_COMPONENT(TestEditLanguage, engine::Component)
  static void describe(engine::TypeBuilder<TestEditLanguage>& t);

  bool IsEditSingle = false;
  bool IsEditSkinData = false;
  bool IsDeleteAll = false;
  bool IsStartAutoTranslate = false;
  engine::Handle<engine::LanguageSource> SourseSceneAsset;
  engine::AssetRef<engine::LanguageSourceAsset> SourseAsset;
  engine::AssetRef<SkinDataBase> DataBase;
  std::string SingleTerm;
  std::string SingleTermData;

  void on_frame() override;

  // Adds `term` to the term source asset with `data` as its first-language text; a term it has
  // already is left as it is (with a warning).
  void SetData(std::string term, std::string data);
  // Makes the scene source's terms exactly the skin name terms of the skin database: removes the
  // others and adds the missing ones, each with the skin's short name as its text.
  void SetSkinData();
  // Removes from the scene source every term numbered above 20 ("T_21"); stops with an error at the
  // first term without a number, keeping the removals made before it.
  void DeleteAll();
  // Placeholders the scene data may bind; they do nothing.
  void StartTranslate() {}
  void SetOtherData() {}
};
