#pragma once
// Scene-wide render state (fog, ambient light) and the process-wide quality settings; game code writes
// them. The window renderer reads them every frame (engine/render/gl/gl_renderer.hpp says how, and
// names what it ignores: reflection_intensity and lod_bias); the window reads vsync_count.

#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class World;

enum class FogMode { Linear, Exponential, ExponentialSquared };

// Per world (each scene's lighting): reach with SceneLighting::of(world) or SceneLighting::current().
struct SceneLighting {
  bool fog = false;
  FogMode fog_mode = FogMode::ExponentialSquared;
  Color fog_color{0.5f, 0.5f, 0.5f, 1.0f};
  float fog_density = 0.01f;
  float fog_start = 0.0f;  // linear fog
  float fog_end = 300.0f;
  Color ambient_light{0.2f, 0.2f, 0.2f, 1.0f};
  float ambient_intensity = 1.0f;
  float reflection_intensity = 1.0f;

  // The running world's settings (made on first use).
  static SceneLighting& current();
  // The settings of `world`.
  static SceneLighting& of(World& world);
};

enum class ShadowQuality { Disable, HardOnly, All };

// Process-wide, like the device they describe. Levels are named; set_level() applies a level's
// values.
struct QualityLevel {
  std::string name;
  ShadowQuality shadows = ShadowQuality::All;
  float shadow_distance = 40.0f;
  int pixel_light_count = 2;
  int anti_aliasing = 0;
  int texture_quality = 0;  // 0 full resolution, 1 half, ...
  float lod_bias = 1.0f;
};

class GraphicsQuality {
 public:
  static GraphicsQuality& instance();

  // Values in force now (a level's values after set_level, then whatever code changed).
  ShadowQuality shadows = ShadowQuality::All;
  float shadow_distance = 40.0f;
  int pixel_light_count = 2;
  int anti_aliasing = 0;
  int texture_quality = 0;
  float lod_bias = 1.0f;
  // 0: not synced to the display; 1: every refresh; 2: every other one.
  int vsync_count = 1;

  const std::vector<QualityLevel>& levels() const { return levels_; }
  void set_levels(std::vector<QualityLevel> levels);
  int level() const { return level_; }
  // Applies the level's values; an index outside the list is clamped into it.
  void set_level(int index);
  std::vector<std::string> names() const;

  // The frame-rate target lives with the application; these forward to it.
  static int target_frame_rate();
  static void set_target_frame_rate(int fps);

  // Back to the defaults (tests).
  void reset();

 private:
  GraphicsQuality();
  std::vector<QualityLevel> levels_;
  int level_ = 0;
};

}  // namespace engine
