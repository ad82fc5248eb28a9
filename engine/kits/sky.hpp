#pragma once
// The sky system: a game clock (time of day, day count), seasons, weather presets chosen by index or
// automatically, the ambient and weather audio levels and the fog the sky wants, following the
// player's object.
//
// Time runs on game time: `day_length` game seconds make 24 hours. Seasons (spring 0, summer 1,
// autumn 2, winter 3) move on every `days_per_season` days while season progression is on.
//
// Weather: `set_weather(i)` switches to preset i, blending fog and audio over `transition_time`
// seconds. In automatic mode the sky picks the next preset itself when the current one has lasted a
// random time between its min_duration and max_duration, weighted by weight among the presets allowed
// in the current season (never the same one twice in a row when another is allowed). The draws come
// from the world's "weather" random stream, so a seed gives the same weather every run.
//
// Audio: each preset carries ambient and weather volume modifiers, and the game has its own pair
// (mute and restore); a modifier of -1 is silent, 0 normal, above 0 louder. The effective volume is
// volume x (1 + preset modifier) x (1 + game modifier), clamped to 0..1.
//
// Sun: while drive_sun is on, the first active directional light of the world points along
// sun_direction(), its intensity sun_intensity by day, fading out through dusk (none while the sun is
// below the horizon), warmer near the horizon; the world's ambient light goes from night_ambient to
// day_ambient with it. The renderer lights and shadows from that light.
//
// Fog: the colour follows the time of day (fog_colors, keys by hour, wrapping round midnight), tinted
// by the preset's fog_color by that colour's alpha; the density comes from the preset. Whenever either
// changes, the sky writes them into the world's render settings (with apply_fog) and raises
// fog_changed.

#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/render/light.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

namespace engine {

struct WeatherPreset {
  ZEVO_RECORD(WeatherPreset)
  static void describe(TypeBuilder<WeatherPreset>& t);
  std::string name;
  Color fog_color{0.5f, 0.5f, 0.5f, 0.0f};  // alpha: how strongly it tints the time-of-day fog colour
  float fog_density = 0.002f;
  float cloud_cover = 0.0f;     // 0..1
  float precipitation = 0.0f;  // 0..1
  float wind = 0.0f;           // 0..1
  float ambient_volume_modifier = 0.0f;
  float weather_volume_modifier = 0.0f;
  float min_duration = 120.0f;  // automatic mode, game seconds
  float max_duration = 300.0f;
  float weight = 1.0f;         // automatic mode; 0 is never chosen automatically
  std::vector<int> seasons;    // where automatic mode may choose it; empty: every season
};

struct SkyColorKey {
  ZEVO_RECORD(SkyColorKey)
  static void describe(TypeBuilder<SkyColorKey>& t);
  float hour = 0.0f;
  Color value;
};

class SkySystem : public Component {
  ZEVO_COMPONENT(SkySystem, Component)
  static void describe(TypeBuilder<SkySystem>& t);

  static constexpr int kSpring = 0, kSummer = 1, kAutumn = 2, kWinter = 3;

  // --- content ---
  float day_length = 1440.0f;  // game seconds per 24 hours
  bool progress_time = true;
  float time_of_day_ = 12.0f;    // hours, 0..24 (the start time)
  int day_ = 1;
  int season_ = kSpring;
  bool progress_season = true;
  int days_per_season = 7;
  std::vector<WeatherPreset> weathers;
  int weather_ = 0;            // the start preset
  bool auto_weather_ = false;
  float transition_time = 10.0f;
  float ambient_volume_ = 1.0f;
  float weather_volume_ = 1.0f;
  float ambient_volume_modifier_ = 0.0f;  // the game's: -1 silent, 0 normal
  float weather_volume_modifier_ = 0.0f;
  std::vector<SkyColorKey> fog_colors;
  bool apply_fog = true;  // write the fog into the world's render settings
  bool follow_player = true;
  Handle<Node> player_;
  bool drive_sun = true;
  float sun_intensity = 1.0f;
  Color day_ambient{0.45f, 0.45f, 0.48f, 1.0f};
  Color night_ambient{0.06f, 0.07f, 0.12f, 1.0f};

  // --- clock ---
  float time_of_day() const { return time_of_day_; }
  void set_time_of_day(float hours);  // wrapped into 0..24
  int hours() const;
  int minutes() const;
  int day() const { return day_; }
  bool time_progression() const { return progress_time; }
  void set_time_progression(bool on) { progress_time = on; }
  // Direction sunlight travels: rises in +X at 6 h, straight down at 12 h, sets in -X at 18 h.
  Vec3 sun_direction() const;
  bool is_daytime() const { return time_of_day_ >= 6.0f && time_of_day_ < 18.0f; }

  // --- seasons ---
  int season() const { return season_; }
  void set_season(int season);  // 0..3; other values are refused with a warning
  bool season_progression() const { return progress_season; }
  void set_season_progression(bool on) { progress_season = on; }

  // --- weather ---
  int weather_count() const { return static_cast<int>(weathers.size()); }
  int weather() const { return weather_; }
  const WeatherPreset* weather_preset() const { return preset(weather_); }
  // Switches to preset `index` (blending); false with a warning for an index without a preset. In
  // automatic mode the new preset's duration starts now.
  bool set_weather(int index);
  // 0 right after a change, 1 once the transition has finished.
  float weather_blend() const { return blend_; }
  bool auto_weather() const { return auto_weather_; }
  void set_auto_weather(bool on);
  // Game seconds until automatic mode changes the weather (0 when off).
  float time_to_next_weather() const { return auto_weather_ ? static_cast<float>(auto_left_) : 0.0f; }

  // --- audio ---
  float ambient_volume() const { return ambient_volume_; }
  void set_ambient_volume(float v) { ambient_volume_ = clamp01(v); }
  float weather_volume() const { return weather_volume_; }
  void set_weather_volume(float v) { weather_volume_ = clamp01(v); }
  float ambient_volume_modifier() const { return ambient_volume_modifier_; }
  void set_ambient_volume_modifier(float m) { ambient_volume_modifier_ = m; }
  float weather_volume_modifier() const { return weather_volume_modifier_; }
  void set_weather_volume_modifier(float m) { weather_volume_modifier_ = m; }
  // The current presets' modifiers, blended through a transition.
  float preset_ambient_modifier() const;
  float preset_weather_modifier() const;
  float effective_ambient_volume() const;
  float effective_weather_volume() const;

  // --- fog ---
  Color fog_color() const;
  float fog_density() const;
  Event<Color, float> fog_changed;

  // --- the player ---
  Node* player() const { return player_.get(); }
  void set_player(Node* player) { player_ = player; }

  Event<int, int> weather_changed;  // previous, new
  Event<int> day_changed;
  Event<int> season_changed;

  // Advances the clock, seasons and weather by `dt` game seconds (the frame step calls it).
  void advance(double dt);

  void on_enable() override;
  void on_frame() override;

 private:
  const WeatherPreset* preset(int i) const {
    return i >= 0 && i < weather_count() ? &weathers[static_cast<std::size_t>(i)] : nullptr;
  }
  void change_weather(int index);
  void start_auto_timer();
  int choose_weather();
  bool allowed_in_season(const WeatherPreset& p) const;
  Color time_of_day_fog() const;
  void publish_fog();
  void drive_light();

  int previous_ = -1;  // preset blended from; -1 when none
  float blend_ = 1.0f;
  double auto_left_ = 0.0;
  int days_in_season_ = 0;
  bool fog_published_ = false;
  Color last_fog_;
  float last_density_ = -1.0f;
  Handle<Light> sun_;
  std::int64_t sun_search_frame_ = -1000000;
};

void register_sky_types();

}  // namespace engine
