/*
 * Turns sprites and raw textures into meshes for image elements. The image setters mark the mesh
 * dirty, and the next rebuild takes the active sprite, fits the rectangle to its proportions if
 * asked, and emits a plain quad, a nine-part grid or a partly filled shape. Sprite measures are in
 * texture pixels and are divided by the pixels per unit to reach canvas units, both for layout
 * sizes and for borders. The raw image skips all this and maps a chosen texture area onto its
 * rectangle.
 */
#include "engine/ui/ui_image.hpp"

#include <algorithm>
#include <cmath>

#include "engine/data/assets.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

// ---------------------------------------------------------------- UiSprite

void UiSprite::describe(TypeBuilder<UiSprite>& t) {
  t.field("name", &UiSprite::name);
  t.field("texture", &UiSprite::texture);
  t.field("texture_size", &UiSprite::texture_size);
  t.field("rect", &UiSprite::rect);
  t.field("border", &UiSprite::border);
  t.field("pivot", &UiSprite::pivot);
  t.field("pixels_per_unit", &UiSprite::pixels_per_unit);
}

Vec2 UiSprite::size() const {
  // The rectangle holds x, y, width and height in z and w; without a positive extent the sprite
  // covers the whole texture.
  if (rect.z > 0.0f && rect.w > 0.0f) return {rect.z, rect.w};
  return texture_size;
}

Rect UiSprite::uv_rect() const {
  const float tw = texture_size.x > 0.0f ? texture_size.x : 1.0f;
  const float th = texture_size.y > 0.0f ? texture_size.y : 1.0f;
  if (rect.z <= 0.0f || rect.w <= 0.0f) return {0.0f, 0.0f, 1.0f, 1.0f};
  // Pixels over texture size: {64, 0, 32, 32} in a 128 by 64 texture gives {0.5, 0, 0.25, 0.5}.
  // The fallback of 1 above avoids a division by zero.
  return {rect.x / tw, rect.y / th, rect.z / tw, rect.w / th};
}

std::shared_ptr<UiSprite> UiSprite::over_texture(std::shared_ptr<const Texture> texture, Vec2 texture_size,
                                                 std::string name) {
  auto s = std::make_shared<UiSprite>();
  s->name = std::move(name);
  s->texture_data = std::move(texture);
  s->texture_size = texture_size;
  s->rect = {0.0f, 0.0f, texture_size.x, texture_size.y};
  return s;
}

// ---------------------------------------------------------------- UiImage

void UiImage::describe(TypeBuilder<UiImage>& t) {
  t.field("sprite", &UiImage::sprite_);
  t.field("image_type", &UiImage::type_);
  t.field("fill_method", &UiImage::fill_method_);
  t.field("fill_origin", &UiImage::fill_origin_);
  t.field("fill_amount", &UiImage::fill_amount_);
  t.field("fill_clockwise", &UiImage::fill_clockwise_);
  t.field("fill_center", &UiImage::fill_center_);
  t.field("preserve_aspect", &UiImage::preserve_aspect_);
  t.method("set_fill_amount", &UiImage::set_fill_amount);
}

void UiImage::set_sprite(std::shared_ptr<const UiSprite> sprite) {
  if (sprite == sprite_.asset) return;
  // Must come before the move below, which empties the pointer.
  sprite_.path = sprite ? std::string(assets().path_of(sprite.get())) : std::string();
  sprite_.asset = std::move(sprite);
  set_vertices_dirty();
}

void UiImage::set_override_sprite(std::shared_ptr<const UiSprite> sprite) {
  if (sprite == override_sprite_) return;
  override_sprite_ = std::move(sprite);
  set_vertices_dirty();
}

void UiImage::set_image_type(UiImageType t) {
  type_ = t;
  set_vertices_dirty();
}

void UiImage::set_fill_method(UiFillMethod m) {
  fill_method_ = m;
  set_vertices_dirty();
}

void UiImage::set_fill_origin(int origin) {
  fill_origin_ = origin;
  set_vertices_dirty();
}

void UiImage::set_fill_amount(float amount) {
  // NaN becomes 0 here; it would otherwise differ from itself in the next test and force a rebuild
  // on each call.
  amount = std::isnan(amount) ? 0.0f : clamp01(amount);
  if (amount == fill_amount_) return;
  fill_amount_ = amount;
  set_vertices_dirty();
}

void UiImage::set_fill_clockwise(bool on) {
  fill_clockwise_ = on;
  set_vertices_dirty();
}

void UiImage::set_fill_center(bool on) {
  fill_center_ = on;
  set_vertices_dirty();
}

void UiImage::set_preserve_aspect(bool on) {
  preserve_aspect_ = on;
  set_vertices_dirty();
}

float UiImage::pixels_per_unit() const {
  const UiSprite* s = active_sprite();
  const UiCanvas* c = canvas();
  const float ref = c ? c->reference_pixels_per_unit() : 100.0f;
  const float ppu = s && s->pixels_per_unit > 0.0f ? s->pixels_per_unit : 100.0f;
  // Texture pixels per canvas unit: a sprite at 200 on a canvas at 100 gives 2, so 64 pixels cover
  // 32 units.
  return ppu / (ref > 0.0f ? ref : 100.0f);
}

Vec2 UiImage::native_size() const {
  const UiSprite* s = active_sprite();
  if (!s) return Vec2::zero();
  return s->size() / pixels_per_unit();
}

void UiImage::set_native_size() {
  // Without a sprite the anchors and the size both stay as they are.
  if (!active_sprite()) return;
  UiRect& r = rect();
  r.set_anchor_max(r.anchor_min());
  r.set_size_delta(native_size());
}

std::shared_ptr<const Texture> UiImage::main_texture() const {
  const UiSprite* s = active_sprite();
  return s ? s->texture_data : nullptr;
}

float UiImage::min_size(UiAxis) const { return 0.0f; }

float UiImage::preferred_size(UiAxis axis) const {
  const UiSprite* s = active_sprite();
  if (!s) return 0.0f;
  if (type_ == UiImageType::Sliced) {
    // A sliced image asks just for its two borders, since the middle can stretch from nothing:
    // borders of 10 and 10 pixels at 2 pixels per unit prefer 10 units.
    const float border = axis == UiAxis::Horizontal ? s->border.x + s->border.z : s->border.y + s->border.w;
    return border / pixels_per_unit();
  }
  return native_size()[static_cast<int>(axis)];
}

namespace {

Vec2 uv_at(const Rect& r, const Rect& uv, Vec2 p) {
  // The point's relative place in r is carried over to uv, so cutting the shape cuts the picture
  // instead of squeezing it. A rectangle without extent maps to the near edge.
  const float fx = r.width != 0.0f ? (p.x - r.x) / r.width : 0.0f;
  const float fy = r.height != 0.0f ? (p.y - r.y) / r.height : 0.0f;
  return {uv.x + fx * uv.width, uv.y + fy * uv.height};
}

// Where a ray from `c` (inside or on the edge of r) along angle `deg` leaves the rectangle.
Vec2 exit_point(const Rect& r, Vec2 c, float deg) {
  const Vec2 d{std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)};
  // A ray almost parallel to an axis does not meet the edges across that axis; its distance stays
  // infinite and the other axis decides.
  constexpr float eps = 1e-5f;
  float tx = kInfinity, ty = kInfinity;
  if (d.x > eps) tx = (r.xmax() - c.x) / d.x;
  if (d.x < -eps) tx = (r.xmin() - c.x) / d.x;
  if (d.y > eps) ty = (r.ymax() - c.y) / d.y;
  if (d.y < -eps) ty = (r.ymin() - c.y) / d.y;
  // The nearer crossing is where the ray leaves the rectangle.
  const float t = min(tx, ty);
  return std::isfinite(t) ? c + d * t : c;
}

float wrap360(float deg) {
  float v = std::fmod(deg, 360.0f);
  // fmod keeps the sign of its argument, so -90 has to be lifted to 270.
  if (v < 0.0f) v += 360.0f;
  return v;
}

}  // namespace

void UiImage::populate_mesh(UiMesh& mesh) const {
  const UiSprite* s = active_sprite();
  Rect r = rect().rect();
  const Rgba8 c = vertex_color();
  const Rect uv = s ? s->uv_rect() : Rect{0.0f, 0.0f, 1.0f, 1.0f};
  if (preserve_aspect_ && s && type_ != UiImageType::Sliced) {
    const Vec2 size = s->size();
    if (size.x > 0.0f && size.y > 0.0f && r.width > 0.0f && r.height > 0.0f) {
      const float sprite_ratio = size.x / size.y;
      const float rect_ratio = r.width / r.height;
      const Vec2 piv = rect().pivot();
      // The rectangle shrinks along the axis with room to spare, and the pivot shares out the
      // rest. A 2:1 sprite in a 100 by 100 box gets height 50 and, with a pivot y of 0.5, moves up
      // by 25.
      if (sprite_ratio > rect_ratio) {
        const float h = r.width / sprite_ratio;
        r.y += (r.height - h) * piv.y;
        r.height = h;
      } else {
        const float w = r.height * sprite_ratio;
        r.x += (r.width - w) * piv.x;
        r.width = w;
      }
    }
  }
  switch (type_) {
    case UiImageType::Simple:
      mesh.add_quad({r.xmin(), r.ymin()}, {r.xmax(), r.ymax()}, c, {uv.xmin(), uv.ymin()}, {uv.xmax(), uv.ymax()});
      break;
    case UiImageType::Sliced:
      if (s && s->has_border()) {
        sliced_mesh(mesh, *s, r, c);
      } else {
        mesh.add_quad({r.xmin(), r.ymin()}, {r.xmax(), r.ymax()}, c, {uv.xmin(), uv.ymin()}, {uv.xmax(), uv.ymax()});
      }
      break;
    case UiImageType::Filled:
      filled_mesh(mesh, r, uv, c);
      break;
  }
}

void UiImage::sliced_mesh(UiMesh& mesh, const UiSprite& s, const Rect& r, Rgba8 c) const {
  const float ppu = pixels_per_unit();
  float bl = s.border.x / ppu, bb = s.border.y / ppu, br = s.border.z / ppu, bt = s.border.w / ppu;
  // Borders wider than the rectangle shrink together, so the corners never overlap.
  if (bl + br > r.width && bl + br > 0.0f) {
    const float k = r.width / (bl + br);
    bl *= k;
    br *= k;
  }
  if (bb + bt > r.height && bb + bt > 0.0f) {
    const float k = r.height / (bb + bt);
    bb *= k;
    bt *= k;
  }
  const Rect uv = s.uv_rect();
  const float tw = s.texture_size.x > 0.0f ? s.texture_size.x : 1.0f;
  const float th = s.texture_size.y > 0.0f ? s.texture_size.y : 1.0f;
  const float xs[4] = {r.xmin(), r.xmin() + bl, r.xmax() - br, r.xmax()};
  const float ys[4] = {r.ymin(), r.ymin() + bb, r.ymax() - bt, r.ymax()};
  // The texture cuts use the unshrunk borders, so a corner squeezed above still shows its complete
  // picture.
  const float us[4] = {uv.xmin(), uv.xmin() + s.border.x / tw, uv.xmax() - s.border.z / tw, uv.xmax()};
  const float vs[4] = {uv.ymin(), uv.ymin() + s.border.y / th, uv.ymax() - s.border.w / th, uv.ymax()};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !fill_center_) continue;
      // A missing border or a used-up middle leaves a cell without area, which gets no quad.
      if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
      mesh.add_quad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, c, {us[x], vs[y]}, {us[x + 1], vs[y + 1]});
    }
  }
}

void UiImage::filled_mesh(UiMesh& mesh, const Rect& r, const Rect& uv, Rgba8 c) const {
  const float f = fill_amount();
  // Written as a negation so that NaN also draws nothing.
  if (!(f > 0.0f)) return;
  if (fill_method_ == UiFillMethod::Horizontal || fill_method_ == UiFillMethod::Vertical) {
    Vec2 lo{r.xmin(), r.ymin()}, hi{r.xmax(), r.ymax()};
    const int a = fill_method_ == UiFillMethod::Horizontal ? 0 : 1;
    // At 0.25 a width of 200 leaves a strip of 50; origin 1 keeps it at the right or top end,
    // other origins at the left or bottom.
    const float span = (hi[a] - lo[a]) * f;
    if (fill_origin_ == 1) {
      lo[a] = hi[a] - span;
    } else {
      hi[a] = lo[a] + span;
    }
    mesh.add_quad(lo, hi, c, uv_at(r, uv, lo), uv_at(r, uv, hi));
    return;
  }
  if (f >= 1.0f) {
    mesh.add_quad({r.xmin(), r.ymin()}, {r.xmax(), r.ymax()}, c, {uv.xmin(), uv.ymin()}, {uv.xmax(), uv.ymax()});
    return;
  }
  // The filled part is the sector from the centre, clipped by the rectangle: a fan through the exit
  // points of its two edges and the corners between them.
  const int o = ((fill_origin_ % 4) + 4) % 4;
  Vec2 centre;
  float start = 0.0f, range = 360.0f;
  if (fill_method_ == UiFillMethod::Radial360) {
    // Degrees counter-clockwise from the x axis, so the origins are bottom, right, top and left.
    static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    centre = r.center();
    start = kStart[o];
    range = 360.0f;
  } else if (fill_method_ == UiFillMethod::Radial180) {
    // The centre lies in the middle of an edge, and a clockwise half turn from these angles sweeps
    // across the inside. From the bottom edge it runs from 180, pointing left, down to 0.
    static constexpr float kStart[4] = {180.0f, 90.0f, 0.0f, -90.0f};
    const Vec2 centres[4] = {
        {r.center().x, r.ymin()}, {r.xmin(), r.center().y}, {r.center().x, r.ymax()}, {r.xmax(), r.center().y}};
    centre = centres[o];
    start = kStart[o];
    range = 180.0f;
  } else {
    // The centre is a corner, and the start angle follows the edge from which a clockwise quarter
    // turn stays inside: 90 down to 0 for the lower left.
    static constexpr float kStart[4] = {90.0f, 0.0f, -90.0f, 180.0f};
    const Vec2 centres[4] = {{r.xmin(), r.ymin()}, {r.xmin(), r.ymax()}, {r.xmax(), r.ymax()}, {r.xmax(), r.ymin()}};
    centre = centres[o];
    start = kStart[o];
    range = 90.0f;
  }
  // Clockwise sweeps toward smaller angles; counter-clockwise starts at the other end of the range.
  const float dir = fill_clockwise_ ? -1.0f : 1.0f;
  // For a half turn starting at 180 this gives 0, and the sweep then grows back toward 180 over
  // the same area.
  if (!fill_clockwise_) start -= range;
  const float sweep = range * f;
  struct Corner {
    float rel;
    Vec2 p;
  };
  Corner corners[4];
  int n = 0;
  const Vec2 rc[4] = {{r.xmin(), r.ymin()}, {r.xmin(), r.ymax()}, {r.xmax(), r.ymax()}, {r.xmax(), r.ymin()}};
  for (const Vec2& p : rc) {
    const Vec2 d = p - centre;
    // In a quarter fill the centre is itself a corner and has no direction.
    if (d.sqr_length() < 1e-8f) continue;
    const float phi = atan2_deg(d.y, d.x);
    // Degrees travelled from the start in the sweep's direction: clockwise from 90, a corner at 45
    // lies at (45 - 90) * -1 = 45.
    const float rel = wrap360((phi - start) * dir);
    // Corners on the sector's two edges are left out, because the exit points supply them; the
    // margin absorbs rounding.
    if (rel > 1e-4f && rel < sweep - 1e-4f) corners[n++] = {rel, p};
  }
  // At most four corners: an insertion sort (std::sort here trips g++ 12's array-bounds analysis at -O3).
  for (int i = 1; i < n; ++i) {
    // The fan needs the corners in sweep order, otherwise its triangles would overlap.
    const Corner key = corners[i];
    int j = i - 1;
    while (j >= 0 && corners[j].rel > key.rel) {
      corners[j + 1] = corners[j];
      --j;
    }
    corners[j + 1] = key;
  }
  // A clockwise quarter fill of 0.75 from the lower left of a square sweeps 67.5 degrees and
  // passes the upper right corner at 45. The fan is then one triangle from the upper left to that
  // corner and one from there to the exit point on the right edge.
  const std::uint32_t ci = mesh.add_vertex(centre, c, uv_at(r, uv, centre));
  const Vec2 first = exit_point(r, centre, start);
  std::uint32_t prev = mesh.add_vertex(first, c, uv_at(r, uv, first));
  for (int i = 0; i < n; ++i) {
    const std::uint32_t v = mesh.add_vertex(corners[i].p, c, uv_at(r, uv, corners[i].p));
    mesh.add_triangle(ci, prev, v);
    prev = v;
  }
  const Vec2 last = exit_point(r, centre, start + dir * sweep);
  const std::uint32_t v = mesh.add_vertex(last, c, uv_at(r, uv, last));
  // Closes the sector; when no corner lies inside the sweep this is its sole triangle.
  mesh.add_triangle(ci, prev, v);
}

// ---------------------------------------------------------------- UiRawImage

void UiRawImage::describe(TypeBuilder<UiRawImage>& t) { t.field("uv_rect", &UiRawImage::uv_rect_); }

void UiRawImage::set_texture(std::shared_ptr<const Texture> texture) {
  if (texture == texture_) return;
  texture_ = std::move(texture);
  set_vertices_dirty();
}

void UiRawImage::set_uv_rect(Vec4 r) {
  uv_rect_ = r;
  set_vertices_dirty();
}

void UiRawImage::populate_mesh(UiMesh& mesh) const {
  const Rect r = rect().rect();
  // z and w are a width and height added to the start, and nothing is clamped: {0, 0, 4, 1} gives
  // u from 0 to 4.
  mesh.add_quad({r.xmin(), r.ymin()}, {r.xmax(), r.ymax()}, vertex_color(), {uv_rect_.x, uv_rect_.y},
                {uv_rect_.x + uv_rect_.z, uv_rect_.y + uv_rect_.w});
}

}  // namespace engine
