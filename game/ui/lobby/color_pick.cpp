/*
 * Maps touches on a hue strip and a square to one colour and passes it to the skin panel. A press
 * or drag leaves its screen point in the receiver and raises Click; the bound handler turns that
 * point into a centred local one and moves the marker, and UpdateColor mixes the result from
 * currentHue and clickPoint. Opening and the two resets run the other way: OpenOn splits a colour
 * into hue, saturation and value and derives those two fields from them. Image_ColorInit has to be
 * set before Init, which takes the opening colour from it.
 */
#include "game/ui/lobby/color_pick.hpp"

#include <array>
#include <cmath>

#include "engine/ui/ui_canvas.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/ui/lobby/ui_skin.hpp"
#include "game/ui/ui_manager.hpp"

namespace GameUI {

namespace {

using engine::Color;
using engine::Vec2;

// The strip's six segments from top to bottom: the base colour and the channel that moves in it
// (0 red, 1 green, 2 blue); the channel rises in even segments and falls in odd ones.
struct HueSegment {
  Color base;
  int channel;
};
// Neighbouring segments meet in the same colour: segment 0 ends at red with full blue and segment
// 1 starts at blue with full red, both magenta. A changed entry breaks that join.
constexpr std::array<HueSegment, 6> kSegments{{
    {Color::red(), 2},
    {Color::blue(), 0},
    {Color::blue(), 1},
    {Color::green(), 2},
    {Color::green(), 0},
    {Color::red(), 1},
}};
constexpr float kSegmentWidth = 1.0f / static_cast<float>(kSegments.size());

float& channel_of(Color& c, int i) { return i == 0 ? c.r : (i == 1 ? c.g : c.b); }

// Gives (0, 0) for a missing image or rect, so callers that divide by the size test it for zero
// first.
Vec2 half_size(const engine::UiImage* image) {
  const engine::UiRect* rect = image ? image->node().get_component<engine::UiRect>() : nullptr;
  return rect ? rect->size() * 0.5f : Vec2{};
}

void play_click() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("ClickButton");
}

}  // namespace

// ---------------------------------------------------------------- ColorPickClick

void ColorPickClick::describe(engine::TypeBuilder<ColorPickClick>& t) { engine::ui_action_field(t, "Click", &ColorPickClick::Click); }

void ColorPickClick::on_pointer_down(engine::UiPointerEvent& e) {
  play_click();
  ClickPoint = {e.position.x, e.position.y, 0.0f};
  // ClickPoint is written before this call because the bound handlers read it from the receiver.
  Click.invoke();
}

void ColorPickClick::on_drag(engine::UiPointerEvent& e) {
  ClickPoint = {e.position.x, e.position.y, 0.0f};
  Click.invoke();
}

// ---------------------------------------------------------------- ColorPick

void ColorPick::describe(engine::TypeBuilder<ColorPick>& t) {
  t.field("SkinSet", &ColorPick::SkinSet);
  t.field("UiCamera", &ColorPick::UiCamera);
  t.field("Saturation", &ColorPick::Saturation);
  t.field("Hue", &ColorPick::Hue);
  t.field("Image_ColorInit", &ColorPick::Image_ColorInit);
  t.field("Image_ColorReset", &ColorPick::Image_ColorReset);
  t.field("Image_ColorPre", &ColorPick::Image_ColorPre);
  t.field("Point_Stauration", &ColorPick::Point_Stauration);
  t.field("Point_Hue", &ColorPick::Point_Hue);
  // Both click names lead to the Node variants, since the bound call carries the receiver's node
  // and not the component.
  t.method("OnHueClick", &ColorPick::OnHueClickNode);
  t.method("OnStaurationClick", &ColorPick::OnStaurationClickNode);
  t.method("ResetColor", &ColorPick::ResetColor);
  t.method("ResetPreviousColor", &ColorPick::ResetPreviousColor);
}

void ColorPick::on_destroy() {
  DestroyGeneratedSprite(Saturation_Sprite);
  DestroyGeneratedSprite(Hue_Sprite);
}

// With t = 0.25 the quotient is 1.5, so k = 1 and f = 0.5: blue with red falling to 1 - 0.5 gives
// (0.5, 0, 1).
Color ColorPick::GetHue(float t) {
  t = engine::clamp01(t);
  // At t = 1 the quotient reaches 6, one past the table; the min keeps k at 5, where f = 1 brings
  // green to 0 and the strip ends in red.
  const int k = std::min(static_cast<int>(t / kSegmentWidth), static_cast<int>(kSegments.size()) - 1);
  const float f = (t - kSegmentWidth * static_cast<float>(k)) / kSegmentWidth;
  Color c = kSegments[static_cast<std::size_t>(k)].base;
  channel_of(c, kSegments[static_cast<std::size_t>(k)].channel) = (k % 2 == 0) ? f : 1.0f - f;
  return c;
}

// A channel is first lifted towards white by 1 - x, then darkened by 1 - y. Red with x = 0.5 and y
// = 0.5 gives (0.5, 0.25, 0.25).
Color ColorPick::GetSaturation(Color hue, float x, float y) {
  const auto mix = [x, y](float c) { return (c + (1.0f - x) * (1.0f - c)) * (1.0f - y); };
  return {mix(hue.r), mix(hue.g), mix(hue.b), 1.0f};
}

engine::Rgba8 ColorPick::ToHue8(Color c) {
  const auto byte = [](float v) {
    // The clamp comes before the cast because a float outside the byte range has no defined
    // conversion. A channel of 0.5 scales to 127.5 and becomes 128.
    return static_cast<std::uint8_t>(engine::round_half_even(engine::clamp01(v) * 255.0f));
  };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void ColorPick::Init() {
  if (!UiCamera) {
    if (UIManager* registry = UIManager::Instance.get()) UiCamera = registry->UICamera.get();
  }
  engine::UiImage* init = Image_ColorInit.get();
  if (!init) return;
  const Color opening = init->color();
  // Set before OpenOn repaints the swatch, so ResetPreviousColor can return to this colour.
  if (engine::UiImage* pre = Image_ColorPre.get()) pre->set_color(opening);
  OpenOn(opening);
}

// The order matters: InitHue sets currentHue, which UpdateStauration paints from, and
// InitStauration comes last because it ends in UpdateColor, which reports the finished colour to
// the skin panel.
void ColorPick::OpenOn(Color colour) {
  const engine::Hsv hsv = engine::rgb_to_hsv(colour);
  InitHue(hsv.h);
  UpdateHue();
  UpdateStauration();
  InitStauration(hsv.s, hsv.v);
}

// In a strip 200 high, h = 0.25 puts the marker at y = -50 and asks GetHue for 0.75, which is
// (0.5, 1, 0). Without a height the hue comes straight from 1 - h.
void ColorPick::InitHue(float h) {
  const float half = half_size(Hue.get()).y;
  const float height = 2.0f * half;
  const float y = engine::clamp(height * h - half, -half, half);
  huePos = {0.0f, y};
  if (engine::UiRect* marker = Point_Hue.get()) marker->set_anchored_position(huePos);
  currentHue = ToHue8(GetHue(height > 0.0f ? 1.0f - (half + y) / height : 1.0f - h));
}

void ColorPick::InitStauration(float s, float v) {
  const Vec2 half = half_size(Saturation.get());
  const float x = engine::clamp(2.0f * half.x * s - half.x, -half.x, half.x);
  const float y = engine::clamp(2.0f * half.y * v - half.y, -half.y, half.y);
  staurationPos = clickPoint = {x, y};
  if (engine::UiRect* marker = Point_Stauration.get()) marker->set_anchored_position(clickPoint);
  UpdateColor();
}

void ColorPick::UpdateColor() {
  const Vec2 half = half_size(Saturation.get());
  const float x = half.x > 0.0f ? (clickPoint.x + half.x) / (2.0f * half.x) : 0.0f;
  // Flipped because the square's y grows with value while GetSaturation takes one minus the value.
  const float y = half.y > 0.0f ? 1.0f - (clickPoint.y + half.y) / (2.0f * half.y) : 0.0f;
  Color colour = GetSaturation(engine::to_color(currentHue), x, y);
  colour.a = 1.0f;
  engine::UiImage* swatch = Image_ColorInit.get();
  if (swatch) swatch->set_color(colour);
  if (UISkin* skin = SkinSet.get()) skin->SelectColor(swatch ? swatch->color() : colour);
}

void ColorPick::Show(engine::UiImage* image, std::shared_ptr<engine::ImageTexture> texture,
                     std::shared_ptr<engine::UiSprite>& slot, const char* name) {
  texture->wrap_mode = engine::WrapMode::Clamp;
  texture->apply();
  const engine::Vec2 size{static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  std::shared_ptr<engine::UiSprite> sprite = engine::UiSprite::over_texture(std::move(texture), size, name);
  sprite->pivot = {0.0f, 0.0f};
  // The image takes the new sprite before the old one is destroyed, so it is not left with a
  // destroyed texture.
  if (image) image->set_sprite(sprite);
  DestroyGeneratedSprite(slot);
  slot = std::move(sprite);
}

void ColorPick::UpdateHue() {
  auto texture = std::make_shared<engine::ImageTexture>(kHueSize, kHueSize);
  for (int i = 0; i < kHueSize; ++i) {
    const engine::Rgba8 c = engine::to_color32(GetHue(static_cast<float>(i) / (kHueSize - 1)));
    for (int j = 0; j < kHueSize; ++j) texture->set_pixel(j, kHueSize - 1 - i, c);
  }
  Show(Hue.get(), std::move(texture), Hue_Sprite, "HueStrip");
}

// The square is painted for one hue, so this has to run after currentHue changes. It sets 40,000
// pixels, also at each drag step along the strip.
void ColorPick::UpdateStauration() {
  auto texture = std::make_shared<engine::ImageTexture>(kSquareSize, kSquareSize);
  const Color hue = engine::to_color(currentHue);
  constexpr float kLast = static_cast<float>(kSquareSize - 1);
  for (int i = 0; i < kSquareSize; ++i) {
    for (int j = 0; j < kSquareSize; ++j) {
      const Color c = GetSaturation(hue, static_cast<float>(j) / kLast, static_cast<float>(i) / kLast);
      texture->set_pixel(j, kSquareSize - 1 - i, c);
    }
  }
  Show(Saturation.get(), std::move(texture), Saturation_Sprite, "SaturationSquare");
}

bool ColorPick::LocalPoint(const engine::UiImage& area, engine::Vec3 screen, Vec2& local) const {
  const engine::UiRect* rect = area.node().get_component<engine::UiRect>();
  if (!rect) return false;
  // An overlay canvas maps the screen itself; only a canvas drawn by a camera goes through one.
  const engine::UiCanvas* canvas = rect->canvas();
  const engine::UiCanvas* root = canvas ? rect->root_canvas() : nullptr;
  const bool overlay = !root || root->render_mode() == engine::UiRenderMode::ScreenOverlay;
  const engine::Camera* camera = overlay ? nullptr : UiCamera.get();
  Vec2 point;
  if (!rect->screen_to_local({screen.x, screen.y}, camera, point)) return false;
  // Subtracting the centre makes the result independent of the rect's pivot, as the markers and
  // half-size clamps expect.
  local = point - rect->rect().center();
  return true;
}

void ColorPick::OnStaurationClick(const ColorPickClick& sender) {
  const engine::UiImage* square = Saturation.get();
  Vec2 local;
  if (!square || !LocalPoint(*square, sender.ClickPoint, local)) return;
  const Vec2 half = half_size(square);
  // A drag can leave the square; the clamp then holds the marker and the colour at the edge.
  local = {engine::clamp(local.x, -half.x, half.x), engine::clamp(local.y, -half.y, half.y)};
  staurationPos = clickPoint = local;
  if (engine::UiRect* marker = Point_Stauration.get()) marker->set_anchored_position(clickPoint);
  UpdateColor();
}

void ColorPick::OnHueClick(const ColorPickClick& sender) {
  const engine::UiImage* strip = Hue.get();
  Vec2 local;
  if (!strip || !LocalPoint(*strip, sender.ClickPoint, local)) return;
  const float half = half_size(strip).y;
  huePos = {0.0f, engine::clamp(local.y, -half, half)};
  if (engine::UiRect* marker = Point_Hue.get()) marker->set_anchored_position(huePos);
  currentHue = ToHue8(GetHue(half > 0.0f ? 1.0f - (half + huePos.y) / (2.0f * half) : 0.0f));
  // clickPoint is left alone, so a new hue keeps the saturation and value already picked.
  UpdateStauration();
  UpdateColor();
}

void ColorPick::OnHueClickNode(engine::Node* sender) {
  if (const ColorPickClick* click = sender ? sender->get_component<ColorPickClick>() : nullptr) OnHueClick(*click);
}

void ColorPick::OnStaurationClickNode(engine::Node* sender) {
  if (const ColorPickClick* click = sender ? sender->get_component<ColorPickClick>() : nullptr) OnStaurationClick(*click);
}

void ColorPick::ResetColor() {
  play_click();
  if (const engine::UiImage* reset = Image_ColorReset.get()) OpenOn(reset->color());
}

// Neither reset writes Image_ColorPre, so the opening colour stays available until the next Init.
void ColorPick::ResetPreviousColor() {
  play_click();
  if (const engine::UiImage* pre = Image_ColorPre.get()) OpenOn(pre->color());
}

void ColorPick::DestroyGeneratedSprite(std::shared_ptr<engine::UiSprite>& sprite) {
  if (!sprite) return;
  // The texture was made here as an ImageTexture; nothing else writes to it.
  auto texture = std::const_pointer_cast<engine::Texture>(sprite->texture_data);
  if (auto* image = dynamic_cast<engine::ImageTexture*>(texture.get())) image->destroy();
  // Detached so that another holder of the sprite does not reach the destroyed texture through it.
  sprite->texture_data.reset();
  sprite.reset();
}

}  // namespace GameUI
