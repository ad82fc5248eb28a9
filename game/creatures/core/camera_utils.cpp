/*
 * Implements four independent camera components. The zoom keeps the previous and current touches
 * between frames and turns the change in finger spread into a change of field of view. The state
 * manager only fires animator triggers and aims one virtual camera, the spinner turns its own
 * object by frame time, and the screen copy averages blocks of frame pixels into a texture that it
 * publishes through the shader globals.
 */
#include "game/creatures/core/camera_utils.hpp"

#include "engine/core/math.hpp"
#include "engine/scene/world.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/ui_events.hpp"

void CameraFov::describe(engine::TypeBuilder<CameraFov>&) {}

void CameraFov::on_start() { _mainCamera = engine::Camera::main(); }

void CameraFov::on_frame() {
  auto* input = world().system<engine::InputSystem>();
  // Lifting all fingers ends the pinch but leaves BefireTime alone, so the wait keeps running from
  // the last recorded input.
  if (!input || input->touch_count() == 0) {
    pinching_ = false;
    return;
  }
  const float now = static_cast<float>(world().time().time);
  if (input->touch_count() == 1) {
    BefireTime = now;
    pinching_ = false;
    return;
  }
  const engine::Touch first = input->touch(0), second = input->touch(1);
  const engine::ControllerLayer& controls = input->controller();
  const auto* events = world().system<engine::UiEvents>();
  const bool overUi =
      events && (events->is_pointer_over_ui(first.finger_id) || events->is_pointer_over_ui(second.finger_id));
  // A finger on the stick, a button or the interface restarts the wait, so two-thumb play does not
  // zoom.
  if (controls.stick_held() || controls.any_action_held() || overUi) {
    BefireTime = now;
    pinching_ = false;
    return;
  }
  // BefireTime is not renewed here, so two fingers resting on the screen get past this check once
  // more than kSettle seconds have gone by.
  if (static_cast<double>(now) - static_cast<double>(BefireTime) <= kSettle) {
    pinching_ = false;
    return;
  }

  newTouch1 = first;
  newTouch2 = second;
  // A pinch whose fingers came down during the wait starts where they are now, not where an older
  // pinch left off: otherwise the view jumps by the whole spread on the first frame that counts.
  if (second.phase == engine::TouchStage::Began || !pinching_) {
    pinching_ = true;
    oldTouch1 = newTouch1;
    oldTouch2 = newTouch2;
    return;
  }
  const float before = engine::distance(oldTouch1.position, oldTouch2.position);
  const float after = engine::distance(newTouch1.position, newTouch2.position);
  // A spread growing from 200 to 260 pixels takes 60 x 0.1 = 6 degrees off, so 50 becomes 44. The
  // old touches advance below even without a camera, which keeps the next difference to one
  // frame's movement.
  if (engine::Camera* cam = _mainCamera.get()) {
    cam->fov = engine::clamp(cam->fov - (after - before) * kDegreesPerPixel, kMinFov, kMaxFov);
  }
  oldTouch1 = newTouch1;
  oldTouch2 = newTouch2;
}

void CameraStateManager::describe(engine::TypeBuilder<CameraStateManager>& t) {
  t.field("VirtualCamera", &CameraStateManager::VirtualCamera);
  t.field("CameraStateAni", &CameraStateManager::CameraStateAni);
  t.method("SetMapCameraVisible", &CameraStateManager::SetMapCameraVisible);
  t.method("SetEggCameraVisible", &CameraStateManager::SetEggCameraVisible);
}

void CameraStateManager::on_create() { Instance = this; }

void CameraStateManager::SetMapCameraVisible() {
  static const engine::Name kMap("Map");
  if (engine::Animator* a = CameraStateAni.get()) a->set_trigger(kMap);
}

void CameraStateManager::SetEggCameraVisible() {
  static const engine::Name kEgg("Egg");
  if (engine::Animator* a = CameraStateAni.get()) a->set_trigger(kEgg);
}

// The camera is aimed at the partner before the "Egg" trigger fires; the partner view shares that
// trigger with the egg view.
void CameraStateManager::SetPartnerCameraVisible(engine::Node* partner) {
  if (engine::CameraShot* shot = VirtualCamera.get()) {
    shot->set_follow(partner);
    shot->set_look_at(partner);
  }
  SetEggCameraVisible();
}

void AutoRotate::describe(engine::TypeBuilder<AutoRotate>& t) { t.field("m_Speed", &AutoRotate::m_Speed); }

void AutoRotate::on_frame() {
  // Scaling by the frame time keeps the speed independent of the frame rate: 30 degrees a second
  // over a 0.02 s frame gives 0.6 degrees.
  const float step = m_Speed * static_cast<float>(world().time().delta);
  transform().rotate({step, step, 0.0f});
}

void ScreenCopy::describe(engine::TypeBuilder<ScreenCopy>& t) { t.field("downsample", &ScreenCopy::downsample); }

void ScreenCopy::render_image(engine::ImageEffectPass& pass, engine::EffectImage source,
                              engine::EffectImage destination) {
  // Each step of the shift halves both sides, so 1920 x 1080 with a shift of 1 gives 960 x 540.
  // The clamp keeps a negative or huge setting from making the shift invalid.
  const int shift = engine::clamp(downsample, 0, 16);
  const int w = pass.width() >> shift, h = pass.height() >> shift;
  // The texture is rebuilt only when the reduced size changes, so a steady resolution reuses it
  // from frame to frame.
  if (!rt || rt->width() != w || rt->height() != h) {
    rt = std::make_shared<engine::ImageTexture>(w, h);
    rt->set_name("_ScreenCopyTex");
    rt->wrap_mode = engine::WrapMode::Clamp;
    rt->filter_mode = engine::FilterMode::Bilinear;
  }
  if (w > 0 && h > 0 && pass.read(source, frame_)) {
    // Each copied pixel is the mean of the block of frame pixels it covers.
    const int block = 1 << shift;
    // A shift of 2 gives 4 x 4 blocks, so 16 pixels are summed per channel and divided by 16,
    // rounding down. Rounding the size down as well keeps every block inside the frame; leftover
    // columns and rows at the far edges are not sampled.
    const int count = block * block;
    const std::span<const std::uint8_t> in = frame_.pixels();
    const int stride = frame_.width() * 4;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int sum[4] = {0, 0, 0, 0};
        for (int by = 0; by < block; ++by) {
          const std::uint8_t* row = in.data() + static_cast<std::ptrdiff_t>((y * block + by) * stride + x * block * 4);
          for (int bx = 0; bx < block * 4; bx += 4) {
            for (int c = 0; c < 4; ++c) sum[c] += row[bx + c];
          }
        }
        rt->set_pixel(x, y, engine::Rgba8{static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
                                          static_cast<std::uint8_t>(sum[2] / count), static_cast<std::uint8_t>(sum[3] / count)});
      }
    }
    rt->apply();
  }
  // Set on every pass, since on_disable clears the global and a resize replaces the texture
  // object.
  engine::ShaderGlobals::instance().set_texture(_ScreenCopyTexID, rt);
  pass.copy(source, destination);
}

void ScreenCopy::on_disable() {
  // Both references go, this one and the shader global, so materials do not keep sampling an old
  // frame.
  rt.reset();
  engine::ShaderGlobals::instance().set_texture(_ScreenCopyTexID, nullptr);
}
