// Every species of the game scene in a real window (a private Xvfb, Mesa's software GL), each spawned from its
// content template on invisible ground before a plain violet background: seen from the side and from
// behind, the animal is one connected silhouette in its body colour that reaches its head, its tail
// tip and both feet, with nothing else on the picture, and lost health tints it.
//
// Pixels are classed by colour and flood-filled, never compared with a stored image.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/pool.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/window/window.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Color;
using engine::Vec3;

constexpr int kW = 640, kH = 400;
constexpr Color kBackground{0.35f, 0.15f, 0.45f, 1.0f};  // far from every species' colour

// A picture and where the animal's parts were on it when it was drawn.
struct Shot {
  engine::Image image;
  Vec3 centre, head, tail_tip, feet[2];  // screen points
  Vec3 wing_tips[2];                      // flyers: left, right
};

// Reads the screen after the cameras of the frame it is asked for, then `then`.
class SpeciesGrab : public engine::Component {
  ZEVO_COMPONENT(SpeciesGrab, engine::Component)
 public:
  Shot* into = nullptr;
  std::function<void(Shot&)> then;
  void on_after_render() override {
    auto* gl = dynamic_cast<engine::GlRenderer*>(&engine::RenderSystem::of(world()).backend());
    if (gl && into) {
      gl->read_screen(into->image);
      if (then) then(*into);
    }
    into = nullptr;
  }
};

struct Species {
  const char* name;
  const char* path;
  bool flyer = false;  // wings folded at its sides: slender from behind, a wing tip on each side
};
constexpr Species kSpecies[] = {{"Carn", "Dinos/Carn"},
                                {"Rex", "Dinos/Rex"},
                                {"Bary", "Dinos/Bary"},
                                {"Pachy", "Dinos/Pachy"},
                                {"Spino", "Dinos/Spino_NoSwim"},
                                {"Styra", "Dinos/Styra"},
                                {"Tric", "Dinos/Tric"},
                                {"Proto", "Dinos/Proto"},
                                {"Kent", "Dinos/Kent"},
                                {"Anky", "Dinos/Anky"},
                                {"Steg", "Dinos/Steg"},
                                {"Troo", "Dinos/Troo"},
                                {"Comp", "Dinos/Comp"},
                                {"Dilo", "Dinos/Dilo"},
                                {"Ovi", "Dinos/Ovi"},
                                {"Rap", "Dinos/Rap"},
                                {"Galli", "Dinos/Galli"},
                                {"Dryo", "Dinos/Dryo"},
                                {"Allo", "Dinos/Allo"},
                                {"Indom", "Dinos/Indom"},
                                {"Cera", "Dinos/Cera"},
                                {"Gigano", "Dinos/Gigano"},
                                {"Arge", "Dinos/Arge"},
                                {"Brach", "Dinos/Brach"},
                                {"Igua", "Dinos/Igua"},
                                {"Para", "Dinos/Para"},
                                {"Oura", "Dinos/Oura"},
                                {"Olorotitan", "Dinos/Olorotitan"},
                                {"Quet", "Dinos/Quet", true},
                                {"Ptera", "Dinos/Ptera", true},
                                {"Dimo", "Dinos/Dimo", true},
                                {"Dime", "Dinos/Dime"},
                                {"Sarco", "Dinos/Sarco"}};

constexpr std::size_t kCount = std::size(kSpecies);

// The deepest node below `n` named `prefix` and a number (or nothing): the tip of a chain, or null.
const engine::Node* chain_tip(const engine::Node& n, std::string_view prefix) {
  const engine::Node* found = nullptr;
  int found_depth = -1;
  struct Walk {
    std::string_view prefix;
    const engine::Node*& found;
    int& found_depth;
    void operator()(const engine::Transform& t, int depth) const {
      for (int i = 0; i < t.child_count(); ++i) {
        const engine::Node& c = t.child(i)->node();
        const std::string_view name = c.name();
        const bool numbered = name.starts_with(prefix) &&
                              name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos;
        if (numbered && depth > found_depth) {
          found = &c;
          found_depth = depth;
        }
        (*this)(c.transform(), depth + 1);
      }
    }
  };
  Walk{prefix, found, found_depth}(n.transform(), 0);
  return found;
}

struct Animal {
  Creature* creature = nullptr;
  engine::SkinnedMeshDrawer* body = nullptr;
  const engine::Node* root = nullptr;
  const engine::Node* head = nullptr;
  const engine::Node* tail_tip = nullptr;
  const engine::Node* feet[2] = {nullptr, nullptr};
  const engine::Node* wing_tips[2] = {nullptr, nullptr};
  float size = 1.0f;  // the largest half extent of its drawn box
};

Color pixel(const engine::Image& img, int x, int y) { return engine::to_color(img.pixel(x, y)); }

// Colour direction (r, g, b over their sum) against the body's, so light and shade do not matter.
bool body_coloured(Color c, Color body) {
  const float s = c.r + c.g + c.b, sb = body.r + body.g + body.b;
  if (s < 0.12f) return false;
  return std::fabs(c.r / s - body.r / sb) < 0.07f && std::fabs(c.g / s - body.g / sb) < 0.07f &&
         std::fabs(c.b / s - body.b / sb) < 0.07f;
}
bool background(Color c) {
  return std::fabs(c.r - kBackground.r) < 0.02f && std::fabs(c.g - kBackground.g) < 0.02f &&
         std::fabs(c.b - kBackground.b) < 0.02f;
}

struct Silhouette {
  std::vector<std::uint8_t> filled;  // per pixel
  int area = 0;
  int stray = 0;  // not background and apart from the silhouette (no path of drawn pixels to it)
  bool covers(Vec3 s) const {
    if (s.z <= 0.0f) return false;
    // The bone's own pixel or one beside it (a tip a pixel or two wide).
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = static_cast<int>(s.x) + dx, y = static_cast<int>(s.y) + dy;
        if (x >= 0 && y >= 0 && x < kW && y < kH && filled[static_cast<std::size_t>(y * kW + x)]) return true;
      }
    }
    return false;
  }
};

Silhouette fill_from(const engine::Image& img, Vec3 p, Color body) {
  Silhouette s;
  s.filled.assign(static_cast<std::size_t>(kW * kH), 0);
  std::vector<int> todo;
  const int sx = static_cast<int>(p.x), sy = static_cast<int>(p.y);
  if (sx >= 0 && sy >= 0 && sx < kW && sy < kH && body_coloured(pixel(img, sx, sy), body)) {
    todo.push_back(sy * kW + sx);
    s.filled[static_cast<std::size_t>(todo.back())] = 1;
  }
  while (!todo.empty()) {
    const int i = todo.back();
    todo.pop_back();
    ++s.area;
    const int x = i % kW, y = i / kW;
    const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= kW || n[1] >= kH) continue;
      const int j = n[1] * kW + n[0];
      if (s.filled[static_cast<std::size_t>(j)] || !body_coloured(pixel(img, n[0], n[1]), body)) continue;
      s.filled[static_cast<std::size_t>(j)] = 1;
      todo.push_back(j);
    }
  }
  // What is drawn and joined to the silhouette belongs to the animal, whatever its colour: the blended
  // edges of a spike a pixel or two wide, an accent. A piece with background all round it does not.
  std::vector<std::uint8_t> joined = s.filled;
  for (int i = 0; i < kW * kH; ++i)
    if (s.filled[static_cast<std::size_t>(i)]) todo.push_back(i);
  while (!todo.empty()) {
    const int i = todo.back();
    todo.pop_back();
    const int x = i % kW, y = i / kW;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= kW || ny >= kH) continue;
        const int j = ny * kW + nx;
        if (joined[static_cast<std::size_t>(j)] || background(pixel(img, nx, ny))) continue;
        joined[static_cast<std::size_t>(j)] = 1;
        todo.push_back(j);
      }
    }
  }
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (!joined[static_cast<std::size_t>(y * kW + x)] && !background(pixel(img, x, y))) ++s.stray;
    }
  }
  return s;
}

// The mean colour of the silhouette's pixels.
Color mean_colour(const engine::Image& img, const Silhouette& s) {
  Color sum{0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < kW * kH; ++i) {
    if (!s.filled[static_cast<std::size_t>(i)]) continue;
    const Color c = pixel(img, i % kW, i / kW);
    sum.r += c.r;
    sum.g += c.g;
    sum.b += c.b;
  }
  const float n = static_cast<float>(std::max(s.area, 1));
  return {sum.r / n, sum.g / n, sum.b / n, 1.0f};
}

void keep(const engine::Image& img, const std::string& name) {
  // ZEVO_KEEP_SCREENSHOT_DIR=<folder> keeps the pictures to look at.
  if (const char* dir = std::getenv("ZEVO_KEEP_SCREENSHOT_DIR"); dir && *dir) {
    engine::save_png_file(std::filesystem::path(dir) / name, img);
  }
}

TEST(GameSpecies, EachIsOneSilhouetteInItsBodyColourFromTheSideAndBehindAndShowsItsWounds) {
  ZEVO_REQUIRE_DISPLAY();
  PlayerPrefsKey::ResetRunState();
  zevo_test::FreshApp fresh;
  engine::World world{engine::WorldSettings{.seed = 3}};
  engine::AppSession session{world};
  prepare_game_content();
  engine::app().set_screen_size(kW, kH);
  // Silhouettes are measured to the pixel: no anti-aliased edges blending into the background.
  struct NoSmoothing {
    NoSmoothing() { engine::GraphicsQuality::instance().anti_aliasing = 0; }
    ~NoSmoothing() { engine::GraphicsQuality::instance().reset(); }
  } no_smoothing;

  // Flat ground the camera does not draw, a sun and a camera with a plain background.
  engine::Node* ground = world.create_node("Terrain");
  ground->set_layer(engine::kLayerWalk);
  ground->transform().set_position({-100.0f, 0.0f, -100.0f});
  auto* terrain = ground->add_component<engine::Terrain>();
  terrain->set_size({600.0f, 10.0f, 200.0f});
  terrain->set_resolution(33);
  ground->add_component<engine::TerrainCollider>();
  engine::SceneLighting& light = engine::RenderSystem::of(world).settings();
  light.fog = false;
  light.ambient_light = {0.5f, 0.5f, 0.5f, 1.0f};
  light.ambient_intensity = 1.0f;
  engine::Node* sun = world.create_node("Sun");
  sun->transform().set_rotation(engine::Quat::euler(50.0f, 30.0f, 0.0f));
  sun->add_component<engine::Light>()->intensity = 0.7f;
  engine::Node* cam_node = world.create_node("Main Camera");
  cam_node->set_tag(engine::Camera::kMainCameraTag);
  auto* cam = cam_node->add_component<engine::Camera>();
  cam->set_clear_flags(engine::ClearKind::SolidColor);
  cam->set_background(kBackground);
  cam->set_far_clip(400.0f);
  cam->set_culling_mask(~static_cast<int>(engine::layer_bit(engine::kLayerWalk)));
  auto* manager = cam_node->add_component<Manager>();
  manager->WaterAlt = -1000.0f;
  auto* grab = cam_node->add_component<SpeciesGrab>();

  // The animals in a row, far enough apart that each picture shows one.
  std::array<Animal, kCount> animals;
  for (std::size_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(kSpecies[i].name);
    const auto tpl = engine::assets().load<engine::Template>(kSpecies[i].path);
    ASSERT_TRUE(tpl) << kSpecies[i].path;
    engine::Node* n = engine::instantiate(world, *tpl, {static_cast<float>(i) * 80.0f, 0.0f, 0.0f},
                                          engine::Quat::identity());
    ASSERT_NE(n, nullptr);
    Animal& a = animals[i];
    a.creature = n->get_component<Creature>();
    a.body = n->get_component_in_children<engine::SkinnedMeshDrawer>();
    ASSERT_NE(a.creature, nullptr);
    ASSERT_NE(a.body, nullptr);
    a.creature->IsAlwaysVisible = true;
    // What colour loading does once it has set the body colours: the tint then acts on what draws.
    a.creature->CachRendMaterials();
    a.root = a.body->node().find("Root");
    a.head = chain_tip(*n, "Head");
    a.tail_tip = chain_tip(*n, "Tail");
    a.feet[0] = chain_tip(*n, "Left_Foot");
    a.feet[1] = chain_tip(*n, "Right_Foot");
    ASSERT_TRUE(a.root && a.head && a.tail_tip && a.feet[0] && a.feet[1]);
    if (kSpecies[i].flyer) {
      a.wing_tips[0] = chain_tip(*n, "Left_Finger");
      a.wing_tips[1] = chain_tip(*n, "Right_Finger");
      ASSERT_TRUE(a.wing_tips[0] && a.wing_tips[1]);
    }
  }

  // Per animal: side, behind, then the side again with lost health.
  constexpr int kViews = 3, kSettle = 40, kFramesPerView = 3;
  std::array<std::array<Shot, kViews>, kCount> shots;
  auto place_camera = [&](const Animal& a, int view) {
    const engine::Transform& t = a.creature->transform();
    const Vec3 centre = a.root->transform().position();
    const float d = a.size * 1.7f;
    const Vec3 eye = view == 1 ? centre - t.forward() * d + Vec3::up() * (a.size * 0.3f) : centre + t.right() * d;
    cam_node->transform().set_position_and_rotation(eye, engine::Quat::look_rotation(centre - eye));
  };
  engine::WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.paced = false;
  o.seconds = (kSettle + static_cast<int>(kCount) * kViews * kFramesPerView) / 60.0;
  o.on_frame = [&](engine::World&, std::int64_t frame) {
    if (frame < kSettle) return;
    const auto step = static_cast<int>(frame - kSettle);
    const auto i = static_cast<std::size_t>(step / (kViews * kFramesPerView));
    const int view = step / kFramesPerView % kViews;
    if (i >= kCount) return;
    Animal& a = animals[i];
    if (step % kFramesPerView == 0) {
      const engine::Bounds b = a.body->bounds();
      a.size = std::max({b.extents.x, b.extents.y, b.extents.z});
      if (view == 2) {
        a.creature->Health = a.creature->MaxHealth * 0.2f;
        a.creature->SetBlood();
      }
    }
    place_camera(a, view);
    if (step % kFramesPerView == kFramesPerView - 1) {
      grab->into = &shots[i][static_cast<std::size_t>(view)];
      grab->then = [&a, cam](Shot& shot) {
        auto at = [cam](const engine::Node* n) { return cam->world_to_screen_point(n->transform().position()); };
        shot.centre = at(a.root);
        shot.head = at(a.head);
        shot.tail_tip = at(a.tail_tip);
        shot.feet[0] = at(a.feet[0]);
        shot.feet[1] = at(a.feet[1]);
        for (int side = 0; side < 2; ++side)
          if (a.wing_tips[side]) shot.wing_tips[side] = at(a.wing_tips[side]);
      };
    }
  };
  const engine::WindowRun run = engine::run_window(world, o);
  ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;

  for (std::size_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(kSpecies[i].name);
    const Animal& a = animals[i];
    const engine::Material* m = a.body->drawn_material(0);
    ASSERT_NE(m, nullptr);
    const engine::Name body_name("_Color2");
    const Color body = m->has_color(body_name) ? m->color(body_name) : m->color();
    Color unhurt{};
    for (int view = 0; view < kViews; ++view) {
      const Shot& shot = shots[i][static_cast<std::size_t>(view)];
      ASSERT_EQ(shot.image.width(), kW) << "view " << view << " was not grabbed";
      keep(shot.image, std::string(kSpecies[i].name) + "-" + std::to_string(view) + ".png");
      if (view == 2) continue;
      SCOPED_TRACE(view == 0 ? "from the side" : "from behind");
      const Silhouette s = fill_from(shot.image, shot.centre, body);
      const bool slender = kSpecies[i].flyer && view == 1;
      EXPECT_GT(s.area, kW * kH / (slender ? 250 : 100)) << "no body-coloured region at the body's centre";
      EXPECT_TRUE(s.covers(shot.head)) << "head";
      EXPECT_TRUE(s.covers(shot.tail_tip)) << "tail tip";
      EXPECT_TRUE(s.covers(shot.feet[0])) << "left foot";
      EXPECT_TRUE(s.covers(shot.feet[1])) << "right foot";
      EXPECT_LT(s.stray, std::max(s.area / 500, 10)) << "pixels apart from the one silhouette";
      if (view == 0) unhurt = mean_colour(shot.image, s);
      if (kSpecies[i].flyer && view == 1) {
        // Seen from behind the two wing tips stand on either side of the body, as far out and as
        // high: each wing folds on its own side, the two mirrored, none reaching across the body.
        const Vec3 l = shot.wing_tips[0], r = shot.wing_tips[1], c = shot.centre;
        EXPECT_LT((l.x - c.x) * (r.x - c.x), 0.0f) << "the wing tips on either side of the body";
        const float out = std::max(std::fabs(l.x - c.x), std::fabs(r.x - c.x));
        EXPECT_NEAR(std::fabs(l.x - c.x), std::fabs(r.x - c.x), out * 0.2f) << "the wings fold alike";
        EXPECT_NEAR(l.y, r.y, out * 0.2f) << "the wing tips stand as high";
      }
    }
    // Lost health: the same side view, redder and darker over everything that is not background.
    const engine::Image& hurt_img = shots[i][2].image;
    Silhouette hurt;
    hurt.filled.assign(static_cast<std::size_t>(kW * kH), 0);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (!background(pixel(hurt_img, x, y))) {
          hurt.filled[static_cast<std::size_t>(y * kW + x)] = 1;
          ++hurt.area;
        }
      }
    }
    const Color tinted = mean_colour(hurt_img, hurt);
    const float red_before = unhurt.r / std::max(unhurt.r + unhurt.g + unhurt.b, 1e-3f);
    const float red_after = tinted.r / std::max(tinted.r + tinted.g + tinted.b, 1e-3f);
    EXPECT_GT(red_after, red_before + 0.05f) << tinted << " vs " << unhurt;
    EXPECT_LT(tinted.r + tinted.g + tinted.b, (unhurt.r + unhurt.g + unhurt.b) * 0.85f) << tinted << " vs " << unhurt;
  }
  engine::Pool::set_template_factory({});
  PlayerPrefsKey::ResetRunState();
}

}  // namespace
