#pragma once
// The OpenGL 3.3 core renderer of the desktop window: draws what the engine's render components
// describe, camera by camera, and the UI canvases over them.
//
// What a camera draws, in order: its clear (a sky gradient for Skybox: the camera's background at
// the zenith fading to a paler horizon, or to the fog colour when fog is on), the active terrain when
// the camera sees its layer, the opaque renderers it saw, then the translucent ones far to near
// (water planes, and materials whose main colour has alpha below 1 or whose queue is 3000 or more).
// One directional light (the first active one found) with the world's ambient light, and its fog.
//
// How things look:
// - MeshDrawer: its mesh, lit, in material slot 0's colours: "_Color1" (or "_Color", or white) is
//   the body, "_Color2" the underside (faces turned down), "_Color3" stripes across the object's
//   local z, "_Color4" the back (faces turned up); the unset ones play no part. The main texture
//   ("_BaseTexture") multiplies in where the mesh has texture coordinates.
// - SkinnedMeshDrawer: the skeleton, as a capsule from every bone to its parent bone (the bones
//   list, or every node below the root bone when the list is empty), so poses, foot placement and
//   head turns show; coloured like a mesh.
// - Terrain: a height-field mesh (at most 257 x 257 vertices, sampled evenly) with interpolated
//   normals, coloured by height within its own range and by slope (sand low, grass, rock on steep and
//   high ground, snow on top), greener and darker where detail (grass) layers are dense.
// - WaterPlane: a translucent plane with a highlight from the light.
// - UI: every graphic of every canvas the world's event system knows, canvases ordered as hit tests
//   order them (camera and world canvases first by camera depth, then screen overlays; sort order,
//   then the later canvas; hierarchy order inside one), images as coloured or textured quads with
//   their fill, texts from their font's atlas, group alpha, masks as scissor rectangles.
//
// Needs a current GL 3.3 core context with GLEW loaded; every call is main-thread only. Resources
// (mesh buffers, textures, render targets, font atlases) are uploaded when their version changes and
// released some frames after their owner is gone; the draw loop reuses its buffers.

#include <memory>
#include <span>
#include <string>

#include "engine/render/render_system.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class Image;

struct GlFrameStats {
  int cameras = 0;
  int draw_calls = 0;
  int terrain_triangles = 0;
  int bones = 0;
  int ui_graphics = 0;
  int ui_batches = 0;
};

class GlRenderer : public RenderBackend {
 public:
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and makes the built-in shapes. False (with the reason) when the context
  // cannot run them.
  bool init(std::string* error = nullptr);

  // Starts a frame on a screen of the given pixel size: clears it to black, so a frame without
  // cameras shows nothing stale.
  void begin_frame(int screen_width, int screen_height);
  void draw(const Camera& camera, std::span<Renderer* const> drawn, RenderTarget* target,
            const RenderRecord& record) override;
  // Draws the UI of `world` over the screen.
  void draw_ui(World& world);

  // The screen as it is now (the back buffer before the swap), bottom row first, opaque.
  bool read_screen(Image& out);
  // Copies what the GPU holds for a render target into its colour image.
  bool read_back(RenderTarget& target);

  // Counts of the current frame (reset by begin_frame).
  const GlFrameStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Draws the world's UI after its cameras, inside the render phase (so the running world is the one
// being drawn). Inert once the renderer is gone.
class GlUiPass : public WorldSystem {
 public:
  int order() const override { return 1000; }
  void render(World& world) override {
    if (auto r = renderer.lock()) r->draw_ui(world);
  }
  std::weak_ptr<GlRenderer> renderer;
};

}  // namespace engine
