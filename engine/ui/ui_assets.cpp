// Sprites as assets by path: "DinosUI/Carn" is either a sprite description
// (assets/DinosUI/Carn.json: {"type": "UiSprite", "texture": "Atlases/Dinos", "rect": [...], ...}) or
// just an image file (assets/DinosUI/Carn.png or .jpg), which becomes a sprite over the whole image.

#include <array>
#include <filesystem>
#include <map>

#include "engine/data/assets.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

namespace {

// Textures shared by the sprites cut from them, while any of them lives.
std::shared_ptr<const ImageTexture> load_texture(const AssetLoadContext& ctx, const std::string& path, std::string& why) {
  static std::map<std::filesystem::path, std::weak_ptr<const ImageTexture>> cache;
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    const std::filesystem::path file = ctx.content_file("assets/" + path + ext);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    if (auto it = cache.find(file); it != cache.end()) {
      if (auto t = it->second.lock()) return t;
    }
    std::string error;
    auto image = load_image_file(file, {}, &error);
    if (!image) {
      why = "image " + file.filename().string() + ": " + error;
      return nullptr;
    }
    auto tex = std::make_shared<ImageTexture>(std::move(*image));
    tex->set_name(path);
    tex->apply();
    cache[file] = tex;
    return tex;
  }
  why = "no image assets/" + path + ".png (or .jpg)";
  return nullptr;
}

}  // namespace

void register_ui_loaders(Assets& assets) {
  assets.register_loader<UiSprite>([](const AssetLoadContext& ctx) -> LoadResult<std::shared_ptr<const void>> {
    auto sprite = std::make_shared<UiSprite>();
    if (const nlohmann::json* json = ctx.json()) {
      static constexpr std::array<std::string_view, 1> kSkip = {"type"};
      auto r = ctx.read_fields(type_of<UiSprite>(), sprite.get(), *json, "", kSkip);
      if (!r) return r.error();
    }
    const std::string texture = sprite->texture.empty() ? std::string(ctx.path()) : sprite->texture;
    std::string why;
    auto tex = load_texture(ctx, texture, why);
    // A described sprite without its own texture is a plain shape; anything else needs its image.
    if (!tex && !(ctx.json() && sprite->texture.empty())) return ctx.error("", why);
    if (tex) {
      sprite->texture = texture;
      sprite->texture_size = {static_cast<float>(tex->width()), static_cast<float>(tex->height())};
      sprite->texture_data = tex;
      if (sprite->rect.z <= 0.0f || sprite->rect.w <= 0.0f)
        sprite->rect = {0.0f, 0.0f, sprite->texture_size.x, sprite->texture_size.y};
    }
    if (sprite->name.empty()) sprite->name = std::string(Assets::name_of(ctx.path()));
    return std::static_pointer_cast<const void>(std::shared_ptr<const UiSprite>(std::move(sprite)));
  });
}

}  // namespace engine
