// Localisation tables, lookups that tell missing from empty, parameters, and the component that
// localises texts and images on activation and when the language changes.

#include "engine/kits/localization.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "tests/support/source_path.hpp"

namespace ui_test {

// Puts the ordinal of its day into the translation being shown, as a modify-translation binding.
class DayCallback : public engine::Component {
  ZEVO_COMPONENT(DayCallback, engine::Component)
  static void describe(engine::TypeBuilder<DayCallback>& t) { t.method("OnModify", &DayCallback::OnModify); }
  std::string day_term = "Number_1";
  // Reached by name through the binding in the test below. It edits the string being shown in
  // place, so modifying() has to be non-null during the call.
  void OnModify() {
    std::string* text = engine::Localization::modifying();
    ASSERT_NE(text, nullptr);
    if (text->empty()) return;
    const std::string day = engine::Localization::instance().translate(day_term);
    // Each pass searches from the start, so the loop ends only if the day's text does not itself
    // contain "{Day}". An empty day simply deletes the marker.
    for (std::size_t p; (p = text->find("{Day}")) != std::string::npos;) text->replace(p, 5, day);
  }
};

}  // namespace ui_test

namespace {

using engine::Localization;
using engine::TermStatus;

// Built from this source file's own path, so the tables are found from any working directory as
// long as the source tree is there.
const std::filesystem::path kTables =
    zevo_test::SourcePath(__FILE__).parent_path() / "../ui/content/assets/Localization";

class LocalizationTest : public ::testing::Test {
 protected:
  // Localization is one object for the whole process, so it is reset before and after each test to
  // keep languages and terms from leaking into the next. The loc member is declared further down
  // but is bound before this body runs.
  LocalizationTest() {
    engine::reset_app();
    loc.reset();
  }
  ~LocalizationTest() override { loc.reset(); }
  Localization& loc = Localization::instance();
};

TEST_F(LocalizationTest, TablesMergeAndLookupsTellMissingFromEmpty) {
  EXPECT_EQ(loc.load_folder(kTables), 2);
  // The CSV came first (name order): the JSON's translation of a shared term wins.
  EXPECT_EQ(loc.languages().size(), 3u);
  EXPECT_EQ(loc.language(), "English");  // the first language loaded
  ASSERT_TRUE(loc.set_language("English"));
  EXPECT_EQ(loc.translate("UIPrompt_NoAds"), "No video is ready");
  EXPECT_EQ(loc.translate("UIPrompt_Close"), "Close, then \"leave\"");

  struct Case {
    const char* term;
    const char* language;
    TermStatus status;
    const char* text;
  };
  // A language may be given by name or by code. Empty means that a translation exists and is
  // blank; Missing covers an unknown term, an unknown language and a term without a translation in
  // that language, and lookup does not fall back to another language for it.
  const Case cases[] = {
      {"Mapping_Carnivore", "fr", TermStatus::Found, "Carni\nvore"},  // a quoted field over two lines
      {"UILeaderboard_BestScore", "zh-CN", TermStatus::Empty, ""},
      {"Skill_Damage", "zh-CN", TermStatus::Missing, ""},     // only English given
      {"UIPrompt_NoAds", "French", TermStatus::Missing, ""},  // an empty CSV cell is no translation
      {"Nope", "English", TermStatus::Missing, ""},
      {"Button_WatchAd", "Klingon", TermStatus::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const engine::Translation t = loc.lookup(c.term, c.language);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.text, c.text);
  }
  std::string out = "kept";
  ASSERT_TRUE(loc.set_language("zh-CN"));
  // An empty translation counts as a failure here: the output keeps its old value, and
  // translate_or below turns to its fallback.
  EXPECT_FALSE(loc.try_translate("UILeaderboard_BestScore", out));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(loc.translate_or("UILeaderboard_BestScore", "Best:"), "Best:");
  EXPECT_EQ(loc.translate("UIPrompt_NoAds"), "暂无视频");

  engine::LogCapture logs;
  EXPECT_FALSE(loc.set_language("Klingon"));
  // A refused language leaves the current one in place.
  EXPECT_EQ(loc.language_code(), "zh-CN");
  // The first table is refused because a term's value is a number, the second because its quoted
  // field never closes.
  EXPECT_FALSE(loc.load_json_text(R"({"languages": ["English"], "terms": {"A": 3}})", "bad.json"));
  EXPECT_FALSE(loc.load_csv_text("Key,English\nA,\"open", "bad.csv"));
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 2u);
}

TEST_F(LocalizationTest, ParametersComeFromTheNodeThenFromGlobalSources) {
  loc.set_translation("Button_WatchAd", "English", "Watch{[COUNT]} for {[PRIZE]} {[NOPE]}");
  // Returning false passes the name on; a name that no source knows keeps its marker in the text,
  // as {[NOPE]} does.
  const int id = loc.add_parameter_source([](std::string_view name, std::string& v) {
    if (name == "PRIZE" || name == "COUNT") {
      v = name == "PRIZE" ? "gems" : " x9";
      return true;
    }
    return false;
  });
  // translate leaves the markers in, even with a global source registered. Had it filled in COUNT
  // with " x9", the local value below would find nothing to replace.
  std::string text = loc.translate("Button_WatchAd");
  const Localization::ParameterSource local = [](std::string_view name, std::string& v) {
    if (name != "COUNT") return false;
    v = " x{[COUNT]}";  // a value is not substituted again
    return true;
  };
  // The local source is asked first, so COUNT becomes " x{[COUNT]}" and not " x9"; PRIZE is
  // unknown to it and falls through to "gems".
  loc.apply_parameters(text, &local);
  EXPECT_EQ(text, "Watch x{[COUNT]} for gems {[NOPE]}");
  loc.remove_parameter_source(id);
  EXPECT_EQ(loc.translate_or("Button_WatchAd", "-"), "Watch{[COUNT]} for {[PRIZE]} {[NOPE]}");
}

TEST_F(LocalizationTest, TextsAndImagesFollowTheLanguageAndTheModifyHook) {
  ASSERT_EQ(loc.load_folder(kTables), 2);
  loc.set_language("English");
  // Bindings name their component and method as strings, so the types have to be registered before
  // the binding can be resolved.
  engine::register_localization_types();
  (void)engine::type_of<ui_test::DayCallback>();
  engine::World world;

  engine::Node* title = world.create_node("Title");
  auto* text = title->add_component<engine::UiText>();
  text->set_text("-");
  auto* day = title->add_component<ui_test::DayCallback>();
  // Switched off before UiLocalize is added, so that setting the term and the binding cannot
  // change the text yet.
  title->set_active(false);
  auto* localize = title->add_component<engine::UiLocalize>();
  localize->set_term("Mail_Title");
  engine::UiBinding b;
  b.target = title;
  b.component = "DayCallback";
  b.method = "OnModify";
  localize->on_modify.bindings.push_back(b);
  EXPECT_EQ(text->text(), "-");  // nothing before activation

  title->set_active(true);
  EXPECT_EQ(text->text(), "Reward of the first day");
  // No call on the component is needed: an active one localises again when the language changes.
  loc.set_language("zh-CN");
  EXPECT_EQ(text->text(), "第一天奖励");
  day->day_term = "Number_2";  // not in the tables: the callback puts in its empty translation
  localize->modify = [](std::string& s) { s += "!"; };
  // Writing day_term or modify directly triggers nothing, so the text is refreshed by hand.
  localize->localize();
  EXPECT_EQ(text->text(), "第天奖励!");

  // A missing term leaves the text as it was and says so once.
  engine::LogCapture logs;
  localize->set_term("Nope");
  // Setting the same unknown term again must not add a second log entry.
  localize->set_term("Nope");
  EXPECT_EQ(text->text(), "第天奖励!");
  EXPECT_EQ(logs.count_containing("Nope"), 1u);

  // Images take the sprite the translation names.
  loc.set_translation("Flag", "English", "Flags/Uk");
  loc.set_translation("Flag", "ChineseSimplified", "Flags/Cn");
  // For an image the translation is a path, and this function turns it into a sprite; here the
  // sprite just carries the path as its name so the test can read it back.
  loc.set_sprite_resolver([](std::string_view path) {
    auto s = std::make_shared<engine::UiSprite>();
    s->name = std::string(path);
    return s;
  });
  auto* flag = world.create_node("Flag")->add_component<engine::UiImage>();
  flag->node().add_component<engine::UiLocalize>()->set_term("Flag");
  ASSERT_NE(flag->sprite(), nullptr);
  // The current language is still zh-CN, the code of the ChineseSimplified that the translation
  // was stored under.
  EXPECT_EQ(flag->sprite()->name, "Flags/Cn");
  loc.set_language("English");
  EXPECT_EQ(flag->sprite()->name, "Flags/Uk");

  // Inactive components do not follow language changes until they are active again.
  title->set_active(false);
  loc.set_language("zh-CN");
  // While inactive the component only stores the term; activation then applies both the new term
  // and the new language. The modify function is still set, which is why the text ends in "!".
  localize->set_term("UIPrompt_NoAds");
  EXPECT_EQ(text->text(), "第天奖励!");
  title->set_active(true);
  EXPECT_EQ(text->text(), "暂无视频!");
}

}  // namespace

namespace {

TEST(TermSource, ListsAddsRemovesAndWritesFirstLanguageTexts) {
  engine::TermSource source;
  source.languages = {"English", "Chinese"};
  EXPECT_TRUE(source.add_term("Skin_Rex_Red"));
  EXPECT_TRUE(source.add_term("Plain"));
  EXPECT_FALSE(source.add_term("Plain")) << "a term is held once";
  EXPECT_EQ(source.term_list(), (std::vector<std::string>{"Skin_Rex_Red", "Plain"}));
  // A term without texts reads as an empty string instead of indexing into an empty list.
  EXPECT_EQ(source.first_language_text("Plain"), "");

  EXPECT_TRUE(source.set_first_language_text("Skin_Rex_Red", "Rex"));
  EXPECT_FALSE(source.set_first_language_text("Missing", "x")) << "writing a missing term adds nothing";
  EXPECT_FALSE(source.has_term("Missing"));
  // Texts are matched to languages by position, so this fills the slot for Chinese, and the write
  // below must touch slot 0 alone.
  source.find("Skin_Rex_Red")->texts.push_back("second");
  EXPECT_TRUE(source.set_first_language_text("Skin_Rex_Red", "Rex2"));
  EXPECT_EQ(source.find("Skin_Rex_Red")->texts, (std::vector<std::string>{"Rex2", "second"}))
      << "only the first language changes";

  EXPECT_TRUE(source.remove_term("Skin_Rex_Red"));
  EXPECT_FALSE(source.remove_term("Skin_Rex_Red"));
  EXPECT_EQ(source.term_list(), (std::vector<std::string>{"Plain"}));
  // Sources are apart from the process-wide tables.
  EXPECT_FALSE(engine::Localization::instance().has_term("Plain"));
}

TEST(TermSource, AnAssetsTableIsEditableThroughItsSharedHandle) {
  auto asset = std::make_shared<const engine::LanguageSourceAsset>();
  const std::shared_ptr<const engine::LanguageSourceAsset> other = asset;
  // edit() can be called through a pointer to const, so holding a const handle does not mean that
  // the table stays unchanged.
  asset->edit().add_term("T_1");
  EXPECT_TRUE(other->source.has_term("T_1")) << "every holder sees the edit";
}

}  // namespace
