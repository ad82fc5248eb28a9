// The type registry: step detection, methods by name and content fields with their kinds.

#include <gtest/gtest.h>

#include "engine/scene/world.hpp"

namespace test_types {

// The numbers are written out because the name table registered below repeats them.
enum class Plan { None = 0, Convex = 1, Quad = 2 };

// A plain record and not a component: it can be an element of a list field but cannot be added to
// a node.
struct Leg {
  ZEVO_RECORD(Leg)
  static void describe(engine::TypeBuilder<Leg>& t) {
    // The string is the key that locate() looks up, and the member pointer supplies the address
    // and the field kind.
    t.field("bone", &Leg::bone);
    t.field("length", &Leg::length);
  }
  std::string bone;
  float length = 1.0f;
};

class Animal : public engine::Component {
  ZEVO_COMPONENT(Animal, engine::Component)
  static void describe(engine::TypeBuilder<Animal>& t) {
    t.field("MaxHealth", &Animal::MaxHealth);
    t.field("behavior", &Animal::behavior);
    t.field("plan", &Animal::plan);
  }
  float MaxHealth = 100.0f;
  std::string behavior = "Repose";
  Plan plan = Plan::None;
};

// Describes only its own five fields; those of Animal are reached through the base type.
class Biped : public Animal {
  ZEVO_COMPONENT(Biped, Animal)
  static void describe(engine::TypeBuilder<Biped>& t) {
    t.field("legs", &Biped::legs);
    t.field("target", &Biped::target);
    t.field("jaw", &Biped::jaw);
    t.field("offset", &Biped::offset);
    t.field("isFirstInit", &Biped::isFirstInit);
  }
  std::vector<Leg> legs;
  engine::Handle<engine::Node> target;
  engine::Handle<Animal> jaw;
  engine::Vec3 offset;
  bool isFirstInit = true;
};

}  // namespace test_types

// Has to agree with the enum's own values, because a name found here is written into a field as
// its number.
ZEVO_ENUM(test_types::Plan, {"None", 0}, {"Convex", 1}, {"Quad", 2})

namespace {

using namespace test_types;

TEST(TypeRegistry, FieldKindsFollowMemberTypesAndLookupsWalkBases) {
  const engine::TypeInfo& biped = engine::type_of<Biped>();
  EXPECT_EQ(biped.base, &engine::type_of<Animal>());
  EXPECT_TRUE(biped.create);
  EXPECT_FALSE(engine::type_of<Leg>().is_component);
  EXPECT_TRUE(engine::type_of<Leg>().make_record);

  engine::World world;
  auto* b = world.create_node("b")->add_component<Biped>();
  // The untyped pointer that locate() and for_each_field() work from. It is obtained from the same
  // TypeInfo that is then asked for the fields.
  void* self = biped.from_object(b);
  struct Expect {
    const char* name;
    engine::FieldKind kind;
  };
  const Expect table[] = {
      {"MaxHealth", engine::FieldKind::Float}, {"behavior", engine::FieldKind::String},
      {"plan", engine::FieldKind::Enum},       {"legs", engine::FieldKind::List},
      {"target", engine::FieldKind::NodeRef},  {"jaw", engine::FieldKind::ComponentRef},
      {"offset", engine::FieldKind::Vec3},     {"isFirstInit", engine::FieldKind::Bool},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.name);
    engine::FieldSlot slot = biped.locate(self, e.name);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot.field->type.kind, e.kind);
  }
  // An unknown name gives an empty slot that tests as false, so check the slot before using its
  // address.
  EXPECT_FALSE(biped.locate(self, "Nope"));

  // Writes through the slots land in the object, including fields of the base class.
  *static_cast<float*>(biped.locate(self, "MaxHealth").address) = 250.0f;
  EXPECT_FLOAT_EQ(b->MaxHealth, 250.0f);
  auto legs = biped.locate(self, "legs");
  // The list is resized and indexed through the field type alone, without naming std::vector.
  // Element pointers must be fetched after resizing, since growth may move the elements; index 1
  // is the second leg.
  legs.field->type.list_resize(legs.address, 2);
  auto* second = static_cast<Leg*>(legs.field->type.list_at(legs.address, 1));
  engine::type_of<Leg>().locate(second, "bone");
  *static_cast<std::string*>(engine::type_of<Leg>().locate(second, "bone").address) = "Foot.R";
  EXPECT_EQ(b->legs.at(1).bone, "Foot.R");
  EXPECT_EQ(legs.field->type.element->type, &engine::type_of<Leg>());

  auto plan = biped.locate(self, "plan");
  const auto* quad = plan.field->type.enumeration->find("Quad");
  ASSERT_NE(quad, nullptr);
  // The entry found for "Quad" holds 2, which enum_set stores in the field as Plan::Quad.
  plan.field->type.enum_set(plan.address, quad->second);
  EXPECT_EQ(b->plan, Plan::Quad);

  auto jaw = biped.locate(self, "jaw");
  // The handle is declared for Animal and b is a Biped, so a derived type is accepted. The refusal
  // is reported by the return value.
  EXPECT_TRUE(jaw.field->type.component_set(jaw.address, b));
  EXPECT_EQ(b->jaw.get(), b);
  EXPECT_FALSE(jaw.field->type.component_set(jaw.address, &b->node()));  // a node is not an Animal

  int visited = 0;
  biped.for_each_field(self, [&](const engine::FieldInfo&, void*) { ++visited; });
  // Five fields of Biped and three of Animal.
  EXPECT_EQ(visited, 8);
}

}  // namespace
