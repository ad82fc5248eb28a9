// The species bodies: the committed templates are exactly what their descriptions generate, and a
// faulty description is refused with its file and place instead of writing a wrong body.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "engine/data/assets.hpp"
#include "engine/render/mesh_file.hpp"
#include "tools/body_generator.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first line where two texts part (the first byte, for binary files), for a failure message a
// person can act on.
std::string first_difference(const std::string& committed, const std::string& generated) {
  if (committed.find('\0') != std::string::npos || generated.find('\0') != std::string::npos) {
    const auto at = std::mismatch(committed.begin(), committed.end(), generated.begin(), generated.end());
    return "byte " + std::to_string(at.first - committed.begin()) + " of " + std::to_string(committed.size()) +
           " committed, " + std::to_string(generated.size()) + " generated";
  }
  std::istringstream a(committed), b(generated);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "same";
    if (!more_a || !more_b || la != lb) {
      return "line " + std::to_string(line) + ": committed '" + (more_a ? la : "<end>") + "', generated '" +
             (more_b ? lb : "<end>") + "'";
    }
  }
}

class TempContent {
 public:
  TempContent() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("zevo-bodies-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(root_ / "bodies" / "species");
  }
  ~TempContent() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(BodyContent, CommittedBodiesAreWhatTheirDescriptionsGenerate) {
  const fs::path content = engine::assets().root();
  std::vector<body_tool::GeneratedFile> files;
  std::string error;
  ASSERT_TRUE(body_tool::generate_bodies(content, files, error)) << error;
  TempContent out;
  ASSERT_TRUE(body_tool::write_bodies(files, out.root(), error)) << error;

  std::set<std::string> generated;
  for (const auto& f : files) {
    generated.insert(f.path);
    const fs::path committed = content / f.path;
    ASSERT_TRUE(fs::exists(committed)) << f.path << " is generated but not committed (run scripts/gen_bodies.sh)";
    const std::string text = read_file(committed);
    EXPECT_EQ(text, read_file(out.root() / f.path))
        << f.path << " differs from its description at " << first_difference(text, f.text)
        << " (run scripts/gen_bodies.sh)";
  }
  // Every template of the landed species, body or creature, comes from a description; none is kept
  // by hand.
  for (const auto& entry : fs::directory_iterator(content / "assets" / "Dinos")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(generated.count("assets/Dinos/" + name)) << "assets/Dinos/" << name << " has no description";
  }
  for (const auto& entry : fs::directory_iterator(content / "assets" / "Meshes" / "Dinos")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(generated.count("assets/Meshes/Dinos/" + name)) << "assets/Meshes/Dinos/" << name << " has no description";
  }
  EXPECT_GE(files.size(), 11u) << "five bodies, their five meshes and the player's body";
}

// Short enough to read, exact for the 32-bit floats the engine keeps.
TEST(BodyContent, NumbersAreTheShortestTextOfTheirFloat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.36000000000000004, "0.36"}, {495.00000000000006, "495"}, {-0.0, "0"},
               {1.3399999999999999, "1.34"},  {0.18123076923076922, "0.18123077"}, {-1e-50, "0"},
               {2.0, "2"},                     {-0.275, "-0.275"}, {0.2098 + 0.62, "0.8298"}};
  for (const auto& c : cases) EXPECT_EQ(body_tool::format_number(c.value), c.text) << c.value;
}

// A species description edited one way, run through the real walking-biped plan.
struct Edit {
  const char* what;
  void (*apply)(ordered_json& species);
  const char* error;  // empty: the description is sound
  void (*apply_to_plan)(ordered_json& plan) = nullptr;
};

std::vector<body_tool::GeneratedFile> generate_edited(const Edit& edit, std::string& error) {
  const fs::path content = engine::assets().root();
  TempContent temp;
  ordered_json plan = ordered_json::parse(read_file(content / "bodies" / "walking_biped.json"));
  if (edit.apply_to_plan) edit.apply_to_plan(plan);
  std::ofstream(temp.root() / "bodies" / "walking_biped.json") << plan.dump(1);
  ordered_json species = ordered_json::parse(read_file(content / "bodies" / "species" / "carn.json"));
  edit.apply(species);
  std::ofstream(temp.root() / "bodies" / "species" / "carn.json") << species.dump(1);
  // The family a species may play on its own bones.
  fs::create_directories(temp.root() / "assets" / "Controllers");
  fs::copy_file(content / "assets" / "Controllers" / "LargeBiped.json",
                temp.root() / "assets" / "Controllers" / "LargeBiped.json");
  std::vector<body_tool::GeneratedFile> files;
  body_tool::generate_bodies(temp.root(), files, error);
  return files;
}

TEST(BodyContent, FaultyDescriptionsAreRefusedWithTheirPlace) {
  const Edit cases[] = {
      {"tail shorter than the plan allows", [](ordered_json& s) { s["bones"]["Tail"].erase(0); },
       "species/carn.json: /bones/Tail: 4 entries, the plan allows 5 to 20"},
      {"a bone without its girth", [](ordered_json& s) { s["bones"]["Head"].erase("girth"); },
       "/bones/Head: missing 'girth'"},
      {"a misspelt number", [](ordered_json& s) { s["bones"]["Jaw"]["positon"] = {0, 0, 0}; },
       "/bones/Jaw: unknown key 'positon'"},
      {"numbers for a bone the plan lacks", [](ordered_json& s) { s["bones"]["Horn"] = s["bones"]["Head"]; },
       "/bones/Horn: no such bone or chain in the plan"},
      {"a tail collider off the tail", [](ordered_json& s) { s["colliders"][3]["bone"] = "Head"; },
       "/colliders/3: 'Head' is not a bone of the chain Tail"},
      {"a tail bone stepping forwards", [](ordered_json& s) { s["bones"]["Tail"][1]["position"] = {0, 0, 0.6}; },
       "/bones/Tail/1: the bone does not step along the chain's axis"},
      {"toes four levels deep",
       [](ordered_json& s) {
         for (int i = 0; i < 3; ++i) s["bones"]["Toes"][0].push_back(s["bones"]["Toes"][0][0]);
       },
       "/bones/Toes/0: 4 levels, the plan allows 1 to 3"},
      {"a piece named as a bone beside it",
       [](ordered_json& s) {
         s["extra_pieces"] = ordered_json::array({{{"name", "Jaw"}, {"bone", "Head"}, {"shape", "Box"},
                                                   {"material", "body"}, {"position", {0, 0, 0}},
                                                   {"size", {1, 1, 1}}}});
       },
       "two nodes named 'Jaw' under bone Head"},
      {"a piece on a chain bone named by a word",
       [](ordered_json& s) {
         s["extra_pieces"] = ordered_json::array({{{"name", "Crest"}, {"bone", "Neck[last]"}, {"shape", "Box"},
                                                   {"material", "body"}, {"position", {0, 0, 0}},
                                                   {"size", {1, 1, 1}}}});
       },
       "/extra_pieces/0: 'Neck[last]' is not a bone of a chain by its index"},
      {"a number given as text", [](ordered_json& s) { s["colliders"][0]["radius"] = "0.65"; },
       "/colliders/0/radius: expected a number"},
      {"a misspelt shape number", [](ordered_json& s) { s["shape"] = {{"snout_lenght", 1.2}}; },
       "species/carn.json: /shape/snout_lenght: no such shape number in the plan"},
      {"a shape number given as text", [](ordered_json& s) { s["shape"] = {{"arm_length", "long"}}; },
       "species/carn.json: /shape/arm_length: missing or not a number"},
      {"an extra on a bone the plan lacks",
       [](ordered_json& s) {
         s["shape"] = {{"extras", ordered_json::array({{{"kind", "fin"}, {"bone", "Horn"}, {"offset", {0, 0, 0}},
                                                         {"size", {0.1, 1, 1}}}})}};
       },
       "species/carn.json: /shape/extras/0: no bone 'Horn'"},
      {"a horn without its direction",
       [](ordered_json& s) {
         s["shape"] = {{"extras", ordered_json::array({{{"kind", "horn"}, {"bone", "Head"}, {"offset", {0, 0, 0}},
                                                         {"size", {0.1, 0.1, 1}}}})}};
       },
       "species/carn.json: /shape/direction: expected [x, y, z]"},
      {"a leg pair of three bones",
       [](ordered_json&) {}, "plan mesh legs: a leg is its hip, knee, ankle and foot bones",
       [](ordered_json& plan) {
         ordered_json pair = plan["mesh"]["legs"];
         plan["mesh"]["legs"] = ordered_json::array({pair, pair});
         plan["mesh"]["legs"][1]["bones"].erase(3);
       }},
      {"a shape for a plan without a mesh", [](ordered_json& s) { s["shape"] = {{"arm_length", 0.5}}; },
       "species/carn.json: /shape: the plan has no mesh to shape",
       [](ordered_json& plan) {
         plan.erase("mesh");
         ordered_json& drawer = plan["template"]["children"][0]["components"][0];
         drawer.erase("mesh");
         drawer.erase("bone_names");
       }},
      {"a creature without its health", [](ordered_json& s) { s["creature"]["stats"].erase("MaxHealth"); },
       "species/carn.json: /creature/stats: missing 'MaxHealth'"},
      {"a misspelt stat", [](ordered_json& s) { s["creature"]["stats"]["MaxHealht"] = 150; },
       "/creature/stats: unknown stat 'MaxHealht'"},
      {"a species without its creature", [](ordered_json& s) { s.erase("creature"); },
       "species/carn.json: missing 'creature'"},
      {"a spine shorter than the classes' bone fields", [](ordered_json& s) { s["bones"]["Spine"].erase(0); },
       "/bones: the plan's bone field 'Spine2' names no bone of this species"},
      {"a class's own bone field the body lacks", [](ordered_json& s) { s["creature"]["bones"] = {"Tail1"}; },
       "/bones: the species' bone field 'Tail1' names no bone of this species"},
      {"a class's own bone field the plan names already", [](ordered_json& s) { s["creature"]["bones"] = {"Head"}; },
       "/creature/bones: 'Head' is a field of the template already"},
      {"a family played on a bone the body lacks",
       [](ordered_json& s) { s["creature"]["animation"]["family_bones"] = {{"Jaw", "Beak"}}; },
       "/creature/animation/family_bones: state '{prefix}|Idle1B' turns '{prefix}/Root/Spine0/Spine1/Spine2/Neck0/Neck1/"
       "Neck2/Head/Jaw', and 'Beak' is not one bone of this species"},
      {"a foot trigger on a bone the body lacks",
       [](ordered_json& s) { s["creature"]["player"]["feet"]["bones"]["Left_Paw"] = 1; },
       "/creature/player/feet/bones: 'Left_Paw' is not one bone of this species"},
  };
  for (const Edit& c : cases) {
    std::string error;
    const auto files = generate_edited(c, error);
    EXPECT_TRUE(files.empty()) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

// A species with longer chains gets the longer bone lists, named on from the plan's first index, and
// a mesh weighted to all of them.
TEST(BodyContent, ChainsTakeTheirLengthFromTheSpecies) {
  std::string error;
  const Edit longer{"", [](ordered_json& s) {
                      for (int i = 0; i < 3; ++i) s["bones"]["Tail"].push_back(s["bones"]["Tail"][4]);
                      s["bones"]["Toes"][1].push_back({{"position", {0, 0, 0.1}}, {"girth", 0.04}});
                    },
                    ""};
  const auto files = generate_edited(longer, error);
  ASSERT_EQ(files.size(), 5u) << error;  // the body, its mesh, the AI and player templates, the controller
  ASSERT_EQ(files[0].path, "assets/Dinos/CarnBody.json");
  const ordered_json body = ordered_json::parse(files[0].text);
  // Root's children: Spine0, Tail2, Left_Hips, ...; walk down the tail.
  const ordered_json* bone = &body["template"]["children"][0]["children"][0]["children"][1];
  for (int i = 2; i <= 9; ++i) {
    ASSERT_EQ((*bone)["name"], "Tail" + std::to_string(i));
    if (i < 9) bone = &(*bone)["children"][0];
  }
  EXPECT_FALSE(bone->contains("children")) << "the last tail bone ends the chain";
  const std::string text = files[0].text;
  EXPECT_NE(text.find("\"Left_Toe1_1\""), std::string::npos);
  EXPECT_NE(text.find("\"Right_Toe1_1\""), std::string::npos);

  ASSERT_EQ(files[1].path, "assets/Meshes/Dinos/Carn.mesh");
  const auto mesh = engine::read_mesh_file(files[1].text, error);
  ASSERT_NE(mesh, nullptr) << error;
  const auto& names = mesh->bone_names;
  const auto tail9 = std::find(names.begin(), names.end(), "Tail9");
  ASSERT_NE(tail9, names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Right_Toe1_1"), names.end());
  // The drawer names the same bones in the same order.
  const ordered_json& drawer = body["template"]["children"][0]["components"][0];
  EXPECT_EQ(drawer["mesh"], "Meshes/Dinos/Carn");
  EXPECT_EQ(drawer["bone_names"].get<std::vector<std::string>>(), names);
  // The tail's tip is on the new last bone.
  const engine::Mesh& m = *mesh->mesh;
  std::size_t tip = 0;
  for (std::size_t v = 0; v < m.vertices.size(); ++v) {
    if (m.vertices[v].z < m.vertices[tip].z) tip = v;
  }
  EXPECT_EQ(m.skin[tip].bone[0], tail9 - names.begin());
  EXPECT_LT(m.vertices[tip].z, -5.0f) << "eight tail bones of 0.6 reach past 4.8 behind the root";
}

// The creature templates read their bone paths and the player's colliders off the species' body: a
// longer tail keeps the classes' bone fields where they were, a collider the species adds is on the
// player's layer, and an optional stat left out is not written.
TEST(BodyContent, CreatureTemplatesFollowTheBody) {
  std::string error;
  const Edit edit{"", [](ordered_json& s) {
                    for (int i = 0; i < 3; ++i) s["bones"]["Tail"].push_back(s["bones"]["Tail"][4]);
                    s["colliders"].push_back(s["colliders"][4]);
                    s["colliders"].back()["bone"] = "Tail8";
                    s["creature"]["stats"].erase("Coins");
                  },
                  ""};
  const auto files = generate_edited(edit, error);
  ASSERT_EQ(files.size(), 5u) << error;  // the body, its mesh, the AI and player templates, the controller
  ASSERT_EQ(files[2].path, "assets/Dinos/Carn.json");
  ASSERT_EQ(files[3].path, "assets/Dinos/CarnMove.json");
  EXPECT_EQ(files[4].path, "assets/Controllers/Carn.json");
  // Not const: a missing key reads as null and fails the comparison.
  ordered_json ai = ordered_json::parse(files[2].text)["template"];
  ordered_json player = ordered_json::parse(files[3].text)["template"];
  EXPECT_EQ(ai["instance"], "Dinos/CarnBody");
  for (ordered_json* t : {&ai, &player}) {
    ordered_json& c = (*t)["components"][0];
    EXPECT_EQ(c["Tail6"], "Carn/Root/Tail2/Tail3/Tail4/Tail5/Tail6");
    EXPECT_EQ(c["Left_Foot0"], "Carn/Root/Left_Hips/Left_Leg/Left_Foot0");
    EXPECT_FALSE(c.contains("Tail7")) << "only the bone fields the classes declare";
    EXPECT_FALSE(c.contains("Coins"));
    EXPECT_EQ(c["MaxHealth"], 150);
    // The sound fields come last, after each side's own fields, with the species' clips.
    EXPECT_EQ(c.back(), "Audios/Effects/Roar");
    EXPECT_EQ(c["Bite"], "Audios/Effects/Bite");
  }
  EXPECT_EQ(ai["components"][0]["type"], "Carn");
  EXPECT_EQ(player["components"][0]["type"], "CarnMove");
  EXPECT_EQ(player["components"][0]["IsPlayer"], true);
  ordered_json& overrides = player["overrides"];
  EXPECT_EQ(overrides.size(), 8u) << "six colliders on the player's layer and the two feet";
  // Each foot bone gets a trigger reporting to the footprints on the player's root.
  ordered_json& foot = overrides["Carn/Root/Left_Hips/Left_Leg/Left_Foot0/Left_Foot1"]["children"][0];
  EXPECT_EQ(foot["layer"], "Footprint");
  EXPECT_EQ(foot["components"][0]["is_trigger"], true);
  EXPECT_EQ(foot["components"][1]["type"], "StepTrigger");
  EXPECT_EQ(foot["components"][1]["StepIndex"], 1);
  EXPECT_EQ(foot["components"][1]["StepsManager"], ".");
  EXPECT_EQ(foot["components"][1]["StepTrans"], "Carn/Root/Left_Hips/Left_Leg/Left_Foot0/Left_Foot1");
  EXPECT_EQ(overrides["Carn/Root/Right_Hips/Right_Leg/Right_Foot0/Right_Foot1"]["children"][0]["components"][1]["StepIndex"], 2);
  EXPECT_EQ(player["components"].back()["type"], "StepsManager");
  for (const ordered_json& c : ai["components"]) EXPECT_NE(c["type"], "StepsManager") << "the AI animals print nothing";
  EXPECT_EQ(overrides["Carn/Root/Tail2/Tail3/Tail4/Tail5/Tail6/Tail7/Tail8/tail"]["layer"], "Player")
      << overrides.dump();
  EXPECT_EQ(overrides.begin().key(), "Carn/Root/root");
}

}  // namespace

namespace {

// What the small bipeds need of the tool: bone fields set where the body has them, a species animated
// on another's states, and a player class with more than its AI class.
TEST(BodyContent, OptionalBonesSharedStatesAndThePlayersOwnFields) {
  struct Case {
    int extra_tails;
    bool tail7;
  } cases[] = {{0, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra_tails);
    std::string error;
    static int extra;
    extra = c.extra_tails;
    const Edit edit{"",
                    [](ordered_json& s) {
                      for (int i = 0; i < extra; ++i) s["bones"]["Tail"].push_back(s["bones"]["Tail"][4]);
                      s["creature"]["animation"]["prefix"] = "Other";
                      s["creature"]["player"] = {{"fields", {{"Spit", "Audios/Effects/Roar"}}},
                                                 {"components", ordered_json::array({{{"type", "ParticleEmitter"}}})}};
                    },
                    "", [](ordered_json& plan) { plan["creature"]["bones_if_present"] = {"Tail7"}; }};
    const auto files = generate_edited(edit, error);
    ASSERT_EQ(files.size(), 5u) << error;
    ordered_json ai = ordered_json::parse(files[2].text)["template"];
    ordered_json player = ordered_json::parse(files[3].text)["template"];
    EXPECT_EQ(ai["components"][0].contains("Tail7"), c.tail7);
    EXPECT_EQ(player["components"][0].contains("Tail7"), c.tail7);
    EXPECT_EQ(ordered_json::parse(files[4].text)["prefix"], "Other");
    EXPECT_EQ(player["components"][0]["Spit"], "Audios/Effects/Roar");
    EXPECT_FALSE(ai["components"][0].contains("Spit")) << "the AI class has no such field";
    ASSERT_EQ(player["components"].size(), 2u);
    EXPECT_EQ(player["components"][1]["type"], "ParticleEmitter");
    EXPECT_EQ(ai["components"].size(), 2u) << "the AI side keeps only its own components";
  }
  std::string error;
  const Edit bad{"", [](ordered_json& s) { s["creature"]["player"] = {{"colour", 1}}; }, ""};
  generate_edited(bad, error);
  EXPECT_NE(error.find("/creature/player: unknown key 'colour'"), std::string::npos) << error;
}

// A species only the AI plays leaves out its player class: no player template is written, and a
// player block then has nothing to go into.
TEST(BodyContent, ASpeciesWithoutAPlayerClassHasNoPlayerTemplate) {
  std::string error;
  const Edit ai_only{"",
                     [](ordered_json& s) {
                       s["creature"].erase("player_class");
                       s["creature"].erase("player");
                     },
                     ""};
  const auto files = generate_edited(ai_only, error);
  ASSERT_EQ(files.size(), 4u) << error;
  for (const auto& f : files) EXPECT_EQ(f.path.find("CarnMove"), std::string::npos) << f.path;
  const Edit stray{"",
                   [](ordered_json& s) {
                     s["creature"].erase("player_class");
                     s["creature"]["player"] = {{"fields", {{"Spit", "Audios/Effects/Roar"}}}};
                   },
                   ""};
  generate_edited(stray, error);
  EXPECT_NE(error.find("without a player_class"), std::string::npos) << error;
}

// A side mirrored whole (the flyers' wings, the swimmers' flippers) has every bone turned over in x,
// so the left wing spreads to the left as the right one does to the right.
TEST(BodyContent, WholeMirroredSidesSpreadToBothSides) {
  for (const char* body : {"PteraBody", "QuetBody", "MosaBody", "MegaBody"}) {
    SCOPED_TRACE(body);
    const ordered_json t =
        ordered_json::parse(read_file(engine::assets().root() / "assets" / "Dinos" / (std::string(body) + ".json")));
    std::map<std::string, std::vector<double>> at;
    std::function<void(const ordered_json&)> walk = [&](const ordered_json& n) {
      if (n.contains("position") && n.contains("name")) at[n["name"].get<std::string>()] = n["position"].get<std::vector<double>>();
      if (n.contains("children"))
        for (const ordered_json& c : n["children"]) walk(c);
    };
    walk(t["template"]);
    int pairs = 0;
    for (const auto& [name, p] : at) {
      if (name.rfind("Left_", 0) != 0) continue;
      const auto right = at.find("Right_" + name.substr(5));
      ASSERT_NE(right, at.end()) << name;
      EXPECT_DOUBLE_EQ(p[0], -right->second[0]) << name;
      EXPECT_DOUBLE_EQ(p[1], right->second[1]) << name;
      ++pairs;
    }
    EXPECT_GE(pairs, 5);
  }
}

}  // namespace

// A family on a base family: the base's parameters, states and transitions with the description's
// appended; transitions for a state the base lacks are refused, naming it.
TEST(BodyContent, FamiliesExtendTheirBaseAndRefuseStatesItLacks) {
  TempContent temp;
  fs::create_directories(temp.root() / "bodies" / "families");
  fs::create_directories(temp.root() / "assets" / "Controllers");
  std::ofstream(temp.root() / "assets" / "Controllers" / "Base.json")
      << R"({"parameters": [{"name": "Move", "type": "int"}],
             "states": [{"name": "{prefix}|A", "length": 1, "transitions": [{"to": "{prefix}|A", "duration": 0}]}]})";
  auto family = [&](const char* from) {
    std::ofstream(temp.root() / "bodies" / "families" / "f.json")
        << R"({"base": "Controllers/Base", "file": "Controllers/F", "parameters": [{"name": "OnGround", "type": "bool"}],
               "states": [{"name": "{prefix}|B", "length": 1}],
               "transitions": {")" << from << R"(": [{"to": "{prefix}|B", "duration": 0}]}})";
    std::vector<body_tool::GeneratedFile> files;
    std::string error;
    const bool ok = body_tool::generate_bodies(temp.root(), files, error);
    return std::make_pair(ok ? files : std::vector<body_tool::GeneratedFile>{}, error);
  };
  const auto [files, error] = family("{prefix}|A");
  ASSERT_EQ(files.size(), 1u) << error;
  EXPECT_EQ(files[0].path, "assets/Controllers/F.json");
  const ordered_json f = ordered_json::parse(files[0].text);
  EXPECT_EQ(f["parameters"].size(), 2u);
  ASSERT_EQ(f["states"].size(), 2u);
  EXPECT_EQ(f["states"][0]["transitions"].size(), 2u) << "the base's transition, then the family's";
  EXPECT_EQ(f["states"][0]["transitions"][1]["to"], "{prefix}|B");
  const auto [none, refused] = family("{prefix}|C");
  EXPECT_TRUE(none.empty());
  EXPECT_NE(refused.find("bodies/families/f.json: /transitions: no state '{prefix}|C' in the base"), std::string::npos)
      << refused;
}

// A family that drops states of its base loses them and every transition into them; a name the base
// lacks is refused.
TEST(BodyContent, FamiliesDropStatesOfTheirBase) {
  TempContent temp;
  fs::create_directories(temp.root() / "bodies" / "families");
  fs::create_directories(temp.root() / "assets" / "Controllers");
  std::ofstream(temp.root() / "assets" / "Controllers" / "Base.json")
      << R"({"parameters": [], "any_state_transitions": [{"to": "{prefix}|B", "duration": 0}],
             "states": [{"name": "{prefix}|A", "length": 1,
                         "transitions": [{"to": "{prefix}|B", "duration": 0}, {"to": "{prefix}|A", "duration": 0}]},
                        {"name": "{prefix}|B", "length": 1}]})";
  auto family = [&](const char* drop) {
    std::ofstream(temp.root() / "bodies" / "families" / "f.json")
        << R"({"base": "Controllers/Base", "file": "Controllers/F", "drop": [")" << drop << R"("],
               "states": [{"name": "{prefix}|C", "length": 1}],
               "transitions": {"{prefix}|A": [{"to": "{prefix}|C", "duration": 0}]}})";
    std::vector<body_tool::GeneratedFile> files;
    std::string error;
    const bool ok = body_tool::generate_bodies(temp.root(), files, error);
    return std::make_pair(ok ? files : std::vector<body_tool::GeneratedFile>{}, error);
  };
  const auto [files, error] = family("{prefix}|B");
  ASSERT_EQ(files.size(), 1u) << error;
  const ordered_json f = ordered_json::parse(files[0].text);
  ASSERT_EQ(f["states"].size(), 2u);
  EXPECT_EQ(f["states"][0]["name"], "{prefix}|A");
  EXPECT_EQ(f["states"][1]["name"], "{prefix}|C");
  ASSERT_EQ(f["states"][0]["transitions"].size(), 2u);
  EXPECT_EQ(f["states"][0]["transitions"][0]["to"], "{prefix}|A");
  EXPECT_EQ(f["states"][0]["transitions"][1]["to"], "{prefix}|C");
  EXPECT_TRUE(f["any_state_transitions"].empty());
  const auto [none, refused] = family("{prefix}|Z");
  EXPECT_TRUE(none.empty());
  EXPECT_NE(refused.find("bodies/families/f.json: /drop: no state '{prefix}|Z' in the base"), std::string::npos)
      << refused;
}

// A species on a skeleton other than its family's plays the family written onto its own bones: each
// curve at the path of the bone it names, renamed where the species says.
TEST(BodyContent, AFamilyIsWrittenOntoTheSpeciesOwnBones) {
  std::string error;
  const Edit own{"", [](ordered_json& s) { s["creature"]["animation"]["family_bones"] = {{"Tail2", "Tail3"}}; }, ""};
  const auto files = generate_edited(own, error);
  ASSERT_EQ(files.size(), 6u) << error;
  ASSERT_EQ(files[4].path, "assets/Controllers/LargeBiped_Carn.json");
  ASSERT_EQ(files[5].path, "assets/Controllers/Carn.json");
  EXPECT_EQ(ordered_json::parse(files[5].text)["family"], "Controllers/LargeBiped_Carn");
  const ordered_json family = ordered_json::parse(files[4].text);
  std::set<std::string> turned;
  for (const ordered_json& state : family.at("states"))
    for (const ordered_json& curve : state.value("bones", ordered_json::array()))
      turned.insert(curve.at("bone").get<std::string>());
  EXPECT_TRUE(turned.count("Carn/Root/Tail2/Tail3")) << "the renamed bone at its path";
  EXPECT_FALSE(turned.count("Carn/Root/Tail2")) << "no curve left on the family's own name";
  EXPECT_TRUE(turned.count("Carn/Root/Spine0/Spine1/Spine2/Neck0/Neck1/Neck2/Head/Jaw")) << "the others by name";
}

namespace {

// Every node path of a template's tree below its root ("Carn/Root/Tail1").
void node_paths(const ordered_json& node, const std::string& path, std::set<std::string>& out) {
  if (!node.contains("children")) return;
  for (const ordered_json& child : node.at("children")) {
    const std::string at = (path.empty() ? "" : path + "/") + child.value("name", "");
    out.insert(at);
    node_paths(child, at, out);
  }
}

}  // namespace

// The animator drops a curve whose bone its body lacks (a warning, and a jaw that never opens), so
// every species template's controller (its family's curves for a family instance) must turn only
// bones of that template. Reads the committed content, so a species added later is held to it too.
TEST(BodyContent, EverySpeciesControllerTurnsOnlyBonesOfItsBody) {
  const fs::path assets = engine::assets().root() / "assets";
  const auto read = [&](const std::string& asset) { return ordered_json::parse(read_file(assets / (asset + ".json"))); };
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(assets / "Dinos")) {
    if (entry.path().extension() != ".json") continue;
    const ordered_json body = ordered_json::parse(read_file(entry.path())).at("template");
    std::string controller;
    for (const ordered_json& c : body.value("components", ordered_json::array()))
      if (c.value("type", "") == "Animator") controller = c.value("controller", "");
    if (controller.empty()) continue;
    SCOPED_TRACE(entry.path().filename().string() + " on " + controller);
    ordered_json graph = read(controller);
    // A family names the species' mesh object by the instance's prefix, as the animator fills it in.
    const std::string prefix = graph.value("prefix", "");
    if (graph.contains("family")) graph = read(graph.at("family").get<std::string>());
    std::set<std::string> nodes;
    node_paths(body, "", nodes);
    for (const ordered_json& state : graph.at("states"))
      for (const ordered_json& curve : state.value("bones", ordered_json::array())) {
        std::string bone = curve.at("bone").get<std::string>();
        if (bone.rfind("{prefix}/", 0) == 0) bone = prefix + bone.substr(8);
        EXPECT_TRUE(nodes.count(bone)) << "state '" << state.value("name", "") << "' turns '" << bone
                                       << "', which the body lacks";
      }
    ++checked;
  }
  EXPECT_GE(checked, 20) << "the species bodies carry their animators";
}
