#pragma once
// Textures: runtime RGBA8 textures with pixel access, and render textures that cameras draw into.
// The GL backend uploads a texture when its version changed since its last upload.

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/math.hpp"
#include "engine/platform/image.hpp"

namespace engine {

enum class FilterMode : std::uint8_t { Point, Bilinear, Trilinear };
enum class WrapMode : std::uint8_t { Repeat, Clamp, Mirror };

class Texture {
 public:
  virtual ~Texture() = default;
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  FilterMode filter_mode = FilterMode::Bilinear;
  WrapMode wrap_mode = WrapMode::Repeat;
  // Bumped whenever the contents the GPU should see change (apply(), a render).
  std::uint64_t version() const { return version_; }

 protected:
  Texture(int width, int height) : width_(width), height_(height) {}
  int width_ = 0;
  int height_ = 0;
  std::string name_;
  std::uint64_t version_ = 0;
};

// An RGBA8 texture written from code. Writes go to the CPU copy; apply() publishes them.
class ImageTexture : public Texture {
 public:
  ImageTexture(int width, int height, Rgba8 fill = {0, 0, 0, 0});
  explicit ImageTexture(Image image);

  // Rows count from the bottom (y = 0 is the bottom row). Outside the texture reads are transparent
  // black and writes are ignored.
  Rgba8 pixel32(int x, int y) const { return image_.pixel(x, y); }
  Color pixel(int x, int y) const { return to_color(image_.pixel(x, y)); }
  void set_pixel(int x, int y, Rgba8 c) { image_.set_pixel(x, y, c); dirty_ = true; }
  void set_pixel(int x, int y, Color c) { set_pixel(x, y, to_color32(c)); }
  void fill(Rgba8 c) { image_.fill(c); dirty_ = true; }
  // Row-major from the bottom row; ignored unless it holds exactly width * height pixels.
  bool set_pixels(std::span<const Rgba8> pixels);
  // Publishes the writes since the last apply (the next draw uses them).
  void apply();
  bool has_unapplied_writes() const { return dirty_; }
  // Frees the pixels; the texture is then 0 x 0.
  void destroy();
  const Image& image() const { return image_; }

 private:
  Image image_;
  bool dirty_ = false;
};

// What the last render into a target used, for the backend and for checks.
struct RenderRecord {
  std::int64_t frame = -1;
  Mat4 world_to_camera;
  Mat4 projection;
  bool invert_culling = false;
  int drawn = 0;  // renderers that passed culling
};

enum class TargetFormat : std::uint8_t { Rgba8, Depth, Rgb565, RgbaHalf, RedFloat };

class RenderTarget : public Texture {
 public:
  RenderTarget(int width, int height, int depth_bits = 24,
                TargetFormat format = TargetFormat::Rgba8);
  int depth_bits() const { return depth_bits_; }
  TargetFormat format() const { return format_; }
  // Whether this build can render into the format (headless and GL 3.3 both take all of them).
  static bool supports(TargetFormat format);

  // The colour buffer. Headless renders only clear it; the GL backend reads back into it on request.
  Image& color() { return color_; }
  const Image& color() const { return color_; }
  // Resizes the buffers (contents are lost).
  void resize(int width, int height);

  int render_count() const { return render_count_; }
  const RenderRecord& last_render() const { return last_; }
  // Called by the renderer once per render into this target.
  void record_render(const RenderRecord& record);

 private:
  int depth_bits_;
  TargetFormat format_;
  Image color_;
  int render_count_ = 0;
  RenderRecord last_;
};

}  // namespace engine
