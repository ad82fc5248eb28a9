#pragma once
// Inside the GL renderer: GPU resource caches, shader programs and the renderer's state. Only the
// renderer's own sources include this.

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

class Mesh;
class Texture;
class Light;
class Terrain;
class UiGraphic;
class UiCanvas;
class Material;
class SkinnedMeshDrawer;
class Camera;
class ImageEffect;
class WaterPlane;
class RenderTarget;

namespace gl {

// The most bone matrices one frame's skinned drawers may use (the GL limit may be lower).
constexpr std::size_t kMaxFrameBones = 65536;

// Logs GL errors raised since the last check (debug builds; release builds skip the query).
void check(const char* where);

// (Re)makes `texture` a 24-bit depth texture of the size and attaches it to `fbo` (both made when
// 0) as its only buffer. `compare` makes it a shadow map (filtered depth comparisons), else plain
// nearest depth reads. Leaves framebuffer 0 bound; false when the framebuffer is incomplete.
bool make_depth_target(GLuint& fbo, GLuint& texture, int width, int height, bool compare);

// The same owner: compares control blocks, so a new object at a freed address is not taken for the old one.
template <class A, class B>
bool same_owner(const std::weak_ptr<A>& a, const std::shared_ptr<B>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
  Rgba8 color;
};

// A vertex of a skinned mesh: its rest place in mesh space and up to four bones that move it.
struct SkinVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
  std::uint16_t bone[4];
  float weight[4];
};

struct UiVertex {
  Vec3 position;
  Rgba8 color;
  Vec2 uv;
};

struct MeshBuffers {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
  std::size_t vertex_capacity = 0, index_capacity = 0;
  std::uint64_t version = 0;
  bool uploaded = false;
  // Skinned layout (SkinVertex: bones at location 4, weights at 5; no colour attribute, so a rigid
  // draw of it takes the constant white colour).
  bool skinned = false;
  bool has_uv = false;
  // Skinned only: the bones the mesh names (its bind poses); 0 when its weights are unusable.
  int bone_count = 0;
  std::weak_ptr<const Mesh> owner;
  void release();
  // Uploads the vertices and indices, growing the buffers when needed.
  void upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices);
  void upload(const std::vector<SkinVertex>& vertices, const std::vector<std::uint32_t>& indices);

 private:
  template <class V>
  void upload_data(const std::vector<V>& vertices, const std::vector<std::uint32_t>& indices, bool skin_layout);
};

struct TextureEntry {
  GLuint id = 0;
  std::uint64_t version = 0;
  bool uploaded = false;
  bool mipmapped = false;
  int quality = -1;  // the texture quality its sampling was set for
  int width = 0, height = 0;
  std::weak_ptr<const Texture> owner;
};

struct TargetEntry {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  int format = -1;
  std::weak_ptr<const Texture> owner;
};

// What every lit program takes once per camera.
struct FrameLocations {
  GLint view_proj = -1, camera_pos = -1, light_dir = -1, light_color = -1, ambient = -1;
  GLint fog_color = -1, fog = -1, fog_mode = -1;
  GLint shadow_mode = -1, shadow_strength = -1, shadow_matrix = -1, shadow_texel = -1, shadow_map = -1;
  GLint cookie = -1, cookie_u = -1, cookie_v = -1, cookie_map = -1;
  // Per object: its point and spot lights and whether it takes shadows.
  GLint light_count = -1, light_pos = -1, light_rgb = -1, light_spot = -1, receive = -1;
};

// The most point and spot lights one object is lit by (the pixel light count is clamped to it).
constexpr int kMaxObjectLights = 4;

// A point or spot light of the camera pass.
struct SceneLight {
  Vec3 position;
  float range = 0.0f;
  Vec3 rgb;            // colour times intensity
  Vec3 direction;      // spot: where the light travels
  float cos_half = -2.0f;  // spot: cosine of half the cone; -2 for a point light
  float brightness = 0.0f;
  int layers = -1;
};

// The lights chosen for the object being drawn.
struct ObjectLights {
  int count = 0;
  float pos[kMaxObjectLights * 4] = {};
  float rgb[kMaxObjectLights * 3] = {};
  float spot[kMaxObjectLights * 4] = {};
  int receive = 1;
};

// Depth-only programs of the shadow pass.
struct ShadowPrograms {
  GLuint rigid = 0, body = 0;
  GLint rigid_view_proj = -1, rigid_model = -1;
  GLint body_view_proj = -1, body_bones = -1, body_bone_base = -1;
};

struct LitProgram {
  GLuint id = 0;
  FrameLocations frame;
  GLint model = -1, normal_matrix = -1;
  GLint color1 = -1, color2 = -1, color3 = -1, color4 = -1, flags = -1, texture = -1;
  GLint specular = -1;
};

// Skinned bodies: bone matrices from a buffer texture, the body's colour regions and its wounds.
struct BodyProgram {
  GLuint id = 0;
  FrameLocations frame;
  GLint bones = -1, bone_base = -1;
  GLint color1 = -1, color2 = -1, color3 = -1, color4 = -1, flags = -1, texture = -1, wound = -1;
};

// The per-camera values of the frame uniforms.
struct FrameValues {
  Mat4 view_proj;
  Vec3 camera_pos, light_dir, light_color, ambient, fog_color, fog;
  int fog_mode = -1;
  int shadow_mode = 0;  // 0 none, 1 hard, 2 soft
  float shadow_strength = 0.0f;
  Mat4 shadow_matrix;
  Vec2 shadow_texel;  // map units per texel, normal offset in metres
  // The sun's cookie (texture unit 4): world to tile coordinates across the light.
  int cookie = 0;
  Vec3 cookie_u, cookie_v;
};

// An image-effect step: the source (unit 0), a second image (unit 1), the source's texel, values.
struct PostProgram {
  GLuint id = 0;
  GLint source = -1, extra = -1, texel = -1, params = -1, tint = -1;
};

struct PostPrograms {
  PostProgram copy, bright, blur, combine, smooth, color;
};

// Draws `source` (of the given size) through a post program into the bound framebuffer's viewport.
void post_draw(const PostProgram& p, GLuint source, int source_width, int source_height, GLuint extra = 0);

// The images of a camera's image-effect step at one size: the scene (multisampled when `samples`
// is above 1, then resolved into image 0), two images the effects pass between them, and two at
// half size for bloom.
struct EffectBuffers {
  int width = 0, height = 0, samples = 0;
  std::int64_t used_frame = 0;
  GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0;  // multisampled only
  GLuint depth = 0;                                        // image 0's depth when not multisampled
  GLuint fbo[2] = {}, tex[2] = {};
  GLuint half_fbo[2] = {}, half_tex[2] = {};
  int half_width = 0, half_height = 0;
  void release();
};

// Water surfaces: lit, with the mirror image of the scene from their material's reflection texture
// (sampled at the fragment's place on screen) and moving wave normals at the higher shader levels.
struct WaterProgram {
  GLuint id = 0;
  FrameLocations frame;
  GLint model = -1, normal_matrix = -1, viewport = -1, color = -1, reflection_color = -1, mode = -1, time = -1;
  GLint reflection = -1;
  GLint edge = -1, inv_projection = -1, scene_depth = -1;
};

struct SkyProgram {
  GLuint id = 0;
  GLint inv_view_proj = -1, zenith = -1, horizon = -1, ground = -1;
};

struct UiProgram {
  GLuint id = 0;
  GLint mvp = -1, mode = -1, texture = -1;
};

// How a material colours a lit surface (see gl_renderer.hpp).
struct SurfaceLook {
  Color color1 = Color::white();
  Color color2, color3, color4;
  int flags = 0;  // kUnderside | kStripes | kBack | kTextured
  GLuint texture = 0;
  float specular = 0.0f;
  static constexpr int kUnderside = 1, kStripes = 2, kBack = 4, kTextured = 8;
};

// How a material colours a skinned body (see gl_renderer.hpp): the resolved region colours.
struct BodyLook {
  Color belly, body, pattern, detail;
  GLuint texture = 0;
  float wound = 0.0f;
};

// A skinned drawer's bone matrices of the current frame: where they sit in the bone buffer.
struct SkinState {
  Handle<const SkinnedMeshDrawer> drawer;
  std::int64_t frame = -1;
  GLint base = 0;  // first matrix in the bone buffer
  int count = 0;
  bool missing_reported = false;
};

// One UI graphic of the frame, with what orders it.
struct UiItem {
  UiGraphic* graphic = nullptr;
  const UiCanvas* sorter = nullptr;  // the canvas whose sort order and serial decide
  const UiCanvas* root = nullptr;
  bool overlay = true;
  float camera_depth = 0.0f;
  int sort_order = 0;
  std::uint64_t serial = 0;
};

struct UiBatch {
  GLsizei first = 0;  // index offset
  GLsizei count = 0;
  GLuint texture = 0;
  int mode = 0;  // 0 plain, 1 texture colour, 2 texture coverage (text)
  bool scissor = false;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  int view = 0;  // index into ui_views
};

struct UiViewState {
  const UiCanvas* root = nullptr;
  Mat4 mvp;
  int vx = 0, vy = 0, vw = 0, vh = 0;
  bool depth_test = false;
};

}  // namespace gl

struct GlRenderer::Impl {
  bool ready = false;
  bool debug_view = false;
  gl::LitProgram lit;
  gl::BodyProgram body;
  gl::SkyProgram sky;
  gl::WaterProgram water;
  gl::UiProgram ui;
  GLuint empty_vao = 0;
  GLuint white_texture = 0;
  gl::MeshBuffers unit_sphere, unit_cylinder, unit_plane, unit_box;
  std::array<Renderer::Blob, 512> blobs;  // a renderer's blobs of the current draw

  std::unordered_map<const Mesh*, gl::MeshBuffers> meshes;

  // Bone matrices of the frame's skinned drawers, one run per drawer, in a buffer texture (four
  // RGBA32F texels per matrix, the columns). The CPU copy is reused from frame to frame.
  std::unordered_map<const SkinnedMeshDrawer*, gl::SkinState> skins;
  std::vector<Mat4> bone_scratch;
  GLuint bone_buffer = 0, bone_texture = 0;
  std::size_t bone_capacity = 0;  // matrices the GPU buffer holds
  std::size_t bones_used = 0;     // matrices written this frame
  std::size_t max_frame_bones = 0;
  bool bone_limit_reported = false;
  std::unordered_map<const Texture*, gl::TextureEntry> textures;
  std::unordered_map<const Texture*, gl::TargetEntry> targets;
  GLuint atlas = 0;  // the UI fonts' shared glyph atlas
  std::uint64_t atlas_version = 0;

  // The terrain drawn last, with what its mesh was built from.
  struct TerrainState {
    Handle<Terrain> terrain;
    gl::MeshBuffers buffers;
    std::vector<float> heights;
    std::vector<std::uint32_t> detail_rows;  // a checksum per detail row and layer
    int resolution = 0, detail_resolution = 0, detail_layers = 0;
    Vec3 size;
    int detail_cursor = 0;
    bool built = false;
  } terrain;

  Handle<Light> light;  // the sun: the first active directional light
  std::vector<Handle<Light>> lights;  // every light of the last search
  std::int64_t light_search_frame = -1000000;
  const World* light_world = nullptr;
  std::vector<gl::SceneLight> scene_lights;  // the point and spot lights of the camera pass
  gl::ObjectLights object_lights;
  int pixel_lights = 0;  // per object, this camera pass

  // Image effects and multisampling.
  gl::PostPrograms post;
  std::vector<std::unique_ptr<gl::EffectBuffers>> effect_buffers;
  std::vector<ImageEffect*> effect_scratch;
  GLint max_samples = 0;

  // The sun's shadow map.
  gl::ShadowPrograms shadow;
  GLuint shadow_fbo = 0, shadow_map = 0;
  int shadow_size = 0;
  std::int64_t shadow_frame = -1;  // the frame the map was drawn in
  const Light* shadow_sun = nullptr;
  bool shadow_for_screen = false;
  int shadow_frame_mode = 0;
  GLuint no_shadow_map = 0;  // a 1 x 1 depth texture bound while no map is drawn

  // The depth of the camera pass's opaque scene, for cameras that keep a depth texture (unit 5
  // while the water draws); `scene_depth_pass` is the camera pass it was copied in.
  GLuint scene_depth_fbo = 0, scene_depth_tex = 0;
  int scene_depth_width = 0, scene_depth_height = 0;
  std::int64_t scene_depth_pass = -1;
  Mat4 inv_projection;  // of the camera pass being drawn

  int screen_width = 0, screen_height = 0;
  std::int64_t frames = 0;
  // The frame uniforms of the camera being drawn; the body program takes them at its first use in
  // each camera pass.
  gl::FrameValues frame_values;
  std::int64_t camera_passes = 0, body_pass = -1;
  GlFrameStats stats;

  // Scratch, reused every frame.
  std::vector<gl::Vertex> vertex_scratch;
  std::vector<gl::SkinVertex> skin_scratch;
  std::vector<std::uint32_t> index_scratch;
  std::vector<std::pair<float, Renderer*>> translucent;
  std::vector<gl::UiItem> ui_items;
  std::vector<gl::UiVertex> ui_vertices;
  std::vector<std::uint32_t> ui_indices;
  std::vector<gl::UiBatch> ui_batches;
  std::vector<gl::UiViewState> ui_views;
  GLuint ui_vao = 0, ui_vbo = 0, ui_ibo = 0;
  std::size_t ui_vbo_capacity = 0, ui_ibo_capacity = 0;

  // --- resources (gl_resources.cpp) ---
  bool create_programs(std::string* error);
  void create_builtin_shapes();
  void release_all();
  // Frees the GPU copies of owners that are gone (every few hundred frames).
  void collect_garbage();
  gl::MeshBuffers* mesh_buffers(const std::shared_ptr<Mesh>& mesh);
  // The GL texture for a texture (uploaded or re-uploaded when its version moved on), 0 when none.
  GLuint texture_id(const std::shared_ptr<const Texture>& texture);
  gl::TargetEntry* target_for(const RenderTarget& target, const std::shared_ptr<const Texture>& owner);
  // The glyph atlas, uploaded again when glyphs were added.
  GLuint atlas_id();

  // --- terrain (gl_terrain.cpp) ---
  // Rebuilds the terrain mesh when the terrain, its heights or its detail layers changed.
  gl::MeshBuffers* terrain_buffers(Terrain& terrain);

  // --- scene (gl_renderer.cpp) ---
  void set_frame(const gl::FrameLocations& at) const;
  Light* find_light(World& world);

  // --- lights and shadows (gl_lighting.cpp) ---
  // The camera pass's point and spot lights, from the latest light search.
  void gather_lights(World& world);
  // Picks the object's lights (the brightest that reach its box and see its layer, up to the pixel
  // light count) and whether it takes shadows.
  void choose_lights(const Bounds& bounds, int layer, bool receive);
  void set_object(const gl::FrameLocations& at) const;
  // Draws the sun's shadow map for the camera's view and fills the frame's shadow values (mode 0
  // when no shadow is drawn).
  void shadow_pass(World& world, const Light* sun, const Mat4& view_proj, Vec3 eye, bool to_screen);
  bool create_shadow_resources(std::string* error);
  void release_shadow_resources();
  // Copies the depth of the scene image being drawn (`source`, vw x vh) into the scene depth
  // texture; false when it cannot be made.
  bool keep_scene_depth(GLuint source, int width, int height);

  // --- image effects (gl_effects.cpp) ---
  // The effect images of this size and sample count (made or reused; a few sizes are kept).
  gl::EffectBuffers* effect_buffers_for(int width, int height, int samples);
  void release_effect_buffers();
  // The samples a camera's scene is drawn with (the quality level's anti-aliasing; 0 for none).
  int scene_samples() const;
  // Runs the camera's image effects over the scene drawn into `fx` and puts the last image into
  // the destination's viewport.
  void finish_effects(gl::EffectBuffers& fx, GLuint destination, int vx, int vy, int vw, int vh);
  // Starts the scene of a camera that keeps what lies under it (depth-only or no clear): the
  // destination's pixels become the scene's background.
  void pull_destination(gl::EffectBuffers& fx, GLuint destination, int vx, int vy, int vw, int vh);
  void look_of(const Material* m, gl::SurfaceLook& look);
  void set_look(const gl::SurfaceLook& look);
  void draw_mesh(const gl::MeshBuffers& b, const Mat4& model);
  // Draws the renderer's blobs (particles) as shaded balls; false when it has none.
  bool draw_blobs(const Renderer& r);
  // Draws a mesh or skinned drawer in the current program state (the skinned body program is
  // switched to and back); water planes and blobs are drawn by the camera pass itself.
  void draw_renderer(const Renderer& r, const Material* m);
  // Draws a water plane with the water program (the lit program is current again afterwards); no
  // reflection is sampled from the target being drawn into.
  void draw_water(const WaterPlane& w, const RenderTarget* target, float time);

  // --- skinned bodies (gl_skin.cpp) ---
  // The buffers of the drawer's mesh when it can be drawn skinned, else null (nothing is drawn).
  const gl::MeshBuffers* skinned_buffers(const SkinnedMeshDrawer& r);
  // The drawer's bone matrices for this frame: computed and uploaded at its first draw in the
  // frame, reused by every later camera. -1 when the frame's bone buffer is full.
  GLint bone_base(const SkinnedMeshDrawer& r, const Mesh& mesh);
  void body_look_of(const Material* m, gl::BodyLook& look);
  void draw_skinned(const SkinnedMeshDrawer& r, const gl::MeshBuffers& b, const Material* m);

  // --- debug view (gl_debug.cpp) ---
  void draw_bone(Vec3 from, Vec3 to, float radius);
  void draw_skeleton(const SkinnedMeshDrawer& r);
  // The physics colliders (boxes, spheres, capsules) the camera sees, translucent.
  void draw_colliders(const Camera& camera);

  // --- UI (gl_ui.cpp) ---
  void draw_ui(World& world);
};

}  // namespace engine
