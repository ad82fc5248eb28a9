// The GL renderer's UI pass: every graphic of the world's canvases in draw order, batched by view,
// texture and clip rectangle into one streamed vertex buffer.

#include <algorithm>
#include <cmath>

#include "engine/render/camera.hpp"
#include "engine/render/gl/gl_internal.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_font.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_mask.hpp"
#include "engine/ui/ui_text.hpp"

namespace engine {

namespace {

// The camera a root canvas is seen through, or null for the screen (as the event system decides).
const Camera* canvas_camera(const UiCanvas& root) {
  if (root.render_mode() == UiRenderMode::ScreenOverlay) return nullptr;
  // A camera on an inactive node counts as no camera: a world canvas then falls back to the main
  // camera, and the remaining mode is treated like an overlay.
  if (const Camera* c = root.camera(); c && c->node().active_in_hierarchy()) return c;
  return root.render_mode() == UiRenderMode::World ? Camera::main() : nullptr;
}

// Draw order: the reverse of the hit tests' topmost-first order.
bool draws_before(const gl::UiItem& a, const gl::UiItem& b) {
  // Overlays come after everything seen through a camera. The later tests only break ties: camera
  // depth, then sort order, then the root's serial, which keeps two roots with equal order from
  // interleaving, then the node order within one root.
  if (a.overlay != b.overlay) return b.overlay;
  if (a.camera_depth != b.camera_depth) return a.camera_depth < b.camera_depth;
  if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
  if (a.root != b.root) return a.root->serial() < b.root->serial();
  return UiEvents::drawn_before(a.graphic->node(), b.graphic->node());
}

// Scales each channel and rounds to nearest: 255 * 0.5 gives 128. The clamp keeps the product
// within a byte, so a factor of 1.5 acts as 1 and cannot brighten.
Rgba8 multiply(Rgba8 c, Color k) {
  auto ch = [](std::uint8_t v, float f) {
    const float x = static_cast<float>(v) * clamp01(f);
    return static_cast<std::uint8_t>(std::lround(x));
  };
  return {ch(c.r, k.r), ch(c.g, k.g), ch(c.b, k.b), ch(c.a, k.a)};
}

// Only a mask on the graphic's own node counts, and only while it is active; graphics on child
// nodes are not hidden by this test.
bool hides_own_graphic(const Node& n) {
  const UiMask* m = n.get_component<UiMask>();
  return m && m->is_active_and_enabled() && !m->show_mask_graphic();
}

}  // namespace

// Collects the visible graphics, sorts them, builds their meshes, merges neighbours into batches,
// then uploads and draws everything at once. GL buffers and draw state are left alone until there
// is at least one batch. The batches refer to views and index ranges by position, so the scratch
// lists must stay unchanged until the draw loop ends.
void GlRenderer::Impl::draw_ui(World& world) {
  UiEvents* events = world.system<UiEvents>();
  if (!events) return;

  // --- what draws, in order ---
  ui_items.clear();
  for (UiGraphic* g : events->graphics()) {
    if (!g->is_active_and_enabled()) continue;
    UiCanvas* c = g->canvas();
    if (!c || !c->is_active_and_enabled()) continue;
    if (hides_own_graphic(g->node())) continue;
    if (g->draw_color().a <= 0.0f) continue;
    const UiCanvas* root = c->root_canvas();
    const Camera* cam = canvas_camera(*root);
    // The sort keys are copied into the item here. Without a camera the item is marked as overlay
    // and its depth is 0.
    ui_items.push_back({g, c, root, cam == nullptr, cam ? cam->depth() : 0.0f, c->effective_sort_order(), root->serial()});
  }
  if (ui_items.empty()) return;
  std::sort(ui_items.begin(), ui_items.end(), draws_before);

  // Meshes first: building a text's mesh may add glyphs to the atlas, which is uploaded after. A
  // text whose glyphs made the atlas start over voids the texts built before it: they rebuild.
  for (int pass = 0; pass < 2; ++pass) {
    // The loop stops after one pass if the atlas kept its generation, and after the second in
    // either case.
    const std::uint64_t generation = UiFont::atlas_generation();
    for (const gl::UiItem& it : ui_items) it.graphic->mesh();
    if (UiFont::atlas_generation() == generation) break;
  }

  // --- vertices and batches ---
  ui_vertices.clear();
  ui_indices.clear();
  ui_batches.clear();
  ui_views.clear();
  const Vec2 screen{static_cast<float>(screen_width), static_cast<float>(screen_height)};
  for (const gl::UiItem& it : ui_items) {
    UiGraphic& g = *it.graphic;
    const UiMesh& mesh = g.mesh();
    if (mesh.indices.empty()) continue;

    // The view of the item's root canvas (one per root, in first-use order).
    int view = -1;
    for (std::size_t v = 0; v < ui_views.size(); ++v) {
      // The views are searched by root, so graphics of one canvas tree share a view index and can
      // share a batch.
      if (ui_views[v].root == it.root) view = static_cast<int>(v);
    }
    if (view < 0) {
      gl::UiViewState vs;
      vs.root = it.root;
      const UiView uv = it.root->view();
      if (uv.overlay) {
        // Maps screen pixels straight to clip space with the origin at the bottom left; the wide
        // depth range keeps elements moved along z from being clipped.
        vs.mvp = Mat4::ortho(0.0f, screen.x, 0.0f, screen.y, -100000.0f, 100000.0f);
        vs.vx = vs.vy = 0;
        vs.vw = screen_width;
        vs.vh = screen_height;
      } else {
        vs.mvp = uv.world_to_clip;
        vs.vx = static_cast<int>(std::floor(uv.pixel_rect.x));
        vs.vy = static_cast<int>(std::floor(uv.pixel_rect.y));
        vs.vw = static_cast<int>(std::lround(uv.pixel_rect.width));
        vs.vh = static_cast<int>(std::lround(uv.pixel_rect.height));
        vs.depth_test = true;
      }
      view = static_cast<int>(ui_views.size());
      ui_views.push_back(vs);
    }

    gl::UiBatch batch;
    batch.view = view;
    if (dynamic_cast<const UiText*>(&g)) {
      batch.texture = atlas_id();
      if (!batch.texture) continue;  // a font without outlines has nothing to show
      batch.mode = 2;
    } else if (auto tex = g.main_texture()) {
      batch.texture = texture_id(tex);
      // A texture that yields no GL name falls back to mode 0, and the draw loop then binds the
      // white texture.
      batch.mode = batch.texture ? 1 : 0;
    }
    Rect clip;
    if (ui_clip_rect(g.node(), clip)) {
      batch.scissor = true;
      // Rounded outwards so that partly covered pixels stay inside: from 10.4 to 20.2 gives sx =
      // 10 and sw = 21 - 10 = 11. Negative sizes become 0, as glScissor rejects them, and an empty
      // clip skips the graphic before it adds vertices.
      batch.sx = static_cast<int>(std::floor(clip.xmin()));
      batch.sy = static_cast<int>(std::floor(clip.ymin()));
      batch.sw = std::max(0, static_cast<int>(std::ceil(clip.xmax())) - batch.sx);
      batch.sh = std::max(0, static_cast<int>(std::ceil(clip.ymax())) - batch.sy);
      if (batch.sw == 0 || batch.sh == 0) continue;
    }

    // Position and tint are applied on the CPU, so graphics with different transforms and colours
    // can still go into one draw call.
    const Mat4 to_world = g.transform().local_to_world();
    const Color tint = g.draw_color();
    // Taken before the vertices are added: with 8 already present, the mesh's index 2 becomes 10.
    const auto base = static_cast<std::uint32_t>(ui_vertices.size());
    for (const UiVertex& v : mesh.vertices) {
      ui_vertices.push_back({to_world.multiply_point3x4(v.position), multiply(v.color, tint), v.uv});
    }
    batch.first = static_cast<GLsizei>(ui_indices.size());
    for (std::uint32_t i : mesh.indices) {
      if (i < mesh.vertices.size()) ui_indices.push_back(base + i);
    }
    // Whole triangles only, should a bad index have been dropped.
    ui_indices.resize(static_cast<std::size_t>(batch.first) + (ui_indices.size() - static_cast<std::size_t>(batch.first)) / 3 * 3);
    // Counted after the trim, so 7 surviving indices give a count of 6. A graphic left with none
    // adds no batch, and its vertices stay in the buffer unused.
    batch.count = static_cast<GLsizei>(ui_indices.size()) - batch.first;
    if (batch.count == 0) continue;
    ++stats.ui_graphics;

    if (!ui_batches.empty()) {
      // Only the last batch is a candidate, because joining an earlier one would change the draw
      // order: textures A, B, A need three batches.
      gl::UiBatch& last = ui_batches.back();
      const bool same = last.view == batch.view && last.texture == batch.texture && last.mode == batch.mode &&
                        last.scissor == batch.scissor &&
                        (!batch.scissor || (last.sx == batch.sx && last.sy == batch.sy && last.sw == batch.sw && last.sh == batch.sh));
      if (same && last.first + last.count == batch.first) {
        last.count += batch.count;
        continue;
      }
    }
    ui_batches.push_back(batch);
  }
  if (ui_batches.empty()) return;

  // --- upload ---
  glBindVertexArray(ui_vao);
  // The array buffer binding is not part of a vertex array object, so it is set here; the index
  // buffer binding is, and comes with ui_vao.
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  const std::size_t vbytes = ui_vertices.size() * sizeof(gl::UiVertex);
  const std::size_t ibytes = ui_indices.size() * sizeof(std::uint32_t);
  if (vbytes > ui_vbo_capacity) {
    // At least doubles, so slow growth does not reallocate every frame: a capacity of 1000 becomes
    // 2000 for 1100 bytes and 5000 for 5000.
    ui_vbo_capacity = std::max(vbytes, ui_vbo_capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vbo_capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), ui_vertices.data());
  if (ibytes > ui_ibo_capacity) {
    ui_ibo_capacity = std::max(ibytes, ui_ibo_capacity * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_ibo_capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), ui_indices.data());

  // --- draw ---
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(ui.id);
  // With culling off, mirrored graphics and canvases seen from behind still draw.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one so that coverage adds up: 0.5 over 0.5 gives 0.75,
  // where the colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Graphics often lie in one plane and rely on draw order, so they may be tested against the
  // scene's depth but do not write their own.
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  int bound_view = -1;
  for (const gl::UiBatch& b : ui_batches) {
    // Starting from -1 makes the first batch set its view; later ones do so only when the view
    // changes.
    if (b.view != bound_view) {
      const gl::UiViewState& v = ui_views[static_cast<std::size_t>(b.view)];
      glViewport(v.vx, v.vy, v.vw, v.vh);
      glUniformMatrix4fv(ui.mvp, 1, GL_FALSE, v.mvp.m);
      if (v.depth_test) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
      } else {
        glDisable(GL_DEPTH_TEST);
      }
      bound_view = b.view;
    }
    if (b.scissor) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(b.sx, b.sy, b.sw, b.sh);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glUniform1i(ui.mode, b.mode);
    glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : white_texture);
    // The last argument is a byte offset into the index buffer: a first index of 6 becomes 24.
    glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.first) * sizeof(std::uint32_t)));
    ++stats.draw_calls;
    ++stats.ui_batches;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  // Depth writes must be back on before the next depth clear, since glClear obeys the mask.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glViewport(0, 0, screen_width, screen_height);
  gl::check("ui pass");
}

}  // namespace engine
