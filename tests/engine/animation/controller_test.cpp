// Controller content: family templates for each species, and bad data failing with the controller and
// the state named.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/controller.hpp"
#include "engine/animation/state_behaviour.hpp"
#include "tests/support/animation_rig.hpp"

namespace {

using engine::AnimationGraph;
using engine::ControllerError;
using nlohmann::json;

// Checks how controllers are built from JSON, both when a small instance document fills in a
// shared family template and when the data is wrong. The first test compares two instances of one
// family, which must differ only in prefix and overrides. The other two feed in broken documents,
// first by editing a complete controller and then by passing bad instance settings, and look for
// fragments of the ControllerError text. The fragments matter as much as the throw: they prove
// that the message leads an author to the faulty controller, state or clip.
TEST(ControllerTemplates, OneFamilyMakesEverySpeciesWithItsPrefixAndOverrides) {
  // The two override keys take different routes: "Run" is a clip name, while "Carn|GetUp" is a
  // full state name with the prefix already filled in.
  auto carn = zevo_test::test_biped_controller("Carn", R"("clip_lengths": {"Run": 0.8, "Carn|GetUp": 2.5})");
  auto rex = zevo_test::test_biped_controller("Rex");

  ASSERT_EQ(carn->states().size(), rex->states().size());
  EXPECT_EQ(carn->family(), "Controllers/TestBiped");
  EXPECT_EQ(carn->prefix(), "Carn");
  for (std::size_t i = 0; i < carn->states().size(); ++i) {
    const auto& c = carn->states()[i];
    const auto& r = rex->states()[i];
    EXPECT_EQ("Carn|" + c.short_name, c.name);
    EXPECT_EQ("Rex|" + r.short_name, r.name);
    EXPECT_EQ(c.short_name, r.short_name);
  }
  EXPECT_GE(carn->find_state("Carn|Run"), 0);
  EXPECT_LT(carn->find_state("Rex|Run"), 0);
  // Both lookups return an index, and equal indices show that the family's state order does not
  // depend on the prefix. One lookup passes a Name and the other a string, so both overloads are
  // covered.
  EXPECT_EQ(carn->find_state(engine::Name("Carn|Run")), rex->find_state("Rex|Run"));
  EXPECT_EQ(carn->states()[static_cast<std::size_t>(carn->default_state())].name, "Carn|Idle");

  // Overrides by clip name and by state name; the placeholder reaches clip names too.
  EXPECT_FLOAT_EQ(carn->clip_length("Run"), 0.8f);
  // Rex was built without overrides, so it keeps the family's 0.6 for Run; Carn's 0.8 must not
  // leak into the other instance.
  EXPECT_FLOAT_EQ(rex->clip_length("Run"), 0.6f);
  EXPECT_FLOAT_EQ(carn->states()[static_cast<std::size_t>(carn->find_state("Carn|GetUp"))].length, 2.5f);
  EXPECT_FLOAT_EQ(carn->clip_length("CarnDie"), 1.0f);
  EXPECT_FLOAT_EQ(rex->clip_length("RexDie"), 1.0f);
  // A clip the controller does not have reports -1, which cannot be mistaken for a real length
  // because lengths must be above 0.
  EXPECT_FLOAT_EQ(rex->clip_length("CarnDie"), -1.0f);
  // Clips in state order, each once.
  std::vector<std::string> clips;
  for (const auto& c : rex->clips()) clips.push_back(c.name);
  EXPECT_EQ(clips, (std::vector<std::string>{"Idle", "Walk", "Run", "Attack", "RexDie", "GetUp"}));
}

// One way to break a valid controller. The edit addresses states and transitions by position in
// the family's arrays, so reordering the states there would make these cases damage the wrong
// entry.
struct BadCase {
  const char* label;
  // Applied to the family document before it is parsed as a plain controller named "Bad".
  void (*edit)(json& doc);
  std::vector<std::string> message_parts;
};

TEST(ControllerTemplates, BadDataFailsNamingTheControllerAndTheState) {
  const std::vector<BadCase> cases = {
      {"unknown parameter in a condition",
       [](json& d) { d["states"][0]["transitions"][0]["conditions"][0]["parameter"] = "Mvoe"; },
       {"'Bad'", "state 'X|Idle'", "unknown parameter 'Mvoe'"}},
      {"unknown state in a transition", [](json& d) { d["states"][1]["transitions"][0]["to"] = "X|Sit"; },
       {"'Bad'", "state 'X|Walk'", "unknown state 'X|Sit'"}},
      {"clip length 0", [](json& d) { d["states"][2]["length"] = 0; },
       {"'Bad'", "state 'X|Run'", "clip length must be above 0"}},
      {"negative clip length", [](json& d) { d["states"][3]["length"] = -1.5; },
       {"state 'X|Attack'", "clip length must be above 0"}},
      {"missing clip length", [](json& d) { d["states"][3].erase("length"); }, {"state 'X|Attack'", "'length'"}},
      {"unknown speed parameter", [](json& d) { d["states"][2]["speed_parameter"] = "Fast"; },
       {"state 'X|Run'", "unknown parameter 'Fast'"}},
      {"int speed parameter", [](json& d) { d["states"][2]["speed_parameter"] = "Move"; },
       {"state 'X|Run'", "must be a float"}},
      {"unknown default state", [](json& d) { d["default_state"] = "X|Nap"; }, {"'Bad'", "'X|Nap'", "unknown state"}},
      {"unknown parameter in an any-state transition",
       [](json& d) { d["any_state_transitions"][0]["conditions"][0]["parameter"] = "Dead"; },
       {"any state", "unknown parameter 'Dead'"}},
      {"mode that does not fit the type",
       [](json& d) { d["states"][0]["transitions"][1]["conditions"][0]["mode"] = "greater"; },
       {"state 'X|Idle'", "'Attack'", "does not apply to a bool"}},
      {"transition that can never fire", [](json& d) { d["states"][3]["transitions"][0].erase("exit_time"); },
       {"state 'X|Attack'", "needs conditions or an exit time"}},
      {"misspelt key", [](json& d) { d["states"][1]["lenght"] = 1.0; }, {"state 'X|Walk'", "unknown key 'lenght'"}},
      {"duplicate state", [](json& d) { d["states"][1]["name"] = "X|Idle"; }, {"state 'X|Idle'", "declared twice"}},
      {"unknown behaviour type", [](json& d) { d["states"][0]["behaviours"] = json::array({{{"type", "NoSuch"}}}); },
       {"state 'X|Idle'", "behaviour 'NoSuch'", "unknown type"}},
      {"unknown value property",
       [](json& d) {
         // Path and curve are both present here, so the property name is what the loader has to
         // object to.
         d["states"][0]["values"] = json::parse(R"([{"path": "P", "property": "colour", "curve": {"keys": [{"time": 0}]}}])");
       },
       {"state 'X|Idle'", "value track 'P'", "unknown property 'colour'"}},
      {"value track without a curve",
       [](json& d) { d["states"][0]["values"] = json::parse(R"([{"path": "P", "property": "alpha"}])"); },
       {"state 'X|Idle'", "value track 'P'", "'curve' is missing"}},
      {"value track with keys out of order",
       [](json& d) {
         // The keys run from time 1 back to time 0, which breaks the ascending order a curve
         // needs.
         d["states"][0]["values"] = json::parse(
             R"([{"path": "P", "property": "anchored_x", "curve": {"keys": [{"time": 1}, {"time": 0}]}}])");
       },
       {"value track 'P'", "time order"}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The document is rebuilt from the family text for every case, so one case's damage does not
    // carry over into the next.
    std::string family = zevo_test::kTestBipedFamily;
    json doc = json::parse(family);
    // A plain controller: the placeholder filled by hand.
    std::string text = doc.dump();
    // The replaced length, 8, is the size of "{prefix}", so "{prefix}|Idle" becomes "X|Idle". The
    // search restarts from the beginning after each replacement and still ends, because "X" does
    // not contain the placeholder.
    for (auto at = text.find("{prefix}"); at != std::string::npos; at = text.find("{prefix}")) text.replace(at, 8, "X");
    doc = json::parse(text);
    // The edit runs after the placeholder is filled, which is why the cases write names such as
    // "X|Sit" directly.
    c.edit(doc);
    try {
      AnimationGraph::parse(doc, "Bad");
      // Reached only if parsing accepted the bad data. ADD_FAILURE records that without leaving
      // the test, so the remaining cases still run.
      ADD_FAILURE() << "loaded";
    } catch (const ControllerError& e) {
      // Every fragment must occur somewhere in the message, in no particular order, which leaves
      // the wording between them free to change.
      for (const std::string& part : c.message_parts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
}

// Here the family itself is sound and the mistake sits in the instance document. A key containing
// a state name is reported as an unknown state and a bare one as an unknown clip, so "Carn|Fly"
// and "Swim" expect different messages.
TEST(ControllerTemplates, BadInstancesFailNamingTheInstanceAndTheFamily) {
  struct Case {
    const char* extra;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {R"("clip_lengths": {"Run": 0})", {"'Controllers/Carn'", "family 'Controllers/TestBiped'", "clip 'Run'", "above 0"}},
      {R"("clip_lengths": {"Carn|Walk": -2})", {"state 'Carn|Walk'", "above 0"}},
      {R"("clip_lengths": {"Carn|Fly": 1})", {"'Carn|Fly'", "unknown state"}},
      {R"("clip_lengths": {"Swim": 1})", {"'Swim'", "unknown clip"}},
      {R"("colour": "red")", {"'Controllers/Carn'", "unknown key 'colour'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    try {
      zevo_test::test_biped_controller("Carn", c.extra);
      ADD_FAILURE() << "loaded";
    } catch (const ControllerError& e) {
      for (const std::string& part : c.parts) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
  // A family that cannot be read.
  engine::ControllerLoadOptions options;
  // The options supply the test's family source, so the parse below fails because
  // "Controllers/Nope" cannot be found through it, not because no source was given.
  options.source = zevo_test::test_family_source();
  EXPECT_THROW(AnimationGraph::parse(std::string_view(R"({"family": "Controllers/Nope", "prefix": "A"})"), "A",
                                         options),
               ControllerError);
  // Malformed JSON names the controller.
  try {
    // The text stops inside the states array. The handler accepts only ControllerError, so a raw
    // JSON parser exception escaping from parse would fail the test.
    AnimationGraph::parse(std::string_view("{\"states\": ["), "Broken");
    ADD_FAILURE();
  } catch (const ControllerError& e) {
    EXPECT_NE(std::string(e.what()).find("'Broken'"), std::string::npos);
  }
}

}  // namespace
