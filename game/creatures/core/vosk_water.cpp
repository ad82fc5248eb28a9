/*
 * Drives a water surface: its material, its mirror image, splashes and the view from below.
 * on_start looks up the camera, water plane and pool that the other steps use, and on_enable
 * enters the water in a world system that redraws the reflection in the render phase. on_frame
 * updates the overlay and the material, trigger events spawn pooled effects around moving animals,
 * and on_gui blends fog, sun, sound and background by how far the water reaches up the screen.
 * That measure, screenWaterY, is shared with the reflection tint, and on_disable gives back the
 * depth request, mirror cameras and texture.
 */
#include "game/creatures/core/vosk_water.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/math.hpp"
#include "engine/data/assets.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/caustics.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"

namespace {

const engine::Name kReflectionColor("_ReflectionColor");
const engine::Name kLightDir("_DirectionalLightDir");
const engine::Name kEdgeOn("WATER_EDGEBLEND_ON"), kEdgeOff("WATER_EDGEBLEND_OFF");
const engine::Name kWavesOn("WATER_VERTEX_DISPLACEMENT_ON"), kWavesOff("WATER_VERTEX_DISPLACEMENT_OFF");
const engine::Name kMove("Move");
const engine::Name kReflectionTex("_ReflectionTex");
const engine::Name kBaseColor("_BaseColor");
constexpr int kWaterLayer = 4;  // the water never reflects itself
// Bounds ScreenWaterY on both sides, and is also the depth at which UnderwaterView reaches the
// water's full base colour.
constexpr float kScreenWaterLimit = 16.0f;

// A matrix with a non-finite entry or a zero determinant cannot be inverted, so RenderReflection
// skips drawing with it.
bool Usable(const engine::Mat4& m) {
  for (float v : m.m) {
    if (!std::isfinite(v)) return false;
  }
  return m.determinant() != 0.0f;
}

// Renders each water's reflection in the render phase after the camera rigs have placed the cameras
// for the frame and before the cameras draw, so the mirror image never lags the view by a frame.
class WaterReflections : public engine::WorldSystem {
 public:
  static WaterReflections& of(engine::World& world) { return world.ensure_system<WaterReflections>(); }
  int order() const override { return -50; }
  void render(engine::World&) override {
    // A water enabled or disabled by a reflection's own render does not disturb this walk.
    walk_ = waters_;
    for (const engine::Handle<VoskWater>& h : walk_) {
      if (VoskWater* w = h.get()) w->RenderReflection();
    }
  }
  void add(VoskWater* w) {
    // Entering a water twice would draw its reflection twice per frame, hence the search first.
    if (std::find(waters_.begin(), waters_.end(), engine::Handle<VoskWater>(w)) == waters_.end()) waters_.emplace_back(w);
  }
  void remove(VoskWater* w) { std::erase(waters_, engine::Handle<VoskWater>(w)); }

 private:
  std::vector<engine::Handle<VoskWater>> waters_, walk_;
};

// One set of caustic frames per frame count for the whole program (they only hold pixels).
const std::vector<std::shared_ptr<engine::Texture>>& SharedCaustics(int frames) {
  static std::vector<std::pair<int, std::vector<std::shared_ptr<engine::Texture>>>> made;
  for (const auto& [count, set] : made) {
    if (count == frames) return set;
  }
  made.emplace_back(frames, engine::make_caustic_frames(frames, 128));
  return made.back().second;
}

// The two keywords are opposites: one is switched on and the other off in the same call, so a
// material never keeps both.
void Switch(engine::Material& m, bool on, engine::Name yes, engine::Name no) {
  m.enable_keyword(on ? yes : no);
  m.disable_keyword(on ? no : yes);
}

}  // namespace

void VoskWater::describe(engine::TypeBuilder<VoskWater>& t) {
  t.field("WaterQuality", &VoskWater::waterQuality);
  t.field("EdgeBlend", &VoskWater::EdgeBlend);
  t.field("GerstnerDisplace", &VoskWater::GerstnerDisplace);
  t.field("DisablePixelLights", &VoskWater::DisablePixelLights);
  t.field("ReflectionSize", &VoskWater::ReflectionSize);
  t.field("ClipPlaneOffset", &VoskWater::ClipPlaneOffset);
  t.field("ReflectLayers", &VoskWater::ReflectLayers);
  t.field("DirectionalLight", &VoskWater::DirectionalLight);
  t.field("UnderwaterEffect", &VoskWater::UnderwaterEffect);
  t.field("Underwater", &VoskWater::Underwater);
  t.field("defaultFogColor", &VoskWater::defaultFogColor);
  t.field("defaultRefleColor", &VoskWater::defaultRefleColor);
  t.field("defaultFogDensity", &VoskWater::defaultFogDensity);
  t.field("UnderwaterDensity", &VoskWater::UnderwaterDensity);
  t.field("ParticlesEffect", &VoskWater::ParticlesEffect);
  t.field("ripples", &VoskWater::ripples);
  t.field("splash", &VoskWater::splash);
  t.field("Largesplash", &VoskWater::Largesplash);
  t.field("ShowWaterFog", &VoskWater::ShowWaterFog);
  t.field("SkySystem", &VoskWater::SkySystem);
  t.field("CausticFrames", &VoskWater::CausticFrames);
}

int VoskWater::ShaderLevel(WaterQuality quality) {
  switch (quality) {
    case WaterQuality::High: return 501;
    case WaterQuality::Medium: return 301;
    case WaterQuality::Low: return 201;
  }
  // Reached when the value matches none of the named qualities, for example after a bad number in
  // the content; it gets the High level.
  return 501;
}

// Strength follows the distance to the nearest midnight, from 0 at midnight to its peak at noon.
// At 18:00, t is 1440 - 1080 = 360, so a k of 0.5 gives 0.25. With the underwater effect k rises
// from 0.5 to 1 as screenWaterY goes from 8 to 16.
float VoskWater::ReflectionAlpha(int hours, int minutes, float screenWaterY, bool underwaterEffect) {
  const int sinceMidnight = hours * 60 + minutes;
  const int t = hours < 12 ? sinceMidnight : 1440 - sinceMidnight;
  const float k = underwaterEffect ? engine::clamp(screenWaterY / 16.0f, 0.5f, 1.0f) : 0.5f;
  return engine::clamp01(k * static_cast<float>(t) / 720.0f);
}

void VoskWater::on_start() {
  cam = engine::Camera::main();
  if (engine::Camera* c = cam.get(); c && ShowWaterFog) UnderEffect = c->node().find("UnderWater");
  // Remembered before the underwater view can turn the sun, since this is the direction it goes
  // back to on surfacing.
  if (engine::Light* sun = DirectionalLight.get()) defaultLightDir = sun->forward();
  if (engine::Camera* c = cam.get()) sunflare = c->get_component<engine::LensFlarePass>();
  EffetPool = engine::Pool::find(world(), engine::Name("EffectPool"));
  waterRender = get_component<engine::WaterPlane>();
  // Frames set beforehand take precedence; the shared set fills in only when there are none.
  if (LightCookie.empty() && CausticFrames > 0) LightCookie = SharedCaustics(CausticFrames);
  // The pool's entries are named for their templates (resolved once, not per splash).
  auto named = [](const engine::AssetRef<engine::Template>& e, const char* fallback) {
    return engine::Name(e.path.empty() ? std::string_view(fallback) : engine::Assets::name_of(e.path));
  };
  // Taken before UnderwaterView starts writing the world's fog switch, so that a scene's own fog
  // can be told from the water's.
  sceneFog_ = engine::RenderSystem::of(world()).settings().fog;
  rippleName_ = named(ripples, "Ripples");
  splashName_ = named(splash, "Splash");
}

void VoskWater::on_frame() {
  // The overlay follows the camera whether or not the surface is in view: a camera that comes up
  // looking away from the water must not keep the underwater screen.
  UpdateOverlay();
  engine::WaterPlane* water = waterRender.get();
  std::shared_ptr<engine::Material> m = water && cam && water->is_visible() ? water->shared_material(0) : nullptr;
  if (!m) {
    // Out of sight the camera need not keep its depth for the water's edges.
    AskDepth(false);
    return;
  }
  m->set_shader_level(ShaderLevel(waterQuality));
  if (const engine::Light* sun = DirectionalLight.get()) {
    const engine::Vec3 d = sun->forward();
    m->set_vector(kLightDir, {d.x, d.y, d.z, 0.0f});
  }
  if (SkySystem) SetReflectionColor();
  // Soft edges read the scene's depth, which the main camera then keeps.
  const bool edge = EdgeBlend && engine::RenderTarget::supports(engine::TargetFormat::Depth);
  // The keyword and the camera's depth request follow the same value, so the shader does not blend
  // edges against a depth nobody keeps.
  Switch(*m, edge, kEdgeOn, kEdgeOff);
  AskDepth(edge);
  Switch(*m, GerstnerDisplace, kWavesOn, kWavesOff);
}

// Remembers which camera was asked, so the request can be withdrawn from that one even after cam
// has changed. Asking for a new camera first calls itself with false to release the old one; in
// that inner call c is the remembered camera, so it goes no deeper.
void VoskWater::AskDepth(bool on) {
  engine::Camera* c = on ? cam.get() : depthCamera_.get();
  if (depthCamera_ && depthCamera_.get() != c) AskDepth(false);
  if (!c) return;
  if (on) {
    c->depth_texture_mode |= engine::Camera::kDepthTexture;
    depthCamera_ = c;
  } else {
    c->depth_texture_mode &= ~engine::Camera::kDepthTexture;
    depthCamera_ = nullptr;
  }
}

void VoskWater::SetReflectionColor() {
  const engine::SkySystem* sky = SkySystem.get();
  engine::Camera* c = cam.get();
  if (!sky || !c) return;
  UpdateOverlay();
  const int minutes = sky->minutes();
  // The tint is worked out once per change of the sky's minute. A change in screenWaterY alone
  // waits for the next minute to show.
  if (minutes == CurrentTime) return;
  CurrentTime = minutes;
  engine::WaterPlane* water = waterRender.get();
  std::shared_ptr<engine::Material> m = water ? water->shared_material(0) : nullptr;
  if (!m) return;
  engine::Color tint = m->color(kReflectionColor);
  tint.a = ReflectionAlpha(sky->hours(), minutes, screenWaterY, UnderwaterEffect);
  m->set_color(kReflectionColor, tint);
}

void VoskWater::UpdateOverlay() {
  const engine::Camera* c = cam.get();
  if (!ShowWaterFog || !c) return;
  // The surface itself counts as under: a camera exactly on it sees the overlay.
  const bool under = c->transform().position().y <= transform().position().y;
  // The overlay node is touched just when the camera crosses the surface, not each frame.
  if (under == UnderWaterFog) return;
  UnderWaterFog = under;
  if (engine::Node* overlay = UnderEffect.get()) overlay->set_active(under);
}

void VoskWater::on_trigger_enter(engine::Collider& other) {
  if (ParticlesEffect) Splash(other, Effect::Splash);
}

void VoskWater::on_trigger_stay(engine::Collider& other) {
  if (ParticlesEffect) Splash(other, Effect::Ripples);
}

void VoskWater::on_trigger_exit(engine::Collider& other) {
  if (ParticlesEffect) Splash(other, Effect::Splash);
}

void VoskWater::Splash(engine::Collider& other, Effect effect) {
  // One counter serves all colliders in this water and grows by a fixed step per trigger call,
  // including calls that return early below.
  count += static_cast<float>(world().time().fixed_delta);
  engine::Node& root = other.transform().root().node();
  if (!root.get_component<engine::Body>() || !root.compare_tag("Creature")) return;
  Creature* animal = root.get_component<Creature>();
  if (!animal) return;
  const float surface = transform().position().y;
  // Stored ahead of the visibility test, so an animal out of sight still learns the surface
  // height.
  animal->waterY = surface;
  if (!animal->IsVisible) return;
  // Spaces out ripples by the animal's own loop value: 23 asks for a count of at least 3, while 20
  // asks for none. Entry and exit splashes do not wait.
  if (effect == Effect::Ripples && count < static_cast<float>(animal->loop % 10)) return;

  const engine::Renderer* body = animal->rend.empty() ? nullptr : animal->rend[0].get();
  if (!body) return;
  const engine::Bounds box = body->bounds();
  const engine::Vec3 at = other.transform().position();
  const engine::Vec3 lo = box.min(), hi = box.max();
  // The collider must lie within the body's bounds seen from above, and the surface must cut those
  // bounds in height. An animal wholly under water or wholly above it makes no effect.
  const bool crosses = at.x >= lo.x && at.x <= hi.x && surface >= lo.y && surface <= hi.y && at.z >= lo.z && at.z <= hi.z;
  if (!crosses) return;

  const engine::Animator* anm = animal->anm.get();
  const bool moving = (anm && anm->get_int(kMove) != 0) || animal->IsOnLevitation || animal->OnJump || animal->OnAttack;
  if (!moving) return;

  const engine::AssetRef<engine::Template>* shown = &ripples;
  if (effect == Effect::Splash) {
    // Wading in or out with feet on the ground keeps the ripples chosen above; only an animal off
    // the ground or jumping gets the splash and its sound.
    if (!animal->IsOnGround || animal->OnJump) {
      shown = &splash;
      engine::AudioSource* voice = animal->source.size() > 1 ? animal->source[1].get() : nullptr;
      if (voice && Largesplash) {
        engine::Random& random = world().random();
        voice->set_pitch(random.range(0.5f, 0.75f));
        voice->play_one_shot(Largesplash.asset, random.range(0.5f, 0.75f));
      }
    }
  }
  // The effect sits just above the surface and grows with the animal: bounds of 3 by 4 by 12 have
  // a diagonal of 13, which gives a scale of 1.3.
  Spawn(*shown, {box.center.x, surface + 0.01f, box.center.z}, box.size().length() / 10.0f);
  count = 0.0f;
}

void VoskWater::Spawn(const engine::AssetRef<engine::Template>& effect, engine::Vec3 at, float scale) {
  engine::Pool* pool = EffetPool.get();
  if (!pool || !effect) return;
  // The name is chosen by the address of the argument, so callers have to pass the ripples or
  // splash member itself; a copy of ripples would be taken for the splash.
  const engine::Name name = &effect == &ripples ? rippleName_ : splashName_;
  engine::SubPool* sub = pool->sub_pool(name);
  if (!sub) {
    engine::SubPoolSettings s;
    s.name = name.str();
    // The factory holds its own shared reference, so the template outlives this call for as long
    // as the pool may need it.
    std::shared_ptr<const engine::Template> asset = effect.asset;
    sub = pool->create_sub_pool(std::move(s), [asset](engine::Vec3 p, engine::Quat r, engine::Node* parent) {
      return engine::instantiate(*asset, p, r, parent);
    });
    if (!sub) return;
  }
  engine::Node* n = pool->spawn(*sub, at, engine::Quat::euler(-90.0f, 0.0f, 0.0f));
  if (!n) return;
  // Set on each spawn, because a reused node still has the scale of the last animal it served.
  n->transform().set_local_scale(engine::Vec3::one() * scale);
  pool->despawn(n, 2.0);
}

// --- the reflection ---

engine::Mat4 VoskWater::ReflectionMatrix(engine::Vec4 p) {
  engine::Mat4 r = engine::Mat4::identity();
  const float n[3] = {p.x, p.y, p.z};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) r.at(row, col) = (row == col ? 1.0f : 0.0f) - 2.0f * n[row] * n[col];
    r.at(row, 3) = -2.0f * p.w * n[row];
  }
  return r;
}

// Gives the water plane in a camera's own space, moved by offset along its normal. A side of 1
// keeps the normal's direction and -1 turns it round, which swaps the half that is kept.
engine::Vec4 VoskWater::CameraSpacePlane(const engine::Mat4& world_to_camera, engine::Vec3 pos, engine::Vec3 normal,
                                         float side, float offset) {
  const engine::Vec3 on = pos + normal * offset;
  const engine::Vec3 p = world_to_camera.multiply_point3x4(on);
  const engine::Vec3 n = engine::normalize(world_to_camera.multiply_vector(normal)) * side;
  return {n.x, n.y, n.z, -engine::dot(p, n)};
}

engine::Camera* VoskWater::ReflectionCameraFor(const engine::Camera& viewer) const {
  for (const auto& [from, mirror] : m_ReflectionCameras) {
    if (from.get() == &viewer) return mirror.get();
  }
  return nullptr;
}

void VoskWater::EnsureReflectionTexture() {
  if (m_ReflectionTexture && m_OldReflectionTextureSize == ReflectionSize) return;
  m_ReflectionTexture.reset();
  // A size of zero or less still makes a one-pixel texture. The unclamped setting is what is
  // remembered below, so such a value does not rebuild the texture each frame.
  const int size = std::max(ReflectionSize, 1);
  m_ReflectionTexture = std::make_shared<engine::RenderTarget>(size, size, 16);
  m_ReflectionTexture->set_name("__WaterReflection" + std::to_string(object_id().index));
  m_ReflectionTexture->wrap_mode = engine::WrapMode::Clamp;
  m_OldReflectionTextureSize = ReflectionSize;
  // Cameras drawing into the old texture move to the new one.
  for (auto& entry : m_ReflectionCameras) {
    if (engine::Camera* m = entry.second.get()) m->set_target_texture(m_ReflectionTexture);
  }
}

engine::Camera* VoskWater::ReflectionCamera(engine::Camera& viewer) {
  EnsureReflectionTexture();
  // Pairs whose viewer or mirror is gone are dropped before the search, which leaves live entries
  // for the lookup.
  std::erase_if(m_ReflectionCameras, [](const auto& e) { return !e.first || !e.second; });
  if (engine::Camera* found = ReflectionCameraFor(viewer)) return found;
  engine::Node* n = world().create_node("Water Refl Camera id" + std::to_string(object_id().index) + " for " +
                                        std::to_string(viewer.object_id().index));
  n->transform().set_position(transform().position());
  n->transform().set_rotation(transform().rotation());
  auto* mirror = n->add_component<engine::Camera>();
  // The mirror camera is disabled and on demand, so it draws when RenderReflection calls it and
  // not along with the scene's other cameras.
  mirror->set_render_on_demand(true);
  mirror->set_enabled(false);
  n->add_component<engine::LensFlarePass>();
  mirror->set_target_texture(m_ReflectionTexture);
  m_ReflectionCameras.emplace_back(&viewer, mirror);
  return mirror;
}

void VoskWater::RenderReflection() {
  engine::WaterPlane* water = waterRender.get();
  engine::Camera* viewer = cam.get();
  // s_InsideWater turns away a nested call while one mirror image is being made. The visibility
  // test saves a whole extra scene render when the surface is out of sight.
  if (!water || !viewer || s_InsideWater || !water->is_visible() || !enabled() || !node().active_in_hierarchy()) return;
  std::shared_ptr<engine::Material> m = water->shared_material(0);
  if (!m) return;
  s_InsideWater = true;
  engine::Camera* mirror = ReflectionCamera(*viewer);

  const engine::Vec3 pos = transform().position();
  const engine::Vec3 normal = transform().up();
  engine::GraphicsQuality& quality = engine::GraphicsQuality::instance();
  // The light count belongs to the whole program, so it is saved here and put back at the end. An
  // early return added between these points would have to restore it and clear s_InsideWater as
  // well.
  const int pixelLights = quality.pixel_light_count;
  if (DisablePixelLights) quality.pixel_light_count = 0;

  mirror->set_clear_flags(viewer->clear_kind());
  mirror->set_background(viewer->background());
  mirror->set_near_clip(viewer->near_clip());
  mirror->set_far_clip(viewer->far_clip());
  mirror->set_orthographic(viewer->orthographic());
  mirror->set_field_of_view(viewer->field_of_view());
  // The texture is square, so the viewer's aspect has to be copied for the image to line up with
  // the screen.
  mirror->set_aspect(viewer->aspect());
  mirror->set_orthographic_size(viewer->orthographic_size());
  mirror->set_viewport_rect({0.0f, 0.0f, 1.0f, 1.0f});

  // Mirror and clip plane sit a little over the surface, so what stands in the water does not show
  // its wet foot twice at the waterline.
  const float d = -engine::dot(normal, pos) - ClipPlaneOffset;
  const engine::Mat4 reflection = ReflectionMatrix({normal.x, normal.y, normal.z, d});
  const engine::Vec3 eye = viewer->transform().position();
  mirror->set_world_to_camera_matrix(viewer->world_to_camera_matrix() * reflection);
  // Reads back the mirrored view matrix, so it has to come after that matrix is set. The oblique
  // projection then uses this plane as its near plane, which cuts away what lies below the water.
  const engine::Vec4 clip = CameraSpacePlane(mirror->world_to_camera_matrix(), pos, normal, 1.0f, ClipPlaneOffset);
  const engine::Mat4 projection = viewer->calculate_oblique_matrix(clip);
  mirror->set_projection_matrix(projection);
  mirror->set_culling_mask(ReflectLayers & ~(1 << kWaterLayer));
  mirror->set_target_texture(m_ReflectionTexture);
  const engine::Vec3 angles = viewer->transform().rotation().euler_angles();
  mirror->transform().set_position(reflection.multiply_point3x4(eye));
  // Pitch changes sign in the mirror: a viewer looking 30 degrees down gives a mirror camera
  // looking 30 degrees up.
  mirror->transform().set_rotation(engine::Quat::euler(-angles.x, angles.y, angles.z));

  if (Usable(projection)) {
    // Mirroring reverses the winding of triangles, so without this their back faces would be
    // drawn. It is switched off again right after the render.
    mirror->invert_culling = true;
    mirror->render();
    mirror->invert_culling = false;
    if (m->texture(kReflectionTex) != m_ReflectionTexture) m->set_texture(kReflectionTex, m_ReflectionTexture);
  }
  quality.pixel_light_count = pixelLights;
  s_InsideWater = false;
}

void VoskWater::ReleaseReflection() {
  for (auto& entry : m_ReflectionCameras) {
    if (engine::Camera* m = entry.second.get()) world().destroy(&m->node());
  }
  m_ReflectionCameras.clear();
  m_ReflectionTexture.reset();
  // With the texture and cameras gone, the next RenderReflection builds them anew, so a water can
  // be disabled and enabled again.
  m_OldReflectionTextureSize = 0;
}

void VoskWater::on_enable() { WaterReflections::of(world()).add(this); }

void VoskWater::on_disable() {
  // Looks the system up without creating it, so disabling a water does not bring a new system into
  // being.
  if (WaterReflections* pass = world().system<WaterReflections>()) pass->remove(this);
  AskDepth(false);
  ReleaseReflection();
}

// --- the underwater view ---

float VoskWater::ScreenWaterY(const engine::Camera& camera, float height) {
  const float near = camera.near_clip();
  auto y = [&](float vx, float vy) { return camera.viewport_to_world_point({vx, vy, near}).y; };
  const float bottom = std::min(y(0.0f, 0.0f), y(1.0f, 0.0f));
  const float top = std::min(y(0.0f, 1.0f), y(1.0f, 1.0f));
  const float span = bottom - top;
  const float under = bottom - height;
  if (!std::isfinite(span) || !std::isfinite(under)) return under <= 0.0f ? kScreenWaterLimit : -kScreenWaterLimit;
  // Looking straight up or down leaves the two edges at the same height, so there is nothing to
  // divide by; the answer is then fully under or fully out.
  if (std::fabs(span) < 1e-6f) return under <= 0.0f ? kScreenWaterLimit : -kScreenWaterLimit;
  return engine::clamp(under / span, -kScreenWaterLimit, kScreenWaterLimit);
}

void VoskWater::on_gui() {
  if (UnderwaterEffect && cam) UnderwaterView();
}

void VoskWater::UnderwaterView() {
  engine::Camera* c = cam.get();
  if (!c) return;
  screenWaterY = ScreenWaterY(*c, transform().position().y);
  engine::WaterPlane* water = waterRender.get();
  std::shared_ptr<engine::Material> m = water ? water->shared_material(0) : nullptr;
  const engine::Rgba8 base = engine::to_color32(m ? m->color(kBaseColor) : engine::Color{0.0f, 0.0f, 0.0f, 0.0f});
  // Two blends in turn: c1 moves from the default reflection colour to the water's base colour
  // over 16 view heights, and the fog moves from its default to c1 over the first one. Above the
  // water both factors are 0, which leaves the default fog.
  const engine::Rgba8 c1 = engine::lerp(engine::to_color32(defaultRefleColor), base, engine::clamp01(screenWaterY / kScreenWaterLimit));
  const engine::Rgba8 fog32 = engine::lerp(engine::to_color32(defaultFogColor), c1, engine::clamp01(screenWaterY));
  const engine::Color fog = engine::to_color(fog32);
  engine::SceneLighting& lighting = engine::RenderSystem::of(world()).settings();
  lighting.fog_color = fog;
  // Halfway up the screen gives the middle density: from 0.01 to 0.05 at 0.5 it is 0.03.
  lighting.fog_density = defaultFogDensity + (UnderwaterDensity - defaultFogDensity) * engine::clamp01(screenWaterY);
  // A scene without fog of its own gets it only while the density asks for some.
  lighting.fog = sceneFog_ || lighting.fog_density > 0.0f;
  c->set_background(fog);

  if (!SkySystem) {
    if (m) m->set_color(kReflectionColor, screenWaterY > 0.5f ? fog : defaultRefleColor);
  } else {
    SetReflectionColor();
  }

  engine::Light* sun = DirectionalLight.get();
  engine::AudioSource* sound = Underwater.get();
  // The sound playing is what says the view is on; without a sound a flag keeps the state.
  const bool viewOn = sound ? sound->is_playing() : underView_;
  if (screenWaterY > 0.5f) {
    // The changes of this block are made on entry only; the branch for leaving undoes them one by
    // one, so an addition here needs its counterpart there.
    if (!viewOn) {
      underView_ = true;
      if (sound) sound->play();
      if (engine::LensFlarePass* flare = sunflare.get()) flare->set_enabled(false);
      c->set_clear_flags(engine::ClearKind::SolidColor);
      if (sun) sun->transform().set_rotation(engine::Quat::look_rotation(engine::Vec3::down(), engine::Vec3::forward()));
    }
    if (sun && !LightCookie.empty()) {
      const double frames = static_cast<double>(LightCookie.size());
      // Steps through the caustic frames sixteen times a second on the fixed clock: with 60 frames
      // at 5 seconds, 80 modulo 60 picks frame 20.
      const auto frame = static_cast<std::size_t>(std::fmod(world().time().fixed_time * 16.0, frames));
      sun->cookie = LightCookie[std::min(frame, LightCookie.size() - 1)];
    }
  } else if (viewOn) {
    underView_ = false;
    if (sound) sound->stop();
    if (engine::LensFlarePass* flare = sunflare.get()) flare->set_enabled(true);
    c->set_clear_flags(engine::ClearKind::Skybox);
    if (sun) {
      // A zero vector means there was no light to read at the start, and a look rotation needs a
      // direction, so the sun is then left as it is.
      if (defaultLightDir.sqr_length() > 0.0f) sun->transform().set_rotation(engine::Quat::look_rotation(defaultLightDir));
      sun->cookie.reset();
    }
  }
}
