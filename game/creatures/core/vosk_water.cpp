#include "game/creatures/core/vosk_water.hpp"

#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/core/math.hpp"
#include "engine/data/assets.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"

namespace {

const engine::Name kReflectionColor("_ReflectionColor");
const engine::Name kLightDir("_DirectionalLightDir");
const engine::Name kEdgeOn("WATER_EDGEBLEND_ON"), kEdgeOff("WATER_EDGEBLEND_OFF");
const engine::Name kWavesOn("WATER_VERTEX_DISPLACEMENT_ON"), kWavesOff("WATER_VERTEX_DISPLACEMENT_OFF");
const engine::Name kMove("Move");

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
  t.field("ParticlesEffect", &VoskWater::ParticlesEffect);
  t.field("ripples", &VoskWater::ripples);
  t.field("splash", &VoskWater::splash);
  t.field("Largesplash", &VoskWater::Largesplash);
  t.field("ShowWaterFog", &VoskWater::ShowWaterFog);
  t.field("SkySystem", &VoskWater::SkySystem);
}

int VoskWater::ShaderLevel(WaterQuality quality) {
  switch (quality) {
    case WaterQuality::High: return 501;
    case WaterQuality::Medium: return 301;
    case WaterQuality::Low: return 201;
  }
  return 501;
}

float VoskWater::ReflectionAlpha(int hours, int minutes, float screenWaterY, bool underwaterEffect) {
  const int sinceMidnight = hours * 60 + minutes;
  const int t = hours < 12 ? sinceMidnight : 1440 - sinceMidnight;
  const float k = underwaterEffect ? engine::clamp(screenWaterY / 16.0f, 0.5f, 1.0f) : 0.5f;
  return engine::clamp01(k * static_cast<float>(t) / 720.0f);
}

void VoskWater::on_start() {
  cam = engine::Camera::main();
  if (engine::Camera* c = cam.get(); c && ShowWaterFog) UnderEffect = c->node().find("UnderWater");
  if (engine::Light* sun = DirectionalLight.get()) defaultLightDir = sun->forward();
  EffetPool = engine::Pool::find(world(), engine::Name("EffectPool"));
  waterRender = get_component<engine::WaterPlane>();
  // The pool's entries are named for their templates (resolved once, not per splash).
  auto named = [](const engine::AssetRef<engine::Template>& e, const char* fallback) {
    return engine::Name(e.path.empty() ? std::string_view(fallback) : engine::Assets::name_of(e.path));
  };
  rippleName_ = named(ripples, "Ripples");
  splashName_ = named(splash, "Splash");
}

void VoskWater::on_frame() {
  // The overlay follows the camera whether or not the surface is in view: a camera that comes up
  // looking away from the water must not keep the underwater screen.
  UpdateOverlay();
  engine::WaterPlane* water = waterRender.get();
  if (!water || !cam || !water->is_visible()) return;
  std::shared_ptr<engine::Material> m = water->shared_material(0);
  if (!m) return;
  m->set_shader_level(ShaderLevel(waterQuality));
  if (const engine::Light* sun = DirectionalLight.get()) {
    const engine::Vec3 d = sun->forward();
    m->set_vector(kLightDir, {d.x, d.y, d.z, 0.0f});
  }
  if (SkySystem) SetReflectionColor();
  Switch(*m, EdgeBlend, kEdgeOn, kEdgeOff);
  Switch(*m, GerstnerDisplace, kWavesOn, kWavesOff);
}

void VoskWater::SetReflectionColor() {
  const engine::SkySystem* sky = SkySystem.get();
  engine::Camera* c = cam.get();
  if (!sky || !c) return;
  UpdateOverlay();
  const int minutes = sky->minutes();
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
  count += static_cast<float>(world().time().fixed_delta);
  engine::Node& root = other.transform().root().node();
  if (!root.get_component<engine::Body>() || !root.compare_tag("Creature")) return;
  Creature* animal = root.get_component<Creature>();
  if (!animal) return;
  const float surface = transform().position().y;
  animal->waterY = surface;
  if (!animal->IsVisible) return;
  if (effect == Effect::Ripples && count < static_cast<float>(animal->loop % 10)) return;

  const engine::Renderer* body = animal->rend.empty() ? nullptr : animal->rend[0].get();
  if (!body) return;
  const engine::Bounds box = body->bounds();
  const engine::Vec3 at = other.transform().position();
  const engine::Vec3 lo = box.min(), hi = box.max();
  const bool crosses = at.x >= lo.x && at.x <= hi.x && surface >= lo.y && surface <= hi.y && at.z >= lo.z && at.z <= hi.z;
  if (!crosses) return;

  const engine::Animator* anm = animal->anm.get();
  const bool moving = (anm && anm->get_int(kMove) != 0) || animal->IsOnLevitation || animal->OnJump || animal->OnAttack;
  if (!moving) return;

  const engine::AssetRef<engine::Template>* shown = &ripples;
  if (effect == Effect::Splash) {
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
  Spawn(*shown, {box.center.x, surface + 0.01f, box.center.z}, box.size().length() / 10.0f);
  count = 0.0f;
}

void VoskWater::Spawn(const engine::AssetRef<engine::Template>& effect, engine::Vec3 at, float scale) {
  engine::Pool* pool = EffetPool.get();
  if (!pool || !effect) return;
  const engine::Name name = &effect == &ripples ? rippleName_ : splashName_;
  engine::SubPool* sub = pool->sub_pool(name);
  if (!sub) {
    engine::SubPoolSettings s;
    s.name = name.str();
    std::shared_ptr<const engine::Template> asset = effect.asset;
    sub = pool->create_sub_pool(std::move(s), [asset](engine::Vec3 p, engine::Quat r, engine::Node* parent) {
      return engine::instantiate(*asset, p, r, parent);
    });
    if (!sub) return;
  }
  engine::Node* n = pool->spawn(*sub, at, engine::Quat::euler(-90.0f, 0.0f, 0.0f));
  if (!n) return;
  n->transform().set_local_scale(engine::Vec3::one() * scale);
  pool->despawn(n, 2.0);
}
