#include "engine/kits/sky.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/world.hpp"

namespace engine {

void WeatherPreset::describe(TypeBuilder<WeatherPreset>& t) {
  t.field("Name", &WeatherPreset::Name)
      .field("FogColor", &WeatherPreset::FogColor)
      .field("FogDensity", &WeatherPreset::FogDensity)
      .field("CloudCover", &WeatherPreset::CloudCover)
      .field("Precipitation", &WeatherPreset::Precipitation)
      .field("Wind", &WeatherPreset::Wind)
      .field("AmbientVolumeModifier", &WeatherPreset::AmbientVolumeModifier)
      .field("WeatherVolumeModifier", &WeatherPreset::WeatherVolumeModifier)
      .field("MinDuration", &WeatherPreset::MinDuration)
      .field("MaxDuration", &WeatherPreset::MaxDuration)
      .field("Weight", &WeatherPreset::Weight)
      .field("Seasons", &WeatherPreset::Seasons);
}

void SkyColorKey::describe(TypeBuilder<SkyColorKey>& t) {
  t.field("Hour", &SkyColorKey::Hour).field("Value", &SkyColorKey::Value);
}

void SkySystem::describe(TypeBuilder<SkySystem>& t) {
  t.field("DayLength", &SkySystem::DayLength)
      .field("ProgressTime", &SkySystem::ProgressTime)
      .field("TimeOfDay", &SkySystem::TimeOfDay)
      .field("Day", &SkySystem::Day)
      .field("Season", &SkySystem::Season)
      .field("ProgressSeason", &SkySystem::ProgressSeason)
      .field("DaysPerSeason", &SkySystem::DaysPerSeason)
      .field("Weathers", &SkySystem::Weathers)
      .field("Weather", &SkySystem::Weather)
      .field("AutoWeather", &SkySystem::AutoWeather)
      .field("TransitionTime", &SkySystem::TransitionTime)
      .field("AmbientVolume", &SkySystem::AmbientVolume)
      .field("WeatherVolume", &SkySystem::WeatherVolume)
      .field("AmbientVolumeModifier", &SkySystem::AmbientVolumeModifier)
      .field("WeatherVolumeModifier", &SkySystem::WeatherVolumeModifier)
      .field("FogColors", &SkySystem::FogColors)
      .field("ApplyFog", &SkySystem::ApplyFog)
      .field("FollowPlayer", &SkySystem::FollowPlayer)
      .field("Player", &SkySystem::Player);
}

// ---------------------------------------------------------------- clock

void SkySystem::set_time_of_day(float hours) {
  TimeOfDay = std::isfinite(hours) ? repeat(hours, 24.0f) : 0.0f;
  publish_fog();
}

int SkySystem::hours() const { return clamp(floor_to_int(TimeOfDay), 0, 23); }

int SkySystem::minutes() const {
  return clamp(floor_to_int((TimeOfDay - static_cast<float>(hours())) * 60.0f), 0, 59);
}

Vec3 SkySystem::sun_direction() const {
  const float e = (TimeOfDay - 6.0f) / 12.0f * kPi;
  return -Vec3{std::cos(e), std::sin(e), 0.0f};
}

void SkySystem::set_season(int season) {
  if (season < kSpring || season > kWinter) {
    log_warning("sky: season {} does not exist (0 spring .. 3 winter)", season);
    return;
  }
  if (season == Season) return;
  Season = season;
  days_in_season_ = 0;
  season_changed.raise(Season);
  // In automatic mode a preset that does not belong to the new season gives way at once.
  if (AutoWeather) {
    if (const WeatherPreset* p = weather_preset(); p && !allowed_in_season(*p)) {
      change_weather(choose_weather());
      start_auto_timer();
    }
  }
}

void SkySystem::advance(double dt) {
  if (!(dt > 0.0)) return;
  if (ProgressTime && DayLength > 0.0f) {
    TimeOfDay += static_cast<float>(dt * 24.0 / DayLength);
    while (TimeOfDay >= 24.0f) {
      TimeOfDay -= 24.0f;
      ++Day;
      day_changed.raise(Day);
      if (ProgressSeason && DaysPerSeason > 0 && ++days_in_season_ >= DaysPerSeason) {
        set_season((Season + 1) % 4);
      }
    }
  }
  if (blend_ < 1.0f) blend_ = TransitionTime > 0.0f ? min(1.0f, blend_ + static_cast<float>(dt) / TransitionTime) : 1.0f;
  if (AutoWeather && weather_count() > 0) {
    auto_left_ -= dt;
    if (auto_left_ <= 0.0) {
      const int next = choose_weather();
      if (next != Weather) change_weather(next);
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
  if (index != Weather) change_weather(index);
  if (AutoWeather) start_auto_timer();
  publish_fog();
  return true;
}

void SkySystem::change_weather(int index) {
  const int before = Weather;
  previous_ = preset(before) ? before : -1;
  Weather = index;
  blend_ = (previous_ >= 0 && TransitionTime > 0.0f) ? 0.0f : 1.0f;
  weather_changed.raise(before, index);
}

void SkySystem::set_auto_weather(bool on) {
  if (on == AutoWeather) return;
  AutoWeather = on;
  if (on) start_auto_timer();
}

void SkySystem::start_auto_timer() {
  const WeatherPreset* p = weather_preset();
  if (!p) {
    auto_left_ = 0.0;
    return;
  }
  // At least a second, so a preset authored without durations cannot change the weather every frame.
  const float lo = max(1.0f, p->MinDuration);
  const float hi = max(lo, p->MaxDuration);
  auto_left_ = world().random_stream("weather").range(lo, hi);
}

bool SkySystem::allowed_in_season(const WeatherPreset& p) const {
  return p.Seasons.empty() || std::find(p.Seasons.begin(), p.Seasons.end(), Season) != p.Seasons.end();
}

int SkySystem::choose_weather() {
  float total = 0.0f;
  int candidates = 0, last = -1;
  for (int i = 0; i < weather_count(); ++i) {
    const WeatherPreset& p = Weathers[static_cast<std::size_t>(i)];
    if (i == Weather || p.Weight <= 0.0f || !allowed_in_season(p)) continue;
    total += p.Weight;
    ++candidates;
    last = i;
  }
  if (candidates == 0) return Weather;  // nothing else fits: the weather stays
  float r = world().random_stream("weather").range(0.0f, total);
  for (int i = 0; i < weather_count(); ++i) {
    const WeatherPreset& p = Weathers[static_cast<std::size_t>(i)];
    if (i == Weather || p.Weight <= 0.0f || !allowed_in_season(p)) continue;
    if (r < p.Weight) return i;
    r -= p.Weight;
  }
  return last;  // r landed on the upper bound
}

// ---------------------------------------------------------------- audio

float SkySystem::preset_ambient_modifier() const {
  const WeatherPreset* cur = weather_preset();
  if (!cur) return 0.0f;
  const WeatherPreset* prev = preset(previous_);
  return prev ? lerp(prev->AmbientVolumeModifier, cur->AmbientVolumeModifier, blend_) : cur->AmbientVolumeModifier;
}

float SkySystem::preset_weather_modifier() const {
  const WeatherPreset* cur = weather_preset();
  if (!cur) return 0.0f;
  const WeatherPreset* prev = preset(previous_);
  return prev ? lerp(prev->WeatherVolumeModifier, cur->WeatherVolumeModifier, blend_) : cur->WeatherVolumeModifier;
}

float SkySystem::effective_ambient_volume() const {
  return clamp01(AmbientVolume * max(0.0f, 1.0f + preset_ambient_modifier()) * max(0.0f, 1.0f + AmbientVolumeModifier));
}

float SkySystem::effective_weather_volume() const {
  return clamp01(WeatherVolume * max(0.0f, 1.0f + preset_weather_modifier()) * max(0.0f, 1.0f + WeatherVolumeModifier));
}

// ---------------------------------------------------------------- fog

Color SkySystem::time_of_day_fog() const {
  if (FogColors.empty()) return Color{0.5f, 0.5f, 0.5f, 1.0f};
  // The keys around the hour, wrapping round midnight; the keys need not be sorted.
  const float t = TimeOfDay;
  const SkyColorKey* lo = nullptr;
  const SkyColorKey* hi = nullptr;
  const SkyColorKey* first = &FogColors[0];
  const SkyColorKey* latest = &FogColors[0];
  for (const SkyColorKey& k : FogColors) {
    if (k.Hour <= t && (!lo || k.Hour > lo->Hour)) lo = &k;
    if (k.Hour > t && (!hi || k.Hour < hi->Hour)) hi = &k;
    if (k.Hour < first->Hour) first = &k;
    if (k.Hour > latest->Hour) latest = &k;
  }
  float lo_h = 0.0f, hi_h = 0.0f;
  if (!lo) lo = latest, lo_h = latest->Hour - 24.0f;
  else lo_h = lo->Hour;
  if (!hi) hi = first, hi_h = first->Hour + 24.0f;
  else hi_h = hi->Hour;
  Color c = hi_h > lo_h ? lerp(lo->Value, hi->Value, (t - lo_h) / (hi_h - lo_h)) : lo->Value;
  c.a = 1.0f;
  return c;
}

Color SkySystem::fog_color() const {
  const Color base = time_of_day_fog();
  const auto tinted = [&](const WeatherPreset* p) {
    if (!p) return base;
    Color c = lerp(base, Color{p->FogColor.r, p->FogColor.g, p->FogColor.b, 1.0f}, p->FogColor.a);
    c.a = 1.0f;
    return c;
  };
  const WeatherPreset* cur = weather_preset();
  const WeatherPreset* prev = preset(previous_);
  return prev && blend_ < 1.0f ? lerp(tinted(prev), tinted(cur), blend_) : tinted(cur);
}

float SkySystem::fog_density() const {
  const WeatherPreset* cur = weather_preset();
  if (!cur) return WeatherPreset{}.FogDensity;
  const WeatherPreset* prev = preset(previous_);
  return prev && blend_ < 1.0f ? lerp(prev->FogDensity, cur->FogDensity, blend_) : cur->FogDensity;
}

void SkySystem::publish_fog() {
  const Color c = fog_color();
  const float d = fog_density();
  if (fog_published_ && c == last_fog_ && d == last_density_) return;
  fog_published_ = true;
  last_fog_ = c;
  last_density_ = d;
  if (ApplyFog) {
    RenderSettings& rs = RenderSystem::of(world()).settings();
    rs.fog_color = c;
    rs.fog_density = d;
  }
  fog_changed.raise(c, d);
}

// ---------------------------------------------------------------- steps

void SkySystem::on_enable() {
  if (!Weathers.empty() && !preset(Weather)) {
    log_warning("sky on '{}': start weather {} does not exist; using 0", node().name(), Weather);
    Weather = 0;
  }
  TimeOfDay = std::isfinite(TimeOfDay) ? repeat(TimeOfDay, 24.0f) : 0.0f;
  if (AutoWeather) start_auto_timer();
  publish_fog();
}

void SkySystem::on_frame() {
  advance(world().time().delta);
  if (FollowPlayer) {
    if (Node* p = Player.get()) transform().set_position(p->transform().position());
  }
}

void register_sky_types() { (void)type_of<SkySystem>(); }

}  // namespace engine
