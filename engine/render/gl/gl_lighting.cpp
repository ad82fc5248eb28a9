// The GL renderer's lights and the sun's shadow map: which lights a camera pass has, which of them
// light each object, and the depth pass from the sun.

#include <algorithm>
#include <cmath>

#include "engine/render/gl/gl_internal.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/scene/node.hpp"

namespace engine {

namespace {

constexpr std::int64_t kLightSearchInterval = 30;  // frames between searches for new lights
constexpr float kShadowCasterReach = 100.0f;        // metres toward the sun that casters are looked for

bool usable(const Light* l) { return l && l->is_active_and_enabled(); }

}  // namespace

Light* GlRenderer::Impl::find_light(World& world) {
  const std::int64_t frame = world.time().frame_count;
  // New lights (and a lost sun) are looked for every interval, so a scene without a sun pays little.
  if (light_world != &world || frame - light_search_frame >= kLightSearchInterval || frame < light_search_frame) {
    light_search_frame = frame;
    light_world = &world;
    lights.clear();
    light.reset();
    for (Light* l : world.find_all<Light>()) {
      lights.emplace_back(l);
      if (!light && usable(l) && l->kind == LightType::Directional) light = l;
    }
  }
  Light* sun = light.get();
  return usable(sun) && sun->kind == LightType::Directional ? sun : nullptr;
}

void GlRenderer::Impl::gather_lights(World& world) {
  (void)world;
  scene_lights.clear();
  const int wanted = GraphicsQuality::instance().pixel_light_count;
  pixel_lights = std::clamp(wanted, 0, gl::kMaxObjectLights);
  if (pixel_lights == 0) return;
  for (const Handle<Light>& h : lights) {
    const Light* l = h.get();
    if (!usable(l) || l->kind == LightType::Directional || l->range <= 0.0f || l->intensity <= 0.0f) continue;
    gl::SceneLight s;
    s.position = l->transform().position();
    s.range = l->range;
    const Color c = l->color * l->intensity;
    s.rgb = {c.r, c.g, c.b};
    s.brightness = l->intensity * std::max({l->color.r, l->color.g, l->color.b});
    s.layers = l->visible_layers;
    if (l->kind == LightType::Spot) {
      s.direction = normalize(l->forward());
      s.cos_half = std::cos(std::clamp(l->spot_angle, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    }
    scene_lights.push_back(s);
  }
}

void GlRenderer::Impl::choose_lights(const Bounds& bounds, int layer, bool receive) {
  gl::ObjectLights& o = object_lights;
  o.count = 0;
  o.receive = receive ? 1 : 0;
  if (pixel_lights == 0 || scene_lights.empty()) return;
  // The brightest at the box: brightness over the squared distance, kept sorted in a short list.
  float score[gl::kMaxObjectLights];
  const gl::SceneLight* pick[gl::kMaxObjectLights];
  int n = 0;
  const unsigned bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
  for (const gl::SceneLight& s : scene_lights) {
    if ((static_cast<unsigned>(s.layers) & bit) == 0) continue;
    const float d2 = bounds.sqr_distance(s.position);
    if (d2 >= s.range * s.range) continue;
    const float v = s.brightness / (1.0f + d2);
    int at = n < pixel_lights ? n++ : pixel_lights;
    if (at == pixel_lights) {
      if (v <= score[pixel_lights - 1]) continue;
      at = pixel_lights - 1;
    }
    while (at > 0 && score[at - 1] < v) {
      score[at] = score[at - 1];
      pick[at] = pick[at - 1];
      --at;
    }
    score[at] = v;
    pick[at] = &s;
  }
  for (int i = 0; i < n; ++i) {
    const gl::SceneLight& s = *pick[i];
    float* p = o.pos + i * 4;
    p[0] = s.position.x, p[1] = s.position.y, p[2] = s.position.z, p[3] = s.range;
    float* c = o.rgb + i * 3;
    c[0] = s.rgb.x, c[1] = s.rgb.y, c[2] = s.rgb.z;
    float* d = o.spot + i * 4;
    d[0] = s.direction.x, d[1] = s.direction.y, d[2] = s.direction.z, d[3] = s.cos_half;
  }
  o.count = n;
}

void GlRenderer::Impl::set_object(const gl::FrameLocations& at) const {
  const gl::ObjectLights& o = object_lights;
  glUniform1i(at.light_count, o.count);
  if (o.count > 0) {
    glUniform4fv(at.light_pos, o.count, o.pos);
    glUniform3fv(at.light_rgb, o.count, o.rgb);
    glUniform4fv(at.light_spot, o.count, o.spot);
  }
  glUniform1i(at.receive, o.receive);
}

void GlRenderer::Impl::shadow_pass(World& world, const Light* sun, const Mat4& view_proj, Vec3 eye, bool to_screen) {
  gl::FrameValues& f = frame_values;
  // One map a frame serves every camera: drawn at the first camera pass, and again only for the
  // first pass onto the screen when a texture's camera drew it (the player's view gets its fit).
  if (shadow_frame == frames && shadow_sun == sun && (shadow_for_screen || !to_screen)) {
    f.shadow_mode = shadow_frame_mode;
    return;
  }
  shadow_frame = frames;
  shadow_sun = sun;
  shadow_for_screen = to_screen;
  shadow_frame_mode = 0;
  f.shadow_mode = 0;
  const GraphicsQuality& q = GraphicsQuality::instance();
  if (!sun || sun->shadows == ShadowKind::None || q.shadows == ShadowQuality::Disable || q.shadow_distance <= 0.0f ||
      sun->intensity <= 0.0f || sun->shadow_strength <= 0.0f) {
    return;
  }
  Mat4 inv;
  if (!try_inverse(view_proj, inv)) return;
  const int mode = sun->shadows == ShadowKind::Soft && q.shadows == ShadowQuality::All ? 2 : 1;
  // Texels of a few centimetres within 60 m; the farthest distances get the larger map.
  const int size = q.shadow_distance > 60.0f ? 2048 : 1024;

  // The part of the view within the shadow distance, and a sphere around it (its radius does not
  // change as the camera turns, so the map does not swim).
  Vec3 corners[8];
  Vec3 centre = Vec3::zero();
  for (int i = 0; i < 4; ++i) {
    const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f;
    const Vec3 near_p = inv.multiply_point({x, y, -1.0f});
    const Vec3 far_p = inv.multiply_point({x, y, 1.0f});
    const Vec3 ray = far_p - near_p;
    const float len = ray.length();
    const float reach = len > 0.0f ? std::min(1.0f, q.shadow_distance / len) : 0.0f;
    corners[i] = near_p;
    corners[4 + i] = near_p + ray * reach;
    centre += corners[i] + corners[4 + i];
  }
  centre = centre * 0.125f;
  float radius = 0.0f;
  for (const Vec3& c : corners) radius = std::max(radius, (c - centre).length());
  radius = std::max(std::ceil(radius), 1.0f);
  (void)eye;

  const Vec3 travel = normalize(sun->forward());
  const Vec3 up = std::abs(travel.y) > 0.99f ? Vec3::forward() : Vec3::up();
  // Snapped to whole texels in the light's view, so the map does not crawl as the camera moves.
  const Mat4 rot = Mat4::look_at(Vec3::zero(), travel, up);
  const float texel = 2.0f * radius / static_cast<float>(size);
  Vec3 lc = rot.multiply_point(centre);
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  Mat4 rot_inv;
  if (!try_inverse(rot, rot_inv)) return;
  centre = rot_inv.multiply_point(lc);
  const float back = radius + kShadowCasterReach;
  const Mat4 light_view = Mat4::look_at(centre - travel * back, centre, up);
  const Mat4 light_proj = Mat4::ortho(-radius, radius, -radius, radius, 0.0f, back + radius);
  const Mat4 light_vp = light_proj * light_view;

  // --- the map ---
  if (shadow_size != size) {
    const bool complete = gl::make_depth_target(shadow_fbo, shadow_map, size, size, true);
    if (!complete) return;
    shadow_size = size;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // thin and open meshes cast from both sides
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);

  bool rigid_bound = false, body_bound = false;
  for (Renderer* r : RenderSystem::of(world).renderers()) {
    if (!r || !r->cast_shadows || !r->is_active_and_enabled()) continue;
    if (dynamic_cast<const WaterPlane*>(r)) continue;
    const Material* m = r->drawn_material(0);
    if (m && m->render_queue() >= 3000) continue;
    const Bounds b = r->bounds();
    const Vec3 lp = light_view.multiply_point(b.center);
    const float er = b.extents.length();
    if (std::abs(lp.x) > radius + er || std::abs(lp.y) > radius + er || lp.z < -er || lp.z > back + radius + er) continue;
    if (const auto* mr = dynamic_cast<const MeshDrawer*>(r)) {
      const gl::MeshBuffers* mb = mesh_buffers(mr->mesh());
      if (!mb) continue;
      if (!rigid_bound) {
        glUseProgram(shadow.rigid);
        glUniformMatrix4fv(shadow.rigid_view_proj, 1, GL_FALSE, light_vp.m);
        rigid_bound = true;
        body_bound = false;
      }
      glUniformMatrix4fv(shadow.rigid_model, 1, GL_FALSE, mr->transform().local_to_world().m);
      glBindVertexArray(mb->vao);
      glDrawElements(GL_TRIANGLES, mb->index_count, GL_UNSIGNED_INT, nullptr);
      ++stats.shadow_casters;
    } else if (const auto* sr = dynamic_cast<const SkinnedMeshDrawer*>(r)) {
      const gl::MeshBuffers* mb = skinned_buffers(*sr);
      if (!mb) continue;
      const GLint base = bone_base(*sr, *sr->mesh());
      if (base < 0) continue;
      if (!body_bound) {
        glUseProgram(shadow.body);
        glUniformMatrix4fv(shadow.body_view_proj, 1, GL_FALSE, light_vp.m);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_BUFFER, bone_texture);
        glActiveTexture(GL_TEXTURE0);
        body_bound = true;
        rigid_bound = false;
      }
      glUniform1i(shadow.body_bone_base, base);
      glBindVertexArray(mb->vao);
      glDrawElements(GL_TRIANGLES, mb->index_count, GL_UNSIGNED_INT, nullptr);
      ++stats.shadow_casters;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);

  // World to map space: the light's clip space moved into 0..1.
  Mat4 to_unit = Mat4::translation({0.5f, 0.5f, 0.5f}) * Mat4::scaling({0.5f, 0.5f, 0.5f});
  f.shadow_matrix = to_unit * light_vp;
  f.shadow_mode = mode;
  shadow_frame_mode = mode;
  f.shadow_strength = std::clamp(sun->shadow_strength, 0.0f, 1.0f);
  f.shadow_texel = {1.0f / static_cast<float>(size), texel * 1.5f};
  gl::check("shadow pass");
}

}  // namespace engine
