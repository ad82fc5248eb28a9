/*
 * Gives the engine's type system a set of records and components that can be filled from JSON
 * content. Each describe function ties a JSON key to a member, and some add a check that can
 * refuse the finished value. Beast and SceneProbe also store what they saw in their creation step,
 * so tests can verify the order of loading afterwards. SceneProbe writes to one list shared by its
 * instances, which outlives a single test. The fixture therefore registers the types, sets the
 * content root and empties that list before a test, and clears the asset registry after it.
 */
#pragma once
// Component and record types the data tests load from tests/engine/data/content/.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/data/asset_reference.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/world.hpp"

namespace data_test {

// The gap between 1 and 7 makes a value differ from its position in the list, so reading by number
// cannot pass by using an index.
enum class Size { Small = 0, Large = 1, Huge = 7 };

}  // namespace data_test

// Stands outside the namespace, hence the qualified name. The numbers repeat the enumerators by
// hand, so a change above needs the same change here.
ZEVO_ENUM(data_test::Size, {"Small", 0}, {"Large", 1}, {"Huge", 7})

namespace data_test {

// AllKinds::legs fills this type with braces as bone, then length, so the order of the members
// matters.
struct LegShape {
  ZEVO_RECORD(LegShape)
  static void describe(engine::TypeBuilder<LegShape>& t) {
    t.field("bone", &LegShape::bone);
    t.field("length", &LegShape::length);
    // A check returns a message to refuse the value and nullopt to accept it. A length of 0
    // passes, -0.5 does not.
    t.check([](const LegShape& v) -> std::optional<std::string> {
      if (v.length < 0.0f) return "length must not be negative";
      return std::nullopt;
    });
  }
  std::string bone;
  float length = 1.0f;
};

struct HideSkin {
  ZEVO_RECORD(HideSkin)
  static void describe(engine::TypeBuilder<HideSkin>& t) {
    // The string is the key used in the JSON files and is independent of the member's name.
    // Renaming it breaks the content.
    t.field("Template", &HideSkin::Template);
    t.field("Tint", &HideSkin::Tint);
  }
  engine::AssetRef<engine::Template> Template;
  engine::Color Tint = engine::Color::white();
};

struct LootItem {
  ZEVO_RECORD(LootItem)
  static void describe(engine::TypeBuilder<LootItem>& t) {
    t.field("Title", &LootItem::Title);
    t.field("Price", &LootItem::Price);
    // A price of 0 is accepted and -1 is refused. The default of 1 passes, so a file may leave the
    // price out.
    t.check([](const LootItem& v) -> std::optional<std::string> {
      if (v.Price < 0) return "Price must not be negative";
      return std::nullopt;
    });
  }
  std::string Title;
  int Price = 1;
};

// Describes only Heal itself. Title and Price belong to the base record, which is named in the
// macro.
struct LootPotion : LootItem {
  ZEVO_RECORD_BASE(LootPotion, LootItem)
  static void describe(engine::TypeBuilder<LootPotion>& t) { t.field("Heal", &LootPotion::Heal); }
  float Heal = 0.0f;
};

// Every field kind a data asset can hold.
struct AllKinds {
  ZEVO_RECORD(AllKinds)
  static void describe(engine::TypeBuilder<AllKinds>& t) {
    t.field("flag", &AllKinds::flag);
    t.field("count", &AllKinds::count);
    t.field("ratio", &AllKinds::ratio);
    t.field("precise", &AllKinds::precise);
    t.field("label", &AllKinds::label);
    t.field("size", &AllKinds::size);
    t.field("size_by_number", &AllKinds::size_by_number);
    t.field("uv", &AllKinds::uv);
    t.field("offset", &AllKinds::offset);
    t.field("offset_object", &AllKinds::offset_object);
    t.field("plane", &AllKinds::plane);
    t.field("turn", &AllKinds::turn);
    t.field("tint", &AllKinds::tint);
    t.field("tint_hex", &AllKinds::tint_hex);
    t.field("leg", &AllKinds::leg);
    t.field("legs", &AllKinds::legs);
    t.field("grid", &AllKinds::grid);
    t.field("skin", &AllKinds::skin);
    t.field("no_skin", &AllKinds::no_skin);
    t.field("panel", &AllKinds::panel);
    t.field("untouched", &AllKinds::untouched);
  }
  bool flag = false;
  int count = 0;
  float ratio = 0.0f;
  double precise = 0.0;
  std::string label;
  Size size = Size::Small;
  // A second member of the same enum, so one file can cover both the name form and the number
  // form.
  Size size_by_number = Size::Small;
  engine::Vec2 uv;
  engine::Vec3 offset;
  // Starts away from zero so that axes left out of the object form are noticeable: merging would
  // keep the 9s.
  engine::Vec3 offset_object = {9.0f, 9.0f, 9.0f};
  engine::Vec4 plane;
  engine::Quat turn;
  engine::Color tint;
  engine::Color tint_hex;
  LegShape leg;
  // Three entries tell the possible readings apart. For a file with one entry, appending would
  // give four, writing in place would leave three, and replacing gives one.
  std::vector<LegShape> legs = {LegShape{"default", 5.0f}, LegShape{"default", 5.0f}, LegShape{"default", 5.0f}};
  std::vector<std::vector<int>> grid;
  engine::AssetRef<HideSkin> skin;
  engine::AssetRef<HideSkin> no_skin;
  // Unlike the typed references above, this one names no asset type. The tests look only at its
  // path.
  engine::AssetReference panel;
  float untouched = 42.0f;
};

// A sound-clip-like asset made by a registered loader.
struct ClipInfo {
  ZEVO_RECORD(ClipInfo)
  static void describe(engine::TypeBuilder<ClipInfo>& t) {
    t.field("state", &ClipInfo::state);
    t.field("length", &ClipInfo::length);
  }
  std::string state;
  float length = 0.0f;
};

class JawBone : public engine::Component {
  ZEVO_COMPONENT(JawBone, engine::Component)
  static void describe(engine::TypeBuilder<JawBone>& t) {
    t.field("radius", &JawBone::radius);
    t.check([](const JawBone& v) -> std::optional<std::string> {
      // Zero is refused as well as negative values. The scene tests look for this exact wording in
      // the log, so the text is part of what they check.
      if (v.radius <= 0.0f) return "radius must be positive";
      return std::nullopt;
    });
  }
  float radius = 0.1f;
};

// A subtype, so "path:Type" can pick it among several bones.
class FangBone : public JawBone {
  // Adds no fields, so its radius is the one inherited from JawBone. A Handle<JawBone> can hold
  // it, as Beast::Fang does.
  ZEVO_COMPONENT(FangBone, JawBone)
};

class Beast : public engine::Component {
  ZEVO_COMPONENT(Beast, engine::Component)
  static void describe(engine::TypeBuilder<Beast>& t) {
    t.field("MaxHealth", &Beast::MaxHealth);
    t.field("Kind", &Beast::Kind);
    t.field("Target", &Beast::Target);
    t.field("Jaw", &Beast::Jaw);
    t.field("Fang", &Beast::Fang);
    t.field("Self", &Beast::Self);
    t.field("Skin", &Beast::Skin);
    t.field("Legs", &Beast::Legs);
  }
  void on_create() override {
    // Fields and references are set before the creation step, and the whole copy exists.
    target_at_create = Target.get();
    // Copied here because a later look at the members could not tell whether they were set before
    // or after this step.
    health_at_create = MaxHealth;
  }
  float MaxHealth = 100.0f;
  Size Kind = Size::Small;
  // Handles do not own their target. They turn false once the node or component is destroyed.
  engine::Handle<engine::Node> Target;
  engine::Handle<JawBone> Jaw;
  engine::Handle<JawBone> Fang;
  engine::Handle<Beast> Self;
  engine::AssetRef<HideSkin> Skin;
  std::vector<LegShape> Legs;

  // Not listed in describe, so content cannot set these two. The raw pointer is meant for
  // comparing addresses only.
  engine::Node* target_at_create = nullptr;
  float health_at_create = 0.0f;
};

class Watcher : public engine::Component {
  ZEVO_COMPONENT(Watcher, engine::Component)
  static void describe(engine::TypeBuilder<Watcher>& t) {
    t.field("target", &Watcher::target);
    t.field("grip", &Watcher::grip);
  }
  engine::Handle<engine::Node> target;
  engine::Handle<JawBone> grip;
};

// Records its lifecycle steps into a shared list, and whether its creation step saw `expect`.
class SceneProbe : public engine::Component {
  ZEVO_COMPONENT(SceneProbe, engine::Component)
  static void describe(engine::TypeBuilder<SceneProbe>& t) {
    t.field("expect", &SceneProbe::expect);
    t.field("other", &SceneProbe::other);
    t.field("spawn", &SceneProbe::spawn);
  }
  // The list is built on first use and shared by the probes of every world in the process. Lines
  // pile up until someone clears it.
  static std::vector<std::string>& log() {
    static std::vector<std::string> lines;
    return lines;
  }
  void on_create() override {
    // An empty name counts as seen. Otherwise the lookup succeeds only if the named node already
    // exists, which shows whether the whole scene was built before the first creation step.
    saw_expected = expect.empty() || world().find_node(expect) != nullptr;
    // Kept as a copy, since the active scene may be another one by the time a test looks.
    scene_at_create = engine::scenes(world()).active_scene_name();
    if (!spawn.empty()) spawned = engine::AssetReference{spawn}.instantiate_async(&node());
    log().push_back(name() + ".create");
  }
  void on_enable() override { log().push_back(name() + ".enable"); }
  void on_start() override { log().push_back(name() + ".start"); }
  void on_disable() override { log().push_back(name() + ".disable"); }
  void on_destroy() override { log().push_back(name() + ".destroy"); }
  std::string expect;
  engine::Handle<engine::Node> other;
  std::string spawn;  // a template instantiated asynchronously under this node at creation
  // Stays null when spawn is empty, so test the pointer before asking whether the operation is
  // done.
  std::shared_ptr<engine::InstantiateOperation> spawned;
  bool saw_expected = false;
  std::string scene_at_create;  // the active scene's name in the creation step
};

// Content refers to types by name, which does not touch them in C++, so a new type used in a
// content file belongs in this list. It runs before each test, so calls repeat within one process.
inline void register_types() {
  engine::type_of<LegShape>();
  engine::type_of<HideSkin>();
  engine::type_of<LootItem>();
  engine::type_of<LootPotion>();
  engine::type_of<AllKinds>();
  engine::type_of<ClipInfo>();
  engine::type_of<JawBone>();
  engine::type_of<FangBone>();
  engine::type_of<Beast>();
  engine::type_of<Watcher>();
  engine::type_of<SceneProbe>();
  engine::type_of<engine::Template>();
}

// Points the asset registry at the test content, with an empty cache.
class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_types();
    engine::assets().set_root(ZEVO_TEST_CONTENT_DIR);
    // Removes lines left by an earlier test, including those its world may have added while being
    // destroyed.
    SceneProbe::log().clear();
  }
  // Runs after the test body has returned, so worlds and asset references local to the body are
  // already gone.
  void TearDown() override { engine::assets().clear(); }
};

}  // namespace data_test
