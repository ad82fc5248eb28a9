#pragma once
// The visual effects kit: the settings every effect carries, the material an effect lays over the body
// it hit (frost), and the image-effect settings a camera carries.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/image_effect.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

namespace engine {

class Camera;

// What an effect reaches (radius, layer_mask) and whether it still shows. An effect starts when
// enabled (auto_start) or by start(); it stays visible until stop(), until lifetime seconds have
// passed (0: no limit) or until its node is deactivated.
class EffectSettings : public Component {
  ZEVO_COMPONENT(EffectSettings, Component)
  static void describe(TypeBuilder<EffectSettings>& t);

  float radius_ = 1.0f;
  int layer_mask_ = -1;  // bit per layer; -1: all
  bool auto_start = true;
  float lifetime = 0.0f;

  float radius() const { return radius_; }
  int layer_mask() const { return layer_mask_; }
  bool affects_layer(int layer) const {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layer_mask_) >> layer) & 1u);
  }
  bool visible() const { return visible_; }
  void set_visible(bool on);
  float age() const { return age_; }  // seconds since the last start

  void start();
  void stop() { set_visible(false); }

  Event<bool> visibility_changed;

  void on_enable() override;
  void on_disable() override { set_visible(false); }
  void on_frame() override;

 private:
  bool visible_ = false;
  float age_ = 0.0f;
};

// Lays hit_material as an extra layer over every renderer of the body it is told to (frost over an
// animal). Once its effect's settings have been invisible for more than remove_time seconds (the time
// starts again while they are visible) it removes itself: the layers come off, on_removed is called
// with the body, and its node is destroyed. Being destroyed any other way removes the layers and calls
// on_removed too, so a body never keeps the layer or the state the callback undoes.
class MaterialOnHit : public Component {
  ZEVO_COMPONENT(MaterialOnHit, Component)
  static void describe(TypeBuilder<MaterialOnHit>& t);

  AssetRef<Material> hit_material;
  float remove_time = 5.0f;
  // The effect settings it watches; unset: the first on its node, its parents or its children.
  Handle<EffectSettings> settings_;

  // Called once, when the layers come off, with the body they were laid over (null if it is gone).
  std::function<void(MaterialOnHit&, Node* body)> on_removed;

  void set_material(std::shared_ptr<const Material> m) { hit_material.asset = std::move(m); }
  // Lays the material over the renderers at and below `body` (replacing a previous lay).
  void lay_over(Transform& body);
  bool laid() const { return laid_; }
  Node* body() const { return body_.get(); }
  // Renderers that carry the layer now.
  std::size_t layered_count() const { return layers_.size(); }
  float invisible_time() const { return invisible_; }
  // Removes at once (same as when the time runs out).
  void remove();

  void on_frame() override;
  void on_destroy() override;

 private:
  struct Layer {
    Handle<Renderer> renderer;
    int slot;
  };
  EffectSettings* settings();
  void take_off();
  Handle<Node> body_;
  std::vector<Layer> layers_;
  std::shared_ptr<Material> layer_;  // shared by the layers of this effect
  float invisible_ = 0.0f;
  bool laid_ = false;
};

// Camera image effects (see engine/render/image_effect.hpp): switched on and off by their enabled
// flag (quality levels do this per camera), run in component order after the camera's scene.
class BloomEffect : public ImageEffect {
  ZEVO_COMPONENT(BloomEffect, ImageEffect)
  static void describe(TypeBuilder<BloomEffect>& t);
  float threshold = 1.0f;  // brightness above which light blooms
  float intensity = 1.0f;
  float radius = 4.0f;     // pixels at 1080p
  void render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) override;
};

enum class AntiAliasingMode { Fast = 0, Subpixel = 1 };

class AntiAliasingEffect : public ImageEffect {
  ZEVO_COMPONENT(AntiAliasingEffect, ImageEffect)
  static void describe(TypeBuilder<AntiAliasingEffect>& t);
  AntiAliasingMode mode = AntiAliasingMode::Fast;
  int quality = 1;  // 0 low .. 2 high
  // Smooths edges on the finished image, unless the scene was drawn multisampled (the quality
  // level's anti-aliasing above 0), which already did. Both modes take the same smoothing.
  void render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) override;
};

class ColorCorrectionEffect : public ImageEffect {
  ZEVO_COMPONENT(ColorCorrectionEffect, ImageEffect)
  static void describe(TypeBuilder<ColorCorrectionEffect>& t);
  float brightness = 0.0f;  // added
  float contrast = 1.0f;    // around mid grey
  float saturation = 1.0f;  // 0 grey .. 1 as is
  Color tint = Color::white();
  // The correction of one colour (what the shader does per pixel); alpha is kept.
  Color apply(Color c) const;
  void render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) override;
};

// Keeps a copy of the camera's image at its place in the effect list, for code to read (a photo,
// a picture-in-picture); passes the image on unchanged. Reading the GPU's pixels costs: it copies
// only while enabled. Headless runs copy nothing.
class ScreenCopyEffect : public ImageEffect {
  ZEVO_COMPONENT(ScreenCopyEffect, ImageEffect)
 public:
  void render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) override;
  // The latest copy (bottom row first) and how many were made.
  const Image& image() const { return image_; }
  int copies() const { return copies_; }

 private:
  Image image_;
  int copies_ = 0;
};

void register_effect_types();

}  // namespace engine

ZEVO_ENUM(engine::AntiAliasingMode, {"Fast", 0}, {"Subpixel", 1})
