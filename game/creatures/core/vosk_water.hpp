#pragma once
// The scene's body of water on its engine water plane: the shader level and switches the graphics
// quality chooses, the layers its reflection shows, the reflection's tint by the sky clock, the
// screen overlay while the camera is under the surface, and the splashes and ripples of animals that
// cross it (which also tell each animal the water's height).

#include <memory>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/handle.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/sky.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

// Declared from the best down, as the quality rows name them; the numbers are the levels.
enum class WaterQuality { High = 2, Medium = 1, Low = 0 };

class VoskWater : public engine::Component {
  ZEVO_COMPONENT(VoskWater, engine::Component)
  static void describe(engine::TypeBuilder<VoskWater>& t);

  engine::Handle<engine::Camera> cam;
  // Content key "WaterQuality" (the member cannot share the type's name).
  WaterQuality waterQuality = WaterQuality::High;
  bool EdgeBlend = true;
  bool GerstnerDisplace = true;
  bool DisablePixelLights = true;
  int ReflectionSize = 256;
  float ClipPlaneOffset = 0.07f;
  // Bit per layer; the water's own layer is never reflected whatever this says.
  int ReflectLayers = -1;
  engine::Handle<engine::Light> DirectionalLight;
  bool UnderwaterEffect = true;
  engine::Vec3 defaultLightDir;
  float screenWaterY = 0.0f;
  bool ParticlesEffect = true;
  engine::AssetRef<engine::Template> ripples;
  engine::AssetRef<engine::Template> splash;
  engine::AssetRef<engine::AudioClip> Largesplash;
  float count = 0.0f;  // seconds since the last splash or ripple
  engine::Handle<engine::Pool> EffetPool;
  engine::Handle<engine::WaterPlane> waterRender;
  engine::Handle<engine::Node> UnderEffect;
  bool ShowWaterFog = true;
  bool UnderWaterFog = false;
  engine::Handle<engine::SkySystem> SkySystem;
  int CurrentTime = 0;

  // The water shader's level of detail for a quality.
  static int ShaderLevel(WaterQuality quality);
  // Alpha of the reflection tint at a clock time: the minutes from midnight, rising to noon and
  // falling after it, as a share of half a day, times k (how far the view is under the surface,
  // 0.5..1, or 0.5 without the underwater view).
  static float ReflectionAlpha(int hours, int minutes, float screenWaterY, bool underwaterEffect);

  void on_start() override;
  void on_frame() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_stay(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  // The overlay follows the camera's height; the tint follows the clock, once per game minute.
  void SetReflectionColor();
  // TODO(R7): the reflection camera (oblique projection into a render target) and the underwater view.

 private:
  enum class Effect { Splash, Ripples };
  void UpdateOverlay();
  void Splash(engine::Collider& other, Effect effect);
  void Spawn(const engine::AssetRef<engine::Template>& effect, engine::Vec3 at, float scale);
  engine::Name rippleName_, splashName_;
};

ZEVO_ENUM(WaterQuality, {"High", 2}, {"Medium", 1}, {"Low", 0})
