/*
 * Runs a game clock and derives weather, fog, audio levels and sunlight from it. Each frame the
 * clock advances first, rolling over days and seasons, moving the weather transition and the
 * automatic countdown and publishing fog; the sun is then set from the new hour. The current
 * preset, the previous one and the blend factor are shared state: a weather change sets them
 * together, and the fog and audio getters mix the two presets by them. Enabling repairs loaded
 * values before anything is derived from them.
 */
#include "engine/kits/sky.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/light.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/world.hpp"

namespace engine {

void WeatherPreset::describe(TypeBuilder<WeatherPreset>& t) {
  t.field("name", &WeatherPreset::name)
      .field("fog_color", &WeatherPreset::fog_color)
      .field("fog_density", &WeatherPreset::fog_density)
      .field("cloud_cover", &WeatherPreset::cloud_cover)
      .field("precipitation", &WeatherPreset::precipitation)
      .field("wind", &WeatherPreset::wind)
      .field("ambient_volume_modifier", &WeatherPreset::ambient_volume_modifier)
      .field("weather_volume_modifier", &WeatherPreset::weather_volume_modifier)
      .field("min_duration", &WeatherPreset::min_duration)
      .field("max_duration", &WeatherPreset::max_duration)
      .field("weight", &WeatherPreset::weight)
      .field("seasons", &WeatherPreset::seasons);
}

void SkyColorKey::describe(TypeBuilder<SkyColorKey>& t) {
  t.field("hour", &SkyColorKey::hour).field("value", &SkyColorKey::value);
}

void SkySystem::describe(TypeBuilder<SkySystem>& t) {
  t.field("day_length", &SkySystem::day_length)
      .field("progress_time", &SkySystem::progress_time)
      .field("time_of_day", &SkySystem::time_of_day_)
      .field("day", &SkySystem::day_)
      .field("season", &SkySystem::season_)
      .field("progress_season", &SkySystem::progress_season)
      .field("days_per_season", &SkySystem::days_per_season)
      .field("weathers", &SkySystem::weathers)
      .field("weather", &SkySystem::weather_)
      .field("auto_weather", &SkySystem::auto_weather_)
      .field("transition_time", &SkySystem::transition_time)
      .field("ambient_volume", &SkySystem::ambient_volume_)
      .field("weather_volume", &SkySystem::weather_volume_)
      .field("ambient_volume_modifier", &SkySystem::ambient_volume_modifier_)
      .field("weather_volume_modifier", &SkySystem::weather_volume_modifier_)
      .field("fog_colors", &SkySystem::fog_colors)
      .field("apply_fog", &SkySystem::apply_fog)
      .field("follow_player", &SkySystem::follow_player)
      .field("player", &SkySystem::player_)
      .field("drive_sun", &SkySystem::drive_sun)
      .field("sun_intensity", &SkySystem::sun_intensity)
      .field("day_ambient", &SkySystem::day_ambient)
      .field("night_ambient", &SkySystem::night_ambient);
}

// ---------------------------------------------------------------- clock

void SkySystem::set_time_of_day(float hours) {
  // A non-finite hour becomes midnight; others wrap, so 25.5 gives 1.5. The day count does not
  // move.
  time_of_day_ = std::isfinite(hours) ? repeat(hours, 24.0f) : 0.0f;
  publish_fog();
}

// The clamp keeps the result at 23 should the stored time ever be exactly 24.
int SkySystem::hours() const { return clamp(floor_to_int(time_of_day_), 0, 23); }

int SkySystem::minutes() const {
  // The fraction of the hour scaled to 60: 13.75 leaves 0.75, which gives 45.
  return clamp(floor_to_int((time_of_day_ - static_cast<float>(hours())) * 60.0f), 0, 59);
}

Vec3 SkySystem::sun_direction() const {
  // The angle is 0 at 6 h, pi/2 at 12 h and pi at 18 h. Cosine and sine point towards the sun, so
  // the negation gives the way its light travels: (0, -1, 0) at noon and upwards at midnight.
  const float e = (time_of_day_ - 6.0f) / 12.0f * kPi;
  return -Vec3{std::cos(e), std::sin(e), 0.0f};
}

void SkySystem::set_season(int season) {
  if (season < kSpring || season > kWinter) {
    log_warning("sky: season {} does not exist (0 spring .. 3 winter)", season);
    return;
  }
  if (season == season_) return;
  season_ = season;
  // A season set by hand also gets its full length. This precedes the event, so listeners see the
  // new season with its count at zero.
  days_in_season_ = 0;
  season_changed.raise(season_);
  // In automatic mode a preset that does not belong to the new season gives way at once.
  if (auto_weather_) {
    if (const WeatherPreset* p = weather_preset(); p && !allowed_in_season(*p)) {
      change_weather(choose_weather());
      start_auto_timer();
    }
  }
}

void SkySystem::advance(double dt) {
  // Written as a negation so that NaN is refused along with zero and negative steps.
  if (!(dt > 0.0)) return;
  if (progress_time && day_length > 0.0f) {
    // With a day_length of 1440, one game second adds 1/60 hour, a minute on the clock.
    time_of_day_ += static_cast<float>(dt * 24.0 / day_length);
    // A long step may cross several midnights, and each one raises its own event: 60 hours added
    // at 12 h make 72, which is three days and ends at 0.
    while (time_of_day_ >= 24.0f) {
      time_of_day_ -= 24.0f;
      ++day_;
      day_changed.raise(day_);
      // The increment comes last in the condition, so days count towards the season only while
      // progression is on. Winter wraps to spring through the modulo.
      if (progress_season && days_per_season > 0 && ++days_in_season_ >= days_per_season) {
        set_season((season_ + 1) % 4);
      }
    }
  }
  // This runs before the countdown below, so a preset chosen there starts its transition at 0. A
  // transition_time of zero or less finishes at once.
  if (blend_ < 1.0f) blend_ = transition_time > 0.0f ? min(1.0f, blend_ + static_cast<float>(dt) / transition_time) : 1.0f;
  if (auto_weather_ && weather_count() > 0) {
    auto_left_ -= dt;
    if (auto_left_ <= 0.0) {
      const int next = choose_weather();
      // choose_weather returns the current index when nothing else fits; then no event is raised,
      // but a new duration is still drawn.
      if (next != weather_) change_weather(next);
      start_auto_timer();
    }
  }
  publish_fog();
}

// ---------------------------------------------------------------- weather

bool SkySystem::set_weather(int index) {
  if (!preset(index)) {
    log_warning("sky: no weather preset {} (there are {})", index, weather_count());
    return false;
  }
  // Choosing the current preset again starts no blend and raises no event, yet it renews the
  // automatic duration.
  if (index != weather_) change_weather(index);
  if (auto_weather_) start_auto_timer();
  publish_fog();
  return true;
}

void SkySystem::change_weather(int index) {
  const int before = weather_;
  // An outgoing index without a preset is stored as -1, which leaves nothing to blend from, so the
  // new preset applies in full. The event comes last so that listeners read the finished change.
  previous_ = preset(before) ? before : -1;
  weather_ = index;
  blend_ = (previous_ >= 0 && transition_time > 0.0f) ? 0.0f : 1.0f;
  weather_changed.raise(before, index);
}

void SkySystem::set_auto_weather(bool on) {
  if (on == auto_weather_) return;
  auto_weather_ = on;
  if (on) start_auto_timer();
}

void SkySystem::start_auto_timer() {
  const WeatherPreset* p = weather_preset();
  if (!p) {
    // With no current preset the countdown is already over, so the next advance picks one if the
    // list has a candidate.
    auto_left_ = 0.0;
    return;
  }
  // At least a second, so a preset authored without durations cannot change the weather every frame.
  const float lo = max(1.0f, p->min_duration);
  // A maximum below the minimum is raised to it: 300 and 120 give 300 to 300.
  const float hi = max(lo, p->max_duration);
  // choose_weather draws from the same stream, so adding or reordering draws changes the sequence
  // a seed gives.
  auto_left_ = world().random_stream("weather").range(lo, hi);
}

bool SkySystem::allowed_in_season(const WeatherPreset& p) const {
  return p.seasons.empty() || std::find(p.seasons.begin(), p.seasons.end(), season_) != p.seasons.end();
}

// Weighted draw in two passes that must skip the same presets. With candidates weighing 1 and 3
// the total is 4; a draw of 2.5 passes the first, leaves 1.5, and lands in the second.
int SkySystem::choose_weather() {
  float total = 0.0f;
  int candidates = 0, last = -1;
  for (int i = 0; i < weather_count(); ++i) {
    const WeatherPreset& p = weathers[static_cast<std::size_t>(i)];
    if (i == weather_ || p.weight <= 0.0f || !allowed_in_season(p)) continue;
    total += p.weight;
    ++candidates;
    last = i;
  }
  if (candidates == 0) return weather_;  // nothing else fits: the weather stays
  float r = world().random_stream("weather").range(0.0f, total);
  for (int i = 0; i < weather_count(); ++i) {
    const WeatherPreset& p = weathers[static_cast<std::size_t>(i)];
    if (i == weather_ || p.weight <= 0.0f || !allowed_in_season(p)) continue;
    if (r < p.weight) return i;
    r -= p.weight;
  }
  return last;  // r landed on the upper bound
}

// ---------------------------------------------------------------- audio

float SkySystem::preset_ambient_modifier() const {
  const WeatherPreset* cur = weather_preset();
  if (!cur) return 0.0f;
  const WeatherPreset* prev = preset(previous_);
  // previous_ stays set after a transition, but a blend of 1 yields the current modifier. Going
  // from 0 to -1, a blend of 0.25 gives -0.25.
  return prev ? lerp(prev->ambient_volume_modifier, cur->ambient_volume_modifier, blend_) : cur->ambient_volume_modifier;
}

float SkySystem::preset_weather_modifier() const {
  const WeatherPreset* cur = weather_preset();
  if (!cur) return 0.0f;
  const WeatherPreset* prev = preset(previous_);
  return prev ? lerp(prev->weather_volume_modifier, cur->weather_volume_modifier, blend_) : cur->weather_volume_modifier;
}

float SkySystem::effective_ambient_volume() const {
  // Each factor is floored at zero before multiplying; otherwise two modifiers below -1 would give
  // a positive product. Volume 0.8 with modifiers -0.5 and 0.25 gives 0.8 x 0.5 x 1.25 = 0.5.
  return clamp01(ambient_volume_ * max(0.0f, 1.0f + preset_ambient_modifier()) * max(0.0f, 1.0f + ambient_volume_modifier_));
}

float SkySystem::effective_weather_volume() const {
  return clamp01(weather_volume_ * max(0.0f, 1.0f + preset_weather_modifier()) * max(0.0f, 1.0f + weather_volume_modifier_));
}

// ---------------------------------------------------------------- fog

Color SkySystem::time_of_day_fog() const {
  if (fog_colors.empty()) return Color{0.5f, 0.5f, 0.5f, 1.0f};
  // The keys around the hour, wrapping round midnight; the keys need not be sorted.
  const float t = time_of_day_;
  const SkyColorKey* lo = nullptr;
  const SkyColorKey* hi = nullptr;
  const SkyColorKey* first = &fog_colors[0];
  const SkyColorKey* latest = &fog_colors[0];
  for (const SkyColorKey& k : fog_colors) {
    // lo is the latest key at or before the hour and hi the earliest one after it; first and
    // latest serve only when one of them is missing.
    if (k.hour <= t && (!lo || k.hour > lo->hour)) lo = &k;
    if (k.hour > t && (!hi || k.hour < hi->hour)) hi = &k;
    if (k.hour < first->hour) first = &k;
    if (k.hour > latest->hour) latest = &k;
  }
  float lo_h = 0.0f, hi_h = 0.0f;
  // With keys at 6 and 20 and the time at 2, the 20 h key counts as -4, so the fraction is 6/10.
  // At 22 the 6 h key counts as 30, giving 2/10.
  if (!lo) lo = latest, lo_h = latest->hour - 24.0f;
  else lo_h = lo->hour;
  if (!hi) hi = first, hi_h = first->hour + 24.0f;
  else hi_h = hi->hour;
  // The test prevents a division by zero when both ends share an hour.
  Color c = hi_h > lo_h ? lerp(lo->value, hi->value, (t - lo_h) / (hi_h - lo_h)) : lo->value;
  c.a = 1.0f;
  return c;
}

Color SkySystem::fog_color() const {
  const Color base = time_of_day_fog();
  const auto tinted = [&](const WeatherPreset* p) {
    if (!p) return base;
    // The preset's alpha is the tint strength, not opacity: 0.25 moves a quarter of the way to its
    // colour.
    Color c = lerp(base, Color{p->fog_color.r, p->fog_color.g, p->fog_color.b, 1.0f}, p->fog_color.a);
    c.a = 1.0f;
    return c;
  };
  const WeatherPreset* cur = weather_preset();
  const WeatherPreset* prev = preset(previous_);
  return prev && blend_ < 1.0f ? lerp(tinted(prev), tinted(cur), blend_) : tinted(cur);
}

float SkySystem::fog_density() const {
  const WeatherPreset* cur = weather_preset();
  if (!cur) return WeatherPreset{}.fog_density;
  const WeatherPreset* prev = preset(previous_);
  return prev && blend_ < 1.0f ? lerp(prev->fog_density, cur->fog_density, blend_) : cur->fog_density;
}

void SkySystem::publish_fog() {
  const Color c = fog_color();
  const float d = fog_density();
  if (fog_published_ && c == last_fog_ && d == last_density_) return;
  // The flag makes the first call publish whatever the values are. The new values are stored
  // before the event, so a listener that causes another publish is compared with them.
  fog_published_ = true;
  last_fog_ = c;
  last_density_ = d;
  // apply_fog gates only the write to the render settings; the event is raised either way.
  if (apply_fog) {
    SceneLighting& rs = RenderSystem::of(world()).settings();
    rs.fog_color = c;
    rs.fog_density = d;
  }
  fog_changed.raise(c, d);
}

// ---------------------------------------------------------------- steps

void SkySystem::on_enable() {
  if (!weathers.empty() && !preset(weather_)) {
    log_warning("sky on '{}': start weather {} does not exist; using 0", node().name(), weather_);
    weather_ = 0;
  }
  // Loaded fields bypass set_time_of_day, so the hour is wrapped here too. The weather index is
  // repaired before the timer starts because the timer reads that preset's durations.
  time_of_day_ = std::isfinite(time_of_day_) ? repeat(time_of_day_, 24.0f) : 0.0f;
  if (auto_weather_) start_auto_timer();
  publish_fog();
  drive_light();
}

namespace {

float smoothstep(float lo, float hi, float x) {
  const float t = clamp01((x - lo) / (hi - lo));
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void SkySystem::drive_light() {
  if (!drive_sun) return;
  Light* sun = sun_.get();
  // The cached light is dropped once it is gone, disabled or no longer directional, and a
  // replacement is sought.
  if (!sun || !sun->is_active_and_enabled() || sun->kind != LightType::Directional) {
    sun = nullptr;
    // A world without a sun is looked through again only now and then.
    const std::int64_t frame = world().time().frame_count;
    // At least 30 frames pass between searches. The second test lets a search run if the frame
    // count has gone back.
    if (frame - sun_search_frame_ < 30 && frame >= sun_search_frame_) return;
    sun_search_frame_ = frame;
    for (Light* l : world().find_all<Light>()) {
      if (l->is_active_and_enabled() && l->kind == LightType::Directional) {
        sun = l;
        break;
      }
    }
    sun_ = sun;
    if (!sun) return;
  }
  const Vec3 d = sun_direction();
  // Near noon and midnight the direction is almost parallel to the up axis, which cannot fix a
  // rotation, so forward serves as the reference.
  sun->transform().set_rotation(Quat::look_rotation(d, std::abs(d.y) > 0.99f ? Vec3::forward() : Vec3::up()));
  const float height = -d.y;  // sine of the sun's elevation
  // Light begins at height -0.05 and is full at 0.25; a height of 0.1 is halfway and gives 0.5.
  const float day = smoothstep(-0.05f, 0.25f, height);
  sun->intensity = sun_intensity * day;
  // The tint reaches white at height 0.5, an elevation of 30 degrees, which falls at 8 h and 16 h.
  sun->color = lerp(Color{1.0f, 0.62f, 0.38f, 1.0f}, Color::white(), smoothstep(0.0f, 0.5f, height));
  RenderSystem::of(world()).settings().ambient_light = lerp(night_ambient, day_ambient, day);
}

void SkySystem::on_frame() {
  advance(world().time().delta);
  drive_light();
  if (follow_player) {
    // Only the position is copied; without a player the node stays where it is.
    if (Node* p = player_.get()) transform().set_position(p->transform().position());
  }
}

void register_sky_types() { (void)type_of<SkySystem>(); }

}  // namespace engine
