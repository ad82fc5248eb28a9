// The GL renderer's camera pass: clear or sky, terrain, opaque renderers (skinned bodies among them),
// translucent renderers and water, the debug view's colliders; screen and target read-back.

#include "engine/render/gl/gl_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_effect.hpp"
#include "engine/render/gl/gl_internal.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/scene/node.hpp"
#include "engine/terrain/terrain.hpp"

namespace engine {

namespace {

// Counted by the frames counter in begin_frame, so collect_garbage runs on frames 300, 600 and so
// on.
constexpr std::int64_t kGarbageInterval = 300;  // frames

struct Names {
  Name color1{"_Color1"}, color2{"_Color2"}, color3{"_Color3"}, color4{"_Color4"};
};
// The set is built on the first call and then shared, so look_of does not construct four names for
// each material.
const Names& names() {
  static const Names n;
  return n;
}

void set_color(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// Normals need the inverse transpose to stay perpendicular to a surface under uneven scale. With
// scale (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the tangent
// (1, -1, 0), which becomes (2, -1, 0). The result is not of unit length.
void normal_matrix(const Mat4& model, float out[9]) {
  Mat4 inv;
  // A model flattened by a zero scale has no inverse; its normals then pass through unchanged.
  if (!try_inverse(model, inv)) inv = Mat4::identity();
  // The inverse transpose of the upper 3x3, column-major.
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
  }
}

// Decides which pass of draw a renderer goes to; no material counts as opaque. The queue limit of
// 3000 is also the one shadow_pass uses to skip casters, but the alpha test is only here: queue
// 2000 with alpha 0.5 is blended and still casts a shadow.
bool translucent_material(const Material* m) {
  if (!m) return false;
  if (m->render_queue() >= 3000) return true;
  return m->has_color(Material::main_color_name()) && m->color().a < 0.999f;
}

}  // namespace

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  // A failed init has already released what it made, so only a ready renderer is released here.
  if (impl_->ready) impl_->release_all();
}

// Calling it again after success does nothing. The ready flag is set last, and draw, draw_ui and
// both read functions refuse to work until then. The error pointer may be null.
bool GlRenderer::init(std::string* error) {
  if (impl_->ready) return true;
  // Empties GL's queue of older errors, so they are not taken for errors of this init.
  while (glGetError() != GL_NO_ERROR) {
  }
  // GLEW fills this flag when it is initialised, so that must happen, with a current context,
  // before this call.
  if (!GLEW_VERSION_3_3) {
    if (error) *error = "OpenGL 3.3 is not available";
    return false;
  }
  if (!impl_->create_programs(error)) {
    // Frees whatever programs were made before the failure; ready stays false, so init can be
    // tried again.
    impl_->release_all();
    return false;
  }
  impl_->create_builtin_shapes();
  impl_->ready = true;
  gl::check("renderer init");
  return true;
}

const GlFrameStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::set_debug_view(bool on) { impl_->debug_view = on; }

bool GlRenderer::debug_view() const { return impl_->debug_view; }

std::size_t GlRenderer::bone_limit() const { return impl_->max_frame_bones; }

// Must run once a frame before any draw: it sets the size used by cameras without a target, frees
// the frame's bone space for reuse, and advances the frame number by which shadow_pass knows that
// its map is out of date.
void GlRenderer::begin_frame(int screen_width, int screen_height) {
  Impl& s = *impl_;
  s.screen_width = screen_width;
  s.screen_height = screen_height;
  s.stats = {};
  s.bones_used = 0;
  if (++s.frames % kGarbageInterval == 0) s.collect_garbage();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screen_width, screen_height);
  // glClear obeys the scissor box and the write masks, so state left by earlier passes must be
  // opened up first or parts of the screen would keep old contents.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Turns a material into the values set_look uploads. The look is reset first, so a null material
// gives the plain default and nothing carries over from an earlier object.
void GlRenderer::Impl::look_of(const Material* m, gl::SurfaceLook& look) {
  look = {};
  if (!m) return;
  const Names& n = names();
  if (m->has_color(n.color1)) {
    look.color1 = m->color(n.color1);
  } else if (m->has_color(Material::main_color_name())) {
    look.color1 = m->color();
  }
  // Having the colour is what sets the flag, not its value: a black _Color2 still turns the
  // underside on. The same holds for the next two colours.
  if (m->has_color(n.color2)) {
    look.color2 = m->color(n.color2);
    look.flags |= gl::SurfaceLook::kUnderside;
  }
  if (m->has_color(n.color3)) {
    look.color3 = m->color(n.color3);
    look.flags |= gl::SurfaceLook::kStripes;
  }
  if (m->has_color(n.color4)) {
    look.color4 = m->color(n.color4);
    look.flags |= gl::SurfaceLook::kBack;
  }
  if (auto tex = m->main_texture()) {
    // An id of 0 leaves the flag unset, and set_look then binds the white texture.
    if (const GLuint id = texture_id(tex)) {
      look.texture = id;
      look.flags |= gl::SurfaceLook::kTextured;
    }
  }
}

// Uniforms go to the program in use, so lit must be bound. That is why draw_water binds lit again
// before it returns.
void GlRenderer::Impl::set_look(const gl::SurfaceLook& look) {
  set_color(lit.color1, look.color1);
  set_color(lit.color2, look.color2);
  set_color(lit.color3, look.color3);
  set_color(lit.color4, look.color4);
  glUniform1i(lit.flags, look.flags);
  glUniform1f(lit.specular, look.specular);
  glActiveTexture(GL_TEXTURE0);
  // Something is bound every time, so an untextured object does not sample the texture of the one
  // before it.
  glBindTexture(GL_TEXTURE_2D, look.texture ? look.texture : white_texture);
}

// Expects lit to be in use, with set_object and set_look already called for this object. The
// vertex array carries the index buffer, so the null pointer means offset 0 in it.
void GlRenderer::Impl::draw_mesh(const gl::MeshBuffers& b, const Mat4& model) {
  float nm[9];
  normal_matrix(model, nm);
  glUniformMatrix4fv(lit.model, 1, GL_FALSE, model.m);
  glUniformMatrix3fv(lit.normal_matrix, 1, GL_FALSE, nm);
  glBindVertexArray(b.vao);
  glDrawElements(GL_TRIANGLES, b.index_count, GL_UNSIGNED_INT, nullptr);
  ++stats.draw_calls;
}

// Returns true when the renderer was drawn as blobs, which tells draw to leave out its mesh. Since
// draw asks this before it tests for translucency, blobs go into the opaque pass whatever the
// material. One choice of lights, made from the whole bounds, serves all the blobs.
bool GlRenderer::Impl::draw_blobs(const Renderer& r) {
  const int n = r.blobs(blobs);
  if (n == 0) return false;
  choose_lights(r.bounds(), r.node().layer(), r.receive_shadows);
  set_object(lit.frame);
  gl::SurfaceLook look;
  for (int i = 0; i < n; ++i) {
    const Renderer::Blob& b = blobs[static_cast<std::size_t>(i)];
    look.color1 = b.color;
    set_look(look);
    // The scale is the radius: a diameter of 3 gives 1.5 on each axis.
    draw_mesh(unit_sphere, Mat4::trs(b.position, Quat::identity(), Vec3::one() * (b.diameter * 0.5f)));
  }
  return true;
}

// Used by both the opaque and the translucent pass, which differ only in the blend and depth state
// that draw has set. A renderer of neither type, or one whose buffers are not available, draws
// nothing.
void GlRenderer::Impl::draw_renderer(const Renderer& r, const Material* m) {
  choose_lights(r.bounds(), r.node().layer(), r.receive_shadows);
  set_object(lit.frame);
  gl::SurfaceLook look;
  if (const auto* mr = dynamic_cast<const MeshDrawer*>(&r)) {
    if (const gl::MeshBuffers* b = mesh_buffers(mr->mesh())) {
      look_of(m, look);
      set_look(look);
      draw_mesh(*b, mr->transform().local_to_world());
    }
  } else if (const auto* sr = dynamic_cast<const SkinnedMeshDrawer*>(&r)) {
    // The debug view shows the skeleton in place of the skinned body.
    if (debug_view) {
      look_of(m, look);
      set_look(look);
      draw_skeleton(*sr);
    } else if (const gl::MeshBuffers* b = skinned_buffers(*sr)) {
      draw_skinned(*sr, *b, m);
    }
  }
}

// Runs inside the translucent loop with its own program, so it must leave lit bound and culling on
// for the renderers that follow it.
void GlRenderer::Impl::draw_water(const WaterPlane& w, const RenderTarget* target, float time) {
  static const Name kReflectionTex("_ReflectionTex"), kReflectionColor("_ReflectionColor");
  static const Name kWaves("WATER_VERTEX_DISPLACEMENT_ON"), kEdgeBlend("WATER_EDGEBLEND_ON");
  const Material* m = w.drawn_material(0);
  // The shader level chooses the look: a plain surface below 301, the mirror image from 301, and
  // moving waves on it from 501 when the material asks for displacement.
  int level = m ? m->shader_level() : 0;
  // A negative cap means no limit: level 600 stays 600 with a cap of -1, but becomes 300 with a
  // cap of 300 and so loses the reflection.
  if (const int cap = ShaderGlobals::instance().maximum_shader_level; cap >= 0) level = std::min(level, cap);
  GLuint image = 0;
  Color tint;
  if (m && level >= 301) {
    const std::shared_ptr<Texture> t = m->texture(kReflectionTex);
    // A reflection texture that is also the current target is left out, because GL does not define
    // reading from an image while drawing into it.
    if (t && t.get() != target) image = texture_id(t);
    tint = m->color(kReflectionColor);
  }
  // With an image, level 400 gives 1, and level 600 gives 2 if the waves keyword is on, otherwise
  // 1. An image is only looked up when there is a material, so m is not null where it is used
  // here.
  const int mode = !image ? 0 : (level >= 501 && m->is_keyword_enabled(kWaves) ? 2 : 1);
  // Soft edges need the material to ask and this camera pass to have kept the scene's depth.
  const bool edge = m && m->is_keyword_enabled(kEdgeBlend) && scene_depth_pass == camera_passes;
  const Color c = w.surface_color();
  glUseProgram(water.id);
  set_frame(water.frame);
  choose_lights(w.bounds(), w.node().layer(), w.receive_shadows);
  set_object(water.frame);
  glUniform4f(water.color, c.r, c.g, c.b, c.a);
  glUniform4f(water.reflection_color, tint.r, tint.g, tint.b, tint.a);
  glUniform1i(water.mode, mode);
  glUniform1f(water.time, time);
  glUniform1i(water.edge, edge ? 1 : 0);
  glUniformMatrix4fv(water.inv_projection, 1, GL_FALSE, inv_projection.m);
  // Texture units are shared by convention: 0 surface texture, 1 bones, 2 shadow map, 3
  // reflection, 4 cookie, 5 scene depth. Unused ones get the white texture, and unit 0 is made
  // active again for set_look.
  glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_2D, edge ? scene_depth_tex : white_texture);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, image ? image : white_texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, white_texture);
  GLint vp[4] = {0, 0, 1, 1};
  // Asked from GL because draw uses the camera's rectangle on the destination but starts at 0, 0
  // in an effect image.
  glGetIntegerv(GL_VIEWPORT, vp);
  glUniform4f(water.viewport, static_cast<float>(vp[0]), static_cast<float>(vp[1]), static_cast<float>(std::max(vp[2], 1)),
              static_cast<float>(std::max(vp[3], 1)));
  // The size is applied before the node's own transform, so it runs along the plane's local x and
  // z: size (10, 20) scales by (10, 1, 20).
  const Mat4 model = w.transform().local_to_world() * Mat4::scaling({w.size.x, 1.0f, w.size.y});
  float nm[9];
  normal_matrix(model, nm);
  glUniformMatrix4fv(water.model, 1, GL_FALSE, model.m);
  glUniformMatrix3fv(water.normal_matrix, 1, GL_FALSE, nm);
  glDisable(GL_CULL_FACE);  // seen from below too (a diving camera)
  glBindVertexArray(unit_plane.vao);
  glDrawElements(GL_TRIANGLES, unit_plane.index_count, GL_UNSIGNED_INT, nullptr);
  ++stats.draw_calls;
  glEnable(GL_CULL_FACE);
  glUseProgram(lit.id);
}

// Copies frame_values into the program that owns these locations, which must be in use. Each
// program keeps its own uniforms, so lit and water both need the call, after draw has filled the
// values.
void GlRenderer::Impl::set_frame(const gl::FrameLocations& at) const {
  const gl::FrameValues& f = frame_values;
  glUniformMatrix4fv(at.view_proj, 1, GL_FALSE, f.view_proj.m);
  glUniform3f(at.camera_pos, f.camera_pos.x, f.camera_pos.y, f.camera_pos.z);
  glUniform3f(at.ambient, f.ambient.x, f.ambient.y, f.ambient.z);
  glUniform3f(at.light_dir, f.light_dir.x, f.light_dir.y, f.light_dir.z);
  glUniform3f(at.light_color, f.light_color.x, f.light_color.y, f.light_color.z);
  glUniform3f(at.fog_color, f.fog_color.x, f.fog_color.y, f.fog_color.z);
  glUniform3f(at.fog, f.fog.x, f.fog.y, f.fog.z);
  glUniform1i(at.fog_mode, f.fog_mode);
  glUniform1i(at.shadow_mode, f.shadow_mode);
  glUniform1f(at.shadow_strength, f.shadow_strength);
  glUniformMatrix4fv(at.shadow_matrix, 1, GL_FALSE, f.shadow_matrix.m);
  glUniform2f(at.shadow_texel, f.shadow_texel.x, f.shadow_texel.y);
  glUniform1i(at.cookie, f.cookie);
  glUniform3f(at.cookie_u, f.cookie_u.x, f.cookie_u.y, f.cookie_u.z);
  glUniform3f(at.cookie_v, f.cookie_v.x, f.cookie_v.y, f.cookie_v.z);
}

// Draws one camera in a fixed order: shadow map, clear, terrain, opaque, kept depth, translucent,
// effects. begin_frame must have run, and the pointers in drawn must not be null. If the target
// has no buffers or the rectangle is empty, the pass stops early, though the camera is already
// counted and the shadow map may have been drawn.
void GlRenderer::draw(const Camera& camera, std::span<Renderer* const> drawn, RenderTarget* target,
                      const RenderRecord& record) {
  Impl& s = *impl_;
  if (!s.ready) return;
  ++s.stats.cameras;
  World& world = camera.world();
  const Mat4 view_proj = record.projection * record.world_to_camera;
  Mat4 cam_world;
  const Vec3 eye = try_inverse(record.world_to_camera, cam_world) ? cam_world.get_translation() : Vec3::zero();

  // --- lights and the sun's shadow map (drawn before the camera's target is bound) ---
  Light* sun = s.find_light(world);
  // Must follow find_light, which refreshes the list of lights that this reads.
  s.gather_lights(world);
  // A mirror view takes no shadows: the one map of the frame is fitted to the views on screen, and
  // fitting it to the mirrored view first would draw it twice.
  if (record.invert_culling) {
    // Only this pass goes without shadows; the frame's map and its stored mode stay as they are
    // for the other cameras.
    s.frame_values.shadow_mode = 0;
  } else {
    s.shadow_pass(world, sun, view_proj, eye, target == nullptr);
  }

  // --- target and viewport ---
  int tw = s.screen_width, th = s.screen_height;
  GLuint destination = 0;
  if (target) {
    gl::TargetEntry* t = s.target_for(*target, camera.target_texture());
    if (!t) return;
    destination = t->fbo;
    tw = t->width;
    th = t->height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, destination);
  const Rect pr = camera.pixel_rect();
  // Edges round outward and are then cut to the target. x 10.4 with width 100.2 covers pixels 10
  // to 111, so vw is 101; x -50 with width 30 gives 0 and 0, an empty rectangle that ends the
  // pass.
  const int vx = std::clamp(static_cast<int>(std::floor(pr.x)), 0, tw);
  const int vy = std::clamp(static_cast<int>(std::floor(pr.y)), 0, th);
  const int vw = std::clamp(static_cast<int>(std::ceil(pr.x + pr.width)), 0, tw) - vx;
  const int vh = std::clamp(static_cast<int>(std::ceil(pr.y + pr.height)), 0, th) - vy;
  if (vw <= 0 || vh <= 0) return;

  // The scene goes into an image of its own when effects follow it, it is multisampled or its
  // depth is kept (the image's depth buffer has a format the copy can match).
  image_effects(camera, s.effect_scratch);
  const int samples = s.scene_samples();
  const bool keep_depth = (camera.depth_texture_mode & Camera::kDepthTexture) != 0;
  gl::EffectBuffers* fx =
      !s.effect_scratch.empty() || samples > 1 || keep_depth ? s.effect_buffers_for(vw, vh, samples) : nullptr;
  if (fx) {
    // These two kinds keep the colours already on the destination, so those are copied into the
    // effect image before anything is drawn over them.
    if (camera.clear_kind() == ClearKind::DepthOnly || camera.clear_kind() == ClearKind::Nothing) {
      s.pull_destination(*fx, destination, vx, vy, vw, vh);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fx->samples > 1 ? fx->scene_fbo : fx->fbo[0]);
    glViewport(0, 0, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, vw, vh);
  } else {
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport but obeys the scissor; without it a camera covering part of the
    // screen would clear all of it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
  }
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_BLEND);

  const SceneLighting& settings = RenderSystem::of(world).settings();
  const Color bg = camera.background();

  // --- clear ---
  switch (camera.clear_kind()) {
    case ClearKind::Skybox: {
      glClear(GL_DEPTH_BUFFER_BIT);
      Mat4 inv;
      if (try_inverse(view_proj, inv)) {
        // With fog on, the horizon takes the fog's colour, so fogged distant objects blend into
        // the sky. Without it the background moves 55% toward white: a channel of 0.2 becomes
        // 0.64.
        const Color horizon = settings.fog ? settings.fog_color : lerp(bg, Color::white(), 0.55f);
        const Color ground = lerp(horizon, Color{0.35f, 0.33f, 0.3f, 1.0f}, 0.5f);
        // With the depth test off GL writes no depth either, so the sky leaves the cleared depth
        // untouched for the scene.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(s.sky.id);
        glUniformMatrix4fv(s.sky.inv_view_proj, 1, GL_FALSE, inv.m);
        glUniform3f(s.sky.zenith, bg.r, bg.g, bg.b);
        glUniform3f(s.sky.horizon, horizon.r, horizon.g, horizon.b);
        glUniform3f(s.sky.ground, ground.r, ground.g, ground.b);
        // The triangle has no vertex attributes, but a core profile still needs a vertex array
        // bound to draw.
        glBindVertexArray(s.empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++s.stats.draw_calls;
      } else {
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      break;
    }
    case ClearKind::SolidColor:
      glClearColor(bg.r, bg.g, bg.b, bg.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearKind::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearKind::Nothing:
      break;
  }

  // --- frame state of the lit program ---
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Set for every pass, since the shadow pass and the sky both turn culling off.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The engine's front faces wind clockwise; a mirrored view turns them round.
  glFrontFace(record.invert_culling ? GL_CCW : GL_CW);
  gl::FrameValues& f = s.frame_values;
  f.view_proj = view_proj;
  f.camera_pos = eye;
  const Color amb = settings.ambient_light * settings.ambient_intensity;
  f.ambient = {amb.r, amb.g, amb.b};
  if (Light* l = sun) {
    const Color lc = l->color * l->intensity;
    // Points from the surface toward the sun: light travelling (0, -1, 0) gives (0, 1, 0). Without
    // a sun the colour is black, so the direction has no effect.
    f.light_dir = -normalize(l->forward());
    f.light_color = {lc.r, lc.g, lc.b};
  } else {
    f.light_dir = Vec3::up();
    f.light_color = Vec3::zero();
  }
  // A directional sun's cookie lies across its beam, one tile every cookie_size metres, turning
  // with the light; other lights' cookies are not drawn.
  GLuint cookie = 0;
  if (Light* l = sun; l && l->cookie && l->kind == LightType::Directional) cookie = s.texture_id(l->cookie);
  f.cookie = cookie ? 1 : 0;
  if (cookie) {
    // Tiles per metre: a size of 10 gives 0.1, so 25 m along the axis spans 2.5 tiles. The lower
    // limit avoids a division by zero.
    const float per_tile = 1.0f / std::max(sun->cookie_size, 0.001f);
    f.cookie_u = sun->transform().right() * per_tile;
    f.cookie_v = sun->transform().up() * per_tile;
  }
  s.inv_projection = Mat4::identity();
  (void)try_inverse(record.projection, s.inv_projection);
  f.fog_color = {settings.fog_color.r, settings.fog_color.g, settings.fog_color.b};
  f.fog = {settings.fog_density, settings.fog_start, settings.fog_end};
  // -1 stands for no fog; otherwise the mode's own number is passed on.
  f.fog_mode = settings.fog ? static_cast<int>(settings.fog_mode) : -1;
  // Numbers this pass before anything is drawn, so that draw_water can tell this camera's kept
  // depth from an earlier one's.
  ++s.camera_passes;
  glUseProgram(s.lit.id);
  s.set_frame(s.lit.frame);
  glActiveTexture(GL_TEXTURE2);
  // The real map is first created inside shadow_pass, so without shadows the stand-by texture is
  // bound instead.
  glBindTexture(GL_TEXTURE_2D, f.shadow_mode != 0 ? s.shadow_map : s.no_shadow_map);
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_2D, cookie ? cookie : s.white_texture);
  glActiveTexture(GL_TEXTURE0);

  // --- terrain ---
  if (Terrain* terrain = Terrain::active(); terrain && &terrain->world() == &world &&
                                            terrain->node().active_in_hierarchy() &&
                                            camera.sees_layer(terrain->node().layer())) {
    if (const gl::MeshBuffers* b = s.terrain_buffers(*terrain)) {
      const Vec3 size = terrain->size();
      // The terrain's position is its lowest corner, so the box's centre lies half a size away:
      // size (200, 50, 200) at the origin gives the centre (100, 25, 100). One set of lights
      // serves the whole terrain.
      s.choose_lights(Bounds{terrain->position() + size * 0.5f, size * 0.5f}, terrain->node().layer(), true);
      s.set_object(s.lit.frame);
      s.set_look({});
      s.draw_mesh(*b, Mat4::translation(terrain->position()));
      s.stats.terrain_triangles += b->index_count / 3;
    }
  }

  // --- opaque ---
  s.translucent.clear();
  for (Renderer* r : drawn) {
    const Material* m = r->drawn_material(0);
    if (s.draw_blobs(*r)) continue;
    if (dynamic_cast<const WaterPlane*>(r) || translucent_material(m)) {
      // The squared distance sorts in the same order as the distance and saves a square root.
      s.translucent.emplace_back((r->bounds().center - eye).sqr_length(), r);
      continue;
    }
    s.draw_renderer(*r, m);
  }

  // What the water's soft edges read: the opaque scene's depth.
  if (keep_depth && fx && s.keep_scene_depth(fx->samples > 1 ? fx->scene_fbo : fx->fbo[0], vw, vh)) {
    // Marked after the opaque renderers and before any water, so the kept depth holds no
    // translucent surfaces.
    s.scene_depth_pass = s.camera_passes;
  }

  // --- translucent, far to near ---
  if (!s.translucent.empty() || s.debug_view) {
    std::sort(s.translucent.begin(), s.translucent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending does not thin out an opaque target: alpha 0.5
    // over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The depth test stays on, so opaque objects still hide these surfaces, but they do not hide
    // one another.
    glDepthMask(GL_FALSE);
    for (const auto& [d, r] : s.translucent) {
      (void)d;
      if (const auto* w = dynamic_cast<const WaterPlane*>(r)) {
        s.draw_water(*w, target, static_cast<float>(world.time().time));
      } else {
        s.draw_renderer(*r, r->drawn_material(0));
      }
    }
    if (s.debug_view) s.draw_colliders(camera);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  glBindVertexArray(0);
  // Turned off before the effects are finished, as the scissor box would also cut their drawing
  // and copying.
  glDisable(GL_SCISSOR_TEST);
  if (fx) s.finish_effects(*fx, destination, vx, vy, vw, vh);
  if (target) glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::check("camera pass");
}

void GlRenderer::draw_ui(World& world) {
  if (impl_->ready) impl_->draw_ui(world);
}

// Call it after drawing and before the buffers are swapped, since the back buffer's contents are
// undefined after a swap. An image that already has the right size is reused.
bool GlRenderer::read_screen(Image& out) {
  Impl& s = *impl_;
  if (!s.ready || s.screen_width <= 0 || s.screen_height <= 0) return false;
  if (out.width() != s.screen_width || out.height() != s.screen_height) out = Image(s.screen_width, s.screen_height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL's rows run bottom-up like the image's.
  glReadPixels(0, 0, s.screen_width, s.screen_height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels().data());
  auto px = out.pixels();
  // Every fourth byte is alpha; it is made opaque because clears and blending can leave other
  // values there.
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  gl::check("read screen");
  return true;
}

// Returns false for a target that has no framebuffer in the targets table. Unlike read_screen it
// keeps the alpha that was drawn.
bool GlRenderer::read_back(RenderTarget& target) {
  Impl& s = *impl_;
  if (!s.ready) return false;
  const auto it = s.targets.find(&target);
  if (it == s.targets.end() || !it->second.fbo) return false;
  const gl::TargetEntry& t = it->second;
  if (target.color().width() != t.width || target.color().height() != t.height) target.color() = Image(t.width, t.height);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, target.color().pixels().data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::check("read back");
  return true;
}

}  // namespace engine
