/*
 * Keeps texture sizes, pixels and version counters in step. Pixel writes only mark an image
 * texture dirty, and apply() raises the version that tells the GPU side to upload; destroying,
 * resizing or rendering raises it directly.
 */
#include "engine/render/texture.hpp"

#include <algorithm>

namespace engine {

ImageTexture::ImageTexture(int width, int height, Rgba8 fill)
    : Texture(std::max(0, width), std::max(0, height)), image_(width, height, fill) {}

ImageTexture::ImageTexture(Image image) : Texture(image.width(), image.height()), image_(std::move(image)) {}

bool ImageTexture::set_pixels(std::span<const Rgba8> pixels) {
  // Checked before any write, so a wrong count changes nothing. A 4 x 2 texture needs 8 entries,
  // and entry 5 lands at x 1, y 1.
  if (pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) return false;
  std::size_t i = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) image_.set_pixel(x, y, pixels[i++]);
  }
  dirty_ = true;
  return true;
}

void ImageTexture::apply() {
  dirty_ = false;
  ++version_;
}

void ImageTexture::destroy() {
  image_ = Image();
  width_ = height_ = 0;
  dirty_ = false;
  ++version_;
}

RenderTarget::RenderTarget(int width, int height, int depth_bits, TargetFormat format)
    : Texture(std::max(0, width), std::max(0, height)),
      depth_bits_(depth_bits),
      format_(format),
      color_(width, height) {}

bool RenderTarget::supports(TargetFormat) { return true; }

void RenderTarget::resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  color_ = Image(width_, height_);
  ++version_;
}

void RenderTarget::record_render(const RenderRecord& record) {
  last_ = record;
  ++render_count_;
  ++version_;
}

}  // namespace engine
