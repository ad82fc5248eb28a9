/*
 * Reads, blends and writes the properties that the tween kinds animate: alpha, colour and
 * visibility of graphics, rectangle size and position, rotation, scale and camera settings. For
 * the value kinds, ReadTarget supplies the value a run starts from or continues from, and
 * WriteTarget puts each new value on the target. The alpha and colour kinds look up and keep their
 * graphic during that read, so a read has to come before the first write. Blink counts its own
 * phases in frame time instead. The two transform kinds capture both ends in SetValue and
 * interpolate between those copies in ChangeValue.
 */
#include "game/ui/tween/x_tween_kinds.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"

namespace GameUI {

engine::UiGraphic* FindTweenGraphic(const engine::Node& node, std::string& type) {
  if (auto* g = node.get_component<engine::UiImage>()) {
    type = "Image";
    return g;
  }
  if (auto* g = node.get_component<engine::UiRawImage>()) {
    type = "RawImage";
    return g;
  }
  if (auto* g = node.get_component<engine::UiText>()) {
    type = "Text";
    return g;
  }
  type.clear();
  return nullptr;
}

// ---------------------------------------------------------------- XTweenAlpha

XTweenAlpha::XTweenAlpha() {
  from = 1.0f;
  to = 0.0f;
  value = 1.0f;
}

void XTweenAlpha::describe(engine::TypeBuilder<XTweenAlpha>& t) {
  DescribeValue(t, "startAlpha", "endAlpha");
  t.field("includeChildren", &XTweenAlpha::includeChildren);
}

// The graphic is looked up again at each read, so a run that is restarted picks up a graphic added
// since. When none is found, `out` is left alone and SetValue falls back to 1.
bool XTweenAlpha::ReadTarget(float& out) {
  graphic_ = FindTweenGraphic(node(), graphicType);
  if (!graphic_) return false;
  out = graphic_->color().a;
  return true;
}

void XTweenAlpha::WriteTarget(const float& v) {
  const auto withAlpha = [v](engine::UiGraphic& g) {
    engine::Color c = g.color();
    c.a = v;
    g.set_color(c);
  };
  // The walk starts at this node, so the own graphic is already covered here and the write below
  // only repeats the same alpha. That second write matters when includeChildren is off.
  if (includeChildren) ForEachTweenGraphic(node(), withAlpha);
  if (graphic_) withAlpha(*graphic_);
}

// ---------------------------------------------------------------- XTweenColor

XTweenColor::XTweenColor() {
  from = to = value = engine::Color::white();
}

void XTweenColor::describe(engine::TypeBuilder<XTweenColor>& t) {
  DescribeValue(t, "startColor", "endColor");
  t.field("includeChildren", &XTweenColor::includeChildren);
}

bool XTweenColor::ReadTarget(engine::Color& out) {
  graphic_ = FindTweenGraphic(node(), graphicType);
  if (!graphic_) return false;
  out = graphic_->color();
  return true;
}

engine::Color XTweenColor::Blend(const engine::Color& a, const engine::Color& b, float f) const {
  engine::Color c = a + (b - a) * f;
  // Alpha comes from the captured value, and ChangeValue stores the result back into `value`, so
  // it survives from frame to frame. With a captured alpha of 0.4, a run from alpha 0 to alpha 1
  // still yields 0.4 at every factor.
  c.a = value.a;
  return c;
}

void XTweenColor::WriteTarget(const engine::Color& v) {
  // The graphics below take the whole colour; the own graphic keeps whatever alpha it has now (an
  // alpha tween on the same object may be fading it).
  const float ownAlpha = graphic_ ? graphic_->color().a : v.a;
  // The walk includes this node and gives its graphic the alpha of `v` too. That is why ownAlpha
  // is read before it and the own graphic is written last.
  if (includeChildren) ForEachTweenGraphic(node(), [v](engine::UiGraphic& g) { g.set_color(v); });
  if (graphic_) graphic_->set_color({v.r, v.g, v.b, ownAlpha});
}

// ---------------------------------------------------------------- XTweenBlink

void XTweenBlink::describe(engine::TypeBuilder<XTweenBlink>& t) {
  t.field("from", &XTweenBlink::from);
  t.field("to", &XTweenBlink::to);
  t.field("count", &XTweenBlink::count);
  t.field("deactivateWhenDone", &XTweenBlink::deactivateWhenDone);
  t.field("includeChildren", &XTweenBlink::includeChildren);
  t.field("onTime", &XTweenBlink::onTime);
  t.field("offTime", &XTweenBlink::offTime);
  t.field("blinkTimes", &XTweenBlink::blinkTimes);
  t.field("value", &XTweenBlink::value);
}

// Restarts both clocks and the blink counter. The first phase follows the graphic's present state:
// an enabled graphic starts with its shown time, a disabled one with its hidden time. Without a
// graphic, `value` keeps what it had.
void XTweenBlink::SetValue() {
  graphic_ = FindTweenGraphic(node(), graphicType);
  if (graphic_) value = graphic_->enabled();
  onTime = from;
  offTime = to;
  blinkTimes = count;
  duration = from + to;
}

// Runs down the clock of the current phase and flips at its end. The counter drops when the
// graphic hides, and the run ends when it would show again with the counter at 0. With count 1,
// from 0.5 and to 0.75, a shown graphic hides after 0.5 s (counter 1 to 0), then 0.75 s later
// stops, shown or, with deactivateWhenDone, hidden. A negative count is never decremented, so it
// never reaches 0.
void XTweenBlink::ChangeValue(float /*factor*/) {
  if (!playing) return;
  const float dt = FrameTime();
  if (value) {
    onTime -= dt;
    if (onTime > 0.0f) return;
    value = false;
    // Already 0 at the end of a shown phase when the run began with count 0: it stops here without
    // a hidden phase, unless deactivateWhenDone leaves it hidden for good.
    if (blinkTimes == 0) {
      playing = false;
      value = !deactivateWhenDone;
    } else if (blinkTimes > 0) {
      --blinkTimes;
    }
    // The clock restarts at the full length and the overshoot is dropped, so a phase can last up
    // to a frame longer than set.
    onTime = from;
  } else {
    offTime -= dt;
    if (offTime > 0.0f) return;
    value = true;
    if (blinkTimes == 0) {
      playing = false;
      if (deactivateWhenDone) value = false;
    }
    offTime = to;
  }
  // Reached only on a flip, since a phase still running returns above; the graphics are therefore
  // written once per phase change.
  tweenTimer = 0.0f;
  ObjectType();
}

// Disables the graphics, not their nodes. The walk skips inactive child nodes but not disabled
// graphics, so hidden ones are found again when they have to be shown.
void XTweenBlink::ObjectType() {
  const bool shown = value;
  if (includeChildren) ForEachTweenGraphic(node(), [shown](engine::UiGraphic& g) { g.set_enabled(shown); });
  if (graphic_) graphic_->set_enabled(shown);
}

// ---------------------------------------------------------------- rectangle kinds

XTweenHeight::XTweenHeight() { from = 100.0f; }

void XTweenHeight::describe(engine::TypeBuilder<XTweenHeight>& t) { DescribeValue(t, "startHeight", "endHeight"); }

bool XTweenHeight::ReadTarget(float& out) {
  const auto* rect = get_component<engine::UiRect>();
  if (!rect) return false;
  out = rect->size_delta().y;
  return true;
}

void XTweenHeight::WriteTarget(const float& v) {
  // The width is read back at the moment of writing, so a width tween on the same rectangle can
  // run alongside this one.
  if (auto* rect = get_component<engine::UiRect>()) rect->set_size_delta({rect->size_delta().x, v});
}

XTweenWidth::XTweenWidth() { from = 100.0f; }

void XTweenWidth::describe(engine::TypeBuilder<XTweenWidth>& t) { DescribeValue(t, "startWidth", "endWidth"); }

bool XTweenWidth::ReadTarget(float& out) {
  const auto* rect = get_component<engine::UiRect>();
  if (!rect) return false;
  out = rect->size_delta().x;
  return true;
}

void XTweenWidth::WriteTarget(const float& v) {
  if (auto* rect = get_component<engine::UiRect>()) rect->set_size_delta({v, rect->size_delta().y});
}

XTweenSize::XTweenSize() { from = {100.0f, 100.0f}; }

void XTweenSize::describe(engine::TypeBuilder<XTweenSize>& t) { DescribeValue(t, "startSize", "endSize"); }

bool XTweenSize::ReadTarget(engine::Vec2& out) {
  const auto* rect = get_component<engine::UiRect>();
  if (!rect) return false;
  out = rect->size_delta();
  return true;
}

void XTweenSize::WriteTarget(const engine::Vec2& v) {
  if (auto* rect = get_component<engine::UiRect>()) rect->set_size_delta(v);
}

// ---------------------------------------------------------------- XTweenPosition

void XTweenPosition::describe(engine::TypeBuilder<XTweenPosition>& t) {
  DescribeValue(t, "startPosition", "endPosition");
  t.field("relativeToObject", &XTweenPosition::relativeToObject);
}

// The position is read where it is written (the anchored position), so a relative run starts
// exactly where the object stands whatever its anchors and its canvas's scale.
bool XTweenPosition::ReadTarget(engine::Vec3& out) {
  const engine::Vec3 local = transform().local_position();
  if (const auto* rect = get_component<engine::UiRect>()) {
    const engine::Vec2 p = rect->anchored_position();
    out = {p.x, p.y, local.z};
  } else {
    out = local;
  }
  return true;
}

void XTweenPosition::WriteTarget(const engine::Vec3& v) {
  if (auto* rect = get_component<engine::UiRect>()) {
    rect->set_anchored_position({v.x, v.y});
  } else {
    // Only x and y are driven; z is taken from the node as it is now.
    const engine::Vec3 local = transform().local_position();
    transform().set_local_position({v.x, v.y, local.z});
  }
}

// The base step must come first, because it reads the present position into `value`, which becomes
// the origin. An object at (10, 20) with from (0, 0) and to (0, 50) runs from (10, 20) to (10,
// 70).
void XTweenPosition::SetValue() {
  XTweenValue::SetValue();
  if (!relativeToObject) return;
  origin_ = value;
  startValue = origin_ + from;
  endValue = origin_ + to;
}

void XTweenPosition::SetStartValue() {
  XTweenValue::SetStartValue();
  // Replaces the absolute `to` set by the base step. The end is measured from the captured origin,
  // not from the present position, so repeated plays do not drift: with origin (10, 20), to (0,
  // 50) and the object now at (10, 40), the run still ends at (10, 70).
  if (relativeToObject) endValue = origin_ + to;
}

void XTweenPosition::SetEndValue() {
  XTweenValue::SetEndValue();
  if (relativeToObject) startValue = origin_ + from;
}

// ---------------------------------------------------------------- XTweenRotation, XTweenScale

void XTweenRotation::describe(engine::TypeBuilder<XTweenRotation>& t) {
  DescribeValue(t, "startRotation", "endRotation");
}

bool XTweenRotation::ReadTarget(engine::Vec3& out) {
  // Angles are blended as plain numbers, not along the shortest turn: from 350 to 10 degrees
  // passes through 180 at half way.
  out = transform().euler_angles();
  return true;
}

void XTweenRotation::WriteTarget(const engine::Vec3& v) { transform().set_euler_angles(v); }

XTweenScale::XTweenScale() { from = to = engine::Vec3::one(); }

void XTweenScale::describe(engine::TypeBuilder<XTweenScale>& t) { DescribeValue(t, "startScale", "endScale"); }

bool XTweenScale::ReadTarget(engine::Vec3& out) {
  out = transform().local_scale();
  return true;
}

void XTweenScale::WriteTarget(const engine::Vec3& v) { transform().set_local_scale(v); }

// ---------------------------------------------------------------- XTweenFOV

XTweenFOV::XTweenFOV() { from = 50.0f; }

void XTweenFOV::describe(engine::TypeBuilder<XTweenFOV>& t) { DescribeValue(t, "startFOV", "endFOV"); }

void XTweenFOV::SetValue() {
  // The camera is fetched before the base step, which calls ReadTarget and needs it. Without one,
  // the error is logged, `value` stays as it was and writes do nothing.
  camera_ = get_component<engine::Camera>();
  if (!camera_) {
    engine::log_error("{} is missing a Camera, Tween requires Camera component to do it's job.", node().name());
  }
  XTweenValue::SetValue();
}

bool XTweenFOV::ReadTarget(float& out) {
  if (!camera_) return false;
  out = camera_->field_of_view();
  return true;
}

void XTweenFOV::WriteTarget(const float& v) {
  if (camera_) camera_->set_field_of_view(v);
}

// ---------------------------------------------------------------- XTweenTransform

namespace {

XTweenTransform::Placement PlacementOf(const engine::Node& n) {
  XTweenTransform::Placement p;
  const engine::Transform& t = n.transform();
  p.position = t.position();
  p.euler = t.euler_angles();
  p.scale = t.local_scale();
  if (const auto* rect = n.get_component<engine::UiRect>()) {
    p.size = rect->size_delta();
    p.hasRect = true;
  }
  return p;
}

}  // namespace

void XTweenTransform::describe(engine::TypeBuilder<XTweenTransform>& t) {
  t.field("from", &XTweenTransform::from);
  t.field("to", &XTweenTransform::to);
}

// Both ends are copied here, so objects that move during the run do not shift its ends.
void XTweenTransform::SetValue() {
  blocked_ = false;
  start_ = PlacementOf(FromNode());
  end_ = PlacementOf(ToNode());
}

void XTweenTransform::ChangeValue(float factor) {
  if (blocked_) return;
  const float f = engine::clamp01(factor);
  engine::Transform& t = transform();
  t.set_position(engine::lerp_unclamped(start_.position, end_.position, f));
  t.set_euler_angles(engine::lerp_unclamped(start_.euler, end_.euler, f));
  t.set_local_scale(engine::lerp_unclamped(start_.scale, end_.scale, f));
  // One rectangle among the ends is enough; an end without one counts as 100 x 100. From a 200 x
  // 50 rectangle to a plain node, half way gives 150 x 75.
  if (start_.hasRect || end_.hasRect) {
    if (auto* rect = get_component<engine::UiRect>()) rect->set_size_delta(engine::lerp_unclamped(start_.size, end_.size, f));
  }
}

// ---------------------------------------------------------------- XTweenTransformCamera

XTweenTransformCamera::Lens XTweenTransformCamera::ReadLens(engine::Node& end, const engine::Camera& driven) const {
  const engine::Camera* cam = end.get_component<engine::Camera>();
  if (!cam) {
    engine::log_error("Camera missing on {}", end.name());
    cam = &driven;  // that end keeps the driven camera's own settings
  }
  // The order must match the members of Lens, far clip before near clip; both are floats, so a
  // swap would still compile.
  return {cam->background(), cam->field_of_view(), cam->far_clip(), cam->near_clip()};
}

void XTweenTransformCamera::SetValue() {
  // The base step clears blocked_, so it has to run before the camera check that may set it.
  XTweenTransform::SetValue();
  engine::Camera* cam = FromNode().get_component<engine::Camera>();
  if (!cam) cam = get_component<engine::Camera>();
  camera_ = cam;
  if (!cam) {
    engine::log_error("Missing Camera on {}", node().name());
    // Stops the base's movement as well, so without a camera the object stays where it is.
    blocked_ = true;
    return;
  }
  startLens_ = ReadLens(FromNode(), *cam);
  endLens_ = ReadLens(ToNode(), *cam);
}

void XTweenTransformCamera::ChangeValue(float factor) {
  XTweenTransform::ChangeValue(factor);
  engine::Camera* cam = camera_.get();
  // The base returns early when blocked, but that does not end this method, so the flag is tested
  // again. If only the camera handle is empty, the placement has already been applied and just the
  // lens is skipped.
  if (blocked_ || !cam) return;
  const float f = engine::clamp01(factor);
  cam->set_background(engine::lerp_unclamped(startLens_.background, endLens_.background, f));
  cam->set_field_of_view(engine::lerp_unclamped(startLens_.fov, endLens_.fov, f));
  cam->set_far_clip(engine::lerp_unclamped(startLens_.farClip, endLens_.farClip, f));
  cam->set_near_clip(engine::lerp_unclamped(startLens_.nearClip, endLens_.nearClip, f));
}

}  // namespace GameUI
