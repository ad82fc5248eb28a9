// The layer table: the shipped file, names, masks and malformed tables.

#include "engine/physics/layers.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"

namespace {

using namespace engine;

TEST(Layers, ShippedTableMatchesTheBuiltInDefaults) {
  LayerTable defaults;
  LayerTable loaded;
  std::string error;
  ASSERT_TRUE(loaded.load("content/layers.json", error)) << error;
  // Names are compared slot by slot, so a renamed or moved entry in the shipped file fails with
  // its layer number.
  for (int i = 0; i < kLayerCount; ++i) EXPECT_EQ(loaded.name(i), defaults.name(i)) << "layer " << i;
  EXPECT_EQ(loaded.ignored_pairs(), defaults.ignored_pairs());
  EXPECT_EQ(defaults.find("WalkLayer"), 8);
  EXPECT_EQ(defaults.find("Ignore Raycast"), 2);
  EXPECT_EQ(defaults.find("Player"), kLayerPlayer);
}

TEST(Layers, MasksByName) {
  // WalkLayer is layer 8, so its mask is 1 << 8 = 256; Water's 16 is 1 << 4.
  EXPECT_EQ(layer_mask({"WalkLayer"}), 256u);
  EXPECT_EQ(layer_mask({"WalkLayer", "Water"}), 256u | 16u);
  EXPECT_EQ(layer_mask({"Trees"}), 1u << 9);
  EXPECT_EQ(kDefaultQueryLayers & layer_mask({"Ignore Raycast"}), 0u);
  LogCapture log;
  EXPECT_EQ(layer_mask({"Default", "NoSuchLayer"}), 1u);
  EXPECT_EQ(layer_from_name("NoSuchLayer"), -1);
  // An unknown name adds no bit, which leaves Default's 1 << 0 = 1. Each of the two failed lookups
  // above logs one warning.
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST(Layers, MalformedTablesAreRefusedAndLeaveTheTableAlone) {
  const char* bad[] = {
      "not json",
      R"({"layers": {}})",
      R"({"layers": [{"layer": 40, "name": "Far"}]})",
      R"({"layers": [{"layer": 3, "name": "A"}, {"layer": 4, "name": "A"}]})",
      R"({"layers": [{"layer": 3, "name": "A"}], "ignore_collisions": [["A", "B"]]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    LayerTable table;
    std::string error;
    EXPECT_FALSE(table.parse(text, error));
    EXPECT_FALSE(error.empty());
    // The built-in name must survive a refused parse, including the texts whose first entry is
    // valid on its own.
    EXPECT_EQ(table.name(8), "WalkLayer");
  }
  LayerTable table;
  std::string error;
  ASSERT_TRUE(table.parse(R"({"layers": [{"layer": 3, "name": "A"}, {"layer": 7, "name": "B"}],
                              "ignore_collisions": [["A", "B"]]})",
                          error))
      << error;
  EXPECT_EQ(table.find("B"), 7);
  // A successful parse replaces the whole table instead of merging into it, so a built-in name
  // that the text leaves out is gone.
  EXPECT_EQ(table.find("WalkLayer"), -1);
  ASSERT_EQ(table.ignored_pairs().size(), 1u);
  // Pairs are kept as layer numbers, so "A" and "B" come back as 3 and 7.
  EXPECT_EQ(table.ignored_pairs()[0], std::make_pair(3, 7));
}

}  // namespace
