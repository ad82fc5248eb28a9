/*
 * Checks materials, textures, mesh shapes, quality settings and renderer boxes by what the objects
 * report back after plain calls. The material tests go from a shared material to a renderer's own
 * copy, and from raw content fields to the values read out. The last test changes nodes and a
 * drawer step by step and compares each kept box with a fresh one. Quality settings and the
 * application object are shared by the whole process, so the test that touches them resets both
 * before and after use, while scene lighting follows the world made last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/platform/application.hpp"
#include "engine/render/material.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::Color;
using engine::Material;
using engine::Name;
using engine::Vec3;

TEST(Materials, SharedMaterialAndPerRendererCopies) {
  engine::World world;
  auto body = std::make_shared<Material>("Body");
  auto eyes = std::make_shared<Material>("Eyes");
  auto* a = world.create_node("A")->add_component<engine::SkinnedMeshDrawer>();
  auto* b = world.create_node("B")->add_component<engine::SkinnedMeshDrawer>();
  a->set_shared_materials({body, eyes});
  b->set_shared_materials({body, eyes});

  // Skin colours go to the shared material: both renderers draw them.
  const Name belly("_Color1");
  body->set_color(belly, Color::red());
  EXPECT_EQ(a->drawn_material(0)->color(belly), Color::red());
  EXPECT_EQ(b->drawn_material(0)->color(belly), Color::red());

  // The wound tint goes to a renderer's own copy, made from the shared one on first use.
  EXPECT_FALSE(a->has_own_material(0));
  // The drawn_material reads above made no copy; this call does. From here slot 0 of a draws the
  // copy, while b goes on drawing the shared material.
  Material* own = a->material(0);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(a->has_own_material(0));
  EXPECT_EQ(a->material(0), own);  // made once
  own->set_float("_Trans5", 0.4f);
  EXPECT_EQ(a->drawn_material(0), own);
  // The copy starts from the values the shared material had at that moment, so the red set earlier
  // comes along.
  EXPECT_EQ(own->color(belly), Color::red());
  EXPECT_FLOAT_EQ(a->drawn_material(0)->get_float("_Trans5"), 0.4f);
  // Presence is asked for, not the value: a float that was never set reads as 0, so get_float
  // could not tell a missing entry from a zero.
  EXPECT_FALSE(body->has_float(Name("_Trans5")));
  EXPECT_FALSE(b->drawn_material(0)->has_float(Name("_Trans5")));
  EXPECT_EQ(a->drawn_material(1), eyes.get());  // the other slot is still shared

  // Replacing the shared material drops the copy of that slot.
  auto skin = std::make_shared<Material>("Skin");
  a->set_shared_material(skin, 0);
  EXPECT_FALSE(a->has_own_material(0));
  EXPECT_EQ(a->drawn_material(0), skin.get());
  // A slot beyond the list reads empty; asking for its copy makes an empty material.
  EXPECT_EQ(a->drawn_material(5), nullptr);
  EXPECT_NE(a->material(5), nullptr);
  // Slot 5 was asked for in a list of two, so the list grows to 5 + 1 = 6 slots.
  EXPECT_EQ(a->material_count(), 6);
}

TEST(Materials, PropertiesDefaultsKeywordsAndVersions) {
  Material m("Water", "Water");
  // Kept as a baseline. The end of the test asks only for a greater number, so it does not fix how
  // far each write moves the version.
  const auto v0 = m.version();
  EXPECT_EQ(m.color("_BaseColor"), Color::white());  // never set
  EXPECT_EQ(m.get_float("_Missing"), 0.0f);
  EXPECT_EQ(m.texture("_ReflectionTex"), nullptr);
  m.set_vector("_DirectionalLightDir", {0.0f, -1.0f, 0.0f, 0.0f});
  EXPECT_EQ(m.vector("_DirectionalLightDir").y, -1.0f);
  m.enable_keyword("WATER_EDGEBLEND_ON");
  m.enable_keyword("WATER_EDGEBLEND_ON");
  // Keywords behave as a set and enabling is not counted: two enables leave one entry, and the
  // single disable below turns it off.
  EXPECT_EQ(m.keywords().size(), 1u);
  m.disable_keyword("WATER_EDGEBLEND_ON");
  EXPECT_FALSE(m.is_keyword_enabled("WATER_EDGEBLEND_ON"));
  auto tex = std::make_shared<engine::RenderTarget>(64, 64);
  m.set_texture("_ReflectionTex", tex);
  EXPECT_EQ(m.texture("_ReflectionTex"), tex);
  m.set_shader_level(301);
  EXPECT_EQ(m.shader_level(), 301);
  EXPECT_GT(m.version(), v0);
}

TEST(Materials, ContentFieldsAreTakenOnFirstUse) {
  // What the data layer does: write the registered fields, then hand the material out.
  Material m;
  // The type description finds a field of this object by its registered name and gives an untyped
  // address, so each cast below has to name the field's exact type.
  const engine::TypeInfo& type = engine::type_of<Material>();
  auto colors = type.locate(&m, "colors");
  auto floats = type.locate(&m, "floats");
  auto keywords = type.locate(&m, "keywords");
  auto level = type.locate(&m, "shader_level");
  // Must stop the test on failure, since the lines below write through these addresses.
  ASSERT_TRUE(colors && floats && keywords && level);
  // Writing through the address goes round the setters. The material learns of these values when
  // it is first read, not when they are written.
  static_cast<std::vector<engine::MaterialColorValue>*>(colors.address)->push_back({"_Color2", Color::green()});
  static_cast<std::vector<engine::MaterialFloatValue>*>(floats.address)->push_back({"_Alpth5", 0.25f});
  static_cast<std::vector<std::string>*>(keywords.address)->push_back("FOG_ON");
  *static_cast<int*>(level.address) = 201;

  EXPECT_EQ(m.color("_Color2"), Color::green());
  EXPECT_FLOAT_EQ(m.get_float("_Alpth5"), 0.25f);
  EXPECT_TRUE(m.is_keyword_enabled("FOG_ON"));
  EXPECT_EQ(m.shader_level(), 201);
  // Code writes after that stick (the content lists were emptied when taken).
  m.set_color("_Color2", Color::blue());
  EXPECT_EQ(m.color("_Color2"), Color::blue());
  // Copied after the content was taken and then overwritten, so the copy must show blue, not the
  // green that came from content.
  Material copy(m);
  EXPECT_EQ(copy.color("_Color2"), Color::blue());
  EXPECT_EQ(copy.shader_level(), 201);
}

TEST(Textures, PixelWritesAreAppliedAndBoundsChecked) {
  engine::ImageTexture t(4, 3);
  const auto v0 = t.version();
  t.set_pixel(1, 2, engine::Rgba8{10, 20, 30, 255});
  // In a 4 by 3 texture x runs from 0 to 3 and y from 0 to 2, so (9, 9) is outside on both axes.
  t.set_pixel(9, 9, engine::Rgba8{1, 1, 1, 1});  // outside: ignored
  EXPECT_TRUE(t.has_unapplied_writes());
  // A pixel write alone leaves the version where it was; apply is what moves it.
  EXPECT_EQ(t.version(), v0);
  t.apply();
  EXPECT_FALSE(t.has_unapplied_writes());
  EXPECT_GT(t.version(), v0);
  EXPECT_EQ(t.pixel32(1, 2), (engine::Rgba8{10, 20, 30, 255}));
  // Reading outside gives all zeros; it neither wraps round nor repeats the nearest edge pixel.
  EXPECT_EQ(t.pixel32(9, 9), (engine::Rgba8{0, 0, 0, 0}));
  // A full set for this texture is 4 * 3 = 12 pixels, so a list of 5 is refused as a whole.
  std::vector<engine::Rgba8> wrong(5);
  EXPECT_FALSE(t.set_pixels(wrong));
  t.destroy();
  EXPECT_EQ(t.width(), 0);
}

// One shape with the corners its bounds must have; the name also decides below whether the shape
// counts as closed.
struct ShapeCase {
  const char* name;
  std::shared_ptr<engine::Mesh> mesh;
  Vec3 min, max;
};

TEST(Meshes, ShapesHaveTheirBoundsAndFaceOutwards) {
  // Three by three height samples, scaled by the y of the terrain's size: the peak of 1 becomes 1
  // * 20 = 20, the top expected below.
  const float heights[9] = {0, 0, 0, 0, 1, 0, 0, 0.5f, 0};
  // All but the terrain are centred on the origin, so their corners are half their size: a box of
  // 2, 4, 6 reaches 1, 2, 3 each way. The capsule's 3.0 is its whole height with the caps, hence
  // 1.5 up and down. The terrain starts with its lowest corner at the origin.
  const ShapeCase cases[] = {
      {"box", engine::Mesh::box({2, 4, 6}), {-1, -2, -3}, {1, 2, 3}},
      {"sphere", engine::Mesh::sphere(0.5f, 16, 8), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"capsule", engine::Mesh::capsule(0.5f, 3.0f, 12, 6), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
      {"plane", engine::Mesh::plane(10, 4, 3), {-5, 0, -2}, {5, 0, 2}},
      {"terrain", engine::Mesh::terrain(heights, 3, {100, 20, 50}), {0, 0, 0}, {100, 20, 50}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Mesh& m = *c.mesh;
    EXPECT_TRUE(engine::near(m.bounds().min(), c.min, 1e-4f)) << m.bounds();
    EXPECT_TRUE(engine::near(m.bounds().max(), c.max, 1e-4f)) << m.bounds();
    // The loop reads three indices at a time, so a leftover one or two would take it past the end.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    // Plane and terrain are open sheets without an inside; for them outward means up.
    const bool closed = std::string(c.name) != "plane" && std::string(c.name) != "terrain";
    int bad = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], d = m.vertices[m.indices[i + 2]];
      // The cross product of two edges is as long as twice the triangle's area, so a zero length
      // means its corners coincide or lie on one line.
      const Vec3 n = cross(b - a, d - a);
      ASSERT_GT(n.sqr_length(), 0.0f) << "degenerate triangle " << i / 3;
      // Clockwise seen from outside: the winding normal points away from the middle (or up).
      const Vec3 out = closed ? (a + b + d) / 3.0f - m.bounds().center : Vec3::up();
      // An edge-on result of exactly 0 counts as bad too. Triangles are counted rather than
      // asserted one by one, so a wrongly wound shape gives one failure, not hundreds.
      if (dot(n, out) <= 0.0f) ++bad;
    }
    EXPECT_EQ(bad, 0);
  }
}

TEST(Settings, QualityLevelsAndFrameRate) {
  // Earlier tests in the same process may have changed these shared objects, so both start from
  // their defaults here.
  engine::reset_app();
  auto& q = engine::GraphicsQuality::instance();
  q.reset();
  q.set_level(0);
  EXPECT_EQ(q.shadows, engine::ShadowQuality::Disable);
  EXPECT_EQ(q.pixel_light_count, 0);
  q.set_level(99);  // clamped to the last level
  EXPECT_EQ(q.level(), static_cast<int>(q.levels().size()) - 1);
  q.pixel_light_count = 0;  // code may change a value of the level in force
  EXPECT_EQ(q.pixel_light_count, 0);
  engine::GraphicsQuality::set_target_frame_rate(30);
  EXPECT_EQ(engine::app().target_frame_rate(), 30);
  // Leaves the shared objects as the next test expects to find them.
  q.reset();
  engine::reset_app();

  engine::World world;
  engine::SceneLighting::current().fog = true;
  engine::SceneLighting::current().fog_density = 0.05f;
  EXPECT_TRUE(engine::SceneLighting::current().fog);
  // The first world is still alive with its fog on, yet current() now answers for this newer one,
  // whose fog starts off.
  engine::World other;  // each world has its own lighting
  EXPECT_FALSE(engine::SceneLighting::current().fog);
}

}  // namespace

// A renderer's world box is kept between reads while nothing it depends on changes; each change
// below must show in the very next read, equal to the box computed afresh from the current placement.
TEST(Renderers, WorldBoxFollowsEveryChangeOfPlacementAndLocalBox) {
  engine::World world;
  engine::Node* root = world.create_node("Root");
  engine::Node* hip = world.create_node("Hip");
  hip->transform().set_parent(&root->transform());
  engine::Node* other_bone = world.create_node("Other");
  other_bone->transform().set_parent(&root->transform());
  auto* skin = root->add_component<engine::SkinnedMeshDrawer>();
  // The skinned box is carried by the root bone's transform, not by the node that holds the
  // drawer.
  skin->set_root_bone(hip);
  skin->set_local_bounds({{0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 2.0f}});
  engine::Node* prop = world.create_node("Prop");
  // A child of the root, so the plain mesh box must follow root changes through the parent, while
  // bone changes leave it alone.
  prop->transform().set_parent(&root->transform());
  auto* mesh = prop->add_component<engine::MeshDrawer>();
  mesh->set_mesh(engine::Mesh::box({1.0f, 2.0f, 3.0f}));

  struct Change {
    const char* name;
    // A plain function pointer: the lambdas below capture nothing and get all they change as
    // arguments.
    void (*apply)(engine::Node& root, engine::Node& hip, engine::Node& other, engine::SkinnedMeshDrawer& skin);
  };
  // Rows add up, because the loop undoes nothing, and their order matters. The re-parented bone in
  // the last row matters to the drawer because the row before made it the root bone.
  const Change changes[] = {
      {"nothing", [](engine::Node&, engine::Node&, engine::Node&, engine::SkinnedMeshDrawer&) {}},
      {"root moves", [](engine::Node& r, engine::Node&, engine::Node&, engine::SkinnedMeshDrawer&) {
         r.transform().set_position({3.0f, 0.0f, -2.0f});
       }},
      {"root turns", [](engine::Node& r, engine::Node&, engine::Node&, engine::SkinnedMeshDrawer&) {
         r.transform().set_rotation(engine::Quat::euler(0.0f, 40.0f, 0.0f));
       }},
      {"bone turns", [](engine::Node&, engine::Node& h, engine::Node&, engine::SkinnedMeshDrawer&) {
         h.transform().set_local_rotation(engine::Quat::euler(30.0f, 0.0f, 10.0f));
       }},
      {"root scales", [](engine::Node& r, engine::Node&, engine::Node&, engine::SkinnedMeshDrawer&) {
         r.transform().set_local_scale({2.0f, 2.0f, 2.0f});
       }},
      {"local box grows", [](engine::Node&, engine::Node&, engine::Node&, engine::SkinnedMeshDrawer& s) {
         s.set_local_bounds({{0.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 3.0f}});
       }},
      {"other root bone", [](engine::Node&, engine::Node&, engine::Node& o, engine::SkinnedMeshDrawer& s) {
         o.transform().set_local_position({0.0f, 0.0f, 5.0f});
         s.set_root_bone(&o);
       }},
      {"bone re-parented", [](engine::Node&, engine::Node&, engine::Node& o, engine::SkinnedMeshDrawer&) {
         o.transform().set_parent(nullptr, false);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    (void)skin->bounds();  // cached before the change
    (void)mesh->bounds();
    c.apply(*root, *hip, *other_bone, *skin);
    // Read after the change, since a row may have put another bone in its place.
    const engine::Node* bone = skin->root_bone();
    const engine::Bounds want_skin =
        engine::transform_bounds(bone->transform().local_to_world(), skin->local_bounds());
    const engine::Bounds want_mesh = engine::transform_bounds(prop->transform().local_to_world(), mesh->local_bounds());
    // The expected box comes from the same function and the present matrix, so exact equality can
    // be asked for instead of a tolerance.
    EXPECT_EQ(skin->bounds().center, want_skin.center);
    EXPECT_EQ(skin->bounds().extents, want_skin.extents);
    EXPECT_EQ(mesh->bounds().center, want_mesh.center);
    EXPECT_EQ(mesh->bounds().extents, want_mesh.extents);
  }
}
