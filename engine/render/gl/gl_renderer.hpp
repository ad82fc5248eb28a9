#pragma once
// The OpenGL 3.3 core renderer of the desktop window (it runs on the software renderer's 4.5 core
// profile as well): draws what the engine's render components describe, camera by camera, and the UI
// canvases over them.
//
// What a camera draws, in order: the sun's shadow map (see Shadows), its clear (a sky gradient for
// Skybox: the camera's background at the zenith fading to a paler horizon, or to the fog colour when
// fog is on), the active terrain when the camera sees its layer, the opaque renderers it saw, then
// the translucent ones far to near (water planes, and materials whose main colour has alpha below 1
// or whose queue is 3000 or more), then its image effects (see Image effects).
//
// Lights (Light components, searched for every 30 frames and when the sun is lost):
// - The sun is the first active directional light: its colour times its intensity, with the
//   world's ambient light (times ambient_intensity) and fog. A SkySystem that drives the sun turns
//   it and sets its intensity and the ambient light by the time of day. The sun's cookie (the
//   caustics a water casts under it) multiplies its light: the texture laid across the beam along
//   the light's right and up axes, one tile every cookie_size metres, repeating.
// - Point and spot lights light an object when its box lies within their range and they see its
//   layer (visible_layers): the brightest at the box, up to the quality's pixel_light_count (at most
//   four); the rest do not light it. Light falls off to nothing at the range; a spot's cone is
//   spot_angle wide, with a soft rim.
// Shadows: only the sun casts, into one map fitted around the part of the camera's view within the
// quality's shadow_distance (fading out at its edge), 1024 texels square (2048 past 60 m), none at
// ShadowQuality::Disable (the lowest levels). The light's shadows pick none, hard (one filtered
// look-up) or soft (four, wider; hard under HardOnly) and shadow_strength how dark they get.
// Mirror views (invert_culling) take no shadows. Renderers with cast_shadows draw into the map
// (skinned ones in their current pose, particles and translucent ones never); those with
// receive_shadows are darkened by it; the terrain receives.
// Image effects (engine/render/image_effect.hpp): when the camera has enabled effects, or the
// quality's anti_aliasing asks for 2 or more samples, the scene is drawn into a half-float image of
// the camera's pixel size (multisampled with that many samples, up to what the GL allows), the
// effects run over it in component order and the last image lands in the camera's viewport. A
// camera that clears depth only or nothing starts from what its destination holds. Bloom takes what
// lies above its threshold at half size, blurs it over its radius (pixels at 1080 rows) and adds it
// back times its intensity; edge smoothing follows the luminance edges and does nothing under
// multisampling; colour correction is ColorCorrectionEffect::apply per pixel; ScreenCopyEffect
// reads the image back where it stands in the list. Anti-aliasing and vsync (the window) follow
// the quality values from frame to frame.
// Textures: the quality's texture_quality is the top mip level drawn (1 half the resolution, 2 a
// quarter...); textures get mipmaps when it is above 0 or they filter trilinearly.
// Render targets: a camera with a target texture draws into it, with its own (possibly oblique)
// projection and view; invert_culling turns the front faces round for mirrored views; a material
// whose main texture is a render target samples what the camera drew last.
//
// Settings the renderer ignores, and why:
// - The cookie of point and spot lights: only the sun's is projected.
// - Shadows of point and spot lights, and a shadow mode on them: one map for the sun only; a point
//   light's six faces cost too much on the software renderer the game must run on.
// - The sun's visible_layers: the sun lights every layer (point and spot lights honour theirs).
// - The terrain casts no shadow (its hills would shade themselves with acne on every slope; it
//   receives).
// - QualityLevel::lod_bias: no mesh has levels of detail to choose between.
// - SceneLighting::reflection_intensity: nothing reflects the environment (no reflection probes or
//   sky maps); the water's reflection comes from its own material through a camera's texture.
// - AntiAliasingEffect::mode: both modes take the same edge smoothing.
// - Camera::depth_texture_mode's normals and motion vectors: nothing reads them.
// - Pixel lights past the count get no per-vertex fallback: they do not light the object.
//
// How things look:
// - MeshDrawer: its mesh, lit, in material slot 0's colours: "_Color1" (or "_Color", or white) is
//   the body, "_Color2" the underside (faces turned down), "_Color3" stripes across the object's
//   local z, "_Color4" the back (faces turned up); the unset ones play no part. The main texture
//   ("_BaseTexture") multiplies in where the mesh has texture coordinates.
// - SkinnedMeshDrawer: its skinned mesh, deformed on the GPU: every vertex is moved by up to four
//   bone matrices (bones[i]'s local_to_world times the mesh's bind_poses[i]), worked out once per
//   drawer per frame at its first draw and read by every camera after it. A drawer without a
//   skinned mesh, or whose mesh's bone numbers run past its bind poses, draws nothing. Its look comes
//   from material slot 0, by regions of the mesh's rest pose, so they stay on the body as it bends:
//   "_Color2" is the body (the legacy "_Color" when unset), "_Color1" the belly (faces turned down at
//   rest), "_Color3" a pattern of bands across the back and upper flanks along the body's v
//   coordinate, "_Color4" the dorsal ridge (faces turned straight up at rest); unset ones take
//   "_Color", else the body colour. The skin texture ("_MainTexture", else the main texture)
//   multiplies in by the mesh's UVs. The wound tint ("_Trans5", "_Alpth5", the larger of the two,
//   0..1) shifts the body toward a dark, mottled blood red. Bones the drawer lacks (a short or stale
//   bones list) hold their vertices at the rest pose under the drawer's own node.
//   Bone limit: the frame's bone matrices live in one buffer texture of at most
//   min(GL_MAX_TEXTURE_BUFFER_SIZE / 4, 65536) matrices; drawers past it are not drawn (logged once).
// - Debug view (set_debug_view; the window's F3): skinned drawers show their skeleton instead, a
//   capsule from every bone to its parent bone (the bones list, or every node below the root bone
//   when the list is empty), and the physics colliders (box, sphere, capsule) the camera's layers
//   see are drawn over the scene as translucent shapes, solid ones green, triggers yellow.
// - Terrain: a height-field mesh (at most 257 x 257 vertices, sampled evenly) with interpolated
//   normals, coloured by height within its own range and by slope (sand low, grass, rock on steep and
//   high ground, snow on top), greener and darker where detail (grass) layers are dense.
// - WaterPlane: a translucent plane with a highlight from the light. From shader level 301 of its
//   material (capped by ShaderGlobals::maximum_shader_level) it mirrors the scene: the material's
//   "_ReflectionTex" (the render target a reflection camera drew, sampled where the fragment lies on
//   screen) is blended in by the alpha of "_ReflectionColor", times its colour, more strongly at
//   grazing angles. From 501 with "WATER_VERTEX_DISPLACEMENT_ON" moving wave normals ruffle the light
//   and the image. Seen from below it shows no image. A target never samples itself. With
//   "WATER_EDGEBLEND_ON" and a camera whose depth_texture_mode keeps the depth (the scene then goes
//   into an image of its own, its opaque depth is copied before the translucent pass), the surface
//   fades out over the last metre and a half of water in front of the ground, with a pale rim.
// - UI: every graphic of every canvas the world's event system knows, canvases ordered as hit tests
//   order them (camera and world canvases first by camera depth, then screen overlays; sort order,
//   then the later canvas; hierarchy order inside one), images as coloured or textured quads with
//   their fill, texts from their font's atlas, group alpha, masks as scissor rectangles.
//
// Needs a current GL 3.3 core context with GLEW loaded; every call is main-thread only. Resources
// (mesh buffers, textures, render targets, font atlases) are uploaded when their version changes and
// released some frames after their owner is gone; the draw loop reuses its buffers.

#include <cstddef>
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
  int bones = 0;            // skeleton segments of the debug view
  int skinned_draws = 0;
  int bone_matrices = 0;    // bone matrices worked out (once per skinned drawer and frame)
  int bone_uploads = 0;     // writes into the bone buffer
  int mesh_uploads = 0;     // mesh buffers (re-)uploaded
  int colliders = 0;        // colliders drawn by the debug view
  int shadow_casters = 0;   // draws into the sun's shadow map
  int image_effects = 0;    // effect steps run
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

  // The debug view: skeletons and colliders instead of skinned bodies.
  void set_debug_view(bool on);
  bool debug_view() const;

  // The most bone matrices one frame's skinned drawers may use (0 before init).
  std::size_t bone_limit() const;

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
