/*
 * Turns PNG and JPEG bytes into bottom-up RGBA8 pixels, and such pixels back into PNG bytes.
 * Decoding passes its checks in a fixed order, signature, header size, then limits, before the stb
 * decoder runs and its rows are copied in reverse into an Image. Encoding reverses the rows into a
 * temporary buffer and collects the encoder's output in a vector. The file functions chain these
 * two with reading and writing. Failure is an empty optional or false, and the decoder and encoder
 * also log a warning and fill the error string when one is given.
 */
#include "engine/platform/image.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"

// The one definition of the stb image decoder and writer in the program: other files include the stb
// headers without these macros. Only the two formats we accept are compiled in.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace engine {

Image::Image(int width, int height, Rgba8 fill_color) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // One zero side makes both zero, so a 5x0 request becomes 0x0 and compares equal to a
  // default-constructed image.
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  // Each side is widened before multiplying: 30000x30000x4 is 3.6 billion bytes, which does not
  // fit an int.
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  fill(fill_color);
}

Rgba8 Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  // The bounds check above keeps x and y non-negative, so the conversion to size_t is exact. In an
  // image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::set_pixel(int x, int y, Rgba8 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// A headless camera clears its target every frame, so this runs over whole images per frame: the
// filled front is copied onto the rest in doubling blocks (wide copies) instead of byte by byte.
void Image::fill(Rgba8 c) {
  const std::size_t size = pixels_.size();
  if (size == 0) return;
  std::uint8_t* p = pixels_.data();
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
  // For 10 pixels (40 bytes) the filled front grows 4, 8, 16, 32, and the last copy takes the
  // remaining 8. n never exceeds done, so source and target do not overlap, as memcpy requires.
  for (std::size_t done = 4; done < size;) {
    const std::size_t n = std::min(done, size - done);
    std::memcpy(p + done, p, n);
    done += n;
  }
}

const char* to_string(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Unknown:
      break;
  }
  return "unknown";
}

ImageFormat detect_image_format(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Length is tested before the bytes are compared, so short or empty data falls through to
  // Unknown.
  if (data.size() >= sizeof png && std::memcmp(data.data(), png, sizeof png) == 0) return ImageFormat::Png;
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

namespace {

bool has_jpeg_end_marker(std::span<const std::uint8_t> data) {
  // Searching from the back finds the marker at once in a complete file and tolerates extra bytes
  // after it. Stopping at i == 2 keeps data[i - 2] in range.
  for (std::size_t i = data.size(); i >= 2; --i) {
    if (data[i - 2] == 0xFF && data[i - 1] == 0xD9) return true;
  }
  return false;
}

}  // namespace

std::optional<ImageHeader> read_image_header(std::span<const std::uint8_t> data) {
  ImageHeader h;
  h.format = detect_image_format(data);
  // stb takes the length as an int, so longer data is refused before the casts below.
  if (h.format == ImageFormat::Unknown || data.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  if (h.format == ImageFormat::Png) {
    // The first chunk must be IHDR; read its size here so that a size the decoder would refuse as
    // "too large" is still reported as a size.
    if (data.size() < 33 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    // PNG stores numbers with the high byte first: 00 00 02 80 reads as 640.
    auto be32 = [&](std::size_t at) {
      return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
             (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
    };
    // The 8 signature bytes, 4 length bytes and 4 type bytes put the width at 16 and the height at
    // 20.
    const std::uint32_t w = be32(16), ht = be32(20);
    if (w == 0 || ht == 0 || w > INT_MAX || ht > INT_MAX) return std::nullopt;
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(ht);
    return h;
  }
  int channels = 0;
  if (!stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &h.width, &h.height, &channels)) {
    return std::nullopt;
  }
  if (h.width <= 0 || h.height <= 0) return std::nullopt;
  return h;
}

std::optional<Image> decode_image(std::span<const std::uint8_t> data, std::string_view source,
                                  const ImageLimits& limits, std::string* error) {
  // The reason is logged before it is moved into the caller's string; after the move it could no
  // longer be printed.
  auto fail = [&](std::string reason) -> std::optional<Image> {
    log_warning("cannot decode '{}': {}", source, reason);
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  if (data.empty()) return fail("no data");
  const ImageFormat format = detect_image_format(data);
  if (format == ImageFormat::Unknown) return fail("not a PNG or JPEG image");
  if (data.size() > static_cast<std::size_t>(INT_MAX)) return fail("the data is too large");
  const auto header = read_image_header(data);
  if (!header) {
    const char* why = stbi_failure_reason();
    return fail(fmt::format("damaged {} header{}{}", to_string(format), why ? ": " : "", why ? why : ""));
  }
  // With the default limits the byte cap is the tighter one: 4096x4096x4 is exactly 64 MiB and
  // passes, while 8192x8192 meets both side limits but needs 256 MiB and is refused.
  const std::size_t bytes = static_cast<std::size_t>(header->width) * static_cast<std::size_t>(header->height) * 4;
  if (header->width > limits.max_width || header->height > limits.max_height || bytes > limits.max_pixel_bytes) {
    return fail(fmt::format("{}x{} is larger than the limit of {}x{} and {} bytes of pixels", header->width,
                            header->height, limits.max_width, limits.max_height, limits.max_pixel_bytes));
  }

  // The decoder fills a cut-off JPEG scan with grey instead of failing; a download cut short must not
  // pass for a picture. The end marker cannot occur inside the entropy-coded data.
  if (format == ImageFormat::Jpeg && !has_jpeg_end_marker(data)) return fail("the JPEG data ends early");

  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb expand every layout to RGBA; channels only receives the file's own
  // count. The buffer belongs to stb, so each path after this must release it with
  // stbi_image_free.
  stbi_uc* decoded = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, 4);
  if (!decoded) {
    const char* why = stbi_failure_reason();
    return fail(fmt::format("damaged {} data{}{}", to_string(format), why ? ": " : "", why ? why : ""));
  }
  // The limits were checked against the header's size, so a different decoded size must not go on.
  if (w != header->width || h != header->height) {
    stbi_image_free(decoded);
    return fail("the decoded size does not match the header");
  }
  Image image(w, h);
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  auto out = image.pixels();
  // With h = 3, decoded rows 0, 1, 2 land in image rows 2, 1, 0.
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.data() + static_cast<std::size_t>(h - 1 - y) * row, decoded + static_cast<std::size_t>(y) * row,
                row);
  }
  stbi_image_free(decoded);
  return image;
}

std::optional<std::vector<std::uint8_t>> encode_png(const Image& image, std::string* error) {
  if (image.empty()) {
    if (error) *error = "cannot encode an empty image";
    log_warning("cannot encode an empty image as PNG");
    return std::nullopt;
  }
  const int w = image.width(), h = image.height();
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // The row length is passed to the encoder as an int stride.
  if (row > static_cast<std::size_t>(INT_MAX)) {
    if (error) *error = "the image is too wide to encode";
    log_warning("cannot encode a {}x{} image as PNG: too wide", w, h);
    return std::nullopt;
  }
  std::vector<std::uint8_t> top_down(image.pixels().size());
  for (int y = 0; y < h; ++y) {
    std::memcpy(top_down.data() + static_cast<std::size_t>(h - 1 - y) * row,
                image.pixels().data() + static_cast<std::size_t>(y) * row, row);
  }
  std::vector<std::uint8_t> png;
  // It captures nothing so that it converts to the plain function pointer stb expects; the vector
  // travels through context. Appending keeps the result right however many pieces arrive.
  auto append = [](void* context, void* bytes, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* b = static_cast<const std::uint8_t*>(bytes);
    out->insert(out->end(), b, b + size);
  };
  if (!stbi_write_png_to_func(append, &png, w, h, 4, top_down.data(), static_cast<int>(row)) || png.empty()) {
    if (error) *error = "the PNG encoder failed";
    log_warning("cannot encode a {}x{} image as PNG", w, h);
    return std::nullopt;
  }
  return png;
}

std::optional<Image> load_image_file(const std::filesystem::path& path, const ImageLimits& limits, std::string* error) {
  // A failed read returns before decoding, leaving the reason to the reader.
  auto bytes = read_binary_file(path, error);
  if (!bytes) return std::nullopt;
  return decode_image(*bytes, path.string(), limits, error);
}

bool save_png_file(const std::filesystem::path& path, const Image& image, std::string* error) {
  // Encoding finishes before the path is touched, so an image that cannot be encoded leaves an
  // existing file as it was.
  auto png = encode_png(image, error);
  if (!png) return false;
  return write_binary_file(path, *png, error);
}

}  // namespace engine
