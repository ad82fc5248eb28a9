// Skinned bodies in the GL renderer: the frame's bone matrices, the body look and the skinned draw.

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/render/gl/gl_internal.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"

namespace engine {

namespace {

struct BodyNames {
  Name color1{"_Color1"}, color2{"_Color2"}, color3{"_Color3"}, color4{"_Color4"};
  Name skin{"_MainTexture"}, wound_a{"_Trans5"}, wound_b{"_Alpth5"};
};
// Built on the first call and shared from then on, so looking up a look does not construct the
// names again.
const BodyNames& body_names() {
  static const BodyNames n;
  return n;
}

void set_color(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

}  // namespace

// Returns null unless the mesh and its GL buffers are both skinned and the buffers count at least
// one bone.
const gl::MeshBuffers* GlRenderer::Impl::skinned_buffers(const SkinnedMeshDrawer& r) {
  const std::shared_ptr<Mesh>& mesh = r.mesh();
  if (!mesh || !mesh->skinned()) return nullptr;
  const gl::MeshBuffers* b = mesh_buffers(mesh);
  return b && b->skinned && b->bone_count > 0 ? b : nullptr;
}

// Returns the index of the drawer's first matrix in the frame's shared bone buffer, or -1 when
// they do not fit. The first call in a frame computes and uploads the matrices; later calls with
// the same bone count reuse that base.
GLint GlRenderer::Impl::bone_base(const SkinnedMeshDrawer& r, const Mesh& mesh) {
  gl::SkinState& state = skins[&r];
  // Entries are keyed by address, so one whose handle does not match this drawer is reset before
  // its cached base or warning flag is used.
  if (state.drawer.get() != &r) state = {.drawer = &r};
  const int count = static_cast<int>(mesh.bind_poses.size());
  if (state.frame == frames && state.count == count) return state.base;

  const auto n = static_cast<std::size_t>(count);
  if (bones_used + n > max_frame_bones) {
    if (!bone_limit_reported) {
      log_warning("GL renderer: the frame's skinned drawers need more than {} bone matrices; the ones past the "
                  "limit are not drawn",
                  max_frame_bones);
    }
    bone_limit_reported = true;
    // bones_used has not moved, so a later drawer with fewer bones can still fit this frame.
    return -1;
  }
  glBindBuffer(GL_TEXTURE_BUFFER, bone_buffer);
  const bool grow = bones_used + n > bone_capacity;
  // With capacity 256, 240 bones used and 40 more needed, 280 does not fit, so the capacity
  // doubles to 512, or to max_frame_bones if that is lower.
  if (grow) {
    // Everything written this frame goes up again with the larger store.
    bone_capacity = std::min(std::max({bone_capacity * 2, bones_used + n, std::size_t{256}}), max_frame_bones);
    bone_scratch.resize(bone_capacity);
  } else if (bones_used == 0) {
    // A fresh store for the frame, so the driver need not wait for the last frame's draws.
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bone_capacity * sizeof(Mat4)), nullptr, GL_STREAM_DRAW);
  }

  // Bones the drawer lacks stay at rest under the drawer's node.
  const Mat4 rest = r.transform().local_to_world();
  // Taken only after the resize, which may move the storage. The resize keeps the matrices written
  // earlier this frame.
  Mat4* out = bone_scratch.data() + bones_used;
  bool missing = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Node* bone = i < r.bones.size() ? r.bones[i].get() : nullptr;
    if (bone) {
      // The bind pose takes a vertex from mesh space to bone space, and the bone's matrix then
      // takes it to world space.
      out[i] = bone->transform().local_to_world() * mesh.bind_poses[i];
    } else {
      out[i] = rest;
      missing = true;
    }
  }
  if (missing && !state.missing_reported) {
    log_warning("GL renderer: the skinned drawer on '{}' lacks bones its mesh '{}' names; their vertices stay at rest",
                r.node().name(), mesh.name);
    state.missing_reported = true;
  }
  if (grow) {
    // Uploads from the start of the scratch array, so bases already handed out this frame stay
    // valid in the new store.
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bone_capacity * sizeof(Mat4)), bone_scratch.data(),
                 GL_STREAM_DRAW);
  } else {
    glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(bones_used * sizeof(Mat4)),
                    static_cast<GLsizeiptr>(n * sizeof(Mat4)), out);
  }
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
  state.frame = frames;
  state.count = count;
  state.base = static_cast<GLint>(bones_used);
  bones_used += n;
  stats.bone_matrices += count;
  ++stats.bone_uploads;
  return state.base;
}

// Fills the look from the material; with a null material every color is white and there is no
// texture.
void GlRenderer::Impl::body_look_of(const Material* m, gl::BodyLook& look) {
  look = {};
  Color legacy = Color::white();
  bool has_legacy = false;
  if (m && m->has_color(Material::main_color_name())) {
    legacy = m->color();
    has_legacy = true;
  }
  const BodyNames& n = body_names();
  look.body = m && m->has_color(n.color2) ? m->color(n.color2) : legacy;
  // Missing colors take the main color if there is one, else the body color. With only _Color2 set
  // to red, all four are red; with a grey main color as well, the body is red and the rest grey.
  const Color fallback = has_legacy ? legacy : look.body;
  look.belly = m && m->has_color(n.color1) ? m->color(n.color1) : fallback;
  look.pattern = m && m->has_color(n.color3) ? m->color(n.color3) : fallback;
  look.detail = m && m->has_color(n.color4) ? m->color(n.color4) : fallback;
  if (!m) return;
  std::shared_ptr<Texture> skin = m->texture(n.skin);
  if (!skin) skin = m->main_texture();
  if (skin) look.texture = texture_id(skin);
  // The two wound properties are alternatives, and the larger one wins.
  look.wound = std::max(m->get_float(n.wound_a), m->get_float(n.wound_b));
}

void GlRenderer::Impl::draw_skinned(const SkinnedMeshDrawer& r, const gl::MeshBuffers& b, const Material* m) {
  const std::shared_ptr<Mesh>& mesh = r.mesh();
  const GLint base = bone_base(r, *mesh);
  // A negative base means the bones did not fit, so the draw is skipped before any GL state
  // changes.
  if (base < 0) return;
  gl::BodyLook look;
  body_look_of(m, look);
  glUseProgram(body.id);
  // Per-frame uniforms stay in the program, so they are set once per camera pass, at its first
  // skinned draw.
  if (body_pass != camera_passes) {
    set_frame(body.frame);
    body_pass = camera_passes;
  }
  set_object(body.frame);
  glUniform1i(body.bone_base, base);
  set_color(body.color1, look.belly);
  set_color(body.color2, look.body);
  set_color(body.color3, look.pattern);
  set_color(body.color4, look.detail);
  // Bit 0 marks a skin texture and bit 1 mesh UVs, so a body with both gets 3.
  glUniform1i(body.flags, (look.texture ? 1 : 0) | (b.has_uv ? 2 : 0));
  glUniform1f(body.wound, look.wound);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_BUFFER, bone_texture);
  glActiveTexture(GL_TEXTURE0);
  // Unit 0 always gets a texture, white when the look has none.
  glBindTexture(GL_TEXTURE_2D, look.texture ? look.texture : white_texture);
  glBindVertexArray(b.vao);
  glDrawElements(GL_TRIANGLES, b.index_count, GL_UNSIGNED_INT, nullptr);
  ++stats.draw_calls;
  ++stats.skinned_draws;
  // Makes the lit program current again, so uniforms set after this call do not go to the body
  // program.
  glUseProgram(lit.id);
}

}  // namespace engine
