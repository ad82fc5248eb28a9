/*
 * Checks the Image type and the PNG and JPEG helpers around it. Small synthetic images go through
 * fill, encoding and decoding and are compared by pixel; stb is called directly to look at an
 * encoded file independently and to make the JPEG inputs. In memory row 0 is the bottom row while
 * an encoded file begins with the top one, so the orientation checks convert between the two. The
 * rejection tests patch or cut valid files and expect decode_image to fail with an error text and
 * a log entry naming the source.
 */
#include "engine/platform/image.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Rgba8;
using engine::Image;
using engine::ImageFormat;
using engine::ImageLimits;
using engine::LogCapture;
using engine::LogLevel;

using Bytes = std::vector<std::uint8_t>;

// Every pixel different, alpha included, so a swapped channel, row or column shows.
Image pattern(int w, int h) {
  // 5 and 3 are odd, so red tells up to 256 columns apart and green 256 rows, even after wrapping:
  // x = 63 gives 315, stored as 59.
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img.set_pixel(x, y,
                    {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 3),
                     static_cast<std::uint8_t>((x * 7 + y * 11) & 0xFF), static_cast<std::uint8_t>(255 - x - y)});
    }
  }
  return img;
}

// Noise compresses badly, so most of the PNG is pixel data and a cut lands inside it.
Image noise(int w, int h) {
  Image img(w, h);
  // The fixed start value gives the same bytes on each run. The low bits of such a generator
  // repeat after a few steps, so the pixel byte is taken from the top.
  std::uint32_t s = 12345;
  for (auto& b : img.pixels()) {
    s = s * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(s >> 24);
  }
  return img;
}

Bytes png_of(const Image& img) { return engine::encode_png(img).value_or(Bytes{}); }

// Writes v with the highest byte first, as PNG stores numbers: 8193 becomes 00 00 20 01. b must
// already hold at + 4 bytes.
void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}

TEST(Image, PixelAccess) {
  Image img(3, 2, {1, 2, 3, 4});
  EXPECT_EQ(img.width(), 3);
  EXPECT_EQ(img.height(), 2);
  EXPECT_EQ(img.pixels().size(), 24u);
  EXPECT_EQ(img.pixel(2, 1), (Rgba8{1, 2, 3, 4}));
  img.set_pixel(2, 1, {9, 8, 7, 6});
  EXPECT_EQ(img.pixel(2, 1), (Rgba8{9, 8, 7, 6}));
  EXPECT_EQ(img.pixels()[(1 * 3 + 2) * 4], 9);  // row-major, bottom row first
  // One step outside on the left, right, top and bottom. Without a bounds check (3, 0) would index
  // pixel 3, which is really (0, 1).
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}}) {
    img.set_pixel(x, y, {255, 255, 255, 255});  // ignored
    EXPECT_EQ(img.pixel(x, y), (Rgba8{0, 0, 0, 0}));
  }
  EXPECT_EQ(img.pixel(0, 0), (Rgba8{1, 2, 3, 4}));
  EXPECT_TRUE(Image(-3, 5).empty());
  EXPECT_TRUE(Image(4, 0).empty());
  EXPECT_EQ(Image(4, 0).pixels().size(), 0u);
}

// Sizes around the doubling copies' block edges (one pixel, powers of two and one either side, odd
// rows), each filled over an image that held other bytes: every byte takes the colour.
TEST(Image, FillReachesEveryPixel) {
  const Rgba8 colours[] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {255, 0, 128, 7}};
  for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 3}, {7, 9}, {16, 16}, {17, 15}, {33, 1}}) {
    // Starting from noise makes a pixel that fill skipped stand out; the later colours are filled
    // over the one before.
    Image img = noise(w, h);
    for (const Rgba8 c : colours) {
      img.fill(c);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) ASSERT_EQ(img.pixel(x, y), c) << w << "x" << h << " at " << x << "," << y;
      }
    }
  }
  Image none(0, 0);
  none.fill({9, 9, 9, 9});
  EXPECT_TRUE(none.pixels().empty());
}

TEST(Image, PngRoundTripKeepsEveryPixelTheRightWayUp) {
  const Image img = pattern(37, 23);
  const Bytes png = png_of(img);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(engine::detect_image_format(png), ImageFormat::Png);
  const auto header = engine::read_image_header(png);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 37);
  EXPECT_EQ(header->height, 23);

  const auto back = engine::decode_image(png, "round trip");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, img);

  // The file's first row is the image's top row (y = height - 1).
  int w = 0, h = 0, n = 0;
  // The comparison above would also pass if encoder and decoder both had the rows upside down, so
  // stb reads the file here without the engine's decoder. The 4 asks for RGBA.
  stbi_uc* raw = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(raw, nullptr);
  const Rgba8 top_left = img.pixel(0, 22);
  EXPECT_EQ((Rgba8{raw[0], raw[1], raw[2], raw[3]}), top_left);
  stbi_image_free(raw);

  std::string tmpl = (fs::temp_directory_path() / "zevo-img-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path file = fs::path(tmpl) / "ad_full_icon.png";
  ASSERT_TRUE(engine::save_png_file(file, img));
  EXPECT_EQ(engine::load_image_file(file), img);
  std::error_code ec;
  fs::remove_all(tmpl, ec);

  LogCapture log;
  EXPECT_FALSE(engine::encode_png(Image()));
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST(Image, JpegDecodes) {
  // 16x16, the top half (first rows in the file) red and the bottom half blue.
  std::vector<std::uint8_t> top_down(16 * 16 * 3);
  for (int row = 0; row < 16; ++row) {
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = &top_down[static_cast<std::size_t>(row * 16 + x) * 3];
      p[0] = row < 8 ? 220 : 10;
      p[1] = 10;
      p[2] = row < 8 ? 10 : 230;
    }
  }
  Bytes jpeg;
  // stb hands over the file in pieces, so each call appends to the buffer that ctx points to.
  auto append = [](void* ctx, void* data, int size) {
    auto* out = static_cast<Bytes*>(ctx);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  ASSERT_TRUE(stbi_write_jpg_to_func(append, &jpeg, 16, 16, 3, top_down.data(), 95));
  EXPECT_EQ(engine::detect_image_format(jpeg), ImageFormat::Jpeg);

  const auto img = engine::decode_image(jpeg, "photo.jpg");
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width(), 16);
  EXPECT_EQ(img->height(), 16);
  // JPEG is lossy, so channels may be off by up to 15; it has no alpha, which must come out as
  // 255.
  auto near = [](Rgba8 c, int r, int g, int b) {
    return std::abs(c.r - r) < 16 && std::abs(c.g - g) < 16 && std::abs(c.b - b) < 16 && c.a == 255;
  };
  // Row y in memory is row 15 - y in the file: y = 13 is file row 2, in the red half, and y = 2 is
  // file row 13, in the blue one.
  const Rgba8 top = img->pixel(4, 13), bottom = img->pixel(4, 2);
  EXPECT_TRUE(near(top, 220, 10, 10)) << int(top.r) << "," << int(top.g) << "," << int(top.b);
  EXPECT_TRUE(near(bottom, 10, 10, 230)) << int(bottom.r) << "," << int(bottom.g) << "," << int(bottom.b);
}

TEST(Image, SizeLimitsAreCheckedFromTheHeader) {
  const Bytes png = png_of(pattern(64, 32));
  struct Case {
    const char* name;
    std::uint32_t width, height;  // written into the header
    ImageLimits limits;
    bool accepted;
  };
  // The limits are inclusive: 64 * 32 * 4 is 8192 bytes, accepted at 8192 and refused at 8191.
  // 60000 x 60000 x 4 is 14.4 billion, which does not fit in 32 bits, so a product that wrapped
  // could slip under the limit.
  const std::vector<Case> cases = {
      {"as encoded", 64, 32, {}, true},
      {"at the limits", 64, 32, {64, 32, 64 * 32 * 4}, true},
      {"too wide for the limit", 64, 32, {63, 100, 1u << 20}, false},
      {"too tall for the limit", 64, 32, {100, 31, 1u << 20}, false},
      {"too many bytes", 64, 32, {100, 100, 64 * 32 * 4 - 1}, false},
      {"header claims 8193 wide", 8193, 32, {}, false},
      {"header claims 60000 x 60000", 60000, 60000, {}, false},
      {"header claims 5000 x 5000 (100 MB)", 5000, 5000, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = png;
    // The header's numbers start after 8 signature bytes, 4 of chunk length and 4 of chunk type.
    // The chunk's CRC is not updated, yet the error must still be the one about the size.
    put_be32(data, 16, c.width);  // IHDR width and height
    put_be32(data, 20, c.height);
    LogCapture log;
    std::string error;
    const auto img = engine::decode_image(data, "banner.png", c.limits, &error);
    EXPECT_EQ(img.has_value(), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
      EXPECT_TRUE(log.contains("banner.png"));
    }
  }
}

TEST(Image, DamagedOrForeignDataFailsCleanly) {
  const Bytes png = png_of(noise(64, 64));
  ASSERT_GT(png.size(), 10000u);
  Bytes jpeg;
  auto append = [](void* ctx, void* data, int size) {
    auto* out = static_cast<Bytes*>(ctx);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  const Image n = noise(32, 32);
  ASSERT_TRUE(stbi_write_jpg_to_func(append, &jpeg, 32, 32, 4, n.pixels().data(), 90));
  auto cut = [](const Bytes& b, std::size_t n_bytes) { return Bytes(b.begin(), b.begin() + n_bytes); };
  auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  Bytes zero_size = png;
  put_be32(zero_size, 16, 0);
  Bytes bad_depth = png;
  bad_depth[24] = 3;  // bit depth 3 does not exist

  // The PNG cuts follow its layout: 8 bytes are the signature, 20 end after the width and before
  // the height, and 33 are the signature plus the complete 25-byte header chunk.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"text", text("<html>404 not found</html>")},
      {"GIF", text("GIF89a\x01\x00\x01\x00\x00\x00\x00;")},
      {"PNG signature only", cut(png, 8)},
      {"PNG cut in the header", cut(png, 20)},
      {"PNG header only", cut(png, 33)},
      {"PNG cut in the pixel data", cut(png, png.size() / 2)},
      {"PNG zero width", zero_size},
      {"PNG bad bit depth", bad_depth},
      {"JPEG start marker only", cut(jpeg, 3)},
      {"JPEG cut in the header", cut(jpeg, 40)},
      {"JPEG cut in the scan", cut(jpeg, jpeg.size() / 2)},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    LogCapture log;
    std::string error;
    EXPECT_FALSE(engine::decode_image(data, "https://ads.example/icon.png", {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(log.contains("https://ads.example/icon.png"));
  }
}

}  // namespace
