// The GL renderer's image-effect step: the scene drawn into an image of the camera's size
// (multisampled when the quality level asks), the camera's effects in order over two images, the
// last one put where the camera draws.

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/gl/gl_internal.hpp"
#include "engine/render/image_effect.hpp"
#include "engine/render/scene_lighting.hpp"

namespace engine {

namespace gl {

// GL ignores the name 0 when deleting, so a partly made or already released set can be released
// again. The reset also zeroes the size, so effect_buffers_for no longer matches this slot to a
// real request.
void EffectBuffers::release() {
  if (scene_fbo) glDeleteFramebuffers(1, &scene_fbo);
  if (scene_color) glDeleteRenderbuffers(1, &scene_color);
  if (scene_depth) glDeleteRenderbuffers(1, &scene_depth);
  if (depth) glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(2, fbo);
  glDeleteTextures(2, tex);
  glDeleteFramebuffers(2, half_fbo);
  glDeleteTextures(2, half_tex);
  *this = {};
}

// The caller binds the framebuffer, viewport, vertex array and the program's other uniforms first.
// Unit 0 is left active, and an `extra` of 0 unbinds unit 1. Sizes below 1 count as 1 so the texel
// never divides by zero.
void post_draw(const PostProgram& p, GLuint source, int source_width, int source_height, GLuint extra) {
  glUseProgram(p.id);
  glUniform2f(p.texel, 1.0f / static_cast<float>(std::max(source_width, 1)),
              1.0f / static_cast<float>(std::max(source_height, 1)));
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, extra);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, source);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

namespace {

// Leaves the new framebuffer bound, with colour only; a depth buffer is attached by the caller
// where one is needed. Clamping keeps blur taps near a border from wrapping to the opposite side.
GLuint make_image(int w, int h, GLuint& fbo) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Half floats keep what lies above 1, which bloom takes from.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
  return t;
}

// The pass the effects work through: images 0 and 1 of the buffers.
class GlImagePass final : public ImageEffectPass {
 public:
  GlImagePass(const PostPrograms& post, EffectBuffers& fx) : post_(post), fx_(fx) {
    width_ = fx.width;
    height_ = fx.height;
    multisampled_ = fx.samples > 1;
  }
  bool draws() const override { return true; }

  void copy(EffectImage source, EffectImage destination) override {
    if (!valid(source, destination)) return;
    into(destination);
    post_draw(post_.copy, fx_.tex[source], width_, height_);
  }

  // Bright parts of the source go to half image 0, are blurred across into half image 1 and down
  // back into half image 0, then are combined with the full source. Each step reads a different
  // texture from the one it writes, as GL requires.
  void bloom(EffectImage source, EffectImage destination, const BloomParams& p) override {
    if (!valid(source, destination)) return;
    const int hw = fx_.half_width, hh = fx_.half_height;
    glViewport(0, 0, hw, hh);
    glBindFramebuffer(GL_FRAMEBUFFER, fx_.half_fbo[0]);
    // glUniform acts on the current program, so it has to be selected before its values are set,
    // although post_draw selects it again.
    glUseProgram(post_.bright.id);
    glUniform4f(post_.bright.params, std::max(p.threshold, 0.0f), 0.0f, 0.0f, 0.0f);
    post_draw(post_.bright, fx_.tex[source], width_, height_);
    // The radius is given at 1080 rows; the blur's taps are two to a sigma at half size.
    const float sigma = std::max(p.radius * static_cast<float>(height_) / 1080.0f * 0.5f, 0.5f);
    const float step = sigma / 2.0f;
    glBindFramebuffer(GL_FRAMEBUFFER, fx_.half_fbo[1]);
    glUseProgram(post_.blur.id);
    glUniform4f(post_.blur.params, step, 0.0f, 0.0f, 0.0f);
    post_draw(post_.blur, fx_.half_tex[0], hw, hh);
    glBindFramebuffer(GL_FRAMEBUFFER, fx_.half_fbo[0]);
    // The blur program is still current, so only the direction of its step changes.
    glUniform4f(post_.blur.params, 0.0f, step, 0.0f, 0.0f);
    post_draw(post_.blur, fx_.half_tex[1], hw, hh);
    // This also restores the full-size viewport after the half-size passes.
    into(destination);
    glUseProgram(post_.combine.id);
    glUniform4f(post_.combine.params, std::max(p.intensity, 0.0f), 0.0f, 0.0f, 0.0f);
    post_draw(post_.combine, fx_.tex[source], width_, height_, fx_.half_tex[0]);
  }

  void smooth_edges(EffectImage source, EffectImage destination, int quality) override {
    if (!valid(source, destination)) return;
    into(destination);
    glUseProgram(post_.smooth.id);
    const float reach = quality <= 0 ? 4.0f : (quality == 1 ? 8.0f : 16.0f);
    glUniform4f(post_.smooth.params, reach, 0.0f, 0.0f, 0.0f);
    post_draw(post_.smooth, fx_.tex[source], width_, height_);
  }

  void correct_colors(EffectImage source, EffectImage destination, const ColorCorrectionParams& p) override {
    if (!valid(source, destination)) return;
    into(destination);
    glUseProgram(post_.color.id);
    glUniform4f(post_.color.params, p.brightness, p.contrast, p.saturation, 0.0f);
    glUniform4f(post_.color.tint, p.tint.r, p.tint.g, p.tint.b, p.tint.a);
    post_draw(post_.color, fx_.tex[source], width_, height_);
  }

  // Resizes `out` only when its size differs, so a matching image keeps its storage. The
  // conversion to bytes clamps the half floats to 0..1, and GL delivers the bottom row first. The
  // call waits for the GPU to finish drawing the image.
  bool read(EffectImage source, Image& out) override {
    if (source < 0 || source > 1) return false;
    if (out.width() != width_ || out.height() != height_) out = Image(width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, fx_.fbo[source]);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels().data());
    return true;
  }

 private:
  // Both images must be the pass's own and differ (an effect cannot read what it writes).
  static bool valid(EffectImage a, EffectImage b) { return a >= 0 && a <= 1 && b >= 0 && b <= 1 && a != b; }
  void into(EffectImage destination) {
    glBindFramebuffer(GL_FRAMEBUFFER, fx_.fbo[destination]);
    glViewport(0, 0, width_, height_);
  }
  const PostPrograms& post_;
  EffectBuffers& fx_;
};

}  // namespace

}  // namespace gl

// A wish of 1 or less means no multisampling and gives 0. Otherwise the driver's limit caps it: 8
// wanted with a limit of 4 gives 4.
int GlRenderer::Impl::scene_samples() const {
  const int want = GraphicsQuality::instance().anti_aliasing;
  if (want <= 1 || max_samples <= 1) return 0;
  return std::min(want, max_samples);
}

// The size and sample count together are the key. The returned pointer belongs to the cache and
// may be refilled for another size by a later call, so it should not be kept across frames.
gl::EffectBuffers* GlRenderer::Impl::effect_buffers_for(int width, int height, int samples) {
  constexpr std::size_t kKeptSizes = 4;
  gl::EffectBuffers* slot = nullptr;
  for (auto& b : effect_buffers) {
    if (b->width == width && b->height == height && b->samples == samples) {
      b->used_frame = frames;
      return b.get();
    }
  }
  if (effect_buffers.size() < kKeptSizes) {
    effect_buffers.push_back(std::make_unique<gl::EffectBuffers>());
    slot = effect_buffers.back().get();
  } else {
    // With the cache full, the set unused for longest gives up its GL objects and its slot is
    // filled anew.
    slot = std::min_element(effect_buffers.begin(), effect_buffers.end(),
                            [](const auto& a, const auto& b) { return a->used_frame < b->used_frame; })
               ->get();
    slot->release();
  }
  gl::EffectBuffers& b = *slot;
  b.width = width;
  b.height = height;
  b.samples = samples;
  b.used_frame = frames;
  // Odd sizes round up, so 5 becomes 3, and a single pixel still gets a half image of 1.
  b.half_width = std::max(1, (width + 1) / 2);
  b.half_height = std::max(1, (height + 1) / 2);
  for (int i = 0; i < 2; ++i) {
    b.tex[i] = gl::make_image(width, height, b.fbo[i]);
    b.half_tex[i] = gl::make_image(b.half_width, b.half_height, b.half_fbo[i]);
  }
  bool complete = true;
  // A multisampled scene gets its own framebuffer of renderbuffers, which finish_effects resolves
  // into image 0. Otherwise the scene is drawn straight into image 0, which then needs the depth
  // buffer itself.
  if (samples > 1) {
    glGenFramebuffers(1, &b.scene_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, b.scene_fbo);
    glGenRenderbuffers(1, &b.scene_color);
    glBindRenderbuffer(GL_RENDERBUFFER, b.scene_color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, b.scene_color);
    glGenRenderbuffers(1, &b.scene_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, b.scene_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b.scene_depth);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, b.fbo[0]);
    glGenRenderbuffers(1, &b.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, b.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b.depth);
    b.scene_fbo = 0;
  }
  for (GLuint f : {b.fbo[0], b.fbo[1], b.half_fbo[0], b.half_fbo[1]}) {
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::check("effect buffers");
  if (!complete) {
    log_warning_once("gl-effects-incomplete", "GL renderer: the image-effect buffers could not be made; effects are skipped");
    // The released slot has used_frame 0 again, so a full cache tends to pick it first for the
    // next attempt.
    b.release();
    return nullptr;
  }
  return &b;
}

void GlRenderer::Impl::release_effect_buffers() {
  for (auto& b : effect_buffers) b->release();
  effect_buffers.clear();
}

// Image 1 serves as a stopover, being free until the effects run: the destination is blitted
// there, then drawn into the scene framebuffer, which works whether or not that is multisampled.
// The scene framebuffer stays bound, with depth test, blending and culling off, so the caller sets
// those again before drawing.
void GlRenderer::Impl::pull_destination(gl::EffectBuffers& fx, GLuint destination, int vx, int vy, int vw, int vh) {
  // The scissor box would clip the blit as well as the draw.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, destination);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fx.fbo[1]);
  glBlitFramebuffer(vx, vy, vx + vw, vy + vh, 0, 0, vw, vh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fx.samples > 1 ? fx.scene_fbo : fx.fbo[0]);
  glViewport(0, 0, vw, vh);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(empty_vao);
  gl::post_draw(post.copy, fx.tex[1], vw, vh);
  // The copied pixels are only background, so depth starts empty and the scene draws over them.
  glClear(GL_DEPTH_BUFFER_BIT);
}

// Expects effect_scratch to hold this camera's effects already. With none to run, the scene in
// image 0 still has to reach the destination.
void GlRenderer::Impl::finish_effects(gl::EffectBuffers& fx, GLuint destination, int vx, int vy, int vw, int vh) {
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  if (fx.samples > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fx.scene_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fx.fbo[0]);
    // A multisample resolve needs source and target rectangles of equal size, so any scaling is
    // left to the last draw.
    glBlitFramebuffer(0, 0, fx.width, fx.height, 0, 0, fx.width, fx.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindVertexArray(empty_vao);
  gl::GlImagePass pass(post, fx);
  // The effects swap between the two images, so the result may be in either one; the returned
  // index tells which.
  const EffectImage last = run_image_effects(effect_scratch, pass);
  stats.image_effects += static_cast<int>(effect_scratch.size());
  glBindFramebuffer(GL_FRAMEBUFFER, destination);
  glViewport(vx, vy, vw, vh);
  // An index outside the two images falls back to image 0. The viewport places and, if its size
  // differs, stretches the picture through the linear filter.
  gl::post_draw(post.copy, fx.tex[last >= 0 && last <= 1 ? last : 0], fx.width, fx.height);
  glBindVertexArray(0);
  // Unit 1 may still hold the bloom image. Unbinding it and going back to unit 0 leaves the unit
  // later texture calls expect.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  gl::check("image effects");
}

}  // namespace engine
