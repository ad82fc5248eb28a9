/*
 * Checks a sky component that turns game time into a clock, days and seasons, and derives sun,
 * ambient light, fog and weather from them. A helper builds it dormant, fills in short days and
 * four presets, then wakes it; each test sets an hour or a preset, runs the world and reads the
 * result. Weather changes blend over a transition time, while the automatic weather picks presets
 * from a seeded world, so its runs can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/kits/sky.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/world.hpp"

using namespace engine;

namespace {

constexpr double kFrame = 0.1;

// The two modifiers shift a volume relative to normal: 0 leaves it alone, -1 silences it and a
// positive value raises it up to the clamp. The durations bound how long the automatic weather
// keeps a preset. An empty season list allows it all year.
WeatherPreset preset(std::string name, float ambient_mod, float weather_mod, std::vector<int> seasons = {}) {
  WeatherPreset p;
  p.name = std::move(name);
  p.ambient_volume_modifier = ambient_mod;
  p.weather_volume_modifier = weather_mod;
  p.seasons = std::move(seasons);
  p.min_duration = 20.0f;
  p.max_duration = 60.0f;
  return p;
}

// Tests refer to the presets by position: 0 Clear, 1 Rain, 2 Storm, 3 Snow, the last in winter
// only. The fields are set while the node is dormant, so they are in place when the sky wakes.
SkySystem* make_sky(World& w) {
  Node* n = w.create_dormant_node("Sky");
  auto* sky = n->add_component<SkySystem>();
  sky->day_length = 240.0f;  // 10 game seconds per hour
  sky->transition_time = 4.0f;
  sky->weathers = {preset("Clear", 0.0f, -1.0f), preset("Rain", -0.5f, 0.0f), preset("Storm", -1.0f, 0.5f),
                   preset("Snow", -0.25f, -0.5f, {SkySystem::kWinter})};
  w.wake(n);
  return sky;
}

TEST(Sky, ClockFollowsGameTimeAndWrapsIntoTheNextDayAndSeason) {
  World w;
  SkySystem* sky = make_sky(w);
  // One day per season makes a single midnight raise both signals, from day 1 in spring to day 2
  // in summer.
  sky->days_per_season = 1;
  sky->set_time_of_day(23.5f);
  std::vector<int> days, seasons;
  Connection c1 = sky->day_changed.connect([&](int d) { days.push_back(d); });
  Connection c2 = sky->season_changed.connect([&](int s) { seasons.push_back(s); });

  // At 240 s a day, 10 s is one hour: 23.5 + 1 = 24.5, which wraps to 0.5, that is 0:30.
  w.run_for(10.0, kFrame);  // one game hour
  EXPECT_NEAR(sky->time_of_day(), 0.5f, 1e-3f);
  EXPECT_EQ(sky->hours(), 0);
  EXPECT_EQ(sky->minutes(), 30);
  EXPECT_EQ(days, std::vector<int>{2});
  EXPECT_EQ(seasons, std::vector<int>{SkySystem::kSummer});

  w.time().time_scale = 0.0;  // game time stands still, so does the clock
  w.run_for(10.0, kFrame);
  EXPECT_NEAR(sky->time_of_day(), 0.5f, 1e-3f);
  w.time().time_scale = 1.0;
  sky->set_time_progression(false);
  w.run_for(10.0, kFrame);
  EXPECT_NEAR(sky->time_of_day(), 0.5f, 1e-3f);

  sky->set_time_progression(true);
  sky->set_season_progression(false);
  // Five seconds are half an hour, so 23.9 passes midnight again. The day still advances to 3, but
  // with season progression off the season must stay at summer.
  sky->set_time_of_day(23.9f);
  w.run_for(5.0, kFrame);
  EXPECT_EQ(sky->day(), 3);
  EXPECT_EQ(sky->season(), SkySystem::kSummer);

  // Values outside the day wrap, so one hour before midnight reads as 23.
  sky->set_time_of_day(-1.0f);
  EXPECT_FLOAT_EQ(sky->time_of_day(), 23.0f);
  sky->set_time_of_day(6.0f);
  // The vector is the way the light travels, not where the sun stands: at 6 it comes from +x and
  // points along -x, and at noon it points straight down.
  EXPECT_TRUE(near(sky->sun_direction(), Vec3{-1.0f, 0.0f, 0.0f}, 1e-5f));
  sky->set_time_of_day(12.0f);
  EXPECT_TRUE(near(sky->sun_direction(), Vec3{0.0f, -1.0f, 0.0f}, 1e-5f));

  LogCapture capture;
  sky->set_season(4);
  EXPECT_EQ(sky->season(), SkySystem::kSummer);
  EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
}

TEST(Sky, WeatherPresetByIndexChangesAudioModifiersThroughTheTransition) {
  World w;
  SkySystem* sky = make_sky(w);
  sky->set_ambient_volume(0.8f);
  EXPECT_FLOAT_EQ(sky->effective_ambient_volume(), 0.8f);
  EXPECT_FLOAT_EQ(sky->effective_weather_volume(), 0.0f);  // clear weather has no weather sound

  std::vector<std::pair<int, int>> changes;
  Connection c = sky->weather_changed.connect([&](int a, int b) { changes.emplace_back(a, b); });
  ASSERT_TRUE(sky->set_weather(1));
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_FLOAT_EQ(sky->preset_ambient_modifier(), 0.0f);  // the blend starts at the old preset
  w.run_for(2.0, kFrame);
  // Two of the four seconds have passed, so both values are halfway: 0 to -0.5 gives -0.25, and -1
  // to 0 gives -0.5.
  EXPECT_NEAR(sky->preset_ambient_modifier(), -0.25f, 1e-4f);
  EXPECT_NEAR(sky->preset_weather_modifier(), -0.5f, 1e-4f);
  w.run_for(2.5, kFrame);
  EXPECT_FLOAT_EQ(sky->weather_blend(), 1.0f);
  EXPECT_FLOAT_EQ(sky->preset_ambient_modifier(), -0.5f);
  // Rain's modifier of -0.5 takes half of the base volume: 0.8 * (1 - 0.5) = 0.4.
  EXPECT_FLOAT_EQ(sky->effective_ambient_volume(), 0.4f);
  EXPECT_FLOAT_EQ(sky->effective_weather_volume(), 1.0f);

  // The game's own modifiers mute on top of whatever the preset does, and restore to it.
  sky->set_ambient_volume_modifier(-1.0f);
  sky->set_weather_volume_modifier(-1.0f);
  ASSERT_TRUE(sky->set_weather(2));
  w.run_for(5.0, kFrame);
  EXPECT_FLOAT_EQ(sky->effective_ambient_volume(), 0.0f);
  // Simply summing Storm's 0.5 and the game's -1 would leave half volume, so the expected silence
  // needs the two to be applied separately.
  EXPECT_FLOAT_EQ(sky->effective_weather_volume(), 0.0f);
  sky->set_ambient_volume_modifier(0.0f);
  sky->set_weather_volume_modifier(0.0f);
  EXPECT_FLOAT_EQ(sky->effective_ambient_volume(), 0.0f);  // the storm silences the ambient itself
  EXPECT_FLOAT_EQ(sky->effective_weather_volume(), 1.0f);  // louder than normal, clamped

  LogCapture capture;
  // Four presets make 0 to 3 the valid indexes. A refused call warns and keeps the current
  // weather.
  EXPECT_FALSE(sky->set_weather(4));
  EXPECT_FALSE(sky->set_weather(-1));
  EXPECT_EQ(sky->weather(), 2);
  EXPECT_EQ(capture.count(LogLevel::Warning), 2u);
}

TEST(Sky, FogFollowsTimeOfDayAndWeatherTint) {
  World w;
  SkySystem* sky = make_sky(w);
  sky->fog_colors = {{12.0f, Color::white()}, {0.0f, Color::black()}};  // unsorted on purpose
  sky->weathers[1].fog_color = Color{1.0f, 0.0f, 0.0f, 0.5f};
  sky->weathers[1].fog_density = 0.02f;
  // With no transition the new preset counts in full at once, so the checks need no frames in
  // between.
  sky->transition_time = 0.0f;
  std::vector<Color> applied;
  Connection c = sky->fog_changed.connect([&](Color col, float) { applied.push_back(col); });

  sky->set_time_of_day(6.0f);
  // Six o'clock lies halfway between the black key at 0 and the white key at 12, which gives mid
  // grey.
  EXPECT_TRUE(near(sky->fog_color(), Color{0.5f, 0.5f, 0.5f, 1.0f}, 1e-5f));
  sky->set_time_of_day(18.0f);  // wraps from noon's white down to midnight's black
  EXPECT_TRUE(near(sky->fog_color(), Color{0.5f, 0.5f, 0.5f, 1.0f}, 1e-5f));
  sky->set_time_of_day(12.0f);
  sky->set_weather(1);
  // The alpha of the preset's fog colour is the strength of its tint: white mixed half with red
  // gives (1, 0.5, 0.5), and the result stays opaque.
  EXPECT_TRUE(near(sky->fog_color(), Color{1.0f, 0.5f, 0.5f, 1.0f}, 1e-5f));
  EXPECT_FLOAT_EQ(sky->fog_density(), 0.02f);
  ASSERT_FALSE(applied.empty());
  EXPECT_TRUE(near(applied.back(), sky->fog_color(), 1e-6f));
  // The same values must also reach the renderer's settings, not just the sky's getters and
  // signal.
  const SceneLighting& rs = RenderSystem::of(w).settings();
  EXPECT_TRUE(near(rs.fog_color, sky->fog_color(), 1e-6f));
  EXPECT_FLOAT_EQ(rs.fog_density, 0.02f);
}

// The automatic weather over two game hours: the presets chosen and when.
std::vector<std::pair<int, int>> auto_run(std::uint64_t seed, int season) {
  World w(WorldSettings{seed});
  SkySystem* sky = make_sky(w);
  // The run spans 30 days of 240 s, so the season has to be held fixed for its presets to be
  // judged against a single season.
  sky->progress_season = false;
  sky->set_season(season);
  std::vector<std::pair<int, int>> out;
  Connection c = sky->weather_changed.connect([&](int, int now) {
    // Cutting the time to whole seconds keeps the pairs easy to compare; the caller allows for the
    // rounding.
    out.emplace_back(now, static_cast<int>(w.time().time));
  });
  sky->set_auto_weather(true);
  const float first = sky->time_to_next_weather();
  EXPECT_GE(first, 20.0f);
  EXPECT_LE(first, 60.0f);
  w.run_for(7200.0, 0.5);
  return out;
}

TEST(Sky, AutomaticWeatherIsDeterministicUnderASeedAndRespectsSeasons) {
  const auto a = auto_run(42, SkySystem::kSpring);
  const auto b = auto_run(42, SkySystem::kSpring);
  const auto c = auto_run(43, SkySystem::kSpring);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // With at most 60 s per preset, 7200 s must hold at least 120 changes.
  ASSERT_GE(a.size(), 7200u / 60u);  // every preset lasts 20..60 s
  // The sky starts on preset 0, so this makes the first choice subject to the rule that a preset
  // never follows itself.
  int previous = 0, last_time = 0;
  std::vector<int> seen(4, 0);
  for (auto [preset, time] : a) {
    EXPECT_NE(preset, previous);
    EXPECT_NE(preset, 3) << "a winter preset in spring";
    // One second wider than 20 to 60 on each side, because times are cut to whole seconds and
    // changes fall on frames of 0.5 s.
    EXPECT_GE(time - last_time, 19);
    EXPECT_LE(time - last_time, 61);
    ++seen[static_cast<std::size_t>(preset)];
    previous = preset;
    last_time = time;
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);

  const auto winter = auto_run(42, SkySystem::kWinter);
  EXPECT_TRUE(std::any_of(winter.begin(), winter.end(), [](auto e) { return e.first == 3; }));
}

TEST(Sky, FollowsThePlayer) {
  World w;
  SkySystem* sky = make_sky(w);
  Node* player = w.create_node("Player");
  player->transform().set_position({10.0f, 2.0f, -5.0f});
  sky->set_player(player);
  w.step_frame(kFrame);
  EXPECT_EQ(sky->transform().position(), (Vec3{10.0f, 2.0f, -5.0f}));
}

TEST(Sky, TheSunLightAndTheAmbientFollowTheTimeOfDay) {
  struct Case {
    const char* name;
    float hour;
    bool drive;
    Vec3 travel;       // where the light points
    float intensity;
    Color ambient;
  };
  // Never attached to a node; it only supplies the default day and night ambient colours to
  // compare against.
  const SkySystem defaults;
  // The direction given by the rotation the light starts with below, expected unchanged when the
  // sky does not drive the sun.
  const Vec3 untouched = Quat::euler(30.0f, 0.0f, 0.0f) * Vec3::forward();
  const Case cases[] = {
      {"noon: straight down, full", 12.0f, true, {0.0f, -1.0f, 0.0f}, 1.5f, defaults.day_ambient},
      {"morning: from the east", 9.0f, true, -Vec3{std::cos(kPi / 4.0f), std::sin(kPi / 4.0f), 0.0f}, 1.5f, defaults.day_ambient},
      {"midnight: no sun", 0.0f, true, {0.0f, 1.0f, 0.0f}, 0.0f, defaults.night_ambient},
      {"not driven", 0.0f, false, untouched, 0.8f, Color{0.2f, 0.2f, 0.2f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    // Set before the sky wakes, this and the light's 0.8 intensity are the values that the
    // undriven case must still find afterwards.
    RenderSystem::of(w).settings().ambient_light = {0.2f, 0.2f, 0.2f, 1.0f};
    Node* ln = w.create_node("Sun");
    ln->transform().set_rotation(Quat::euler(30.0f, 0.0f, 0.0f));
    auto* light = ln->add_component<Light>();
    light->intensity = 0.8f;
    Node* n = w.create_dormant_node("Sky");
    auto* sky = n->add_component<SkySystem>();
    // Stops the clock so that the frame below cannot move the hour away from the case's value.
    sky->progress_time = false;
    sky->time_of_day_ = c.hour;
    sky->sun_intensity = 1.5f;
    // The test hands the sky no light, so a driven case passes only if the sky finds the world's
    // light by itself.
    sky->drive_sun = c.drive;
    w.wake(n);
    w.step_frame(kFrame);
    const Vec3 f = light->forward();
    EXPECT_NEAR(f.x, c.travel.x, 1e-3f);
    EXPECT_NEAR(f.y, c.travel.y, 1e-3f);
    EXPECT_NEAR(f.z, c.travel.z, 1e-3f);
    EXPECT_NEAR(light->intensity, c.intensity, 1e-4f);
    const Color a = RenderSystem::of(w).settings().ambient_light;
    EXPECT_NEAR(a.r, c.ambient.r, 1e-4f);
    EXPECT_NEAR(a.b, c.ambient.b, 1e-4f);
  }
}

}  // namespace
