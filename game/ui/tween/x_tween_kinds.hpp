#pragma once
// The twelve tween kinds. The value kinds share one scheme (XTweenValue): the enabling step reads
// the target's current value and sets the run from `from` to `to`; each frame the value is the run's
// start + (end - start) x factor, the factor clamped to 0..1 (a curve may overshoot, the value does
// not); Play continues from where the target is now to `to`, PlayReverse from where it is now back
// to `from`. Blink has its own timing; Transform and TransformCamera tween between two objects.

#include <string>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/ui/tween/x_tweener.hpp"

namespace GameUI {

// The graphic a graphic kind drives: the first image, raw image or text on the node, in that
// order; `type` is set to which ("Image", "RawImage", "Text") or is left empty.
engine::UiGraphic* FindTweenGraphic(const engine::Node& node, std::string& type);

// Every image, raw image and text on the node and on its active descendants, in depth-first order.
template <class Fn>
void ForEachTweenGraphic(const engine::Node& node, const Fn& fn);

template <class V>
class XTweenValue : public XTweener {
 public:
  V from{};
  V to{};
  // The ends of the current run.
  V startValue{};
  V endValue{};
  V value{};

 protected:
  // The target's current value; false when there is no target (value keeps its fallback).
  virtual bool ReadTarget(V& out) = 0;
  virtual void WriteTarget(const V& v) = 0;
  // What the kind shows without a target.
  virtual V Fallback() const { return value; }
  virtual V Blend(const V& a, const V& b, float f) const { return a + (b - a) * f; }

  void SetValue() override {
    if (!ReadTarget(value)) value = Fallback();
    startValue = from;
    endValue = to;
  }
  void ChangeValue(float factor) override {
    value = Blend(startValue, endValue, engine::clamp01(factor));
    ObjectType();
  }
  void ObjectType() override { WriteTarget(value); }
  // Both read the target first: it may have been moved by something else since the last frame.
  void SetStartValue() override {
    ReadTarget(value);
    startValue = value;
    endValue = to;
  }
  void SetEndValue() override {
    ReadTarget(value);
    startValue = from;
    endValue = value;
  }

  // Registers the shared fields on the kind T, with the kind's own names for the run's ends.
  template <class T>
  static void DescribeValue(engine::TypeBuilder<T>& t, std::string_view startName, std::string_view endName) {
    t.field("from", static_cast<V T::*>(&XTweenValue::from));
    t.field("to", static_cast<V T::*>(&XTweenValue::to));
    t.field(startName, static_cast<V T::*>(&XTweenValue::startValue));
    t.field(endName, static_cast<V T::*>(&XTweenValue::endValue));
    t.field("value", static_cast<V T::*>(&XTweenValue::value));
  }
};

// ---------------------------------------------------------------- graphic kinds

class XTweenAlpha : public XTweenValue<float> {
  ZEVO_COMPONENT(XTweenAlpha, XTweener)
  static void describe(engine::TypeBuilder<XTweenAlpha>& t);
  XTweenAlpha();

  bool includeChildren = true;
  // The kind of graphic found: "Image", "RawImage", "Text" or empty. Not content: "type" names the
  // component there.
  std::string graphicType;

 protected:
  bool ReadTarget(float& out) override;
  void WriteTarget(const float& v) override;
  float Fallback() const override { return 1.0f; }

 private:
  engine::Handle<engine::UiGraphic> graphic_;
};

class XTweenColor : public XTweenValue<engine::Color> {
  ZEVO_COMPONENT(XTweenColor, XTweener)
  static void describe(engine::TypeBuilder<XTweenColor>& t);
  XTweenColor();

  bool includeChildren = false;
  std::string graphicType;

 protected:
  bool ReadTarget(engine::Color& out) override;
  void WriteTarget(const engine::Color& v) override;
  engine::Color Fallback() const override { return engine::Color::white(); }
  // Red, green and blue only: the value keeps the alpha it was captured with.
  engine::Color Blend(const engine::Color& a, const engine::Color& b, float f) const override;

 private:
  engine::Handle<engine::UiGraphic> graphic_;
};

// Shows and hides the graphic: `from` seconds shown, `to` seconds hidden, `count` blinks (negative:
// endless). It keeps its own clocks; the curve and the run's factor do not apply.
class XTweenBlink : public XTweener {
  ZEVO_COMPONENT(XTweenBlink, XTweener)
  static void describe(engine::TypeBuilder<XTweenBlink>& t);

  float from = 0.5f;
  float to = 0.75f;
  int count = -1;
  bool deactivateWhenDone = false;
  bool includeChildren = true;
  std::string graphicType;

  float onTime = 0.0f;
  float offTime = 0.0f;
  int blinkTimes = 0;
  bool value = true;  // shown

 protected:
  void SetValue() override;
  void ChangeValue(float factor) override;
  void ObjectType() override;
  void SetStartValue() override { from = 0.0f; }
  void SetEndValue() override { to = 0.0f; }

 private:
  engine::Handle<engine::UiGraphic> graphic_;
};

// ---------------------------------------------------------------- rectangle kinds

class XTweenHeight : public XTweenValue<float> {
  ZEVO_COMPONENT(XTweenHeight, XTweener)
  static void describe(engine::TypeBuilder<XTweenHeight>& t);
  XTweenHeight();

 protected:
  bool ReadTarget(float& out) override;
  void WriteTarget(const float& v) override;
};

class XTweenWidth : public XTweenValue<float> {
  ZEVO_COMPONENT(XTweenWidth, XTweener)
  static void describe(engine::TypeBuilder<XTweenWidth>& t);
  XTweenWidth();

 protected:
  bool ReadTarget(float& out) override;
  void WriteTarget(const float& v) override;
};

class XTweenSize : public XTweenValue<engine::Vec2> {
  ZEVO_COMPONENT(XTweenSize, XTweener)
  static void describe(engine::TypeBuilder<XTweenSize>& t);
  XTweenSize();

 protected:
  bool ReadTarget(engine::Vec2& out) override;
  void WriteTarget(const engine::Vec2& v) override;
};

// The anchored position of the rectangle (x and y; a node without one: its local x and y). With
// relativeToObject the run goes from where the object is when the tween is enabled plus `from` to
// there plus `to`, so a pooled effect moves the same way wherever it is spawned.
class XTweenPosition : public XTweenValue<engine::Vec3> {
  ZEVO_COMPONENT(XTweenPosition, XTweener)
  static void describe(engine::TypeBuilder<XTweenPosition>& t);

  bool relativeToObject = false;

 protected:
  bool ReadTarget(engine::Vec3& out) override;
  void WriteTarget(const engine::Vec3& v) override;
  void SetValue() override;
  void SetStartValue() override;
  void SetEndValue() override;

 private:
  engine::Vec3 origin_;  // where a relative run was captured
};

// ---------------------------------------------------------------- transform and camera kinds

// World Euler angles, each angle interpolated on its own.
class XTweenRotation : public XTweenValue<engine::Vec3> {
  ZEVO_COMPONENT(XTweenRotation, XTweener)
  static void describe(engine::TypeBuilder<XTweenRotation>& t);

 protected:
  bool ReadTarget(engine::Vec3& out) override;
  void WriteTarget(const engine::Vec3& v) override;
};

class XTweenScale : public XTweenValue<engine::Vec3> {
  ZEVO_COMPONENT(XTweenScale, XTweener)
  static void describe(engine::TypeBuilder<XTweenScale>& t);
  XTweenScale();

 protected:
  bool ReadTarget(engine::Vec3& out) override;
  void WriteTarget(const engine::Vec3& v) override;
};

class XTweenFOV : public XTweenValue<float> {
  ZEVO_COMPONENT(XTweenFOV, XTweener)
  static void describe(engine::TypeBuilder<XTweenFOV>& t);
  XTweenFOV();

 protected:
  void SetValue() override;
  bool ReadTarget(float& out) override;
  void WriteTarget(const float& v) override;

 private:
  engine::Handle<engine::Camera> camera_;
};

// Moves the object (its rectangle when it has one) between the placements of two objects: world
// position, world Euler angles, local scale, and the size delta when an end has a rectangle.
class XTweenTransform : public XTweener {
  ZEVO_COMPONENT(XTweenTransform, XTweener)
  static void describe(engine::TypeBuilder<XTweenTransform>& t);

  // The ends of the run; unset: the object itself.
  engine::Handle<engine::Node> from;
  engine::Handle<engine::Node> to;

  struct Placement {
    engine::Vec3 position;
    engine::Vec3 euler;
    engine::Vec3 scale{1.0f, 1.0f, 1.0f};
    engine::Vec2 size{100.0f, 100.0f};  // a plain transform counts as this size
    bool hasRect = false;
  };

 protected:
  void SetValue() override;
  void ChangeValue(float factor) override;
  void SetStartValue() override { from = &node(); }
  void SetEndValue() override { to = &node(); }

  engine::Node& FromNode() const { return from ? *from : node(); }
  engine::Node& ToNode() const { return to ? *to : node(); }

  Placement start_;
  Placement end_;
  // Set when the run cannot apply (a camera tween without its camera): nothing is changed.
  bool blocked_ = false;
};

// As XTweenTransform, plus the camera's background colour, field of view and clip planes. The camera
// driven is that of `from` when it has one, else the object's own.
class XTweenTransformCamera : public XTweenTransform {
  ZEVO_COMPONENT(XTweenTransformCamera, XTweenTransform)

  struct Lens {
    engine::Color background;
    float fov = 60.0f;
    float farClip = 1000.0f;
    float nearClip = 0.3f;
  };

 protected:
  void SetValue() override;
  void ChangeValue(float factor) override;

 private:
  Lens ReadLens(engine::Node& end, const engine::Camera& driven) const;

  engine::Handle<engine::Camera> camera_;
  Lens startLens_;
  Lens endLens_;
};

// ---------------------------------------------------------------- template definitions

template <class Fn>
void ForEachTweenGraphic(const engine::Node& node, const Fn& fn) {
  for (const auto& c : node.components()) {
    if (auto* g = dynamic_cast<engine::UiGraphic*>(c.get())) fn(*g);
  }
  for (int i = 0; i < node.child_count(); ++i) {
    const engine::Node* child = node.child(i);
    if (child && child->active_self()) ForEachTweenGraphic(*child, fn);
  }
}

}  // namespace GameUI
