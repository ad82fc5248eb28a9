#pragma once
// RGBA8 images with PNG encoding and PNG/JPEG decoding.
//
// Rows are kept bottom-up: pixel (x, 0) is on the bottom row, as texture coordinates and the game's
// texture code count them. Decoding and encoding turn the files' top-down rows around, so a PNG
// written from an image and viewed anywhere else looks the right way up.
//
// Decoding reads the size from the file header first and refuses images beyond the limits before any
// pixel memory is taken, so a small hostile file cannot make us allocate gigabytes. Only PNG and JPEG
// are decoded; any other or damaged data is a failure with a reason, never a crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class Image {
 public:
  Image() = default;
  // A width x height image filled with `fill`; negative sizes count as 0.
  Image(int width, int height, Rgba8 fill = {0, 0, 0, 0});

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // Outside the image: reads give transparent black, writes are ignored.
  Rgba8 pixel(int x, int y) const;
  void set_pixel(int x, int y, Rgba8 c);
  void fill(Rgba8 c);

  // width * height * 4 bytes, R, G, B, A per pixel, rows bottom-up.
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  std::span<std::uint8_t> pixels() { return pixels_; }

  bool operator==(const Image&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

enum class ImageFormat { Unknown, Png, Jpeg };
const char* to_string(ImageFormat format);

// The format named by the data's signature bytes.
ImageFormat detect_image_format(std::span<const std::uint8_t> data);

struct ImageLimits {
  int max_width = 8192;
  int max_height = 8192;
  std::size_t max_pixel_bytes = std::size_t{64} << 20;  // width * height * 4
};

struct ImageHeader {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;
  int height = 0;
};

// The format and size from the header alone, or nothing when the data is not a PNG or JPEG header.
std::optional<ImageHeader> read_image_header(std::span<const std::uint8_t> data);

// Decodes a PNG or JPEG (any channel layout, 8 or 16 bits) into RGBA8. `source` names the data in
// the warning logged on failure (a file name or URL); `error` receives the reason.
std::optional<Image> decode_image(std::span<const std::uint8_t> data, std::string_view source = "image",
                                  const ImageLimits& limits = {}, std::string* error = nullptr);

// PNG bytes of the image (RGBA, 8 bits per channel); nothing for an empty image.
std::optional<std::vector<std::uint8_t>> encode_png(const Image& image, std::string* error = nullptr);

// File forms of the above, over engine/platform/files.hpp (writes are atomic).
std::optional<Image> load_image_file(const std::filesystem::path& path, const ImageLimits& limits = {},
                                     std::string* error = nullptr);
bool save_png_file(const std::filesystem::path& path, const Image& image, std::string* error = nullptr);

}  // namespace engine
