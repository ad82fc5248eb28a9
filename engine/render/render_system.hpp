#pragma once
// The render phase: every enabled camera not rendered on demand, by depth, culls the renderers it
// sees and hands them to the backend; then each renderer's visibility is set from what any render
// (automatic or by hand) saw since the last phase. The headless backend only clears targets; the GL
// backend of the window draws.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/scene_lighting.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class Camera;
class ImageEffect;
class Renderer;
class RenderTarget;

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Draws what `camera` sees (already culled, in registration order) into target (null: the screen).
  virtual void draw(const Camera& camera, std::span<Renderer* const> drawn, RenderTarget* target,
                    const RenderRecord& record) = 0;
};

// Clears a target texture as the camera's clear flags say and runs the camera's image effects over
// no pixels (see image_effect.hpp); draws nothing else.
class HeadlessBackend : public RenderBackend {
 public:
  void draw(const Camera& camera, std::span<Renderer* const> drawn, RenderTarget* target,
            const RenderRecord& record) override;

 private:
  std::vector<ImageEffect*> effects_;
};

class RenderSystem : public WorldSystem {
 public:
  RenderSystem();
  ~RenderSystem() override;
  static RenderSystem& of(World& world) { return world.ensure_system<RenderSystem>(); }

  int order() const override { return 0; }
  void render(World& world) override;

  void set_backend(std::shared_ptr<RenderBackend> backend);
  RenderBackend& backend() { return *backend_; }
  SceneLighting& settings() { return settings_; }

  // Renders one camera now (Camera::render() comes here).
  void render_camera(Camera& camera);

  // Enabled cameras and renderers, in the order they were enabled.
  std::span<Camera* const> cameras() {
    compact(cameras_, camera_holes_);
    return cameras_;
  }
  std::span<Renderer* const> renderers() {
    compact(renderers_, renderer_holes_);
    return renderers_;
  }
  Camera* main_camera();
  std::int64_t render_phases() const { return phases_; }

  // Registration, from the components' enabling and disabling steps.
  void add(Camera* c);
  void remove(Camera* c);
  void add(Renderer* r);
  void remove(Renderer* r);

 private:
  template <class T>
  static void link(std::vector<T*>& list, T* item);
  template <class T>
  static void unlink(std::vector<T*>& list, T* item, std::size_t& holes);
  // Closes the holes unlinking leaves (once per batch of removals, keeping the enabling order).
  template <class T>
  static void compact(std::vector<T*>& list, std::size_t& holes);

  std::shared_ptr<RenderBackend> backend_;
  SceneLighting settings_;
  std::vector<Camera*> cameras_;
  std::vector<Renderer*> renderers_;
  std::size_t camera_holes_ = 0;  // unlinked entries left null in the lists until the next compaction
  std::size_t renderer_holes_ = 0;
  std::vector<Camera*> order_scratch_;
  std::vector<Renderer*> drawn_scratch_;
  Handle<Camera> main_cache_;
  std::int64_t phases_ = 0;
};

}  // namespace engine
