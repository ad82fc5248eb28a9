#pragma once
// Camera image effects: components on a camera's node that get the camera's image after its scene
// and write the next image, in component order (only the enabled ones). The backend runs them: the
// window's GL renderer draws the scene into an image of the camera's pixel size, hands it through
// the effects and puts the last image where the camera draws; the headless backend calls every
// effect in the same order with a pass that draws nothing and reads nothing.
//
// An effect works through the pass: each operation reads `source` and writes `destination`. The
// images are the pass's own (numbers, valid during the call only).

#include <span>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {

class Camera;
class Image;

using EffectImage = int;

struct BloomParams {
  float threshold = 1.0f;  // brightness above which light blooms
  float intensity = 1.0f;
  float radius = 4.0f;     // pixels at 1080 rows
};

struct ColorCorrectionParams {
  float brightness = 0.0f;
  float contrast = 1.0f;
  float saturation = 1.0f;
  Color tint = Color::white();
};

class ImageEffectPass {
 public:
  virtual ~ImageEffectPass() = default;
  // False for a pass that draws nothing (headless).
  virtual bool draws() const = 0;
  int width() const { return width_; }
  int height() const { return height_; }
  // Whether the scene was drawn multisampled (the anti-aliasing step then has nothing to do).
  bool multisampled() const { return multisampled_; }

  virtual void copy(EffectImage source, EffectImage destination) = 0;
  // The bright parts, blurred over `radius`, added back.
  virtual void bloom(EffectImage source, EffectImage destination, const BloomParams& params) = 0;
  // Edge smoothing on the finished image (quality 0 low .. 2 high).
  virtual void smooth_edges(EffectImage source, EffectImage destination, int quality) = 0;
  virtual void correct_colors(EffectImage source, EffectImage destination, const ColorCorrectionParams& params) = 0;
  // The image as it is, bottom row first, clamped to 0..1; false when the pass has no pixels.
  virtual bool read(EffectImage source, Image& out) = 0;

 protected:
  int width_ = 0, height_ = 0;
  bool multisampled_ = false;
};

class ImageEffect : public Component {
  ZEVO_COMPONENT(ImageEffect, Component)
 public:
  // Writes the next image; the base effect passes the image on unchanged.
  virtual void render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination);
};

// The enabled image effects on a camera's node, in component order (none while it is inactive).
void image_effects(const Camera& camera, std::vector<ImageEffect*>& out);
std::vector<ImageEffect*> image_effects(const Camera& camera);

// Runs the effects over a pass: each gets the previous one's image; returns the last image.
EffectImage run_image_effects(std::span<ImageEffect* const> effects, ImageEffectPass& pass);

// The pass of a backend that draws nothing: the effects run, in order, and see no pixels.
class NoImagePass : public ImageEffectPass {
 public:
  NoImagePass(int width, int height) {
    width_ = width;
    height_ = height;
  }
  bool draws() const override { return false; }
  void copy(EffectImage, EffectImage) override {}
  void bloom(EffectImage, EffectImage, const BloomParams&) override {}
  void smooth_edges(EffectImage, EffectImage, int) override {}
  void correct_colors(EffectImage, EffectImage, const ColorCorrectionParams&) override {}
  bool read(EffectImage, Image&) override { return false; }
};

}  // namespace engine
