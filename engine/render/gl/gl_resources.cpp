// GPU resources of the GL renderer: shader programs, built-in shapes, and the caches of mesh
// buffers, textures, render targets and font atlases.

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "engine/core/log.hpp"
#include "engine/render/gl/gl_internal.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_font.hpp"

namespace engine {

namespace gl {

// Makes, caches and frees the GL objects the renderer draws with, so it needs a current context
// throughout. create_programs and create_builtin_shapes make the fixed set; during drawing,
// mesh_buffers, texture_id, target_for and atlas_id turn an engine asset into a GL name and upload
// again when its version or format has moved on. Cache entries are keyed by the asset's address
// and hold its owner weakly, so collect_garbage can tell which have died, and release_all frees
// everything. Mesh conversions share the scratch vectors, and several functions change the current
// texture or framebuffer binding, which callers must allow for.
void check(const char* where) {
#ifndef NDEBUG
  // glGetError hands out one recorded error per call, so the loop runs until none is left. An
  // error left over from earlier calls is logged under this place's name: `where` tells only that
  // it happened before this point and after the previous check.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    log_error("GL error 0x{:04x} in {}", static_cast<unsigned>(e), where);
  }
#else
  (void)where;
#endif
}

// Non-zero names passed in are reused and only their storage is made anew, which is how a change
// of size works. On return no 2D texture is bound on the active unit and framebuffer 0 is bound,
// so a caller in the middle of a pass must bind its own again, as keep_scene_depth does. False
// leaves the names set; freeing them stays with the caller.
bool make_depth_target(GLuint& fbo, GLuint& texture, int width, int height, bool compare) {
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (!texture) glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  // A compared look-up may blend the pass or fail results of neighbouring texels, which gives
  // softer shadow edges. Raw depth must not be blended: halfway between a near leg and the far
  // ground lies a depth where there is no surface.
  const GLint filter = compare ? GL_LINEAR : GL_NEAREST;
  for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) glTexParameteri(GL_TEXTURE_2D, p, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
  // A look-up gives 1 (lit) when the reference depth is at most the stored one, that is, when
  // nothing nearer to the light was drawn there.
  if (compare) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  // There is no colour attachment, and GL 3.3 calls a framebuffer incomplete when its draw or read
  // buffer names a missing one. Both settings belong to the framebuffer object, so they are made
  // while it is bound and before the status check.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

// Every name is zeroed after its delete, so a second call does nothing, and the zero capacities
// make the next upload allocate afresh. The owner, version and bone count are left as they were;
// `uploaded` being false is what makes mesh_buffers fill the entry again.
void MeshBuffers::release() {
  if (ibo) glDeleteBuffers(1, &ibo);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (vao) glDeleteVertexArrays(1, &vao);
  vao = vbo = ibo = 0;
  index_count = 0;
  vertex_capacity = index_capacity = 0;
  uploaded = false;
}

// The vertex type picks the layout: Vertex brings a colour at attribute 3, SkinVertex brings bone
// numbers and weights at 4 and 5. Position, normal and texture coordinates sit at 0 to 2 in both,
// which is what lets kMeshVertex serve rigid and skinned programs alike.
void MeshBuffers::upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices) {
  upload_data(vertices, indices, false);
}

void MeshBuffers::upload(const std::vector<SkinVertex>& vertices, const std::vector<std::uint32_t>& indices) {
  upload_data(vertices, indices, true);
}

// The first call builds the vertex array and its attribute layout; later calls only replace the
// data. The buffers grow when needed and otherwise keep their size, and since glBufferData keeps
// the buffer's name, the recorded attribute pointers stay valid after growing.
template <class V>
void MeshBuffers::upload_data(const std::vector<V>& vertices, const std::vector<std::uint32_t>& indices,
                              bool skin_layout) {
  // A mesh that changes between rigid and skinned gets a fresh vertex array of the other layout.
  if (vao && skin_layout != skinned) release();
  // Set only after the test above, which needs the layout of the previous upload.
  skinned = skin_layout;
  if (!vao) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The element buffer binding is stored in the vertex array, so this must come after
    // glBindVertexArray. Binding the vertex array is then enough to draw with these indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    const auto stride = static_cast<GLsizei>(sizeof(V));
    auto at = [](std::size_t offset) { return reinterpret_cast<void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, uv)));
    // The two layouts use different locations on purpose. A skinned vertex array leaves attribute
    // 3 disabled, so a shader that reads a_color there gets the constant set in
    // create_builtin_shapes instead of bone data.
    if constexpr (std::is_same_v<V, SkinVertex>) {
      // Bone numbers stay integers in the shader.
      glEnableVertexAttribArray(4);
      glVertexAttribIPointer(4, 4, GL_UNSIGNED_SHORT, stride, at(offsetof(V, bone)));
      glEnableVertexAttribArray(5);
      glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(V, weight)));
    } else {
      glEnableVertexAttribArray(3);
      // Normalised bytes: 255 arrives in the shader as 1.0, so white vertices leave the material's
      // colour as it is.
      glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(V, color)));
    }
  } else {
    // The vertex array brings its element buffer back with it, but GL_ARRAY_BUFFER is not part of
    // its state and has to be bound by hand before the data calls below.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
  }
  const auto vbytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(V));
  const auto ibytes = static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t));
  // Storage is replaced only when the data outgrows it. Uploading 100, then 60, then 150 vertices
  // allocates 100, overwrites the first 60 in place, then allocates 150. Capacities count
  // elements, not bytes, so a change of vertex size needs the release() above.
  if (vertices.size() > vertex_capacity || vertex_capacity == 0) {
    vertex_capacity = std::max<std::size_t>(vertices.size(), 1);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_capacity * sizeof(V)), vertices.data(),
                 GL_STATIC_DRAW);
  } else if (vbytes > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, vertices.data());
  }
  if (indices.size() > index_capacity || index_capacity == 0) {
    index_capacity = std::max<std::size_t>(indices.size(), 1);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_capacity * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
  } else if (ibytes > 0) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, indices.data());
  }
  // Unbound before anyone binds another element buffer, because such a bind would otherwise be
  // recorded in this mesh's vertex array.
  glBindVertexArray(0);
  // Draws must take their count from here and not from the capacity: after a smaller upload,
  // indices of the earlier mesh still lie behind the new ones.
  index_count = static_cast<GLsizei>(indices.size());
  uploaded = true;
}

namespace {

// GLSL wants the version directive before anything else, so compile puts it in front and no shader
// part may carry its own.
constexpr const char* kVersion = "#version 330 core\n";

// Light, shadow and fog of every lit surface, shared by the rigid and the skinned programs. The
// directional light is the sun; up to four point and spot lights per object come as arrays (the
// renderer picks them per object); the sun's shadow map is one fitted map around the camera.
constexpr const char* kShading = R"(
uniform vec3 u_camera_pos;
uniform vec3 u_light_dir;    // towards the light
uniform vec3 u_light_color;  // colour times intensity
uniform vec3 u_ambient;
uniform vec3 u_fog_color;
uniform vec3 u_fog;          // density, start, end
uniform int u_fog_mode;      // -1 none, 0 linear, 1 exponential, 2 exponential squared
uniform int u_light_count;
uniform vec4 u_light_pos[4];    // place, range
uniform vec3 u_light_rgb[4];    // colour times intensity
uniform vec4 u_light_spot[4];   // direction light travels, cosine of half the cone (-2: a point light)
uniform int u_receive;          // the object takes shadows
uniform int u_shadow_mode;      // 0 none, 1 hard, 2 soft
uniform float u_shadow_strength;
uniform mat4 u_shadow_matrix;   // world to shadow-map space (0..1)
uniform vec2 u_shadow_texel;    // one texel in map units, the normal offset in metres
uniform sampler2DShadow u_shadow_map;
uniform int u_cookie;           // the sun projects a texture
uniform vec3 u_cookie_u;        // world to cookie coordinates: across the light, per tile
uniform vec3 u_cookie_v;
uniform sampler2D u_cookie_map;
// What the sun's cookie lets through at a point: its texture laid across the light's direction,
// repeating every tile.
vec3 sun_cookie(vec3 world) {
  if (u_cookie == 0) return vec3(1.0);
  return texture(u_cookie_map, vec2(dot(world, u_cookie_u), dot(world, u_cookie_v))).rgb;
}
float sun_visibility(vec3 world, vec3 n) {
  if (u_shadow_mode == 0 || u_receive == 0) return 1.0;
  vec4 p = u_shadow_matrix * vec4(world + n * u_shadow_texel.y, 1.0);
  vec3 q = p.xyz / p.w;
  if (q.x <= 0.0 || q.y <= 0.0 || q.x >= 1.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
  float lit = 0.0;
  if (u_shadow_mode == 1) {
    lit = texture(u_shadow_map, q);
  } else {
    // Four filtered look-ups a texel and a half apart: a 4 x 4 texel footprint.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) lit += texture(u_shadow_map, q + vec3((vec2(x, y) - 0.5) * u_shadow_texel.x * 1.5, 0.0));
    lit *= 0.25;
  }
  // Fades out toward the edge of the shadow distance rather than ending in a line.
  vec2 edge = min(q.xy, 1.0 - q.xy);
  float fade = clamp(min(edge.x, edge.y) * 20.0, 0.0, 1.0);
  return mix(1.0, lit, u_shadow_strength * fade);
}
vec3 shade(vec3 base, vec3 n, vec3 world, float specular) {
  float diffuse = max(dot(n, u_light_dir), 0.0);
  float sun = diffuse > 0.0 ? sun_visibility(world, n) : 1.0;
  vec3 sun_rgb = u_light_color * sun_cookie(world);
  vec3 light = u_ambient + sun_rgb * diffuse * sun;
  for (int i = 0; i < u_light_count; ++i) {
    vec3 to = u_light_pos[i].xyz - world;
    float d = length(to);
    vec3 l = to / max(d, 0.0001);
    float r = max(u_light_pos[i].w, 0.0001);
    float x = clamp(1.0 - (d * d) / (r * r), 0.0, 1.0);
    float att = x * x;
    if (u_light_spot[i].w > -1.5) {
      float c = dot(-l, u_light_spot[i].xyz);
      att *= smoothstep(u_light_spot[i].w, mix(u_light_spot[i].w, 1.0, 0.25), c);
    }
    light += u_light_rgb[i] * max(dot(n, l), 0.0) * att;
  }
  vec3 lit = base * light;
  if (specular > 0.0) {
    vec3 to_eye = normalize(u_camera_pos - world);
    vec3 h = normalize(to_eye + u_light_dir);
    lit += sun_rgb * pow(max(dot(n, h), 0.0), 80.0) * specular * sun;
  }
  float d = length(world - u_camera_pos);
  float f = 1.0;
  if (u_fog_mode == 0) f = clamp((u_fog.z - d) / max(u_fog.z - u_fog.y, 0.0001), 0.0, 1.0);
  else if (u_fog_mode == 1) f = exp(-u_fog.x * d);
  else if (u_fog_mode == 2) f = exp(-(u_fog.x * d) * (u_fog.x * d));
  return mix(u_fog_color, lit, f);
}
)";

// What the rigid and the skinned vertex stages share: the mesh's attributes and the world-space outputs.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
)";

// What the rigid and the skinned fragment stages share: the inputs, the material's colours and
// texture, the output.
constexpr const char* kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_color1;
uniform vec4 u_color2;
uniform vec4 u_color3;
uniform vec4 u_color4;
uniform int u_flags;
uniform sampler2D u_texture;
out vec4 o_color;
vec3 facing_normal() {
  vec3 n = normalize(v_normal);
  return gl_FrontFacing ? n : -n;
}
)";

// The rigid vertex stage, used by the lit and the water program. Place and normal go out in world
// space for shade(), while v_local keeps the object-space position so that stripes move with the
// object. The water's fragment stage does not read v_local or v_color, which GL allows for vertex
// outputs.
constexpr const char* kLitVertex = R"(
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
out vec3 v_local;
out vec4 v_color;
void main() {
  vec4 w = u_model * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_local = a_position;
  v_normal = u_normal_matrix * a_normal;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_view_proj * w;
}
)";

// Flag bits: 1 underside, 2 stripes, 4 back, 8 texture; the body shader numbers its flags
// differently. The overlays are mixed in that order, each over the last, and each is weighted by
// its colour's alpha. A face with n.y = -0.4 takes 0.6 of the underside colour. Stripes repeat
// every 0.5 units of local z: z = 0.1 gives fract 0.2, no stripe, and z = 0.3 gives 0.6, a stripe
// mixed in at 0.6.
constexpr const char* kLitFragment = R"(
in vec3 v_local;
in vec4 v_color;
uniform float u_specular;
void main() {
  vec3 n = facing_normal();
  vec4 base = u_color1 * v_color;
  if ((u_flags & 8) != 0) base *= texture(u_texture, v_uv);
  if ((u_flags & 1) != 0) base.rgb = mix(base.rgb, u_color2.rgb, clamp(-n.y * 1.5, 0.0, 1.0) * u_color2.a);
  if ((u_flags & 2) != 0) {
    float stripe = step(0.5, fract(v_local.z * 2.0));
    base.rgb = mix(base.rgb, u_color3.rgb, stripe * 0.6 * u_color3.a);
  }
  if ((u_flags & 4) != 0) base.rgb = mix(base.rgb, u_color4.rgb, smoothstep(0.55, 0.95, n.y) * u_color4.a);
  o_color = vec4(shade(base.rgb, n, v_world, u_specular), base.a);
}
)";

// The water: the mirror image is where the fragment lies on screen (the reflection camera shares
// the viewing camera's projection); wave normals ruffle both the light and the image. It takes the
// lit vertex stage.
constexpr const char* kWaterFragment = R"(
uniform vec4 u_viewport;          // the camera's pixels in the bound target: x, y, width, height
uniform vec4 u_color;             // the surface, its alpha the opacity
uniform vec4 u_reflection_color;  // the image's tint, its alpha how strongly the surface mirrors
uniform int u_mode;               // 0 plain, 1 mirrored, 2 mirrored with waves
uniform float u_time;
uniform sampler2D u_reflection;
uniform int u_edge;               // soften the surface where the scene lies just under it
uniform mat4 u_inv_projection;    // clip to camera space of the viewing camera
uniform sampler2D u_scene_depth;  // the opaque scene's depth, over the same viewport
float view_depth(vec2 ndc, float depth) {
  vec4 v = u_inv_projection * vec4(ndc, depth * 2.0 - 1.0, 1.0);
  return abs(v.z / v.w);  // the distance along the view, whichever way the camera space faces
}
void main() {
  vec3 n = vec3(0.0, 1.0, 0.0);
  if (u_mode >= 2) {
    vec2 p = v_world.xz;
    float t = u_time;
    vec2 g = vec2(0.6 * cos(p.x * 0.35 + t * 1.3) + 0.4 * cos((p.x + p.y) * 0.21 + t * 0.9),
                  0.6 * cos(p.y * 0.31 + t * 1.1) + 0.4 * cos((p.x - p.y) * 0.17 + t * 0.7)) * 0.12;
    n = normalize(vec3(-g.x, 1.0, -g.y));
  }
  // Seen from below, the surface shows no mirror image and is lit from its underside.
  bool above = u_camera_pos.y >= v_world.y;
  vec3 lit = shade(u_color.rgb, above ? n : -n, v_world, 0.8);
  float alpha = u_color.a;
  if (u_mode >= 1 && above) {
    vec2 uv = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw + n.xz * 0.1;
    vec3 image = texture(u_reflection, clamp(uv, 0.001, 0.999)).rgb * u_reflection_color.rgb;
    vec3 to_eye = normalize(u_camera_pos - v_world);
    float fresnel = mix(0.4, 1.0, pow(1.0 - max(dot(to_eye, n), 0.0), 4.0));
    float k = clamp(u_reflection_color.a * 2.0 * fresnel, 0.0, 1.0);
    lit = mix(lit, image, k);
    alpha = mix(alpha, 1.0, k * 0.75);
  }
  if (u_edge != 0) {
    // How much water lies between the surface and the ground behind it along the view: a shore or
    // a wading leg fades the surface out over the last metre and a half, with a pale rim of foam.
    vec2 suv = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw;
    vec2 ndc = suv * 2.0 - 1.0;
    float under = view_depth(ndc, texture(u_scene_depth, suv).r) - view_depth(ndc, gl_FragCoord.z);
    float edge = smoothstep(0.0, 1.5, under);
    lit = mix(lit, vec3(0.86, 0.9, 0.9), (1.0 - smoothstep(0.0, 0.5, under)) * 0.35);
    alpha *= edge;
  }
  o_color = vec4(lit, alpha);
}
)";

// Skinning: each vertex is moved by its bones' matrices, read from the frame's bone buffer (four
// texels, the columns, per matrix) starting at the drawer's own run. The rest-pose normal and
// place go on to the fragment stage, whose colour regions must not slide as the body bends.
constexpr const char* kBodyVertex = R"(
layout(location = 4) in uvec4 a_bones;
layout(location = 5) in vec4 a_weights;
uniform samplerBuffer u_bones;
uniform int u_bone_base;
out vec3 v_rest;
out vec3 v_rest_normal;
mat4 bone(uint i) {
  int t = (u_bone_base + int(i)) * 4;
  return mat4(texelFetch(u_bones, t), texelFetch(u_bones, t + 1), texelFetch(u_bones, t + 2), texelFetch(u_bones, t + 3));
}
void main() {
  mat4 skin = bone(a_bones.x) * a_weights.x + bone(a_bones.y) * a_weights.y +
              bone(a_bones.z) * a_weights.z + bone(a_bones.w) * a_weights.w;
  vec4 w = skin * vec4(a_position, 1.0);
  v_world = w.xyz;
  // Bones carry no shear, so the matrix itself turns the normals.
  v_normal = mat3(skin) * a_normal;
  v_rest = a_position;
  v_rest_normal = a_normal;
  v_uv = a_uv;
  gl_Position = u_view_proj * w;
}
)";

// Colours: u_color1 belly, u_color2 body, u_color3 pattern, u_color4 detail. Flags: 1 a skin
// texture, 2 the mesh has texture coordinates.
constexpr const char* kBodyFragment = R"(
in vec3 v_rest;
in vec3 v_rest_normal;
uniform float u_wound;
void main() {
  vec3 n = facing_normal();
  vec3 rn = normalize(v_rest_normal);
  vec4 base = u_color2;
  if ((u_flags & 2) != 0) {
    // Bands across the back and the upper flanks, wavering a little around the body.
    float band = step(0.62, fract(v_uv.y * 14.0 + 0.06 * sin(v_uv.x * 31.4159)));
    base.rgb = mix(base.rgb, u_color3.rgb, band * smoothstep(0.05, 0.55, rn.y) * u_color3.a);
  }
  base.rgb = mix(base.rgb, u_color4.rgb, smoothstep(0.9, 0.975, rn.y) * u_color4.a);
  base.rgb = mix(base.rgb, u_color1.rgb, smoothstep(0.2, 0.7, -rn.y) * u_color1.a);
  if ((u_flags & 3) == 3) base *= texture(u_texture, v_uv);
  // Wounds: toward a dark blood red, in patches fixed to the body.
  float patches = 0.5 + 0.5 * sin(v_rest.x * 5.3 + 1.7) * sin(v_rest.y * 4.1) * sin(v_rest.z * 3.7 + 0.4);
  float wound = clamp(u_wound, 0.0, 1.0);
  base.rgb = mix(base.rgb, vec3(0.3, 0.015, 0.02), wound * (0.65 + 0.35 * patches));
  o_color = vec4(shade(base.rgb, n, v_world, 0.0), base.a);
}
)";

// The shadow pass: depth only, from the sun. Rigid casters take the lit program's vertex inputs;
// skinned casters reuse the body's vertex stage, so they cast the pose they are drawn in.
constexpr const char* kShadowRigidVertex = R"(
uniform mat4 u_model;
void main() {
  gl_Position = u_view_proj * (u_model * vec4(a_position, 1.0));
}
)";

// Writes nothing, because depth is stored without the fragment stage's help and the shadow pass
// needs no colour. It reads no inputs either, so it links with both the rigid and the body vertex
// stage.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// A triangle over the whole viewport, at the far plane (the sky; image effects draw it too).
constexpr const char* kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Takes the pixel's near and far points back to world space; their difference is the view
// direction, so the camera's position is not needed. The direction's height picks the colour:
// dir.y = 0.3 gives smoothstep 0.5, halfway from horizon to zenith, and 0.6 or more is pure
// zenith. Downwards the ground colour is reached sooner, at dir.y = -0.25.
constexpr const char* kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
out vec4 o_color;
void main() {
  vec4 a = u_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c = dir.y >= 0.0 ? mix(u_horizon, u_zenith, smoothstep(0.0, 0.6, dir.y))
                        : mix(u_horizon, u_ground, smoothstep(0.0, 0.25, -dir.y));
  o_color = vec4(c, 1.0);
}
)";

// Image effects: the sky's triangle over the viewport, the source image and what each step does with it.
constexpr const char* kPostCommon = R"(
in vec2 v_ndc;
#define v_uv (v_ndc * 0.5 + 0.5)
uniform sampler2D u_source;
uniform sampler2D u_extra;
uniform vec2 u_texel;    // one source pixel
uniform vec4 u_params;
uniform vec4 u_tint;
out vec4 o_color;
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
)";

constexpr const char* kCopyFragment = R"(
void main() { o_color = texture(u_source, v_uv); }
)";

// Bloom's bright pass at half size: what lies above the threshold (x), with a soft knee.
constexpr const char* kBrightFragment = R"(
void main() {
  vec3 c = 0.25 * (texture(u_source, v_uv + u_texel * vec2(-0.5, -0.5)).rgb + texture(u_source, v_uv + u_texel * vec2(0.5, -0.5)).rgb +
                   texture(u_source, v_uv + u_texel * vec2(-0.5, 0.5)).rgb + texture(u_source, v_uv + u_texel * vec2(0.5, 0.5)).rgb);
  float b = max(c.r, max(c.g, c.b));
  float over = max(b - u_params.x, 0.0);
  o_color = vec4(c * (over / max(b, 0.0001)), 1.0);
}
)";

// A Gaussian blur along u_params.xy (pixels between taps), sigma of two taps.
constexpr const char* kBlurFragment = R"(
void main() {
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = -6; i <= 6; ++i) {
    float w = exp(-float(i * i) / 8.0);
    sum += texture(u_source, v_uv + u_params.xy * u_texel * float(i)).rgb * w;
    total += w;
  }
  o_color = vec4(sum / total, 1.0);
}
)";

// Adds the second image, scaled by u_params.x, to the first. Alpha comes from the first image
// alone, so the added light does not change coverage.
constexpr const char* kCombineFragment = R"(
void main() {
  vec4 c = texture(u_source, v_uv);
  o_color = vec4(c.rgb + texture(u_extra, v_uv).rgb * u_params.x, c.a);
}
)";

// Edge smoothing from luminance alone: along the edge, blended by how strong it is; u_params.x is
// the farthest reach in pixels.
constexpr const char* kSmoothFragment = R"(
void main() {
  vec3 m = texture(u_source, v_uv).rgb;
  float lnw = luma(texture(u_source, v_uv + vec2(-1.0, -1.0) * u_texel).rgb);
  float lne = luma(texture(u_source, v_uv + vec2(1.0, -1.0) * u_texel).rgb);
  float lsw = luma(texture(u_source, v_uv + vec2(-1.0, 1.0) * u_texel).rgb);
  float lse = luma(texture(u_source, v_uv + vec2(1.0, 1.0) * u_texel).rgb);
  float lm = luma(m);
  float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
  float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
  vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * 0.25 * 0.125, 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-u_params.x), vec2(u_params.x)) * u_texel;
  vec3 a = 0.5 * (texture(u_source, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(u_source, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(u_source, v_uv - dir * 0.5).rgb + texture(u_source, v_uv + dir * 0.5).rgb);
  float lb = luma(b);
  o_color = vec4((lb < lo || lb > hi) ? a : b, texture(u_source, v_uv).a);
}
)";

// Brightness (x), contrast (y) and saturation (z) after the tint; as ColorCorrectionEffect::apply.
constexpr const char* kColorFragment = R"(
void main() {
  vec4 c = texture(u_source, v_uv);
  vec3 t = clamp(c.rgb, 0.0, 1.0) * u_tint.rgb;
  float l = luma(t);
  t = mix(vec3(l), t, u_params.z);
  t = (t - 0.5) * u_params.y + 0.5;
  o_color = vec4(clamp(t + u_params.x, 0.0, 1.0), c.a);
}
)";

// The UI has its own vertex layout, with colour at 1 and texture coordinates at 2. The locations
// must match the attribute pointers that create_builtin_shapes sets on ui_vao, not those of the
// mesh buffers.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_mvp;
out vec4 v_color;
out vec2 v_uv;
void main() {
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";

// Mode 2 is for single-channel textures such as the font atlas, which is uploaded as GL_R8. The
// red channel scales alpha only, so a glyph's soft edge fades out in the text's own colour:
// coverage 0.5 on an opaque white vertex gives white at alpha 0.5.
constexpr const char* kUiFragment = R"(
in vec4 v_color;
in vec2 v_uv;
uniform int u_mode;  // 0 plain, 1 texture colour, 2 texture coverage
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec4 c = v_color;
  if (u_mode == 1) c *= texture(u_texture, v_uv);
  else if (u_mode == 2) c.a *= texture(u_texture, v_uv).r;
  o_color = c;
}
)";

// Compiles the version line, then the given parts in order.
GLuint compile(GLenum kind, std::initializer_list<const char*> parts, std::string* error) {
  // Room for the version line and five parts. The loop skips whatever comes after that, so a
  // shader built from more parts needs a larger array; the longest list passed here has three.
  std::array<const char*, 6> sources{kVersion};
  GLsizei count = 1;
  for (const char* p : parts) {
    if (count < static_cast<GLsizei>(sources.size())) sources[static_cast<std::size_t>(count++)] = p;
  }
  const GLuint s = glCreateShader(kind);
  // The null length array tells GL that each string ends at its terminating zero. GL compiles the
  // strings as one text, so a part can use what an earlier part declares.
  glShaderSource(s, count, sources.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The log is cut to the buffer, terminator included. `error` may be null, in which case the
    // caller learns of the failure from the 0 alone.
    char text[2048] = {};
    glGetShaderInfoLog(s, sizeof(text), nullptr, text);
    if (error) *error = std::string("shader compile failed: ") + text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Builds a program from two lists of parts. The caller owns the result; 0 means failure, with the
// reason in `error` and no shader or program object left behind. Attribute locations come from the
// layout qualifiers in the sources, so nothing has to be bound before linking.
GLuint link(std::initializer_list<const char*> vs_parts, std::initializer_list<const char*> fs_parts,
           std::string* error) {
  const GLuint vs = compile(GL_VERTEX_SHADER, vs_parts, error);
  if (!vs) return 0;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fs_parts, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it: GL keeps it until the program goes. From here on
  // there is a single name to look after, on the failure path too.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[2048] = {};
    glGetProgramInfoLog(p, sizeof(text), nullptr, text);
    if (error) *error = std::string("shader link failed: ") + text;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Converts a mesh to the rigid layout. Both outputs are cleared first but keep their memory, which
// is why callers pass the same scratch vectors again and again. Vertices are written white, so in
// the lit shader the material alone decides the colour.
void to_vertices(const Mesh& m, std::vector<Vertex>& out, std::vector<std::uint32_t>& indices) {
  out.clear();
  indices.clear();
  const std::size_t n = m.vertices.size();
  // Normals and texture coordinates count only when there is exactly one per vertex. A list of any
  // other length is ignored as a whole, and the vertices get an up normal or a zero coordinate
  // instead.
  const bool normals = m.normals.size() == n, uvs = m.uvs.size() == n;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back({m.vertices[i], normals ? m.normals[i] : Vec3::up(), uvs ? m.uvs[i] : Vec2::zero(), {255, 255, 255, 255}});
  }
  // Indices that point past the vertices would read outside the buffer: such triangles are dropped.
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    // The loop condition also leaves out an unfinished triangle at the end: with 7 indices it runs
    // for i = 0 and 3 and stops at 6. Writing it as i + 2 < size avoids subtracting from an
    // unsigned size, which would wrap round for an empty list.
    const std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    if (a >= n || b >= n || c >= n) continue;
    indices.insert(indices.end(), {a, b, c});
  }
}

// The skinned layout of a mesh. Returns how many bones the mesh names (its bind poses), or 0 when
// a bone number points past them: such a mesh would read other drawers' matrices, so it is not
// drawn skinned. Weights are made to sum to 1 here, once per upload; a vertex with no weight at
// all follows its first bone.
int to_skin_vertices(const Mesh& m, std::vector<SkinVertex>& out, std::vector<std::uint32_t>& indices) {
  out.clear();
  indices.clear();
  const std::size_t n = m.vertices.size();
  const bool normals = m.normals.size() == n, uvs = m.uvs.size() == n;
  const std::size_t bones = m.bind_poses.size();
  // A mesh without bind poses has no bones to follow, so it is unusable from the start and the
  // result is 0.
  bool usable = bones > 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Needs one skin entry per vertex. mesh_buffers calls this only for meshes whose skinned() is
    // true; any other caller has to make sure of it as well.
    const BoneWeights& w = m.skin[i];
    SkinVertex v{m.vertices[i], normals ? m.normals[i] : Vec3::up(), uvs ? m.uvs[i] : Vec2::zero(), {}, {}};
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
      // Not-a-number, infinite and negative weights count as 0, since one of them would spoil the
      // sum and with it the whole vertex. Weights 2, 1, 1, 0 become 0.5, 0.25, 0.25, 0 after the
      // division below.
      const float wk = std::isfinite(w.weight[k]) && w.weight[k] > 0.0f ? w.weight[k] : 0.0f;
      v.bone[k] = w.bone[k];
      v.weight[k] = wk;
      sum += wk;
      // Only a slot that carries weight can rule the mesh out here. The loop goes on regardless,
      // because the vertices are still wanted.
      if (wk > 0.0f && w.bone[k] >= bones) usable = false;
    }
    if (sum > 0.0f) {
      for (float& wk : v.weight) wk /= sum;
    } else {
      // Dividing by a zero sum is avoided by giving the first bone the full weight. That bone now
      // moves the vertex, so its number must pass the same range test.
      v.weight[0] = 1.0f;
      if (w.bone[0] >= bones) usable = false;
    }
    // Unweighted slots still name a bone the shader reads: keep them inside the drawer's run.
    for (int k = 0; k < 4; ++k) {
      if (v.weight[k] == 0.0f) v.bone[k] = v.bone[0];
    }
    out.push_back(v);
  }
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    if (a >= n || b >= n || c >= n) continue;
    indices.insert(indices.end(), {a, b, c});
  }
  // Both outputs are complete even when the result is 0. mesh_buffers uploads them anyway and
  // keeps the 0 as bone_count, the sign that the mesh must not be drawn skinned.
  return usable ? static_cast<int>(bones) : 0;
}

// A cylinder of radius 1 from y = 0 to y = 1, open at both ends (the bones' spheres close it).
void unit_cylinder(std::vector<Vertex>& out, std::vector<std::uint32_t>& indices, int segments) {
  out.clear();
  indices.clear();
  // Runs to `segments` inclusive, so the first column appears twice, once with u = 0 and once with
  // u = 1; sharing it would squeeze the whole texture backwards into the last segment. With 16
  // segments this gives 17 columns, 34 vertices and 96 indices.
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    const Vec3 n{std::cos(a), 0.0f, std::sin(a)};
    const Vec2 uv{static_cast<float>(s) / static_cast<float>(segments), 0.0f};
    out.push_back({n, n, uv, {255, 255, 255, 255}});
    out.push_back({n + Vec3::up(), n, {uv.x, 1.0f}, {255, 255, 255, 255}});
  }
  for (int s = 0; s < segments; ++s) {
    // Each column adds its bottom vertex, then its top one: a and a + 1 belong to this column, a +
    // 2 and a + 3 to the next.
    const auto a = static_cast<std::uint32_t>(s * 2);
    // Clockwise seen from outside (the engine's front faces).
    indices.insert(indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
  // Keep the winding whatever the trigonometry above turned out to be: outward normals must see
  // their triangles clockwise, which in our left-handed space means cross(b - a, c - a) points out.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3 pa = out[indices[i]].position, pb = out[indices[i + 1]].position, pc = out[indices[i + 2]].position;
    const Vec3 outward = out[indices[i]].normal;
    // Traced for the first triangle with 16 segments: the edges are (0, 1, 0) and (-0.08, 1,
    // 0.38), their cross product is about (0.38, 0, 0.08), and its dot with the normal (1, 0, 0)
    // is 0.38. That is positive, so the order stays.
    if (dot(cross(pb - pa, pc - pa), outward) < 0.0f) std::swap(indices[i + 1], indices[i + 2]);
  }
}

}  // namespace

}  // namespace gl

namespace {

// Looks up the uniforms that lit, body and water share through kShading and kMeshVertex. A name
// the linked program does not use gives -1, which glUniform calls ignore, so one struct fits all
// three. For the light arrays the location is that of element 0, and one call with a count fills
// the following ones.
gl::FrameLocations frame_locations(GLuint p) {
  auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
  gl::FrameLocations f;
  f.view_proj = at("u_view_proj");
  f.camera_pos = at("u_camera_pos");
  f.light_dir = at("u_light_dir");
  f.light_color = at("u_light_color");
  f.ambient = at("u_ambient");
  f.fog_color = at("u_fog_color");
  f.fog = at("u_fog");
  f.fog_mode = at("u_fog_mode");
  f.shadow_mode = at("u_shadow_mode");
  f.shadow_strength = at("u_shadow_strength");
  f.shadow_matrix = at("u_shadow_matrix");
  f.shadow_texel = at("u_shadow_texel");
  f.shadow_map = at("u_shadow_map");
  f.cookie = at("u_cookie");
  f.cookie_u = at("u_cookie_u");
  f.cookie_v = at("u_cookie_v");
  f.cookie_map = at("u_cookie_map");
  f.light_count = at("u_light_count");
  f.light_pos = at("u_light_pos");
  f.light_rgb = at("u_light_rgb");
  f.light_spot = at("u_light_spot");
  f.receive = at("u_receive");
  return f;
}

}  // namespace

// Links every program, looks up its uniforms and fixes its texture units. False can come after
// some programs have already been made; their names stay in the members, where release_all finds
// them.
bool GlRenderer::Impl::create_programs(std::string* error) {
  // The order of the parts matters, since GLSL knows only what was declared earlier: shade() and
  // u_camera_pos come from kShading, facing_normal() and the inputs from kMeshFragment, and the
  // last part holds main().
  lit.id = gl::link({gl::kMeshVertex, gl::kLitVertex}, {gl::kShading, gl::kMeshFragment, gl::kLitFragment}, error);
  body.id = gl::link({gl::kMeshVertex, gl::kBodyVertex}, {gl::kShading, gl::kMeshFragment, gl::kBodyFragment}, error);
  sky.id = gl::link({gl::kSkyVertex}, {gl::kSkyFragment}, error);
  water.id = gl::link({gl::kMeshVertex, gl::kLitVertex}, {gl::kShading, gl::kMeshFragment, gl::kWaterFragment}, error);
  ui.id = gl::link({gl::kUiVertex}, {gl::kUiFragment}, error);
  // Tested after all five links have been tried, so when several fail, `error` holds the message
  // of the last one.
  if (!lit.id || !body.id || !sky.id || !ui.id || !water.id) return false;
  if (!create_shadow_resources(error)) return false;
  auto at = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  const std::pair<gl::PostProgram*, const char*> posts[] = {
      {&post.copy, gl::kCopyFragment},     {&post.bright, gl::kBrightFragment}, {&post.blur, gl::kBlurFragment},
      {&post.combine, gl::kCombineFragment}, {&post.smooth, gl::kSmoothFragment}, {&post.color, gl::kColorFragment}};
  for (const auto& [prog, fragment] : posts) {
    prog->id = gl::link({gl::kSkyVertex}, {gl::kPostCommon, fragment}, error);
    if (!prog->id) return false;
    // An effect uses only some of these uniforms; the copy shader, for one, reads neither u_extra
    // nor u_params. The others come back as -1, so setting them below and later has no effect and
    // needs no special case.
    prog->source = at(prog->id, "u_source");
    prog->extra = at(prog->id, "u_extra");
    prog->texel = at(prog->id, "u_texel");
    prog->params = at(prog->id, "u_params");
    prog->tint = at(prog->id, "u_tint");
    // Sampler units are part of the program's state, and glUniform acts on the program in use.
    // Setting them once here is enough: an effect step finds its source on unit 0 and its second
    // image on unit 1.
    glUseProgram(prog->id);
    glUniform1i(prog->source, 0);
    glUniform1i(prog->extra, 1);
  }
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  lit.frame = frame_locations(lit.id);
  lit.model = at(lit.id, "u_model");
  lit.normal_matrix = at(lit.id, "u_normal_matrix");
  lit.color1 = at(lit.id, "u_color1");
  lit.color2 = at(lit.id, "u_color2");
  lit.color3 = at(lit.id, "u_color3");
  lit.color4 = at(lit.id, "u_color4");
  lit.flags = at(lit.id, "u_flags");
  lit.texture = at(lit.id, "u_texture");
  lit.specular = at(lit.id, "u_specular");
  body.frame = frame_locations(body.id);
  body.bones = at(body.id, "u_bones");
  body.bone_base = at(body.id, "u_bone_base");
  body.color1 = at(body.id, "u_color1");
  body.color2 = at(body.id, "u_color2");
  body.color3 = at(body.id, "u_color3");
  body.color4 = at(body.id, "u_color4");
  body.flags = at(body.id, "u_flags");
  body.texture = at(body.id, "u_texture");
  body.wound = at(body.id, "u_wound");
  water.frame = frame_locations(water.id);
  water.model = at(water.id, "u_model");
  water.normal_matrix = at(water.id, "u_normal_matrix");
  water.viewport = at(water.id, "u_viewport");
  water.color = at(water.id, "u_color");
  water.reflection_color = at(water.id, "u_reflection_color");
  water.mode = at(water.id, "u_mode");
  water.time = at(water.id, "u_time");
  water.reflection = at(water.id, "u_reflection");
  water.edge = at(water.id, "u_edge");
  water.inv_projection = at(water.id, "u_inv_projection");
  water.scene_depth = at(water.id, "u_scene_depth");
  sky.inv_view_proj = at(sky.id, "u_inv_view_proj");
  sky.zenith = at(sky.id, "u_zenith");
  sky.horizon = at(sky.id, "u_horizon");
  sky.ground = at(sky.id, "u_ground");
  ui.mvp = at(ui.id, "u_mvp");
  ui.mode = at(ui.id, "u_mode");
  ui.texture = at(ui.id, "u_texture");
  // Units across the surface programs: 0 material texture, 1 bone matrices, 2 shadow map, 3
  // reflection, 4 cookie, 5 scene depth. Draw code must bind to the same numbers. Samplers start
  // at unit 0, and GL refuses to draw when samplers of different types, such as the shadow map and
  // a plain texture, share a unit, so each kind needs its own.
  glUseProgram(lit.id);
  glUniform1i(lit.texture, 0);
  glUniform1i(lit.frame.shadow_map, 2);
  glUniform1i(lit.frame.cookie_map, 4);
  glUseProgram(body.id);
  glUniform1i(body.texture, 0);
  glUniform1i(body.bones, 1);
  glUniform1i(body.frame.shadow_map, 2);
  glUniform1i(body.frame.cookie_map, 4);
  // The water also declares u_texture through kMeshFragment but does not read it, so that sampler
  // is not active and gets no unit.
  glUseProgram(water.id);
  glUniform1i(water.frame.shadow_map, 2);
  glUniform1i(water.frame.cookie_map, 4);
  glUniform1i(water.reflection, 3);
  glUniform1i(water.scene_depth, 5);
  glUseProgram(ui.id);
  glUniform1i(ui.texture, 0);
  glUseProgram(0);
  return true;
}

// Makes the two depth-only programs and a one-texel stand-by map. The real shadow map and its
// framebuffer are not made here. On failure it returns before any texture is made.
bool GlRenderer::Impl::create_shadow_resources(std::string* error) {
  shadow.rigid = gl::link({gl::kMeshVertex, gl::kShadowRigidVertex}, {gl::kDepthFragment}, error);
  shadow.body = gl::link({gl::kMeshVertex, gl::kBodyVertex}, {gl::kDepthFragment}, error);
  if (!shadow.rigid || !shadow.body) return false;
  shadow.rigid_view_proj = glGetUniformLocation(shadow.rigid, "u_view_proj");
  shadow.rigid_model = glGetUniformLocation(shadow.rigid, "u_model");
  shadow.body_view_proj = glGetUniformLocation(shadow.body, "u_view_proj");
  shadow.body_bones = glGetUniformLocation(shadow.body, "u_bones");
  shadow.body_bone_base = glGetUniformLocation(shadow.body, "u_bone_base");
  glUseProgram(shadow.body);
  // The same unit as in the body program, so one binding of the bone texture serves both the
  // shadow pass and the visible one.
  glUniform1i(shadow.body_bones, 1);
  glUseProgram(0);
  // Sampled while no map is drawn: every lookup passes.
  glGenTextures(1, &no_shadow_map);
  glBindTexture(GL_TEXTURE_2D, no_shadow_map);
  const float far_depth = 1.0f;
  // The stored depth is the farthest there is, and with GL_LEQUAL every reference up to 1.0
  // passes, so the surface counts as lit.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &far_depth);
  for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) glTexParameteri(GL_TEXTURE_2D, p, GL_LINEAR);
  // sampler2DShadow gives undefined results on a depth texture without comparison, so the stand-by
  // map needs the same compare settings as a map from make_depth_target.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  // Unit 2 holds a valid depth texture from the start, whether or not a shadow map is ever drawn.
  // Unit 0 is made active again because the other functions bind their textures without choosing a
  // unit.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, no_shadow_map);
  glActiveTexture(GL_TEXTURE0);
  return true;
}

// Copies the depth of framebuffer `source` into scene_depth_tex, which the water then reads. A
// copy is needed because reading a texture that is attached to the framebuffer being drawn gives
// undefined results. `source` is bound for reading and drawing on return, on success and on
// failure alike.
bool GlRenderer::Impl::keep_scene_depth(GLuint source, int width, int height) {
  if (!scene_depth_fbo || width != scene_depth_width || height != scene_depth_height) {
    // The format of the scene images' depth, so a blit may copy (and resolve) it.
    const bool complete = gl::make_depth_target(scene_depth_fbo, scene_depth_tex, width, height, false);
    // make_depth_target leaves framebuffer 0 bound. Without this line the early return below would
    // let the caller go on drawing into the wrong framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    // After a failure the size is kept as 0 x 0, which matches no real size, so the next call
    // tries again; only the warning is limited to once.
    scene_depth_width = complete ? width : 0;
    scene_depth_height = complete ? height : 0;
    if (!complete) {
      log_warning_once("gl-scene-depth", "GL renderer: no depth texture could be made; water edges stay hard");
      return false;
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_depth_fbo);
  // Depth can be blitted only with GL_NEAREST, and a multisampled source is resolved only when
  // both rectangles have the same size, so this call cannot scale.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, source);
  gl::check("scene depth");
  return true;
}

// Frees what create_shadow_resources and keep_scene_depth made, along with the shadow map. All
// names and sizes return to 0, so calling it twice is harmless and the next keep_scene_depth
// builds its target again.
void GlRenderer::Impl::release_shadow_resources() {
  if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
  for (GLuint* t : {&shadow_map, &no_shadow_map, &scene_depth_tex}) {
    if (*t) glDeleteTextures(1, t);
    *t = 0;
  }
  if (scene_depth_fbo) glDeleteFramebuffers(1, &scene_depth_fbo);
  scene_depth_fbo = 0;
  scene_depth_width = scene_depth_height = 0;
  for (GLuint* p : {&shadow.rigid, &shadow.body}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  shadow_fbo = 0;
  shadow_size = 0;
}

// Makes the objects that belong to no asset. The shapes are held in members and not in the mesh
// cache, so collect_garbage never touches them and they last until release_all.
void GlRenderer::Impl::create_builtin_shapes() {
  auto sphere = Mesh::sphere(1.0f, 16, 10);
  // Every shape passes through the same two scratch vectors. That works because upload copies the
  // data to GL before the next conversion clears them.
  gl::to_vertices(*sphere, vertex_scratch, index_scratch);
  unit_sphere.upload(vertex_scratch, index_scratch);
  gl::unit_cylinder(vertex_scratch, index_scratch, 16);
  unit_cylinder.upload(vertex_scratch, index_scratch);
  auto plane = Mesh::plane(1.0f, 1.0f, 8);
  gl::to_vertices(*plane, vertex_scratch, index_scratch);
  unit_plane.upload(vertex_scratch, index_scratch);
  auto box = Mesh::box(Vec3::one());
  gl::to_vertices(*box, vertex_scratch, index_scratch);
  unit_box.upload(vertex_scratch, index_scratch);
  // Vertex arrays without a colour attribute (skinned meshes drawn rigidly) read this constant.
  glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);

  // The bone buffer texture; its storage grows with the frame's skinned drawers.
  GLint texels = 0;
  // The limit counts texels, and a matrix takes four of them, one per column. A GL that allows
  // 65536 texels therefore holds 16384 matrices. A negative answer is raised to 0 before the cast,
  // which would otherwise turn it into a huge limit.
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
  max_frame_bones = std::min<std::size_t>(static_cast<std::size_t>(std::max(texels, 0)) / 4, gl::kMaxFrameBones);
  glGenBuffers(1, &bone_buffer);
  glBindBuffer(GL_TEXTURE_BUFFER, bone_buffer);
  // Starts with room for 256 matrices, or fewer if the limit is lower, with the scratch vector at
  // the same length as the GL buffer. The shader reads four RGBA32F texels per matrix, so Mat4 has
  // to be 16 packed floats stored column by column.
  bone_capacity = std::min<std::size_t>(256, max_frame_bones);
  bone_scratch.resize(bone_capacity);
  glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bone_capacity * sizeof(Mat4)), nullptr, GL_STREAM_DRAW);
  glGenTextures(1, &bone_texture);
  glBindTexture(GL_TEXTURE_BUFFER, bone_texture);
  // The texture refers to the buffer by name and always shows its current storage, so the buffer
  // can be allocated larger later without attaching it again.
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, bone_buffer);
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);

  // The core profile refuses to draw without a vertex array, even when the shader reads no
  // attributes. This one is for kSkyVertex, which works out its triangle from gl_VertexID.
  glGenVertexArrays(1, &empty_vao);
  glGenTextures(1, &white_texture);
  glBindTexture(GL_TEXTURE_2D, white_texture);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mipmaps, and a texture with a single level would count
  // as incomplete and not give its white. The same holds for the atlas filters in atlas_id.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenVertexArrays(1, &ui_vao);
  glGenBuffers(1, &ui_vbo);
  glGenBuffers(1, &ui_ibo);
  // Only the names and the layout are fixed here; the UI buffers have no storage yet. The element
  // buffer is bound while ui_vao is, so the vertex array remembers it.
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  const auto stride = static_cast<GLsizei>(sizeof(gl::UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(gl::UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(gl::UiVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(gl::UiVertex, uv)));
  glBindVertexArray(0);
  gl::check("built-in shapes");
}

namespace {

// Only the GL names are cleared; size, format and owner stay. target_for tests the framebuffer
// name first, so a released entry is never taken for a current one.
void release_target(gl::TargetEntry& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t.fbo = t.color = t.depth = 0;
}

}  // namespace

// Must run while the context is still current, since every delete goes to GL. Members are zeroed
// along with their objects, so a second call finds nothing left to free.
void GlRenderer::Impl::release_all() {
  for (auto& kv : meshes) kv.second.release();
  meshes.clear();
  for (auto& kv : textures) glDeleteTextures(1, &kv.second.id);
  textures.clear();
  for (auto& kv : targets) release_target(kv.second);
  targets.clear();
  if (atlas) glDeleteTextures(1, &atlas);
  atlas = 0;
  unit_sphere.release();
  unit_cylinder.release();
  unit_plane.release();
  unit_box.release();
  skins.clear();
  if (bone_texture) glDeleteTextures(1, &bone_texture);
  if (bone_buffer) glDeleteBuffers(1, &bone_buffer);
  bone_texture = bone_buffer = 0;
  bone_capacity = bones_used = 0;
  terrain.buffers.release();
  // With its buffers gone the terrain must not count as built, or its empty buffers would pass for
  // a finished mesh.
  terrain.built = false;
  if (empty_vao) glDeleteVertexArrays(1, &empty_vao);
  if (white_texture) glDeleteTextures(1, &white_texture);
  if (ui_ibo) glDeleteBuffers(1, &ui_ibo);
  if (ui_vbo) glDeleteBuffers(1, &ui_vbo);
  if (ui_vao) glDeleteVertexArrays(1, &ui_vao);
  empty_vao = white_texture = ui_vao = ui_vbo = ui_ibo = 0;
  ui_vbo_capacity = ui_ibo_capacity = 0;
  release_shadow_resources();
  release_effect_buffers();
  for (GLuint* p : {&lit.id, &body.id, &sky.id, &ui.id, &water.id, &post.copy.id, &post.bright.id, &post.blur.id, &post.combine.id,
                    &post.smooth.id, &post.color.id}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  ready = false;
}

// The caches hold weak owners, so they never keep an asset alive; an asset's GL objects stay until
// this runs after its last owner has gone. Pointers handed out by mesh_buffers or target_for must
// not be kept across this call, as their entries may be erased.
void GlRenderer::Impl::collect_garbage() {
  // A skin entry stays only while its drawer handle still gives the very pointer the entry is
  // filed under.
  std::erase_if(skins, [](const auto& kv) { return kv.second.drawer.get() != kv.first; });
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (!it->second.owner.expired()) {
      ++it;
      continue;
    }
    // The GL objects are freed before the entry that holds their names is erased. erase returns
    // the next position, which is why only the branch for living owners advances the iterator
    // itself.
    it->second.release();
    it = meshes.erase(it);
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (!it->second.owner.expired()) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.id);
    it = textures.erase(it);
  }
  for (auto it = targets.begin(); it != targets.end();) {
    if (!it->second.owner.expired()) {
      ++it;
      continue;
    }
    release_target(it->second);
    it = targets.erase(it);
  }
}

// Returns the buffers of a mesh, converting and uploading only when its version has changed. Null
// means there is nothing to draw: no mesh, or no triangle left after the conversion. The pointer
// leads into the cache, so it is good only until the entry is erased.
gl::MeshBuffers* GlRenderer::Impl::mesh_buffers(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh) return nullptr;
  gl::MeshBuffers& b = meshes[mesh.get()];
  // A new mesh can be created at the address of a dead one whose entry has not been collected yet,
  // and its version may even match. Comparing owners catches this and forces an upload.
  if (!gl::same_owner(b.owner, mesh)) {
    b.owner = mesh;
    b.uploaded = false;
  }
  if (!b.uploaded || b.version != mesh->version()) {
    if (mesh->skinned()) {
      b.bone_count = gl::to_skin_vertices(*mesh, skin_scratch, index_scratch);
      // Reached only when the mesh is uploaded, so the warning comes once per version of the mesh
      // and not once per frame.
      if (b.bone_count == 0) {
        log_warning("GL renderer: skinned mesh '{}' names bones past its {} bind poses; it is not drawn skinned",
                    mesh->name, mesh->bind_poses.size());
      }
      b.upload(skin_scratch, index_scratch);
    } else {
      gl::to_vertices(*mesh, vertex_scratch, index_scratch);
      b.bone_count = 0;
      b.upload(vertex_scratch, index_scratch);
    }
    // The converters fill missing texture coordinates with zeros, so the buffer itself cannot tell
    // whether they were real. This flag records it; an empty mesh counts as having none.
    b.has_uv = !mesh->uvs.empty() && mesh->uvs.size() == mesh->vertices.size();
    b.version = mesh->version();
    ++stats.mesh_uploads;
  }
  // An empty mesh keeps its entry and its version, so later calls return null without converting
  // it again.
  return b.index_count > 0 ? &b : nullptr;
}

namespace {

// Acts on whatever texture is bound to GL_TEXTURE_2D, so the caller binds first. Magnifying never
// uses mipmaps, so the mipmap filters go to `min` alone; without mipmaps Trilinear comes down to
// plain linear, because a mipmap filter on a single level would make the texture incomplete.
void apply_sampling(const Texture& t, bool mipmaps) {
  GLint mag = t.filter_mode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint min = mag;
  if (mipmaps) {
    min = t.filter_mode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                  : (t.filter_mode == FilterMode::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  }
  // Whatever is neither Repeat nor Mirror clamps to the edge.
  const GLint wrap = t.wrap_mode == WrapMode::Repeat ? GL_REPEAT : (t.wrap_mode == WrapMode::Mirror ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

// Gives the GL name for any texture kind the renderer knows: a render target's colour image or an
// uploaded ImageTexture. 0 means there is nothing to sample, and the caller has to handle it. An
// upload or a change of quality leaves the texture bound on the active unit, while a plain cache
// hit binds nothing.
GLuint GlRenderer::Impl::texture_id(const std::shared_ptr<const Texture>& texture) {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
  if (const auto* rt = dynamic_cast<const RenderTarget*>(texture.get())) {
    gl::TargetEntry* t = target_for(*rt, texture);
    return t ? t->color : 0;
  }
  const auto* t2 = dynamic_cast<const ImageTexture*>(texture.get());
  if (!t2) return 0;
  gl::TextureEntry& e = textures[texture.get()];
  // Guards against a new texture at a dead one's address, as in mesh_buffers. The GL name is kept
  // and only its contents are replaced.
  if (!gl::same_owner(e.owner, texture)) {
    e.owner = texture;
    e.uploaded = false;
  }
  if (!e.id) glGenTextures(1, &e.id);
  if (!e.uploaded || e.version != texture->version()) {
    const Image& img = t2->image();
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Image rows run bottom-up, as GL's texture rows do: no flip.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.pixels().data());
    e.mipmapped = false;
    // -1 lies outside the 0 to 12 that the clamp below can give, so every fresh upload also passes
    // through the quality block and gets its filters and wrapping.
    e.quality = -1;
    e.uploaded = true;
    e.version = texture->version();
    e.width = img.width();
    e.height = img.height();
  }
  // Texture quality: the top mip level drawn (1 half the resolution, 2 a quarter, ...), applied
  // again whenever the quality changes.
  const int quality = std::clamp(GraphicsQuality::instance().texture_quality, 0, 12);
  if (e.quality != quality) {
    glBindTexture(GL_TEXTURE_2D, e.id);
    // Mipmaps cost memory and time, so they are made only when the filter or the quality needs
    // them. Once made they stay: if the quality goes from 2 back to 0 on a texture that is not
    // trilinear, `mip` is false, the plain filters return and the top level is 0 again.
    const bool mip = texture->filter_mode == FilterMode::Trilinear || quality > 0;
    if (mip && !e.mipmapped) {
      glGenerateMipmap(GL_TEXTURE_2D);
      e.mipmapped = true;
    }
    apply_sampling(*texture, e.mipmapped && mip);
    // Steps down at most `quality` levels but stops at the last one that exists. An 8 x 4 texture
    // has levels 0 to 3, so quality 5 gives top = 3, its single-texel level, and quality 1 gives 4
    // x 2.
    int top = 0;
    while ((std::max(e.width, e.height) >> (top + 1)) > 0 && top < quality) ++top;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, e.mipmapped ? top : 0);
    e.quality = quality;
  }
  return e.id;
}

// Returns the framebuffer and images of a render target, building them again when its size, format
// or owner has changed. A current entry is returned without touching any binding; a rebuild leaves
// framebuffer 0 bound, so callers should bind their framebuffer after this call, not before.
gl::TargetEntry* GlRenderer::Impl::target_for(const RenderTarget& rt, const std::shared_ptr<const Texture>& owner) {
  if (rt.width() <= 0 || rt.height() <= 0) return nullptr;
  gl::TargetEntry& t = targets[&rt];
  const int format = static_cast<int>(rt.format());
  // With an owner given, the entry must belong to that owner. A caller that has only the reference
  // passes null, and then the entry counts as current for as long as its recorded owner lives.
  const bool stale = owner ? !gl::same_owner(t.owner, owner) : t.owner.expired();
  if (owner && stale) t.owner = owner;
  if (t.fbo && !stale && t.width == rt.width() && t.height == rt.height() && t.format == format) return &t;
  release_target(t);
  t.width = rt.width();
  t.height = rt.height();
  t.format = format;
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  GLint internal = GL_RGBA8;
  GLenum type = GL_UNSIGNED_BYTE;
  if (rt.format() == TargetFormat::RgbaHalf) {
    internal = GL_RGBA16F;
    type = GL_HALF_FLOAT;
  } else if (rt.format() == TargetFormat::RedFloat) {
    internal = GL_R32F;
    type = GL_FLOAT;
  }
  // Only storage is allocated, so the image holds undefined contents until something is drawn or
  // cleared into it.
  glTexImage2D(GL_TEXTURE_2D, 0, internal, t.width, t.height, 0, internal == GL_R32F ? GL_RED : GL_RGBA, type, nullptr);
  apply_sampling(rt, false);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  // Any positive depth_bits gives a 24-bit buffer. With 0 there is no depth attachment, and GL
  // then lets every fragment pass the depth test, so what is drawn last ends up on top.
  if (rt.depth_bits() > 0) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width, t.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log_warning_once("gl-target-incomplete", "GL renderer: a render target could not be made complete");
    // The entry stays in the cache without GL objects, so the next call tries again. The warning
    // is given once for all targets together.
    release_target(t);
    return nullptr;
  }
  gl::check("render target");
  return &t;
}

// Returns the one texture that holds the font atlas, or 0 when its pixels are not there yet. When
// the version changes the whole image is uploaded again, not just the new glyphs, and the texture
// is then left bound on the active unit.
GLuint GlRenderer::Impl::atlas_id() {
  const std::vector<std::uint8_t>& pixels = UiFont::atlas();
  const int size = UiFont::atlas_size();
  // glTexImage2D below reads size times size bytes, so a shorter pixel list must not get that far:
  // a 512 atlas needs 262144 bytes.
  if (pixels.size() < static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) return 0;
  if (!atlas) {
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlas_version = 0;
  }
  if (atlas_version != UiFont::atlas_version()) {
    glBindTexture(GL_TEXTURE_2D, atlas);
    // GL assumes by default that every row starts at a multiple of 4 bytes. With one byte per
    // pixel, a row of 6 would be read as 8 and each further row would slip by 2 more, slanting the
    // glyphs.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The atlas' first memory row is texture row 0, which is how its glyph coordinates count.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    atlas_version = UiFont::atlas_version();
  }
  return atlas;
}

}  // namespace engine
