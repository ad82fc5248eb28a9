/*
 * Keeps the lists of linked cameras and renderers, culls renderers for a camera and hands the
 * survivors to the backend. An object stores its own list position, so unlinking takes constant
 * time and leaves a null hole, which render closes before it walks the cameras. Drawing marks
 * renderers as seen, and the end of the phase turns those marks into visibility. The headless
 * backend clears the target and runs image effects without drawing geometry.
 */
#include "engine/render/render_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.hpp"
#include "engine/render/image_effect.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/node.hpp"

namespace engine {

namespace {

// True for a matrix with finite entries and an inverse; a camera scaled to zero along an axis, for
// example, fails on the determinant.
bool usable(const Mat4& m) {
  for (float v : m.m) {
    if (!std::isfinite(v)) return false;
  }
  return m.determinant() != 0.0f;
}

}  // namespace

void HeadlessBackend::draw(const Camera& camera, std::span<Renderer* const>, RenderTarget* target,
                           const RenderRecord&) {
  if (target) {
    switch (camera.clear_kind()) {
      case ClearKind::Skybox:
      case ClearKind::SolidColor:
        target->color().fill(to_color32(camera.background()));
        break;
      case ClearKind::DepthOnly:
      case ClearKind::Nothing:
        break;
    }
  }
  // The image-effect step runs as in a window, in order, over no pixels.
  image_effects(camera, effects_);
  if (effects_.empty()) return;
  const Rect r = camera.pixel_rect();
  NoImagePass pass(static_cast<int>(r.width), static_cast<int>(r.height));
  run_image_effects(effects_, pass);
}

RenderSystem::RenderSystem() : backend_(std::make_shared<HeadlessBackend>()) {}
// Objects may outlive the system, and an index left at 0 or above would make link treat them as
// already listed.
RenderSystem::~RenderSystem() {
  for (Camera* c : cameras_) {
    if (c) c->registry_index_ = -1;
  }
  for (Renderer* r : renderers_) {
    if (r) r->registry_index_ = -1;
  }
}

void RenderSystem::set_backend(std::shared_ptr<RenderBackend> backend) {
  // Null selects the headless backend, so backend_ can be called without a test.
  backend_ = backend ? std::move(backend) : std::make_shared<HeadlessBackend>();
}

template <class T>
void RenderSystem::link(std::vector<T*>& list, T* item) {
  // Adding an object twice is harmless to the order: it keeps its first place.
  if (item->registry_index_ >= 0) return;
  item->registry_index_ = static_cast<int>(list.size());
  list.push_back(item);
}

// Leaves a hole, so removing many is linear; the holes close at the next render phase or listing,
// keeping the enabling order (the main camera is the first enabled one with the tag).
template <class T>
void RenderSystem::unlink(std::vector<T*>& list, T* item, std::size_t& holes) {
  const int index = item->registry_index_;
  // The slot must really hold this item, so an object that is not in this list is ignored and no
  // other entry is cleared.
  if (index < 0 || index >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(index)] != item) return;
  list[static_cast<std::size_t>(index)] = nullptr;
  item->registry_index_ = -1;
  ++holes;
}

template <class T>
void RenderSystem::compact(std::vector<T*>& list, std::size_t& holes) {
  if (holes == 0) return;
  std::size_t out = 0;
  // Works in place, as out never passes the read position: A, null, B, null, C becomes A, B, C
  // with indices 0, 1, 2.
  for (T* item : list) {
    if (!item) continue;
    item->registry_index_ = static_cast<int>(out);
    list[out++] = item;
  }
  list.resize(out);
  holes = 0;
}

// Inline code in the header compacts too; these are the only lists there are.
template void RenderSystem::compact<Camera>(std::vector<Camera*>&, std::size_t&);
template void RenderSystem::compact<Renderer>(std::vector<Renderer*>&, std::size_t&);

void RenderSystem::add(Camera* c) { link(cameras_, c); }

void RenderSystem::remove(Camera* c) {
  unlink(cameras_, c, camera_holes_);
  if (main_cache_ == c) main_cache_.reset();
}

void RenderSystem::add(Renderer* r) { link(renderers_, r); }
void RenderSystem::remove(Renderer* r) { unlink(renderers_, r, renderer_holes_); }

Camera* RenderSystem::main_camera() {
  // The cached camera remains the answer while it is linked and tagged; otherwise the list is
  // searched, and null means no linked camera has the tag.
  if (Camera* c = main_cache_.get(); c && c->registry_index_ >= 0 && c->node().compare_tag(Camera::kMainCameraTag)) {
    return c;
  }
  main_cache_.reset();
  for (Camera* c : cameras_) {
    if (c && c->node().compare_tag(Camera::kMainCameraTag)) {
      main_cache_ = c;
      return c;
    }
  }
  return nullptr;
}

void RenderSystem::render_camera(Camera& camera) {
  const Mat4 view = camera.world_to_camera_matrix();
  const Mat4 projection = camera.projection_matrix();
  drawn_scratch_.clear();
  // With an unusable matrix nothing is culled or drawn, but the backend is still called with an
  // empty list, so the target can still be cleared.
  if (usable(projection) && usable(view)) {
    const Frustum frustum = Frustum::from_matrix(projection * view);
    for (Renderer* r : renderers_) {
      if (!r || !camera.sees_layer(r->node().layer())) continue;
      if (!frustum.intersects(r->bounds())) continue;
      // Set by whichever camera sees the renderer and not cleared here, so one sighting in a phase
      // is enough.
      r->seen_ = true;
      drawn_scratch_.push_back(r);
    }
  }
  RenderRecord record;
  record.frame = camera.world().time().frame_count;
  record.world_to_camera = view;
  record.projection = projection;
  record.invert_culling = camera.invert_culling;
  record.drawn = static_cast<int>(drawn_scratch_.size());
  // Stored before the backend runs, so the record is already in place while it draws.
  camera.last_render_ = record;
  RenderTarget* target = camera.target_texture().get();
  if (target) target->record_render(record);
  backend_->draw(camera, drawn_scratch_, target, record);
}

void RenderSystem::render(World&) {
  ++phases_;
  compact(cameras_, camera_holes_);
  compact(renderers_, renderer_holes_);
  order_scratch_.clear();
  for (Camera* c : cameras_) {
    if (!c->render_on_demand()) order_scratch_.push_back(c);
  }
  // Lower depths render first and equal ones keep their enabling order: depths 0, -1, 0 render as
  // second, first, third.
  std::stable_sort(order_scratch_.begin(), order_scratch_.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  for (std::size_t i = 0; i < order_scratch_.size(); ++i) render_camera(*order_scratch_[i]);
  for (Renderer* r : renderers_) {
    if (!r) continue;  // unlinked during this phase
    // Published only after the last camera, so during the phase visible_ still holds the previous
    // result.
    r->visible_ = r->seen_;
    r->seen_ = false;
  }
}

}  // namespace engine
