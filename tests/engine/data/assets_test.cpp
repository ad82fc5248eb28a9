// Assets by path: the cache, missing assets, folders, registered loaders and bad content.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.hpp"
#include "engine/scene/layers.hpp"
#include "tests/engine/data/test_types.hpp"

namespace {

using namespace data_test;
using engine::LogLevel;

using Assets = ContentTest;

// Exercises loading assets by path, from the cache and type checks through folder searches and
// custom loaders to the exact text of each failure. The first tests read content kept as files,
// while the later fixture writes its own files into a temporary folder and points the asset root
// there. The asset store and the layer table are reached through global accessors, so state
// carries over between loads: the failure tests clear the cache before each case, and the layer
// test restores the defaults. Failures are checked twice, in the returned error and in the
// captured log.
TEST_F(Assets, LoadsAreCachedAndAMissingAssetLogsItsPathOnce) {
  auto& a = engine::assets();
  auto plain = a.load<HideSkin>("Skins/Plain");
  ASSERT_TRUE(plain);
  // Slashes at either end of a path are ignored, so both spellings reach the same cached object,
  // not an equal copy.
  EXPECT_EQ(plain.get(), a.load<HideSkin>("/Skins/Plain/").get());
  EXPECT_EQ(plain->Tint, (engine::Color{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
  EXPECT_EQ(a.path_of(plain.get()), "Skins/Plain");
  EXPECT_EQ(engine::Assets::name_of("Inventory/Potions/Health"), "Health");

  // An asset reference shares the cached template.
  auto skin = a.load<HideSkin>("Skins/CarnSkin");
  ASSERT_TRUE(skin && skin->Template);
  EXPECT_EQ(skin->Template.get(), a.load<engine::Template>("Dinos/Carn").get());
  EXPECT_EQ(skin->Template->path(), "Dinos/Carn");

  // The capture opens before the first miss. Two loads of the same missing path must give one
  // warning, which shows that the miss itself is remembered.
  engine::LogCapture log;
  EXPECT_FALSE(a.load<HideSkin>("Skins/Nope"));
  EXPECT_FALSE(a.load<HideSkin>("Skins/Nope"));
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.contains("Skins/Nope"));
  EXPECT_FALSE(a.exists("Skins/Nope"));
  EXPECT_TRUE(a.exists("Skins/Plain"));

  // The asset exists and is valid as a HideSkin, so the error comes from comparing the loaded type
  // with the requested one, and the message names both.
  auto wrong = a.try_load<LootItem>("Skins/Plain");  // loaded fine, but not a LootItem
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "assets/Skins/Plain.json: the asset is a HideSkin, not a LootItem");
  EXPECT_FALSE(a.load<HideSkin>("../outside"));
}

TEST_F(Assets, LoadAllFindsEveryAssetOfATypeSortedByPath) {
  auto items = engine::assets().load_all<LootItem>("Inventory");
  std::vector<std::string> titles;
  for (auto& i : items) titles.push_back(i->Title);
  // Health lies in the Potions subfolder, so the search has to go below the folder it is given.
  // The order expected here is that of the paths, not of the titles.
  EXPECT_EQ(titles, (std::vector<std::string>{"Axe", "Health", "Sword"}));  // the template "Chest" is no item
  EXPECT_EQ(items[0]->Price, 1);
  EXPECT_EQ(engine::assets().path_of(items[1].get()), "Inventory/Potions/Health");

  // A LootPotion is found both as itself and as a LootItem, and both searches hand out the same
  // object.
  auto potions = engine::assets().load_all<LootPotion>("Inventory");
  ASSERT_EQ(potions.size(), 1u);
  EXPECT_FLOAT_EQ(potions[0]->Heal, 25.0f);
  EXPECT_EQ(potions[0]->Title, "Health");  // fields of the base record
  EXPECT_EQ(potions[0].get(), items[1].get());
  EXPECT_TRUE(engine::assets().load_all<LootItem>("Nowhere").empty());
}

TEST_F(Assets, RegisteredLoadersBuildTheirOwnTypes) {
  // A family file with a "{prefix}" placeholder for assets that have a descriptor, and assets made
  // from the path alone for those that have no file.
  engine::assets().register_loader<ClipInfo>(
      [](const engine::AssetLoadContext& ctx) -> engine::LoadResult<std::shared_ptr<const void>> {
        auto clip = std::make_shared<ClipInfo>();
        // No JSON means the path has no descriptor file. Only paths under Clips/Generated/ may
        // then be made from the name alone, so Clips/Generated/Idle gives the state "Idle" and
        // Clips/Other is an error.
        if (!ctx.json()) {
          if (!ctx.path().starts_with("Clips/Generated/")) return ctx.error("", "no such clip");
          clip->state = std::string(engine::Assets::name_of(ctx.path()));
          return clip;
        }
        const auto& desc = *ctx.json();
        // The descriptor names a second file shared by several clips. Its read error is returned
        // unchanged, so the load fails with the reason found there.
        auto family = ctx.read_json(desc.at("family").get<std::string>());
        if (!family) return family.error();
        // The placeholder is replaced in the dumped text, so it is found wherever it stands in the
        // family file, at whatever depth. The text is parsed again afterwards, before the fields
        // are read.
        std::string text = family.value().dump();
        const std::string prefix = desc.at("prefix").get<std::string>();
        for (auto at = text.find("{prefix}"); at != std::string::npos; at = text.find("{prefix}")) {
          // 8 is the length of "{prefix}". The search starts over from the front after each
          // replacement and ends when no placeholder is left.
          text.replace(at, 8, prefix);
        }
        // The fields are filled in through the type's registered description, so the loader need
        // not know which ones the family file sets.
        auto fields = ctx.read_fields(engine::type_of<ClipInfo>(), clip.get(), nlohmann::json::parse(text), "");
        if (!fields) return fields.error();
        return std::shared_ptr<const void>(clip);
      });
  auto run = engine::assets().load<ClipInfo>("Clips/Run");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->state, "Carn|Run");
  EXPECT_FLOAT_EQ(run->length, 1.5f);
  auto idle = engine::assets().load<ClipInfo>("Clips/Generated/Idle");
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->state, "Idle");

  engine::LogCapture log;
  auto missing = engine::assets().try_load<ClipInfo>("Clips/Other");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "assets/Clips/Other.json: no such clip");
  // The loader's own refusal counts as an error, whereas a plain missing asset in the first test
  // is a warning.
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
}

// Content keeps no layer list of its own that could go stale: names are compared with the table as
// it stands, before and after it is parsed anew.
TEST_F(Assets, LayerNamesInContentAreTheLayerTableNames) {
  // Without any start-up copying, content knows every layer physics knows, and follows a reload.
  const engine::LayerTable& table = engine::LayerTable::instance();
  for (int layer = 0; layer < engine::kLayerCount; ++layer) {
    // Layers without a name are skipped, since there is nothing to look up for them.
    if (!table.name(layer).empty()) {
      EXPECT_EQ(engine::assets().layer_index(table.name(layer)), layer);
    }
  }
  EXPECT_EQ(engine::assets().layer_index("Trees"), engine::kLayerTrees);
  EXPECT_EQ(engine::assets().layer_index("Player"), engine::kLayerPlayer);
  std::string error;
  // Parsing replaces the names instead of adding to them: Forest becomes 9, and Trees, absent from
  // the new text, gives -1.
  ASSERT_TRUE(engine::LayerTable::instance().parse(R"({"layers": [{"layer": 9, "name": "Forest"}]})", error)) << error;
  EXPECT_EQ(engine::assets().layer_index("Forest"), 9);
  EXPECT_EQ(engine::assets().layer_index("Trees"), -1);
  // The table is one instance shared by the whole process, so the defaults must be back before
  // another test looks up a layer.
  engine::LayerTable::instance().reset_to_defaults();
}

// One asset that must fail: the type it is requested as matters, because some cases fail only
// against that type, and the message is compared in full.
struct BadCase {
  const char* path;
  const engine::TypeInfo* type;
  const char* message;
};

TEST_F(Assets, BadContentFailsWithOneClearMessage) {
  const engine::TypeInfo* tpl = &engine::type_of<engine::Template>();
  const engine::TypeInfo* skin = &engine::type_of<HideSkin>();
  const engine::TypeInfo* item = &engine::type_of<LootItem>();
  const engine::TypeInfo* kinds = &engine::type_of<AllKinds>();
  // Each message gives the file, then usually a JSON pointer to the place, then the reason. A
  // slash inside a key is escaped as ~1, so the override key "Nose/JawBone" appears as
  // Nose~1JawBone. A check on the whole data asset has no pointer, as with NegativePrice.
  const BadCase cases[] = {
      {"Bad/UnknownType", item, "assets/Bad/UnknownType.json: /type: unknown type 'Nope'"},
      {"Bad/NoType", item,
       "assets/Bad/NoType.json: an asset file needs a \"type\" (data assets) or a \"template\" (templates)"},
      {"Bad/UnknownComponent", tpl,
       "assets/Bad/UnknownComponent.json: /template/components/0/type: unknown component type 'Helth'"},
      {"Bad/UnknownField", tpl,
       "assets/Bad/UnknownField.json: /template/children/2/components/0/MaxHelth: unknown field 'MaxHelth' on Beast"},
      {"Bad/UnknownEnum", tpl,
       "assets/Bad/UnknownEnum.json: /template/components/0/Kind: unknown value \"Tiny\" of data_test::Size "
       "(expected one of Small, Large, Huge)"},
      {"Bad/EnumNumber", tpl,
       "assets/Bad/EnumNumber.json: /template/components/0/Kind: 3 is no value of data_test::Size "
       "(expected one of Small, Large, Huge)"},
      {"Bad/WrongType", tpl,
       "assets/Bad/WrongType.json: /template/components/0/MaxHealth: expected a number, got a string \"lots\""},
      {"Bad/IntFraction", item, "assets/Bad/IntFraction.json: /Price: expected an integer, got a number 2.5"},
      {"Bad/VecCount", tpl,
       "assets/Bad/VecCount.json: /template/position: expected a Vec3 [x, y, z] (an array of 3 numbers), got 2 numbers"},
      {"Bad/ColorHex", skin,
       "assets/Bad/ColorHex.json: /Tint: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"#12345\""},
      {"Bad/UnknownLayer", tpl, "assets/Bad/UnknownLayer.json: /template/layer: unknown layer \"Lava\""},
      {"Bad/UnknownNodeKey", tpl, "assets/Bad/UnknownNodeKey.json: /template/positon: unknown node key 'positon'"},
      {"Bad/BadNodeRef", tpl,
       "assets/Bad/BadNodeRef.json: /template/components/0/Target: no node 'Head/Nose' in this template"},
      {"Bad/NoComponent", tpl, "assets/Bad/NoComponent.json: /template/components/0/Jaw: node 'Tail' has no JawBone component"},
      {"Bad/WrongComponentType", tpl,
       "assets/Bad/WrongComponentType.json: /template/components/0/Jaw: Watcher is not a JawBone"},
      {"Bad/OverrideKey", tpl,
       "assets/Bad/OverrideKey.json: /template/children/0/overrides/Nose~1JawBone: no node or component "
       "'Nose/JawBone' in instance 'Parts/Jaw'"},
      {"Bad/MissingInstance", tpl,
       "assets/Bad/MissingInstance.json: /template/children/0/instance: no asset 'Parts/Nope' "
       "(assets/Parts/Nope.json does not exist)"},
      {"Bad/AssetWrongType", skin,
       "assets/Bad/AssetWrongType.json: /Template: asset 'Skins/Plain' is a HideSkin, not a Template"},
      {"Bad/NestedBad", tpl,
       "assets/Bad/NestedBad.json: /template/children/0/instance: asset 'Bad/WrongType' failed to load: "
       "assets/Bad/WrongType.json: /template/components/0/MaxHealth: expected a number, got a string \"lots\""},
      {"Bad/CycleA", tpl,
       "assets/Bad/CycleA.json: /template/children/0/instance: asset 'Bad/CycleB' failed to load: "
       "assets/Bad/CycleB.json: /template/children/0/instance: cycle of template instances: "
       "Bad/CycleA -> Bad/CycleB -> Bad/CycleA"},
      {"Bad/Syntax", item,
       "assets/Bad/Syntax.json: /Title: bad JSON: parse error at line 1, column 31: syntax error while parsing value - "
       "unexpected '}'; expected '[', '{', or a literal"},
      // Numbers the reader cannot hold, and numbers a float cannot hold.
      {"Bad/NumberOverflow", kinds, "assets/Bad/NumberOverflow.json: /ratio: the number 1e400 is out of range"},
      {"Bad/OverflowInList", tpl,
       "assets/Bad/OverflowInList.json: /template/components/0/Legs/1/length: the number -1e400 is out of range"},
      {"Bad/FloatRange", kinds, "assets/Bad/FloatRange.json: /ratio: 1e+39 does not fit a float"},
      {"Bad/VecRange", tpl, "assets/Bad/VecRange.json: /template/position/1: 3.5e+38 does not fit a float"},
      {"Bad/ColorRange", skin, "assets/Bad/ColorRange.json: /Tint/g: -1e+300 does not fit a float"},
      {"Bad/ScaleRange", tpl, "assets/Bad/ScaleRange.json: /template/scale: 1e+39 does not fit a float"},
      // Checks registered with the fields: a data asset (its base type's check), a record inside
      // one, records in a component's list, a component, and a nested component an override changed.
      {"Bad/NegativePrice", item, "assets/Bad/NegativePrice.json: Price must not be negative"},
      {"Bad/ShortLeg", kinds, "assets/Bad/ShortLeg.json: /leg: length must not be negative"},
      {"Bad/ShortLegs", tpl, "assets/Bad/ShortLegs.json: /template/components/0/Legs/1: length must not be negative"},
      {"Bad/FlatJaw", tpl, "assets/Bad/FlatJaw.json: /template/components/0: radius must be positive"},
      {"Bad/FlatFang", tpl, "assets/Bad/FlatFang.json: /template/children/0/overrides/FangBone: radius must be positive"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.path);
    // For example, Bad/NestedBad pulls in Bad/WrongType, which an earlier case has already failed
    // to load; a cached failure would not go through the nested load again.
    engine::assets().clear();  // each case is the outermost load of its own failure
    engine::LogCapture log;
    auto r = engine::assets().try_load(c.path, *c.type);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
    // Exactly one line, even where the failure starts in a nested asset: NestedBad and CycleA
    // report the inner reason inside the outer message, not as a line of its own.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text, c.message);
    EXPECT_EQ(engine::assets().load(c.path, *c.type), nullptr);  // answered from the cache, not logged again
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

}  // namespace

// Content written by the test into a folder of its own: cases too big or too deep to keep as files.
class GeneratedContent : public ContentTest {
 protected:
  // The base fixture sets up first, so the root set here is the one in force when the test runs.
  // The process id in the folder name keeps test processes running side by side apart.
  void SetUp() override {
    ContentTest::SetUp();
    root_ = std::filesystem::temp_directory_path() / ("zevo_data_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "assets" / "Gen");
    engine::assets().set_root(root_);
  }
  // The base fixture is torn down while the folder still exists; the files go last.
  void TearDown() override {
    ContentTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  // Takes an asset path without its extension. Only assets/Gen has been created, and an ofstream
  // makes no folders, so the path must begin with Gen/. The temporary stream closes at the end of
  // the statement, so a load that follows sees the whole file.
  void write(const std::string& path, const std::string& text) const {
    std::ofstream(root_ / "assets" / (path + ".json"), std::ios::binary) << text;
  }
  // The folder that holds "assets", not "assets" itself; TearDown removes it with everything
  // inside.
  std::filesystem::path root_;
};

// A count of 0 gives an empty string. The count must not be negative, as the cast would turn it
// into an enormous size to reserve.
std::string repeat(std::string_view part, int n) {
  std::string out;
  out.reserve(part.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

// Holds its texts as strings, unlike BadCase, because they are put together at run time.
struct GeneratedCase {
  const char* path;
  const engine::TypeInfo* type;
  std::string text;
  std::string message;  // the whole message, or its start when `ends` is set
  // Lets a case leave the middle of the message open; empty means that the whole message must
  // match.
  std::string ends;
};

TEST_F(GeneratedContent, DeepAndHugeContentFailsWithAShortMessage) {
  const engine::TypeInfo* tpl = &engine::type_of<engine::Template>();
  const engine::TypeInfo* kinds = &engine::type_of<AllKinds>();
  const engine::TypeInfo* item = &engine::type_of<LootItem>();
  constexpr int kDeep = 100000;
  const std::string big(1'000'000, 'x');  // a key or value of 1 MB
  // Quoted text is cut to its first 60 characters and followed by three dots.
  const std::string shown = std::string(60, 'x') + "...";
  // The file's outer object is level 1, so /grid is level 2 and 255 more steps reach level 257,
  // the first one refused. In DeepChildren, /template is level 2 and each /children/0 adds two:
  // 127 of them reach 256, and the next array is one too many. Cut texts keep 60 characters
  // including what precedes the repeated part: a 1 and 59 zeros, or an opening quote and 59
  // letters.
  const GeneratedCase cases[] = {
      // Nesting stops at the reader, at the place of the value that goes too deep.
      {"Gen/DeepField", kinds, "{\"type\": \"AllKinds\", \"grid\": " + repeat("[", kDeep) + repeat("]", kDeep) + "}",
       "assets/Gen/DeepField.json: /grid" + repeat("/0", 255) + ": nested deeper than 256 levels", ""},
      {"Gen/DeepChildren", tpl,
       "{\"template\": " + repeat("{\"children\": [", kDeep) + "{}" + repeat("]}", kDeep) + "}",
       "assets/Gen/DeepChildren.json: /template" + repeat("/children/0", 127) + "/children: nested deeper than 256 levels",
       ""},
      // Huge keys and values are quoted short, in the path as in the reason.
      {"Gen/LongKey", kinds, "{\"type\": \"AllKinds\", \"" + big + "\": 1}",
       "assets/Gen/LongKey.json: /" + shown + ": unknown field '" + shown + "' on AllKinds", ""},
      {"Gen/LongValue", item, "{\"type\": \"LootItem\", \"Price\": \"" + big + "\"}",
       "assets/Gen/LongValue.json: /Price: expected an integer, got a string \"" + shown + "\"", ""},
      {"Gen/LongPath", kinds, "{\"type\": \"AllKinds\", \"skin\": \"" + big + "\"}",
       "assets/Gen/LongPath.json: /skin: no asset '" + shown + "' (assets/" + shown + ".json does not exist)", ""},
      {"Gen/LongNumber", kinds, "{\"type\": \"AllKinds\", \"ratio\": 1" + std::string(1'000'000, '0') + "}",
       "assets/Gen/LongNumber.json: /ratio: the number 1" + std::string(59, '0') + "... is out of range", ""},
      {"Gen/Unterminated", item, "{\"type\": \"LootItem\", \"Title\": \"" + big,
       "assets/Gen/Unterminated.json: /Title: bad JSON: parse error at line 1, column ",
       "missing closing quote; last read: '\"" + std::string(59, 'x') + "...'"},
  };
  for (const GeneratedCase& c : cases) {
    SCOPED_TRACE(c.path);
    write(c.path, c.text);
    engine::assets().clear();
    engine::LogCapture log;
    auto r = engine::assets().try_load(c.path, *c.type);
    ASSERT_FALSE(r);
    const std::string message = r.error().message();
    // The longest message comes from DeepChildren, whose path repeats 11 characters 127 times,
    // about 1,400 in all; the megabyte inputs add only their shortened quotes.
    EXPECT_LT(message.size(), 2000u);  // bounded by the depth limit, whatever the size
    if (c.ends.empty()) {
      EXPECT_EQ(message, c.message);
    } else {
      // The column number between the two parts is not compared.
      EXPECT_TRUE(message.starts_with(c.message) && message.ends_with(c.ends)) << message;
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, message);
  }
}

TEST_F(GeneratedContent, AssetsInsideAssetsStopAtTheNestingLimit) {
  // Each template holds the next at the bottom of a deep chain of nodes, so the longest chain of
  // files allowed also runs the compilers at their deepest.
  constexpr int kFiles = engine::Assets::kMaxLoadNesting + 6;
  // The template object is level 2 of the file, and each nested node adds an array and an object:
  // 2 + 2 * 127 = 256, exactly the reader's limit.
  constexpr int kLevels = 127;  // as deep as a file may nest nodes
  for (int i = 0; i < kFiles; ++i) {
    // The innermost node of each file is an instance of the next file; the last file ends in an
    // empty node, so the chain is finite and has no cycle.
    const std::string inner = i + 1 < kFiles ? "{\"instance\": \"Gen/Chain" + std::to_string(i + 1) + "\"}" : "{}";
    write("Gen/Chain" + std::to_string(i),
          "{\"template\": " + repeat("{\"children\": [", kLevels) + inner + repeat("]}", kLevels) + "}");
  }
  engine::LogCapture log;
  auto r = engine::assets().try_load<engine::Template>("Gen/Chain0");
  ASSERT_FALSE(r);
  constexpr int kMax = engine::Assets::kMaxLoadNesting;
  // Chain0 up to Chain(kMax - 1) are kMax files open at once, so the next one, Chain(kMax), is
  // refused. Between it and Chain0 lie kMax - 1 others. Only the end is compared, as the start
  // carries the long node paths.
  EXPECT_TRUE(r.error().message().ends_with("/instance: assets nest more than " + std::to_string(kMax) +
                                            " deep ('Gen/Chain0' loads 'Gen/Chain" + std::to_string(kMax) +
                                            "' through " + std::to_string(kMax - 1) + " others)"))
      << r.error().message().substr(0, 300);

  // The longest chain allowed, of the same files, loads whole.
  engine::assets().clear();
  // The last kMax files form a chain of exactly the allowed length. The cache is cleared first
  // because failed loads are remembered too, and the attempt above went through some of these
  // files.
  constexpr int kFirst = kFiles - kMax;
  auto longest = engine::assets().try_load<engine::Template>("Gen/Chain" + std::to_string(kFirst));
  ASSERT_TRUE(longest) << longest.error().message().substr(0, 300);
  // Each file adds its 127 nested nodes. Its innermost node is the root of the next file's
  // instance and is counted there, so only the last file's empty node is left over: the 1 at the
  // end.
  EXPECT_EQ(longest.value()->node_count(), static_cast<std::size_t>(kMax * kLevels + 1));
}
