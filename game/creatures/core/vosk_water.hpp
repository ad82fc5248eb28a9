#pragma once
// The scene's body of water on its engine water plane: the shader level and switches the graphics
// quality chooses, a mirror image of the scene above it (a hidden camera per viewing camera renders
// the scene reflected about the surface into a texture the water samples), the reflection's tint by
// the sky clock, the underwater view (fog, colour, sound, caustics, a sun from straight above) and
// the screen overlay while the camera is under the surface, and the splashes and ripples of animals
// that cross it (which also tell each animal the water's height).

#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/handle.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/sky.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/texture.hpp"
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
  // One hidden reflection camera per viewing camera.
  std::vector<std::pair<engine::Handle<engine::Camera>, engine::Handle<engine::Camera>>> m_ReflectionCameras;
  std::shared_ptr<engine::RenderTarget> m_ReflectionTexture;
  int m_OldReflectionTextureSize = 0;
  // Set while a reflection renders, so a water seen by the reflection camera does not start another.
  static inline bool s_InsideWater = false;
  bool UnderwaterEffect = true;
  engine::Handle<engine::AudioSource> Underwater;
  // Frames of the caustics the sun casts under water, 16 a second (set by code: content has no
  // texture assets).
  std::vector<std::shared_ptr<engine::Texture>> LightCookie;
  // Above-water colours; the underwater blend between them and the water's runs on 8-bit colours.
  engine::Color defaultFogColor{0.0f, 0.0f, 0.0f, 1.0f};
  engine::Color defaultRefleColor{0.0f, 0.0f, 0.0f, 1.0f};
  float defaultFogDensity = 0.0f;
  engine::Vec3 defaultLightDir;
  float UnderwaterDensity = 0.0f;
  float screenWaterY = 0.0f;
  bool ParticlesEffect = true;
  engine::AssetRef<engine::Template> ripples;
  engine::AssetRef<engine::Template> splash;
  engine::AssetRef<engine::AudioClip> Largesplash;
  float count = 0.0f;  // seconds since the last splash or ripple
  engine::Handle<engine::LensFlarePass> sunflare;
  engine::Handle<engine::Pool> EffetPool;
  engine::Handle<engine::WaterPlane> waterRender;
  engine::Handle<engine::Node> UnderEffect;
  bool ShowWaterFog = true;
  bool UnderWaterFog = false;
  engine::Handle<engine::SkySystem> SkySystem;
  int CurrentTime = 0;
  // When no LightCookie frames are given: how many caustic frames to make for the underwater sun
  // (0: none). Waters asking for the same count share one set.
  int CausticFrames = 0;

  // The water shader's level of detail for a quality.
  static int ShaderLevel(WaterQuality quality);
  // Alpha of the reflection tint at a clock time: the minutes from midnight, rising to noon and
  // falling after it, as a share of half a day, times k (how far the view is under the surface,
  // 0.5..1, or 0.5 without the underwater view).
  static float ReflectionAlpha(int hours, int minutes, float screenWaterY, bool underwaterEffect);

  // The mirror of the plane (unit normal n, points p with dot(n, p) + w = 0) as a world matrix.
  static engine::Mat4 ReflectionMatrix(engine::Vec4 plane);
  // The plane through `pos` with `normal` (world), raised by `offset` along it, in the camera space
  // of `world_to_camera`; `side` -1 turns it round.
  static engine::Vec4 CameraSpacePlane(const engine::Mat4& world_to_camera, engine::Vec3 pos, engine::Vec3 normal,
                                       float side, float offset);
  // How far the camera's view is under a surface at `height`: 0 with the surface at the bottom edge
  // of the near plane, 1 at its top edge, above 1 fully under, below 0 above it; within -16..16. A
  // level near plane (looking straight up or down) is 16 under the surface and -16 above it.
  static float ScreenWaterY(const engine::Camera& camera, float height);
  // The reflection camera kept for a viewing camera (null when there is none yet).
  engine::Camera* ReflectionCameraFor(const engine::Camera& viewer) const;

  void on_start() override;
  void on_frame() override;
  void on_gui() override;
  void on_enable() override;
  void on_disable() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_stay(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  // The overlay follows the camera's height; the tint follows the clock, once per game minute.
  void SetReflectionColor();
  // Renders the mirror image for the main camera into the reflection texture (the render phase does
  // it just before the cameras, once they are placed for the frame).
  void RenderReflection();
  // Fog, colours, sound, flare, caustics and sun by how far the view is under the surface.
  void UnderwaterView();

 private:
  enum class Effect { Splash, Ripples };
  void UpdateOverlay();
  engine::Camera* ReflectionCamera(engine::Camera& viewer);
  void EnsureReflectionTexture();
  void ReleaseReflection();
  void Splash(engine::Collider& other, Effect effect);
  void Spawn(const engine::AssetRef<engine::Template>& effect, engine::Vec3 at, float scale);
  engine::Name rippleName_, splashName_;
  bool underView_ = false;  // the underwater view is on, for a water without an underwater sound
  bool sceneFog_ = false;   // the scene's own fog switch, kept while the underwater fog needs it on
  // The main camera keeps a depth texture because this water's soft edges asked for it.
  engine::Handle<engine::Camera> depthCamera_;
  void AskDepth(bool on);
};

ZEVO_ENUM(WaterQuality, {"High", 2}, {"Medium", 1}, {"Low", 0})
