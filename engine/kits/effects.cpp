/*
 * Tracks whether an effect shows, lets a material layer on a struck body live off that state, and
 * hands image-effect settings to the camera's pass. EffectSettings ages each frame and hides
 * itself when its lifetime is over. MaterialOnHit polls that visibility, adds up the hidden time,
 * then takes its layers off, tells its callback and destroys its node. The image effects are
 * independent of both: each writes destination from source when render_image is called.
 */
#include "engine/kits/effects.hpp"

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// ---------------------------------------------------------------- settings

void EffectSettings::describe(TypeBuilder<EffectSettings>& t) {
  t.field("radius", &EffectSettings::radius_)
      .field("layer_mask", &EffectSettings::layer_mask_)
      .field("auto_start", &EffectSettings::auto_start)
      .field("lifetime", &EffectSettings::lifetime)
      .method("Start", &EffectSettings::start)
      .method("Stop", &EffectSettings::stop);
}

// Raises the event only on a real change and after the new state is stored, so a listener that
// asks visible() gets the value it was handed.
void EffectSettings::set_visible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  visibility_changed.raise(on);
}

// Starting again while visible restarts the lifetime without raising visibility_changed, since
// set_visible ignores an unchanged state.
void EffectSettings::start() {
  age_ = 0.0f;
  set_visible(true);
}

void EffectSettings::on_enable() {
  if (auto_start) start();
}

void EffectSettings::on_frame() {
  if (!visible_ || lifetime <= 0.0f) return;
  age_ += static_cast<float>(world().time().delta);
  if (age_ >= lifetime) set_visible(false);
}

// ---------------------------------------------------------------- material on hit

void MaterialOnHit::describe(TypeBuilder<MaterialOnHit>& t) {
  t.field("hit_material", &MaterialOnHit::hit_material)
      .field("remove_time", &MaterialOnHit::remove_time)
      .field("settings", &MaterialOnHit::settings_);
}

EffectSettings* MaterialOnHit::settings() {
  if (EffectSettings* s = settings_.get()) return s;
  EffectSettings* s = node().get_component<EffectSettings>();
  if (!s) s = node().get_component_in_parent<EffectSettings>(true);
  if (!s) s = node().get_component_in_children<EffectSettings>(true);
  settings_ = s;
  return s;
}

void MaterialOnHit::lay_over(Transform& body) {
  if (laid_) take_off();
  body_ = &body.node();
  invisible_ = 0.0f;
  // Set before the material check: even with nothing to lay over, the timer, on_removed and the
  // destruction of the node still run.
  laid_ = true;
  if (!hit_material.asset) {
    log_warning("material on hit on '{}' has no material to lay over '{}'", node().name(), body.node().name());
    return;
  }
  layer_ = std::make_shared<Material>(*hit_material.asset);
  for (Renderer* r : body.node().get_components_in_children<Renderer>(true)) {
    // The effect usually hangs under the body it covers; its own renderers are not the body's.
    if (r->transform().is_child_of(transform())) continue;
    // One past the last slot, so the body's own materials stay: with two materials the layer goes
    // to slot 2.
    int slot = r->material_count();
    // A layer taken off earlier leaves an empty last slot; use it again rather than growing the list.
    if (slot > 0 && !r->shared_material(slot - 1) && !r->has_own_material(slot - 1)) --slot;
    r->set_shared_material(layer_, slot);
    layers_.push_back({Handle<Renderer>(r), slot});
  }
}

void MaterialOnHit::take_off() {
  for (const Layer& l : layers_) {
    // The renderer may be gone, its list shorter, or the slot given another material since; then
    // there is no layer here to clear.
    Renderer* r = l.renderer.get();
    // Renderers keep their slot count: the emptied slot draws nothing and is reused by the next lay.
    if (r && l.slot < r->material_count() && r->shared_material(l.slot) == layer_) r->set_shared_material(nullptr, l.slot);
  }
  layers_.clear();
  laid_ = false;
}

void MaterialOnHit::remove() {
  if (!laid_) return;
  Node* b = body_.get();
  // take_off clears laid_, so neither a remove() from the callback nor on_destroy after the
  // destroy below reports the body a second time.
  take_off();
  if (on_removed) {
    auto fn = on_removed;  // the callback may replace itself
    fn(*this, b);
  }
  world().destroy(&node());
}

void MaterialOnHit::on_frame() {
  if (!laid_) return;
  EffectSettings* s = settings();
  if (s && s->visible()) {
    invisible_ = 0.0f;
    return;
  }
  invisible_ += static_cast<float>(world().time().delta);
  if (invisible_ > remove_time) remove();
}

void MaterialOnHit::on_destroy() {
  if (!laid_) return;
  Node* b = body_.get();
  take_off();
  if (on_removed) {
    auto fn = on_removed;
    fn(*this, b);
  }
}

// ---------------------------------------------------------------- image effects

void BloomEffect::describe(TypeBuilder<BloomEffect>& t) {
  t.field("threshold", &BloomEffect::threshold).field("intensity", &BloomEffect::intensity).field("radius", &BloomEffect::radius);
}

void AntiAliasingEffect::describe(TypeBuilder<AntiAliasingEffect>& t) {
  t.field("mode", &AntiAliasingEffect::mode).field("quality", &AntiAliasingEffect::quality);
}

void ColorCorrectionEffect::describe(TypeBuilder<ColorCorrectionEffect>& t) {
  t.field("brightness", &ColorCorrectionEffect::brightness)
      .field("contrast", &ColorCorrectionEffect::contrast)
      .field("saturation", &ColorCorrectionEffect::saturation)
      .field("tint", &ColorCorrectionEffect::tint);
}

// Tint, saturation, contrast and brightness apply in that order, and clamping comes last. With
// contrast 2 and the rest at default, a grey of 0.6 becomes 0.1 * 2 + 0.5 = 0.7, while 0.8 reaches
// 1.1 and is cut to 1.
Color ColorCorrectionEffect::apply(Color c) const {
  const float a = c.a;
  c = c * tint;
  const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  const auto channel = [&](float v) {
    // Unclamped, so a saturation above 1 pushes the channels further from the grey level; at 0 all
    // three equal luma.
    v = lerp_unclamped(luma, v, saturation);
    v = (v - 0.5f) * contrast + 0.5f;
    return clamp01(v + brightness);
  };
  return {channel(c.r), channel(c.g), channel(c.b), a};
}

void BloomEffect::render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) {
  pass.bloom(source, destination, {threshold, intensity, radius});
}

void AntiAliasingEffect::render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) {
  if (pass.multisampled()) {
    pass.copy(source, destination);
  } else {
    pass.smooth_edges(source, destination, quality);
  }
}

void ColorCorrectionEffect::render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) {
  pass.correct_colors(source, destination, {brightness, contrast, saturation, tint});
}

void ScreenCopyEffect::render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) {
  // Only a successful read is counted; the image is passed on either way.
  if (pass.read(source, image_)) ++copies_;
  pass.copy(source, destination);
}

void register_effect_types() {
  (void)type_of<EffectSettings>();
  (void)type_of<MaterialOnHit>();
  (void)type_of<BloomEffect>();
  (void)type_of<AntiAliasingEffect>();
  (void)type_of<ColorCorrectionEffect>();
  (void)type_of<ScreenCopyEffect>();
}

}  // namespace engine
