#include "tools/body_mesh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/render/mesh_file.hpp"

namespace body_tool {

namespace {

// Doubles throughout, rounded to the file's floats once at the end, so the bytes do not depend on
// how a compiler orders float arithmetic.
struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalize(V3 a, V3 fallback = {0, 0, 1}) {
  const double l = length(a);
  return l > 1e-12 ? a * (1.0 / l) : fallback;
}
V3 of(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }

constexpr double kPi = 3.14159265358979323846;

// A rotation as its three column axes.
struct Basis {
  V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  V3 operator*(V3 v) const { return x * v.x + y * v.y + z * v.z; }
  Basis operator*(const Basis& o) const { return {*this * o.x, *this * o.y, *this * o.z}; }
};

// The engine's Euler order: about z, then x, then y (fixed axes).
Basis euler_basis(const std::array<double, 3>& degrees) {
  const double hx = degrees[0] * kPi / 360, hy = degrees[1] * kPi / 360, hz = degrees[2] * kPi / 360;
  const double sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy), sz = std::sin(hz),
               cz = std::cos(hz);
  const double qx = cy * sx * cz + sy * cx * sz, qy = sy * cx * cz - cy * sx * sz, qz = cy * cx * sz - sy * sx * cz,
               qw = cy * cx * cz + sy * sx * sz;
  Basis b;
  b.x = {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy)};
  b.y = {2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx)};
  b.z = {2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy)};
  return b;
}

struct Frame {
  Basis r;
  V3 t;
};

std::vector<Frame> rest_frames(const std::vector<RigBone>& rig) {
  std::vector<Frame> frames(rig.size());
  for (std::size_t i = 0; i < rig.size(); ++i) {  // parents come before their children
    const RigBone& b = rig[i];
    const Basis local = b.rotation ? euler_basis(*b.rotation) : Basis{};
    if (b.parent < 0) {
      frames[i] = {local, of(b.position)};
    } else {
      const Frame& p = frames[static_cast<std::size_t>(b.parent)];
      frames[i] = {p.r * local, p.t + p.r * of(b.position)};
    }
  }
  return frames;
}

using Weights = std::vector<std::pair<int, double>>;

void add_weight(Weights& w, int bone, double amount) {
  if (bone < 0 || amount <= 0) return;
  for (auto& [b, a] : w) {
    if (b == bone) {
      a += amount;
      return;
    }
  }
  w.emplace_back(bone, amount);
}

double smooth(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A cross-section: an ellipse around `centre` with half-widths along `side` and `down`.
struct Ring {
  V3 centre, down, side;
  double half_down = 0, half_side = 0;
  Weights weights;
  double v = 0;
};

struct Control {
  V3 p;
  double half_side, half_down;
};

// A closed tube through control points: owners[k] is the bone segment k (points k..k+1) lies on.
struct Tube {
  std::vector<Control> points;
  std::vector<int> owners;
  int before = -1, after = -1;  // bones the first and last segments blend into at the part's ends
  V3 down{0, -1, 0};            // where u = 0 (the belly side) points at the first ring
  double v0 = 0, v1 = 1;
  double start_cap = 0, end_cap = 0;  // lengths of the rounded ends (0: flat)
  double step = 0.1;                  // ring spacing along the tube
  // Weights given per ring instead of by owners (extras that follow the trunk).
  const std::vector<Ring>* follow = nullptr;
};

V3 catmull_rom(V3 p0, V3 p1, V3 p2, V3 p3, double t) {
  const double t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5;
}

// The rings of a tube, in order, with parallel-transported frames (no twist along the tube).
std::vector<Ring> rings_of(const Tube& tube) {
  const auto& pts = tube.points;
  const std::size_t n = pts.size();
  if (n < 2 || tube.owners.size() != n - 1) throw std::runtime_error("a body part needs two points and an owner per segment");
  std::vector<Ring> rings;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const V3 p1 = pts[k].p, p2 = pts[k + 1].p;
    const V3 p0 = k > 0 ? pts[k - 1].p : p1 * 2 - p2;
    const V3 p3 = k + 2 < n ? pts[k + 2].p : p2 * 2 - p1;
    const int steps = std::max(2, static_cast<int>(std::ceil(length(p2 - p1) / tube.step)));
    const bool last = k + 2 == n;
    for (int j = 0; j <= (last ? steps : steps - 1); ++j) {
      const double t = static_cast<double>(j) / steps;
      Ring r;
      r.centre = catmull_rom(p0, p1, p2, p3, t);
      // Sizes follow a curve through the neighbouring joints too, kept between the two ends so a
      // taper never bulges.
      const auto size = [&](double Control::*half) {
        const double a = pts[k].*half, b = pts[k + 1].*half;
        const double before = k > 0 ? pts[k - 1].*half : 2 * a - b, after = k + 2 < n ? pts[k + 2].*half : 2 * b - a;
        const double c = 0.5 * (2 * a + (b - before) * t + (2 * before - 5 * a + 4 * b - after) * t * t +
                                (3 * a - before - 3 * b + after) * t * t * t);
        return std::clamp(c, std::min(a, b), std::max(a, b));
      };
      r.half_side = size(&Control::half_side);
      r.half_down = size(&Control::half_down);
      const int owner = tube.owners[k];
      const int prev = k > 0 ? tube.owners[k - 1] : tube.before;
      const int next = k + 2 < n ? tube.owners[k + 1] : tube.after;
      // Half-way into its neighbour's segment a ring is all its own bone's; at a joint it is shared
      // evenly, so both sides of a bend move alike there.
      if (t < 0.5 && prev >= 0) {
        const double a = 0.5 * (1 - smooth(t * 2));
        add_weight(r.weights, prev, a);
        add_weight(r.weights, owner, 1 - a);
      } else if (t > 0.5 && next >= 0) {
        const double a = 0.5 * smooth((t - 0.5) * 2);
        add_weight(r.weights, next, a);
        add_weight(r.weights, owner, 1 - a);
      } else {
        add_weight(r.weights, owner, 1);
      }
      rings.push_back(std::move(r));
    }
  }
  // v by length along the tube; frames carried from ring to ring.
  std::vector<double> along(rings.size(), 0.0);
  for (std::size_t i = 1; i < rings.size(); ++i) along[i] = along[i - 1] + length(rings[i].centre - rings[i - 1].centre);
  const double total = std::max(along.back(), 1e-9);
  V3 down = tube.down, previous_tangent;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const V3 ahead = rings[std::min(i + 1, rings.size() - 1)].centre, behind = rings[i > 0 ? i - 1 : 0].centre;
    const V3 tangent = normalize(ahead - behind);
    if (i > 0) {
      // Turn the previous frame by the smallest rotation taking the previous tangent to this one.
      const V3 axis = cross(previous_tangent, tangent);
      const double s = length(axis), c = dot(previous_tangent, tangent);
      if (s > 1e-12) {
        const V3 k = axis * (1 / s);
        down = down * c + cross(k, down) * s + k * (dot(k, down) * (1 - c));
      }
    }
    down = normalize(down - tangent * dot(down, tangent), normalize(cross(tangent, {1, 0, 0}), {0, -1, 0}));
    rings[i].down = down;
    rings[i].side = cross(tangent, down);
    rings[i].v = tube.v0 + (tube.v1 - tube.v0) * along[i] / total;
    previous_tangent = tangent;
  }
  if (tube.follow) {
    for (Ring& r : rings) {
      const Ring* nearest = &tube.follow->front();
      for (const Ring& f : *tube.follow) {
        if (length(f.centre - r.centre) < length(nearest->centre - r.centre)) nearest = &f;
      }
      r.weights = nearest->weights;
    }
  }
  return rings;
}

class MeshWriter {
 public:
  // Adds the tube as one closed part: its rings, rounded ends and a pole at each end.
  std::vector<Ring> add(const Tube& tube, int segments) {
    std::vector<Ring> rings = rings_of(tube);
    const Ring first = rings.front(), last = rings.back();
    const V3 start_dir = normalize(rings.size() > 1 ? rings[0].centre - rings[1].centre : V3{0, 0, -1});
    const V3 end_dir = normalize(rings.size() > 1 ? rings.back().centre - rings[rings.size() - 2].centre : V3{0, 0, 1});
    constexpr int kCapRings = 3;
    std::vector<Ring> all;
    for (int c = kCapRings - 1; c >= 1; --c) all.push_back(cap_ring(first, start_dir, tube.start_cap, c, kCapRings));
    all.insert(all.end(), rings.begin(), rings.end());
    for (int c = 1; c < kCapRings; ++c) all.push_back(cap_ring(last, end_dir, tube.end_cap, c, kCapRings));
    emit(all, first.centre + start_dir * tube.start_cap, last.centre + end_dir * tube.end_cap, segments);
    return rings;
  }

  engine::Mesh& mesh() { return mesh_; }

 private:
  static Ring cap_ring(const Ring& end, V3 dir, double cap, int c, int count) {
    const double phi = kPi / 2 * c / count;
    Ring r = end;
    r.centre = end.centre + dir * (cap * std::sin(phi));
    r.half_down *= std::cos(phi);
    r.half_side *= std::cos(phi);
    return r;
  }

  void emit(const std::vector<Ring>& rings, V3 start_pole, V3 end_pole, int n) {
    // Positions without the texture seam first, so normals are shared across it.
    const std::size_t count = rings.size();
    std::vector<V3> pos;
    for (const Ring& r : rings) {
      for (int s = 0; s < n; ++s) {
        const double a = 2 * kPi * s / n;
        pos.push_back(r.centre + r.down * (std::cos(a) * r.half_down) + r.side * (std::sin(a) * r.half_side));
      }
    }
    const auto at = [n](std::size_t ring, int s) { return static_cast<std::uint32_t>(ring * n + static_cast<std::size_t>(s % n)); };
    const auto start = static_cast<std::uint32_t>(pos.size());
    pos.push_back(start_pole);
    const auto end = static_cast<std::uint32_t>(pos.size());
    pos.push_back(end_pole);
    // Triangles in the part's own numbering; column s + 1 == n is the seam (kept apart for u = 1).
    struct Corner {
      std::uint32_t index;  // into pos
      int column;           // the texture column, n for the seam copy; -1 for a pole
    };
    std::vector<std::array<Corner, 3>> tris;
    for (std::size_t r = 0; r + 1 < count; ++r) {
      for (int s = 0; s < n; ++s) {
        const Corner a{at(r, s), s}, b{at(r, s + 1), s + 1}, c{at(r + 1, s + 1), s + 1}, d{at(r + 1, s), s};
        tris.push_back({a, b, c});
        tris.push_back({a, c, d});
      }
    }
    for (int s = 0; s < n; ++s) {
      tris.push_back({Corner{start, -1}, Corner{at(0, s + 1), s + 1}, Corner{at(0, s), s}});
      tris.push_back({Corner{at(count - 1, s), s}, Corner{at(count - 1, s + 1), s + 1}, Corner{end, -1}});
    }
    // The winding follows from the frames' handedness: make the triangles face out of the middle ring.
    const std::size_t mid = count / 2;
    const V3 face = cross(pos[at(mid, 1)] - pos[at(mid, 0)], pos[at(mid + 1, 1)] - pos[at(mid, 0)]);
    const bool flip = dot(face, pos[at(mid, 0)] - rings[mid].centre) < 0;
    if (flip) {
      for (auto& t : tris) std::swap(t[1], t[2]);
    }
    std::vector<V3> normals(pos.size());
    for (const auto& t : tris) {
      const V3 f = cross(pos[t[1].index] - pos[t[0].index], pos[t[2].index] - pos[t[0].index]);
      for (const Corner& c : t) normals[c.index] = normals[c.index] + f;
    }
    // Output: every ring with its seam copy, then the two poles.
    const auto base = static_cast<std::uint32_t>(mesh_.vertices.size());
    const auto out_index = [&](const Corner& c) -> std::uint32_t {
      if (c.column < 0) return base + static_cast<std::uint32_t>(count * (n + 1)) + (c.index == start ? 0u : 1u);
      const std::size_t ring = c.index / static_cast<std::uint32_t>(n);
      return base + static_cast<std::uint32_t>(ring * (n + 1) + static_cast<std::size_t>(c.column));
    };
    for (std::size_t r = 0; r < count; ++r) {
      for (int s = 0; s <= n; ++s) {
        const std::uint32_t i = at(r, s);
        vertex(pos[i], normalize(normals[i]), static_cast<double>(s) / n, rings[r].v, rings[r].weights);
      }
    }
    vertex(start_pole, normalize(normals[start]), 0.5, rings.front().v, rings.front().weights);
    vertex(end_pole, normalize(normals[end]), 0.5, rings.back().v, rings.back().weights);
    for (const auto& t : tris) {
      for (const Corner& c : t) mesh_.indices.push_back(out_index(c));
    }
  }

  void vertex(V3 p, V3 n, double u, double v, Weights w) {
    mesh_.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    mesh_.normals.push_back({static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
    mesh_.uvs.push_back({static_cast<float>(u), static_cast<float>(v)});
    std::sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    if (w.size() > 4) w.resize(4);
    double sum = 0;
    for (const auto& [b, a] : w) sum += a;
    engine::BoneWeights bw;
    float given = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      bw.bone[i] = static_cast<std::uint16_t>(w[i].first);
      bw.weight[i] = i + 1 < w.size() ? static_cast<float>(w[i].second / sum) : 1.0f - given;
      given += bw.weight[i];
    }
    mesh_.skin.push_back(bw);
  }

  engine::Mesh mesh_;
};

double number(const nlohmann::ordered_json& shape, const char* key) {
  const auto it = shape.find(key);
  if (it == shape.end() || !it->is_number()) throw std::runtime_error(fmt::format("/shape/{}: missing or not a number", key));
  const double v = it->get<double>();
  if (!std::isfinite(v)) throw std::runtime_error(fmt::format("/shape/{}: not a finite number", key));
  return v;
}

V3 vec3(const nlohmann::ordered_json& shape, const char* key) {
  const auto it = shape.find(key);
  if (it == shape.end() || !it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
      !(*it)[2].is_number())
    throw std::runtime_error(fmt::format("/shape/{}: expected [x, y, z]", key));
  return {(*it)[0].get<double>(), (*it)[1].get<double>(), (*it)[2].get<double>()};
}

int segments_of(const nlohmann::ordered_json& shape, const char* key) {
  const double v = number(shape, key);
  if (v < 4 || v > 64 || v != std::floor(v)) throw std::runtime_error(fmt::format("/shape/{}: a whole number from 4 to 64", key));
  return static_cast<int>(v);
}

}  // namespace

std::string build_body_mesh(const std::vector<RigBone>& rig, const MeshRoles& roles, const nlohmann::ordered_json& shape,
                            const std::map<std::string, int>& bone_of) {
  const std::vector<Frame> frames = rest_frames(rig);
  // The frames the shape is laid out in: each bone's rest frame turned so that its z is the rig's
  // forward and its y the rig's up (the rest frames themselves bind the skin).
  std::vector<Frame> shaped = frames;
  {
    const V3 fwd = normalize(of(roles.bone_forward)), up = normalize(of(roles.bone_up));
    if (std::abs(dot(fwd, up)) > 1e-6) throw std::runtime_error("the bones' forward and up axes are not square");
    const Basis axes{cross(up, fwd), up, fwd};
    for (Frame& f : shaped) f.r = f.r * axes;
  }
  const auto at = [&](int b) { return frames[static_cast<std::size_t>(b)].t; };
  const auto girth = [&](int b) { return rig[static_cast<std::size_t>(b)].girth; };
  const double step = number(shape, "ring_spacing");
  if (!(step > 0.01)) throw std::runtime_error("/shape/ring_spacing: more than 0.01");
  MeshWriter out;

  // --- trunk: tail tip to snout ---
  Tube trunk;
  trunk.step = step;
  const double body = number(shape, "body_height"), neck = number(shape, "neck_height");
  const auto control = [](V3 p, double width, double height) { return Control{p, width / 2, height / 2}; };
  {
    const std::vector<int>& tail = roles.tail;
    const int last = tail.back();
    const V3 before_last = tail.size() > 1 ? at(tail[tail.size() - 2]) : at(roles.root);
    const V3 tip = at(last) + normalize(at(last) - before_last) * (number(shape, "tail_tip") * length(at(last) - before_last));
    const double tip_width = girth(last) * number(shape, "tail_tip_width");
    trunk.points.push_back(control(tip, tip_width, tip_width * body));
    trunk.owners.push_back(last);
    for (std::size_t i = tail.size(); i-- > 0;) {
      trunk.points.push_back(control(at(tail[i]), girth(tail[i]), girth(tail[i]) * body));
      trunk.owners.push_back(i > 0 ? tail[i - 1] : roles.root);
    }
    trunk.points.push_back(control(at(roles.root), girth(roles.root), girth(roles.root) * body));
    trunk.owners.push_back(roles.root);
    for (const int b : roles.spine) {
      trunk.points.push_back(control(at(b), girth(b), girth(b) * body));
      trunk.owners.push_back(b);
    }
    for (const int b : roles.neck) {
      trunk.points.push_back(control(at(b), girth(b), girth(b) * neck));
      trunk.owners.push_back(b);
    }
    // The skull: from the head joint forward to a narrower, lower snout above the jaw's tip.
    const Frame& head = shaped[static_cast<std::size_t>(roles.head)];
    const double g = girth(roles.head), tall = number(shape, "head_height");
    const double reach = number(shape, "snout_length") * std::max(dot(at(roles.jaw_tip) - head.t, head.r.z), g);
    trunk.points.push_back(control(head.t, g, g * tall));
    trunk.owners.push_back(roles.head);
    trunk.points.push_back(control(head.t + head.r.z * (reach * 0.5) + head.r.y * (g * number(shape, "skull_lift")),
                                   g * number(shape, "skull_width"), g * tall * number(shape, "skull_width")));
    trunk.owners.push_back(roles.head);
    trunk.points.push_back(control(head.t + head.r.z * reach - head.r.y * (g * number(shape, "snout_drop")),
                                   g * number(shape, "snout_width"), g * number(shape, "snout_height")));
    trunk.start_cap = tip_width * 0.5;
    trunk.end_cap = g * number(shape, "snout_width") * 0.45;
  }
  const int segments = segments_of(shape, "segments");
  const std::vector<Ring> trunk_rings = out.add(trunk, segments);

  // The head's share of v, for the jaw beside it.
  double head_v = 1;
  for (const Ring& r : trunk_rings) {
    if (length(r.centre - at(roles.head)) < 1e-9) head_v = r.v;
  }
  const int limb_segments = segments_of(shape, "limb_segments");

  // --- lower jaw: behind its hinge to past its tip ---
  {
    Tube jaw;
    jaw.step = step;
    const V3 hinge = at(roles.jaw), tip = at(roles.jaw_tip);
    const V3 dir = normalize(tip - hinge);
    const double g = girth(roles.jaw), gt = girth(roles.jaw_tip), tall = number(shape, "jaw_height");
    jaw.points = {control(hinge - dir * (g * number(shape, "jaw_back")), g * 0.8, g * tall * 0.8), control(hinge, g, g * tall),
                  control(tip, gt, gt * tall * 1.4), control(tip + dir * (gt * number(shape, "jaw_tip")), gt * 0.6, gt * tall)};
    jaw.owners = {roles.jaw, roles.jaw, roles.jaw_tip};
    jaw.down = shaped[static_cast<std::size_t>(roles.jaw)].r.y * -1;
    jaw.v0 = head_v;
    jaw.v1 = 1;
    jaw.start_cap = g * 0.3;
    jaw.end_cap = gt * 0.3;
    out.add(jaw, limb_segments);
  }

  // --- legs and toes (a swimmer may have none) ---
  const bool legged = !roles.legs.empty();
  const double thigh = legged ? number(shape, "thigh_width") : 0, knee = legged ? number(shape, "knee_width") : 0;
  const double foot_width = legged ? number(shape, "foot_width") : 0, foot_height = legged ? number(shape, "foot_height") : 0;
  const double toe_width = legged ? number(shape, "toe_width") : 0, toe_length = legged ? number(shape, "toe_length") : 0;
  const int toe_segments = segments_of(shape, "toe_segments");
  for (const std::vector<int>& leg : roles.legs) {
    const int hip = leg[0], shin = leg[1], ankle = leg[2], foot = leg[3];
    V3 ahead = at(foot) - at(ankle);
    ahead.y = 0;
    ahead = normalize(ahead);
    Tube t;
    t.step = step;
    const double gh = girth(hip) * thigh;
    t.points = {control(at(hip) + V3{0, girth(hip) * number(shape, "hip_top"), 0}, gh, gh),
                control(at(hip), gh, gh * 1.1),
                control(at(shin), girth(shin) * knee, girth(shin) * knee * 1.1),
                control(at(ankle), girth(ankle), girth(ankle) * foot_height),
                control(at(foot), girth(foot) * foot_width, girth(ankle) * foot_height * 0.8),
                control(at(foot) + ahead * (girth(foot) * number(shape, "foot_end")), girth(foot) * foot_width * 0.8,
                        girth(ankle) * foot_height * 0.6)};
    t.owners = {hip, hip, shin, ankle, foot};
    t.before = rig[static_cast<std::size_t>(hip)].parent;
    t.down = {0, 0, -1};
    t.v0 = 1;
    t.v1 = 1.8;
    t.start_cap = gh * 0.4;
    t.end_cap = girth(foot) * foot_width * 0.3;
    out.add(t, limb_segments);
    for (const int first : rig[static_cast<std::size_t>(foot)].children) {
      std::vector<int> chain{first};
      while (!rig[static_cast<std::size_t>(chain.back())].children.empty())
        chain.push_back(rig[static_cast<std::size_t>(chain.back())].children.front());
      Tube toe;
      toe.step = step * 0.5;
      const double gw = girth(first) * toe_width;
      toe.points.push_back(control(at(foot), gw, gw * foot_height));
      toe.owners.push_back(foot);
      V3 previous = at(foot);
      for (const int b : chain) {
        toe.points.push_back(control(at(b), girth(b) * toe_width, girth(b) * toe_width * foot_height));
        toe.owners.push_back(b);
        if (b != chain.back()) previous = at(b);
      }
      V3 dir = at(chain.back()) - previous;
      dir.y = 0;
      dir = normalize(dir, ahead);
      const double gl = girth(chain.back()) * toe_width;
      toe.points.push_back(control(at(chain.back()) + dir * (girth(chain.back()) * toe_length), gl * 0.3, gl * 0.3 * foot_height));
      toe.down = {0, -1, 0};
      toe.v0 = 1.8;
      toe.v1 = 2;
      toe.start_cap = gw * 0.3;
      toe.end_cap = gl * 0.15;
      out.add(toe, toe_segments);
    }
  }

  // --- arms, hanging from the chest ---
  if (roles.arm_bone >= 0) {
    const V3 offset = vec3(shape, "arm_offset");
    const double reach = number(shape, "arm_length"), g = number(shape, "arm_girth");
    const Frame& chest = shaped[static_cast<std::size_t>(roles.arm_bone)];
    const V3 upper = normalize({0, -1, -0.25}), fore = normalize({0, -0.6, 1});
    for (const double side : roles.arm_sides) {
      const V3 shoulder = chest.t + chest.r * V3{offset.x * side, offset.y, offset.z};
      const V3 elbow = shoulder + upper * (reach * 0.5), wrist = elbow + fore * (reach * 0.4);
      Tube arm;
      arm.step = step * 0.6;
      arm.points = {control(shoulder + V3{-side * g * 2, g * 1.5, 0}, g * 1.3, g * 1.3), control(shoulder, g * 1.2, g * 1.3),
                    control(elbow, g, g), control(wrist, g * 0.8, g * 0.7), control(wrist + fore * (reach * 0.2), g * 0.3, g * 0.25)};
      arm.owners = {roles.arm_bone, roles.arm_bone, roles.arm_bone, roles.arm_bone};
      arm.down = {0, 0, -1};
      arm.v0 = 2;
      arm.v1 = 3;
      arm.start_cap = g * 0.5;
      arm.end_cap = g * 0.15;
      out.add(arm, toe_segments);
    }
  }

  // --- wing and flipper membranes ---
  const auto membrane = [&](const std::vector<int>& bones, const std::string& name) {
    const double chord = number(shape, (name + "_chord").c_str()), tip_chord = number(shape, (name + "_tip_chord").c_str());
    const double thick = number(shape, (name + "_thickness").c_str());
    if (!(chord > 0 && tip_chord > 0 && thick > 0))
      throw std::runtime_error(fmt::format("/shape/{0}_chord, {0}_tip_chord, {0}_thickness: positive numbers", name));
    // The span from the flank (beside the shoulder, at the trunk's centre line height) to the tip;
    // the chord narrows linearly along it and reaches back from the bones, so the leading edge runs
    // along them.
    const V3 flank = V3{at(roles.root).x, at(bones.front()).y, at(bones.front()).z};
    std::vector<V3> along{flank};
    for (const int b : bones) along.push_back(at(b));
    double span = 0;
    for (std::size_t i = 1; i < along.size(); ++i) span += length(along[i] - along[i - 1]);
    Tube t;
    t.step = step;
    t.down = {0, -1, 0};
    t.v0 = 4;
    t.v1 = 5;
    double walked = 0;
    for (std::size_t i = 0; i < along.size(); ++i) {
      if (i > 0) walked += length(along[i] - along[i - 1]);
      const double a = span > 0 ? walked / span : 0;
      const double c = chord + (tip_chord - chord) * a;
      t.points.push_back(control(along[i] + V3{0, 0, -c * 0.4}, c, thick));
      if (i + 1 < along.size()) t.owners.push_back(i == 0 ? bones.front() : bones[i - 1]);
    }
    t.before = roles.root;
    t.start_cap = thick;
    t.end_cap = tip_chord * 0.3;
    out.add(t, limb_segments);
  };
  for (const std::vector<int>& wing : roles.wings) membrane(wing, "wing");
  for (const MeshRoles::Membrane& flipper : roles.flippers) membrane(flipper.bones, flipper.shape);

  // --- free limbs: a tube along each one's bones ---
  for (const std::vector<int>& limb : roles.tubes) {
    Tube t;
    t.step = step * 0.5;
    t.down = {0, -1, 0};
    t.v0 = 5;
    t.v1 = 6;
    // Each segment lies on the bone it starts from.
    for (const int b : limb) t.points.push_back(control(at(b), girth(b), girth(b)));
    t.owners.assign(limb.begin(), limb.end() - 1);
    const int last = limb.back();
    const V3 dir = normalize(at(last) - at(limb[limb.size() - 2]));
    const double g = girth(last);
    t.points.push_back(control(at(last) + dir * (g * 1.5), g * 0.4, g * 0.4));
    t.owners.push_back(last);
    t.before = rig[static_cast<std::size_t>(limb.front())].parent;
    t.start_cap = girth(limb.front()) * 0.4;
    t.end_cap = g * 0.2;
    out.add(t, limb_segments);
  }

  // --- extras a species puts on a bone ---
  if (const auto it = shape.find("extras"); it != shape.end()) {
    if (!it->is_array()) throw std::runtime_error("/shape/extras: a list");
    for (std::size_t e = 0; e < it->size(); ++e) {
      const auto& x = (*it)[e];
      const std::string where = fmt::format("/shape/extras/{}", e);
      if (!x.is_object() || !x.contains("kind") || !x.contains("bone") || !x["kind"].is_string() || !x["bone"].is_string())
        throw std::runtime_error(where + ": needs a \"kind\" and a \"bone\"");
      for (const auto& [key, value] : x.items()) {
        if (key != "kind" && key != "bone" && key != "offset" && key != "size" && key != "direction")
          throw std::runtime_error(fmt::format("{}: unknown key '{}'", where, key));
      }
      const auto bone = bone_of.find(x["bone"].get<std::string>());
      if (bone == bone_of.end()) throw std::runtime_error(fmt::format("{}: no bone '{}'", where, x["bone"].get<std::string>()));
      const Frame& f = shaped[static_cast<std::size_t>(bone->second)];
      const V3 offset = vec3(x, "offset"), size = vec3(x, "size");
      if (!(size.x > 0 && size.y > 0 && size.z > 0)) throw std::runtime_error(where + "/size: positive sizes");
      const std::string kind = x["kind"].get<std::string>();
      Tube t;
      t.step = step * 0.5;
      t.down = f.r.y * -1;
      t.v0 = 3;
      t.v1 = 4;
      constexpr int kPoints = 7;
      if (kind == "ellipsoid") {
        // Along the bone's z: the ellipse of each slice, closed by rounded ends at the poles.
        constexpr double kEdge = 1.2;  // radians from the equator of the outermost slices
        for (int k = 0; k < kPoints; ++k) {
          const double phi = -kEdge + 2 * kEdge * k / (kPoints - 1);
          t.points.push_back(control(f.t + f.r * (offset + V3{0, 0, size.z / 2 * std::sin(phi)}), size.x * std::cos(phi),
                                     size.y * std::cos(phi)));
        }
        t.owners.assign(kPoints - 1, bone->second);
        t.start_cap = t.end_cap = size.z / 2 * (1 - std::sin(kEdge));
      } else if (kind == "fin") {
        // A thin blade standing on the bone, rounded over its length; it bends with the trunk below.
        for (int k = 0; k < kPoints; ++k) {
          const double a = (k + 0.5) / kPoints, rise = std::sqrt(std::sin(kPi * a));
          t.points.push_back(control(f.t + f.r * (offset + V3{0, size.y * (rise - 1) / 2, size.z * (a - 0.5)}), size.x,
                                     size.y * rise));
        }
        t.owners.assign(kPoints - 1, bone->second);
        t.follow = &trunk_rings;
        t.start_cap = t.end_cap = size.z / kPoints * 0.5;
      } else if (kind == "horn") {
        // A cone from its base at the offset along `direction` (in the bone's axes): size x and y the
        // base's width and height, z its length; it tapers to a blunt point.
        const V3 dir = f.r * normalize(vec3(x, "direction"));
        const V3 base = f.t + f.r * offset;
        for (int k = 0; k < kPoints; ++k) {
          const double a = static_cast<double>(k) / (kPoints - 1), taper = 1 - 0.9 * a;
          t.points.push_back(control(base + dir * (size.z * a), size.x * taper, size.y * taper));
        }
        t.owners.assign(kPoints - 1, bone->second);
        t.down = normalize(f.r.y * -1 - dir * dot(f.r.y * -1, dir), f.r.z);
        t.start_cap = std::min(size.x, size.y) * 0.3;
        t.end_cap = std::min(size.x, size.y) * 0.05;
      } else {
        throw std::runtime_error(fmt::format("{}/kind: 'ellipsoid', 'fin' or 'horn', not '{}'", where, kind));
      }
      out.add(t, limb_segments);
    }
  }

  engine::Mesh& mesh = out.mesh();
  mesh.bind_poses.resize(rig.size());
  std::vector<std::string> names;
  for (std::size_t b = 0; b < rig.size(); ++b) {
    // Mesh space to the bone's own space: the inverse of its rest frame (a rotation and a move).
    const Frame& f = frames[b];
    engine::Mat4 m = engine::Mat4::identity();
    const V3 axes[3] = {f.r.x, f.r.y, f.r.z};
    for (int row = 0; row < 3; ++row) {
      m.at(row, 0) = static_cast<float>(axes[row].x);
      m.at(row, 1) = static_cast<float>(axes[row].y);
      m.at(row, 2) = static_cast<float>(axes[row].z);
      m.at(row, 3) = static_cast<float>(-dot(axes[row], f.t));
    }
    mesh.bind_poses[b] = m;
    if (rig[b].name.empty() || rig[b].name.size() > 255) throw std::runtime_error("bone names are 1 to 255 bytes");
    names.push_back(rig[b].name);
  }
  return engine::write_mesh_file(mesh, names);
}

}  // namespace body_tool
