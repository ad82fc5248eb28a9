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

namespace gl {

// Logs GL errors raised since the last check (debug builds; release builds skip the query).
void check(const char* where);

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
  std::weak_ptr<const Mesh> owner;
  void release();
  // Uploads the vertices and indices, growing the buffers when needed.
  void upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices);
};

struct TextureEntry {
  GLuint id = 0;
  std::uint64_t version = 0;
  bool uploaded = false;
  int width = 0, height = 0;
  std::weak_ptr<const Texture> owner;
};

struct TargetEntry {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  int format = -1;
  std::weak_ptr<const Texture> owner;
};

struct LitProgram {
  GLuint id = 0;
  GLint model = -1, normal_matrix = -1, view_proj = -1;
  GLint color1 = -1, color2 = -1, color3 = -1, color4 = -1, flags = -1, texture = -1;
  GLint camera_pos = -1, light_dir = -1, light_color = -1, ambient = -1;
  GLint fog_color = -1, fog = -1, fog_mode = -1, specular = -1;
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
  gl::LitProgram lit;
  gl::SkyProgram sky;
  gl::UiProgram ui;
  GLuint empty_vao = 0;
  GLuint white_texture = 0;
  gl::MeshBuffers unit_sphere, unit_cylinder, unit_plane;
  std::array<Renderer::Blob, 512> blobs;  // a renderer's blobs of the current draw

  std::unordered_map<const Mesh*, gl::MeshBuffers> meshes;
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

  Handle<Light> light;
  std::int64_t light_search_frame = -1000000;

  int screen_width = 0, screen_height = 0;
  std::int64_t frames = 0;
  GlFrameStats stats;

  // Scratch, reused every frame.
  std::vector<gl::Vertex> vertex_scratch;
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
  Light* find_light(World& world);
  void look_of(const Material* m, gl::SurfaceLook& look);
  void set_look(const gl::SurfaceLook& look);
  void draw_mesh(const gl::MeshBuffers& b, const Mat4& model);
  void draw_bone(Vec3 from, Vec3 to, float radius);
  void draw_skeleton(const SkinnedMeshDrawer& r);
  // Draws the renderer's blobs (particles) as shaded balls; false when it has none.
  bool draw_blobs(const Renderer& r);

  // --- UI (gl_ui.cpp) ---
  void draw_ui(World& world);
};

}  // namespace engine
