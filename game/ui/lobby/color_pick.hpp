#pragma once
// The colour picker of the skin panel: a vertical hue strip and a square whose horizontal axis is
// saturation and whose vertical axis is value, both drawn from textures made here at run time.
// Every change of the picked colour shows on the channel's swatch and goes to the skin panel, which
// paints the material and stores it.
//
// Points in the strip and the square are the areas' local points with (0, 0) at their centre.

#include <memory>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_binding.hpp"
#include "engine/ui/ui_handlers.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_sprite.hpp"

namespace GameUI {

class UISkin;

// The touch receiver on the strip and on the square: it keeps the screen point of the last press or
// drag and raises Click, which content binds to the picker with this receiver's node as argument.
class ColorPickClick : public engine::Component, public engine::UiPointerDownHandler, public engine::UiDragHandler {
  ZEVO_COMPONENT(ColorPickClick, engine::Component)
  static void describe(engine::TypeBuilder<ColorPickClick>& t);

  engine::UiAction<> Click;
  // Screen pixels from the bottom left; z is 0.
  engine::Vec3 ClickPoint;

  void on_pointer_down(engine::UiPointerEvent& e) override;
  void on_drag(engine::UiPointerEvent& e) override;
};

class ColorPick : public engine::Component {
  ZEVO_COMPONENT(ColorPick, engine::Component)
  static void describe(engine::TypeBuilder<ColorPick>& t);

  static constexpr int kHueSize = 50;
  static constexpr int kSquareSize = 200;

  engine::Handle<UISkin> SkinSet;
  // The interface canvas' camera; the registry's when none is set at opening.
  engine::Handle<engine::Camera> UiCamera;
  engine::Handle<engine::UiImage> Saturation;
  engine::Handle<engine::UiImage> Hue;
  // The swatch of the channel being edited (set by the skin panel): it always shows the current colour.
  engine::Handle<engine::UiImage> Image_ColorInit;
  engine::Handle<engine::UiImage> Image_ColorReset;
  // The colour the channel had when the picker opened.
  engine::Handle<engine::UiImage> Image_ColorPre;
  engine::Handle<engine::UiRect> Point_Stauration;
  engine::Handle<engine::UiRect> Point_Hue;

  // The generated sprites shown now, each over a texture of its own.
  std::shared_ptr<engine::UiSprite> Saturation_Sprite;
  std::shared_ptr<engine::UiSprite> Hue_Sprite;

  engine::Rgba8 currentHue{255, 0, 0, 255};
  engine::Vec2 clickPoint;
  engine::Vec2 staurationPos;
  engine::Vec2 huePos;

  void on_destroy() override;

  // Opens on the colour of Image_ColorInit and hands that colour (through hue, saturation and value)
  // to the skin panel once.
  void Init();
  void InitHue(float h);
  void UpdateHue();
  void UpdateStauration();
  void InitStauration(float s, float v);
  void UpdateColor();

  // The strip's colour at t (0 top .. 1 bottom): red, magenta, blue, cyan, green, yellow, red; the
  // usual hue h is GetHue(1 - h).
  static engine::Color GetHue(float t);
  // The square's colour: x is the saturation (0 white), y one minus the value (1 black); opaque.
  static engine::Color GetSaturation(engine::Color hue, float x, float y);
  // Channels clamped to 0..1, scaled to 255 and rounded half to even.
  static engine::Rgba8 ToHue8(engine::Color c);

  void OnHueClick(const ColorPickClick& sender);
  void OnStaurationClick(const ColorPickClick& sender);
  void ResetColor();
  void ResetPreviousColor();
  // Destroys the sprite's texture, then lets the sprite go; nothing for none.
  static void DestroyGeneratedSprite(std::shared_ptr<engine::UiSprite>& sprite);

 private:
  // Content binds the receivers by node.
  void OnHueClickNode(engine::Node* sender);
  void OnStaurationClickNode(engine::Node* sender);
  // Steps 2, 4, 5 and 6 of an opening, on the given colour.
  void OpenOn(engine::Color colour);
  // A screen point as a point of `area` around its centre; false when the canvas cannot see it.
  bool LocalPoint(const engine::UiImage& area, engine::Vec3 screen, engine::Vec2& local) const;
  // Puts a new sprite over `texture` into `image` and destroys the one it replaces.
  static void Show(engine::UiImage* image, std::shared_ptr<engine::ImageTexture> texture,
                   std::shared_ptr<engine::UiSprite>& slot, const char* name);
};

}  // namespace GameUI
