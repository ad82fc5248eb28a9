// The game scene in a real window (a private Xvfb, Mesa's software GL): the screenshot shows the
// terrain, the lake, the animals and the heads-up display, and the window's keys, mouse and the
// gamepad stick steer the player's animal through the controller layer.
//
// Pixels are checked by colour class where the scene puts things (projected through the main
// camera, or the heads-up layout), never against a stored image.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/pool.hpp"
#include "engine/platform/application.hpp"
#include "engine/physics/layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/window/window.hpp"
#include "game/creatures/core/blood_bar_follow.hpp"
#include "game/creatures/core/blood_progress_control.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/creatures/core/vosk_water.hpp"
#include "game/creatures/core/zevo_idle.hpp"
#include "game/foundation/quality_set.hpp"
#include "game/rpg/player.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr int kW = 960, kH = 540;
constexpr const char* kScene = "GameScene";

Color at(const engine::Image& img, Vec2 p) {
  const int x = std::clamp(static_cast<int>(p.x), 0, img.width() - 1);
  const int y = std::clamp(static_cast<int>(p.y), 0, img.height() - 1);
  return engine::to_color(img.pixel(x, y));
}

// Whether the camera sees a point: no terrain or tree lies on the line between them.
bool in_sight(engine::World& world, const engine::Camera& cam, Vec3 p) {
  const Vec3 eye = cam.transform().position();
  const Vec3 d = p - eye;
  const float len = d.length();
  if (len <= 1.0f) return true;
  const engine::LayerMask solid = engine::layer_bit(engine::kLayerWalk) | engine::layer_bit(engine::kLayerTrees);
  return !engine::PhysicsWorld::of(world).raycast(eye, d / len, len - 1.0f,
                                                  engine::QueryFilter(solid, engine::TriggerHits::Ignore));
}

bool on_image(Vec3 screen) { return screen.z > 0.0f && screen.x >= 0 && screen.y >= 0 && screen.x < kW && screen.y < kH; }

// Colour classes of the scene's materials under the sun and the fog.
// The lake's blue lies over the ground beneath it, so water reads teal to blue: far more blue than
// the grass (whose blue stays well under its green) and more blue than red.
bool grass_like(Color c) { return c.g > c.b * 1.3f && c.g >= c.r * 0.8f && c.g > 0.12f; }
bool water_like(Color c) { return c.b > c.r + 0.05f && c.b > c.g * 0.8f; }
bool carn_like(Color c) { return c.r > c.g * 1.4f && c.r > c.b * 1.6f && c.r > 0.15f; }

// The screenshot a run wrote; ZEVO_KEEP_SCREENSHOT=<file> keeps a copy to look at.
std::optional<engine::Image> screenshot_of(const engine::WindowOptions& o) {
  if (const char* keep = std::getenv("ZEVO_KEEP_SCREENSHOT"); keep && *keep) {
    std::error_code ec;
    std::filesystem::copy_file(o.screenshot, keep, std::filesystem::copy_options::overwrite_existing, ec);
  }
  return engine::load_image_file(o.screenshot);
}

struct GameWindow {
  zevo_test::FreshApp fresh;
  engine::World world{engine::WorldSettings{.seed = 20}};
  engine::AppSession session{world};
  bool loaded = false;

  GameWindow() {
    // Multisampling would double the frame time on the software renderer, and its blended edges
    // blur the colour classes these tests count.
    engine::GraphicsQuality::instance().anti_aliasing = 0;
    // The game executable's own preparation and scene load.
    prepare_game_content();
    engine::app().set_screen_size(kW, kH);
    std::string error;
    if (!load_game_scene(world, kScene, &error)) {
      ADD_FAILURE() << error;
      return;
    }
    loaded = engine::Camera::main() && Player::Instance;
  }
  ~GameWindow() {
    engine::Pool::set_template_factory({});
    engine::GraphicsQuality::instance().reset();
  }

  engine::WindowOptions options(double seconds) const {
    engine::WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.seconds = seconds;
    o.paced = false;
    return o;
  }
  engine::Node* player() const { return Player::Instance ? &Player::Instance->node() : nullptr; }
};

void push_key(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

TEST(GameWindow, ScreenshotShowsTerrainWaterAnimalsAndTheHud) {
  ZEVO_REQUIRE_DISPLAY();
  GameWindow g;
  ASSERT_TRUE(g.loaded) << "the game scene did not load";

  engine::WindowOptions o = g.options(4.0);
  o.screenshot = g.fresh.folder() / "game.png";
  // Shortly before the shot: a kill toast, as after a bite that kills, and a health bar at half over
  // the player's animal, as over a bitten one.
  engine::Handle<BloodBarFollow> bar;
  o.on_frame = [&](engine::World&, std::int64_t frame) {
    if (frame != 200) return;
    if (SpawnManager::Instance) SpawnManager::Instance->SpawnUI("Kill", "", "", "", "");
    if (BloodProgressControl* bars = BloodProgressControl::Instance.get()) {
      bar = bars->GetBloodFollow(g.player(), {0.0f, 4.5f, 0.0f}, Vec3::one());
      if (bar) {
        bar->Show();
        bar->SetProgress(0.5f);
      }
    }
  };
  const engine::WindowRun run = engine::run_window(g.world, o);
  ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
  auto img = screenshot_of(o);
  ASSERT_TRUE(img.has_value());
  ASSERT_EQ(img->width(), kW);
  ASSERT_EQ(img->height(), kH);
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);

  // Terrain: the ground at the player's feet and around it, seen from behind the animal.
  {
    SCOPED_TRACE("terrain");
    int grass = 0, probes = 0;
    const Vec3 feet = g.player()->transform().position();
    for (float dx = -12.0f; dx <= 12.0f; dx += 4.0f) {
      for (float dz = -12.0f; dz <= 12.0f; dz += 4.0f) {
        const engine::Terrain* terrain = engine::Terrain::active();
        ASSERT_NE(terrain, nullptr);
        Vec3 p{feet.x + dx, 0.0f, feet.z + dz};
        p.y = terrain->world_height(p);
        const Vec3 s = cam->world_to_screen_point(p);
        if (!on_image(s) || !in_sight(g.world, *cam, p + Vec3{0.0f, 0.3f, 0.0f})) continue;
        ++probes;
        grass += grass_like(at(*img, {s.x, s.y})) ? 1 : 0;
      }
    }
    ASSERT_GT(probes, 10);
    EXPECT_GT(grass, probes / 2) << grass << " of " << probes;
  }

  // Water: points of the lake's surface that the camera sees show the water colour.
  {
    SCOPED_TRACE("water");
    engine::Node* lake = g.world.find_node("Lake");
    ASSERT_NE(lake, nullptr);
    const Vec3 c = lake->transform().position();
    int water = 0, probes = 0;
    for (float dx = -100.0f; dx <= 100.0f; dx += 10.0f) {
      for (float dz = -80.0f; dz <= 80.0f; dz += 10.0f) {
        const Vec3 p{c.x + dx, c.y, c.z + dz};
        const Vec3 s = cam->world_to_screen_point(p);
        if (!on_image(s) || !in_sight(g.world, *cam, p)) continue;
        ++probes;
        water += water_like(at(*img, {s.x, s.y})) ? 1 : 0;
      }
    }
    ASSERT_GT(probes, 0) << "the lake is out of view";
    EXPECT_GT(water, probes / 3) << water << " of " << probes;
  }

  // Animals: the player's Carnotaurus in its species colour in the middle of the view, and the
  // population has put AI animals into the scene.
  {
    SCOPED_TRACE("animals");
    const Creature* me = Player::Instance->PlayerCreature.get();
    ASSERT_NE(me, nullptr);
    const Vec3 s = cam->world_to_screen_point(me->transform().position() + Vec3{0.0f, 1.5f, 0.0f});
    ASSERT_TRUE(on_image(s));
    int carn = 0, probes = 0;
    for (int dy = -12; dy <= 12; dy += 4) {
      for (int dx = -12; dx <= 12; dx += 4) {
        ++probes;
        carn += carn_like(at(*img, {s.x + static_cast<float>(dx), s.y + static_cast<float>(dy)})) ? 1 : 0;
      }
    }
    EXPECT_GT(carn, probes / 3) << carn << " of " << probes << " at " << s.x << "," << s.y;
    int ai = 0;
    for (const Creature* c : g.world.find_all<Creature>()) ai += c != me ? 1 : 0;
    EXPECT_GT(ai, 0);
  }

  // The heads-up display: the health bar's red and the mana bar's blue top left, the coin panel
  // top right and the kill toast's white header in the middle.
  {
    SCOPED_TRACE("heads-up display");
    UIMainScene* hud = UIMainScene::Instance.get();
    ASSERT_NE(hud, nullptr);
    auto centre_of = [&](const char* path) {
      engine::Node* n = hud->node().find(path);
      EXPECT_NE(n, nullptr) << path;
      const engine::Rect r = n ? n->get_component<engine::UiRect>()->screen_rect() : engine::Rect{};
      return Vec2{r.x + r.width * 0.15f, r.y + r.height * 0.5f};
    };
    const Color health = at(*img, centre_of("Status/HealthBar/Fill"));
    EXPECT_GT(health.r, 0.7f) << health;
    EXPECT_LT(health.g, 0.3f) << health;
    const Color mana = at(*img, centre_of("Status/ManaBar/Fill"));
    EXPECT_GT(mana.b, 0.7f) << mana;
    EXPECT_LT(mana.r, 0.3f) << mana;
    const Color coin = at(*img, centre_of("Coins/Icon"));
    EXPECT_GT(coin.r, 0.8f) << coin;
    EXPECT_GT(coin.g, 0.5f) << coin;
    EXPECT_LT(coin.b, 0.3f) << coin;

    engine::Node* holder = hud->node().find("PickUps");
    ASSERT_NE(holder, nullptr);
    const engine::Rect toast = holder->get_component<engine::UiRect>()->screen_rect();
    int white = 0;
    for (int y = static_cast<int>(toast.y); y < static_cast<int>(toast.y + toast.height + 64); ++y) {
      for (int x = static_cast<int>(toast.x); x < static_cast<int>(toast.x + toast.width); ++x) {
        const Color p = at(*img, {static_cast<float>(x), static_cast<float>(y)});
        white += p.r > 0.9f && p.g > 0.9f && p.b > 0.9f ? 1 : 0;
      }
    }
    EXPECT_GT(white, 80) << "no toast text";
  }

  // The health bar over the animal: red on its filled half, the dark frame on the other.
  {
    SCOPED_TRACE("health bar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->on_screen());
    const engine::Rect r = bar->node().get_component<engine::UiRect>()->screen_rect();
    const Color filled = at(*img, {r.x + r.width * 0.2f, r.y + r.height * 0.5f});
    const Color empty = at(*img, {r.x + r.width * 0.8f, r.y + r.height * 0.5f});
    EXPECT_GT(filled.r, 0.7f) << filled;
    EXPECT_LT(filled.g, 0.3f) << filled;
    EXPECT_LT(empty.r, 0.3f) << empty;
  }
}

// A damage number over the player's animal, half a second after the hit: drawn in its red, well
// above the point it was spawned at.
TEST(GameWindow, ADamageNumberRisesFromItsAnimal) {
  ZEVO_REQUIRE_DISPLAY();
  GameWindow g;
  ASSERT_TRUE(g.loaded) << "the game scene did not load";

  engine::WindowOptions o = g.options(2.0);
  o.screenshot = g.fresh.folder() / "damage.png";
  engine::Handle<engine::Node> number;
  Vec3 spawnedAt;
  o.on_frame = [&](engine::World&, std::int64_t frame) {
    if (frame != 90 || !SpawnManager::Instance || !g.player()) return;
    const Vec3 feet = g.player()->transform().position();
    SpawnManager::Instance->SpawnBloodDecreased(feet, 3.0f, 42.0f);
    spawnedAt = engine::Camera::main()->world_to_screen_point({feet.x, feet.y + 3.5f, feet.z});
    engine::Node* layer = UIMainScene::Instance ? UIMainScene::Instance->node().find("PickBlood") : nullptr;
    if (layer && layer->child_count() > 0) number = layer->child(layer->child_count() - 1);
  };
  const engine::WindowRun run = engine::run_window(g.world, o);
  ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
  auto img = screenshot_of(o);
  ASSERT_TRUE(img.has_value());
  ASSERT_TRUE(number) << "no damage number was spawned";
  ASSERT_TRUE(on_image(spawnedAt));

  const engine::Rect r = number->get_component<engine::UiRect>()->screen_rect();
  EXPECT_GT(r.y + r.height * 0.5f, spawnedAt.y + 25.0f) << "the number has not risen";
  int red = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
      const Color p = at(*img, {static_cast<float>(x), static_cast<float>(y)});
      red += p.r > 0.85f && p.g < 0.4f && p.b < 0.35f ? 1 : 0;
    }
  }
  EXPECT_GT(red, 40) << "no red digits where the number is";
}

TEST(GameWindow, KeysMouseAndStickSteerThePlayer) {
  ZEVO_REQUIRE_DISPLAY();
  GameWindow g;
  ASSERT_TRUE(g.loaded) << "the game scene did not load";
  engine::OrbitCamera* orbit = g.world.find_first<engine::OrbitCamera>();
  ASSERT_NE(orbit, nullptr);

  // W for two seconds, then 1 held, then a mouse drag to the right.
  const Vec3 start = g.player()->transform().position();
  const float yaw0 = orbit->x_axis();
  bool attack_read = false;
  float yaw_after_drag = yaw0;
  Vec3 after_walk, before_stick, after_stick;
  engine::WindowOptions o = g.options(6.0);
  o.width = kW / 2;  // nothing is read from the picture here
  o.height = kH / 2;
  o.on_frame = [&](engine::World& w, std::int64_t frame) {
    engine::ControllerLayer& pad = engine::InputSystem::of(w).controller();
    if (frame == 30) push_key(SDLK_w, true);
    if (frame == 150) {
      push_key(SDLK_w, false);
      after_walk = g.player()->transform().position();
    }
    if (frame == 160) push_key(SDLK_1, true);
    if (frame == 170) attack_read = pad.action_held(1);
    if (frame == 180) push_key(SDLK_1, false);
    if (frame >= 190 && frame < 200) {
      SDL_Event e{};
      if (frame == 190) {
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = kW / 4;
        e.button.y = kH / 4;
      } else {
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = kW / 4 + (static_cast<int>(frame) - 190) * 10;
        e.motion.y = kH / 4;
      }
      SDL_PushEvent(&e);
    }
    if (frame == 200) {
      SDL_Event e{};
      e.type = SDL_MOUSEBUTTONUP;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = SDL_RELEASED;
      SDL_PushEvent(&e);
      yaw_after_drag = orbit->x_axis();
      before_stick = g.player()->transform().position();
    }
    // A gamepad's left stick pushed forward.
    if (frame == 205 || frame == 320) {
      SDL_Event e{};
      e.type = SDL_CONTROLLERAXISMOTION;
      e.caxis.which = 0;
      e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
      e.caxis.value = frame == 205 ? -32767 : 0;
      SDL_PushEvent(&e);
    }
    if (frame == 320) after_stick = g.player()->transform().position();
  };
  const engine::WindowRun run = engine::run_window(g.world, o);
  ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;

  const Vec3 d = after_walk - start;
  EXPECT_GT(std::sqrt(d.x * d.x + d.z * d.z), 3.0f) << "W did not move the player's animal";
  EXPECT_TRUE(attack_read) << "key 1 does not hold the attack action";
  EXPECT_GT(std::fabs(yaw_after_drag - yaw0), 5.0f) << "a mouse drag did not orbit the camera";
  const Vec3 ds = after_stick - before_stick;
  EXPECT_GT(std::sqrt(ds.x * ds.x + ds.z * ds.z), 3.0f) << "the gamepad stick did not move the player's animal";
}

// The lowest and a high graphics level on the same view: level 2 draws the sun's shadows (the
// player's animal darkens the ground behind it from the sun), level 0 leaves them out.
TEST(GameWindow, QualityTwoDrawsTheShadowsThatQualityZeroLeavesOut) {
  ZEVO_REQUIRE_DISPLAY();
  GameWindow g;
  ASSERT_TRUE(g.loaded) << "the game scene did not load";
  QualitySet* quality = g.world.find_first<QualitySet>();
  ASSERT_NE(quality, nullptr);
  engine::Light* sun = nullptr;
  for (engine::Light* l : g.world.find_all<engine::Light>()) {
    if (l->kind == engine::LightType::Directional && l->node().active_in_hierarchy()) sun = l;
  }
  ASSERT_NE(sun, nullptr);
  const engine::Terrain* terrain = engine::Terrain::active();
  ASSERT_NE(terrain, nullptr);

  // Where the ray from the animal's middle along the sunlight meets the ground, and ground beside
  // that spot, away from the shadow on both sides, for reference.
  struct Spots {
    Vec3 shadow;
    std::vector<Vec3> lit;
  };
  auto spots = [&]() {
    Spots out;
    const engine::Renderer* body = g.player()->get_component_in_children<engine::Renderer>();
    const engine::Bounds b = body->bounds();
    const Vec3 f = sun->forward();
    Vec3 p = b.center;
    for (float t = 0.0f; t < 40.0f && p.y > terrain->world_height(p); t += 0.1f) p = b.center + f * t;
    out.shadow = p;
    const Vec3 side = engine::normalize(engine::cross(f, Vec3::up()));
    const float away = b.extents.length() + 3.0f;
    for (float s : {-1.0f, 1.0f}) {
      Vec3 q = p + side * (s * away);
      q.y = terrain->world_height(q);
      out.lit.push_back(q);
    }
    return out;
  };
  auto lum = [](Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
  // Brightness of the spot against the lit ground beside it, as the camera shows it (an average
  // over a few pixels round each point).
  auto darkening = [&](const engine::Image& img, const Spots& sp) {
    engine::Camera* cam = engine::Camera::main();
    auto patch = [&](Vec3 p) {
      const Vec3 s = cam->world_to_screen_point(p);
      EXPECT_TRUE(on_image(s)) << p;
      EXPECT_TRUE(in_sight(g.world, *cam, p + Vec3{0.0f, 0.2f, 0.0f})) << p;
      float sum = 0.0f;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) sum += lum(at(img, {s.x + static_cast<float>(dx), s.y + static_cast<float>(dy)}));
      return sum / 25.0f;
    };
    float lit = 0.0f;
    for (const Vec3& q : sp.lit) lit += patch(q);
    lit /= static_cast<float>(sp.lit.size());
    return patch(sp.shadow) / std::max(lit, 1e-3f);
  };

  auto shot = [&](int level, const char* file, Spots& sp) {
    engine::WindowOptions o = g.options(1.5);
    o.screenshot = g.fresh.folder() / file;
    // After the scene's first frames, whose start applies the stored level.
    o.on_frame = [&](engine::World&, std::int64_t frame) {
      if (frame == 5) quality->SetQuality(level);
    };
    const engine::WindowRun run = engine::run_window(g.world, o);
    EXPECT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
    sp = spots();
    auto img = engine::load_image_file(o.screenshot);
    if (const char* keep = std::getenv("ZEVO_KEEP_SCREENSHOT"); keep && *keep) {
      std::error_code ec;
      std::filesystem::copy_file(o.screenshot, std::string(keep) + "-" + std::to_string(level) + ".png",
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    return img;
  };
  Spots low_spots, high_spots;
  const auto low = shot(0, "quality0.png", low_spots);
  ASSERT_TRUE(low.has_value());
  EXPECT_EQ(engine::GraphicsQuality::instance().shadows, engine::ShadowQuality::Disable);
  const auto high = shot(2, "quality2.png", high_spots);
  ASSERT_TRUE(high.has_value());
  EXPECT_NE(engine::GraphicsQuality::instance().shadows, engine::ShadowQuality::Disable);

  const float without = darkening(*low, low_spots), with = darkening(*high, high_spots);
  // The spot is about as bright as the ground beside it without shadows (the hillside turns a
  // little), and clearly darker with them.
  EXPECT_GT(without, 0.75f) << "no shadow at level 0";
  EXPECT_LT(with, without * 0.7f) << "the animal's shadow at level 2";
}

// Under the lake the sun comes from straight above through the surface and the lake's floor shows
// the net of caustic light; without caustic frames the same floor is evenly lit.
TEST(GameWindow, UnderTheLakeTheFloorShowsCausticLight) {
  ZEVO_REQUIRE_DISPLAY();
  GameWindow g;
  ASSERT_TRUE(g.loaded) << "the game scene did not load";
  engine::Node* lake = g.world.find_node("Lake");
  ASSERT_NE(lake, nullptr);
  VoskWater* water = lake->get_component<VoskWater>();
  ASSERT_NE(water, nullptr);
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  cam->node().get_component<engine::ShotBlender>()->set_enabled(false);
  const Vec3 centre = lake->transform().position();
  // The share of the view's middle (clear of the on-screen controls) much brighter than its median.
  auto bright_share = [](const engine::Image& img) {
    std::vector<float> l;
    for (int y = 90; y < 280; y += 3) {
      for (int x = 340; x < 780; x += 3) {
        const Color c = at(img, {static_cast<float>(x), static_cast<float>(y)});
        l.push_back(0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
      }
    }
    std::vector<float> sorted = l;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const float median = sorted[sorted.size() / 2];
    const auto n = std::count_if(l.begin(), l.end(), [&](float v) { return v > median * 1.25f; });
    return static_cast<float>(n) / static_cast<float>(l.size());
  };
  auto shot = [&](const char* file) {
    engine::WindowOptions o = g.options(0.5);
    o.screenshot = g.fresh.folder() / file;
    o.on_frame = [&](engine::World&, std::int64_t) {
      cam->transform().set_position(centre + Vec3{0.0f, -1.5f, -10.0f});
      cam->transform().set_rotation(engine::Quat::euler(50.0f, 0.0f, 0.0f));
    };
    const engine::WindowRun run = engine::run_window(g.world, o);
    EXPECT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
    if (const char* keep = std::getenv("ZEVO_KEEP_SCREENSHOT"); keep && *keep) {
      std::error_code ec;
      std::filesystem::copy_file(o.screenshot, std::string(keep) + "-" + file, std::filesystem::copy_options::overwrite_existing, ec);
    }
    return engine::load_image_file(o.screenshot);
  };
  const auto net = shot("caustics.png");
  ASSERT_TRUE(net.has_value());
  EXPECT_GT(water->screenWaterY, 1.0f) << "the view is under the surface";
  water->LightCookie.clear();
  if (water->DirectionalLight) water->DirectionalLight->cookie.reset();
  const auto even = shot("even.png");
  ASSERT_TRUE(even.has_value());
  const float with = bright_share(*net), without = bright_share(*even);
  EXPECT_GT(with, 0.05f) << "the net's bright rims";
  EXPECT_LT(without, 0.01f);
}

// The home base as the game opens it: the orbit camera on the player's animal, with the display
// Ankylosaurus beside it in view.
TEST(HomeWindow, TheHomeBaseShowsThePlayersAnimalAndTheDisplayAnimal) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  engine::World world{engine::WorldSettings{.seed = 20}};
  engine::AppSession session{world};
  engine::GraphicsQuality::instance().anti_aliasing = 0;
  prepare_game_content();
  engine::app().set_screen_size(kW, kH);
  std::string error;
  ASSERT_TRUE(load_game_scene(world, "HomeScene", &error)) << error;
  engine::WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.seconds = 2.0;
  o.paced = false;
  o.screenshot = fresh.folder() / "home.png";
  const engine::WindowRun run = engine::run_window(world, o);
  ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
  if (const char* keep = std::getenv("ZEVO_KEEP_SCREENSHOT"); keep && *keep) {
    std::error_code ec;
    std::filesystem::copy_file(o.screenshot, std::string(keep) + "-home.png", std::filesystem::copy_options::overwrite_existing, ec);
  }
  engine::GraphicsQuality::instance().reset();
  auto img = engine::load_image_file(o.screenshot);
  ASSERT_TRUE(img.has_value());
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  // The animals' bodies stand out from the grass and the sky where the camera shows them.
  auto body_in_view = [&](const engine::Node& animal) {
    const engine::Renderer* body = animal.get_component_in_children<engine::Renderer>();
    EXPECT_NE(body, nullptr) << animal.name();
    if (!body) return false;
    const Vec3 s = cam->world_to_screen_point(body->bounds().center);
    if (!on_image(s)) return false;
    int solid = 0;
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        const Color c = at(*img, {s.x + static_cast<float>(dx), s.y + static_cast<float>(dy)});
        solid += !grass_like(c) && !(c.b > c.r + 0.1f) ? 1 : 0;
      }
    }
    return solid > 35;
  };
  const ZevoIdle* display = world.find_first<ZevoIdle>();
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(body_in_view(display->node())) << "the display Ankylosaurus";
  ASSERT_TRUE(Player::Instance);
  EXPECT_TRUE(body_in_view(Player::Instance->node())) << "the player's animal";
}

}  // namespace
