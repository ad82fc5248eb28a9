// The run from its first screen in a real window (a private Xvfb, Mesa's software GL), played with
// the mouse: the splash gives way to the start screen, a click on start opens the name entry, a
// click on skip goes through the loading screen to the lobby. A screenshot of each screen is
// checked by colour where the screen's layout puts its parts.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_driver.hpp"
#include "engine/window/window.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

void push_click(engine::Vec2 screen, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  // The UI's screen points run up from the bottom; the window's from the top.
  e.button.x = static_cast<int>(screen.x);
  e.button.y = kH - 1 - static_cast<int>(screen.y);
  SDL_PushEvent(&e);
}

void push_f12() {
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_F12;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    SDL_PushEvent(&e);
  }
}

struct Rgb {
  int r, g, b;
};

// Images keep their rows bottom-up, as the UI's screen points count.
Rgb pixel(const engine::Image& img, engine::Vec2 screen) {
  const engine::Rgba8 c = img.pixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
  return {c.r, c.g, c.b};
}

TEST(GameStartFlow, TheMousePlaysFromTheSplashThroughTheNameEntryToTheLobby) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  engine::World world;
  engine::AppSession session(world);
  prepare_game_content();
  engine::app().set_screen_size(kW, kH);
  std::string error;
  ASSERT_TRUE(load_game_scene(world, "SplashScene", &error)) << error;

  engine::UiDriver ui(world);
  // Each screen is shot once it has settled: the name of the screen by the shot's order.
  std::vector<std::string> shots;
  std::map<std::string, engine::Rect> places;
  std::string scene;
  std::int64_t entered = 0;
  int step = 0;
  // The window names its shots by the wall clock; each one gets its screen's name once written.
  std::size_t named = 0;
  auto name_shots = [&] {
    for (const auto& e : std::filesystem::directory_iterator(fresh.folder())) {
      const std::string file = e.path().filename().string();
      if (named < shots.size() && file.rfind("screenshot-", 0) == 0) {
        std::filesystem::rename(e.path(), fresh.folder() / (shots[named++] + ".png"));
      }
    }
  };
  engine::WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.seconds = 6.0;
  o.paced = false;
  o.on_frame = [&](engine::World& w, std::int64_t frame) {
    name_shots();
    const std::string now = engine::scenes(w).active_scene_name();
    if (now != scene) {
      scene = now;
      entered = frame;
    }
    const std::int64_t in = frame - entered;
    auto shoot = [&](const char* name) {
      push_f12();
      shots.emplace_back(name);
    };
    // Presses on a recorded place at frame `at` of the scene and releases two frames later.
    auto click = [&](const char* place, std::int64_t at) {
      if (in == at || in == at + 2) push_click(places[place].center(), in == at);
      if (in == at + 2) ++step;
    };
    if (scene == "SplashScene" && step == 0 && in == 20) {
      shoot("splash");
      step = 1;
    } else if (scene == "StartScene" && step == 1 && in == 20) {
      places["start"] = ui.screen_rect("StartCanvas/StartButton");
      shoot("start");
      step = 2;
    } else if (scene == "StartScene" && step == 2) {
      click("start", 30);
    } else if (scene == "StartScene" && step == 3 && in == 50) {
      places["skip"] = ui.screen_rect("StartCanvas/LoginPanel/Window/SkipButton");
      places["field"] = ui.screen_rect("StartCanvas/LoginPanel/Window/NameField");
      shoot("login");
      step = 4;
    } else if (scene == "StartScene" && step == 4) {
      click("skip", 60);
    } else if (scene == "LoadingScenePrepare" && step == 5 && in == 18) {
      places["bar"] = ui.screen_rect("LoadingCanvas/Bar");
      shoot("loading");
      step = 6;
    } else if (scene == "PrepareScene" && step == 6 && in == 30) {
      shoot("lobby");
      step = 7;
    }
  };
  const engine::WindowRun run = engine::run_window(world, o);
  ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
  EXPECT_EQ(engine::scenes(world).active_scene_name(), "PrepareScene");
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "Zevo");
  ASSERT_EQ(step, 7) << "stopped in " << scene;

  name_shots();
  ASSERT_EQ(named, shots.size());
  std::map<std::string, engine::Image> img;
  for (const std::string& shot : shots) {
    const std::filesystem::path file = fresh.folder() / (shot + ".png");
    // ZEVO_KEEP_SCREENSHOT=<folder> keeps them to look at.
    if (const char* keep = std::getenv("ZEVO_KEEP_SCREENSHOT"); keep && *keep) {
      std::error_code ec;
      std::filesystem::create_directories(keep, ec);
      std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    auto loaded = engine::load_image_file(file);
    ASSERT_TRUE(loaded.has_value()) << file;
    img.emplace(shot, std::move(*loaded));
  }
  auto green = [](Rgb c) { return c.g > c.r + 40 && c.g > c.b + 40; };
  auto grey = [](Rgb c) { return std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 24 && c.r > 80; };
  auto light = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 180; };
  auto gold = [](Rgb c) { return c.r > 160 && c.g > 110 && c.b < 110; };
  const engine::Vec2 middle{kW * 0.5f, kH * 0.5f};
  const Rgb splash = pixel(img.at("splash"), {40.0f, 40.0f});
  EXPECT_LT(splash.r + splash.g + splash.b, 60) << "the splash is dark";
  auto show = [](engine::Rect r) {
    return testing::Message() << r.x << "," << r.y << " " << r.width << "x" << r.height;
  };
  EXPECT_TRUE(green(pixel(img.at("start"), places["start"].center()))) << "the start button " << show(places["start"]);
  EXPECT_TRUE(grey(pixel(img.at("login"), places["skip"].center()))) << "the skip button";
  EXPECT_TRUE(light(pixel(img.at("login"), places["field"].center() + engine::Vec2{150.0f, 0.0f}))) << "the field";
  const engine::Rect bar = places["bar"];
  EXPECT_TRUE(gold(pixel(img.at("loading"), {bar.x + 8.0f, bar.y + bar.height * 0.5f}))) << "the bar fills from the left " << show(bar);
  const Rgb lobby = pixel(img.at("lobby"), middle + engine::Vec2{0.0f, 300.0f});
  EXPECT_FALSE(lobby.r == splash.r && lobby.g == splash.g && lobby.b == splash.b) << "the lobby shows";
}

}  // namespace
