#pragma once
// A content root of its own for item tests: item definitions, templates and scenes written by the
// test, with a fresh definition table; the previous root and an empty table come back afterwards.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/audio/audio_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/localization.hpp"
#include "game/game_types.hpp"
#include "game/rpg/scriptable_item.hpp"
#include "tests/support/source_path.hpp"

namespace zevo_test {

// The repository's own content folder.
inline std::filesystem::path RepositoryContent() { return SourcePath(__FILE__).parent_path() / "../../../content"; }

class ItemContent {
 public:
  ItemContent() {
    register_game_types();
    // The definitions name their sounds, which load as clips as they do in the game.
    engine::register_audio_types();
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("zevo-items-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "assets");
    previous_ = engine::assets().root();
    engine::assets().set_root(root_);
    ScriptableItem::ClearCache();
  }
  ~ItemContent() {
    ScriptableItem::ClearCache();
    engine::assets().set_root(previous_);
    engine::Localization::instance().reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ItemContent(const ItemContent&) = delete;
  ItemContent& operator=(const ItemContent&) = delete;

  // assets/<path>.json
  void Asset(const std::string& path, const std::string& json) { WriteFile("assets/" + path + ".json", json); }
  // scenes/<name>.json
  void Scene(const std::string& name, const std::string& json) { WriteFile("scenes/" + name + ".json", json); }
  // A plain definition under "Inventory".
  void Definition(const std::string& name, int maxStack, const std::string& more = "") {
    Asset("Inventory/" + name, R"({"type": "ScriptableItem", "maxStack": )" + std::to_string(maxStack) +
                                   R"(, "toolTip_Term_Name": "Item_)" + name + "\"" + more + "}");
  }
  // The English tables of the game's own content.
  static void LoadEnglish() {
    engine::Localization& texts = engine::Localization::instance();
    texts.reset();
    texts.load_folder(RepositoryContent() / "assets" / "Localization");
    texts.set_language("English");
  }

  const std::filesystem::path& root() const { return root_; }

 private:
  void WriteFile(const std::string& relative, const std::string& text) {
    const auto file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::filesystem::path root_, previous_;
};

}  // namespace zevo_test
