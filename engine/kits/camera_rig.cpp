/*
 * Chooses one camera shot at a time and drives the blender's node, and the Camera beside it, with
 * that shot's pose. Shots, blenders and state switches enter the world's CameraRigSystem when
 * enabled and leave it when disabled. In render() the switches run first and turn a state into
 * shot priorities. Each blender then asks best() for the winning shot, evaluates it and eases over
 * from its own last output. Equal priorities are settled by an activation stamp, taken on enable
 * and on set_priority(), so the order of those calls matters.
 */
#include "engine/kits/camera_rig.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.hpp"
#include "engine/terrain/terrain.hpp"

namespace engine {

namespace {

// One query shared by the switches of all worlds; it starts empty, and poll() tests for that
// before calling it.
CameraStateSwitch::StateQuery& state_query() {
  static CameraStateSwitch::StateQuery q;
  return q;
}

template <class T>
void add_unique(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void remove_item(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// --- CameraShot ---------------------------------------------------------------------------------------------

void CameraShot::describe(TypeBuilder<CameraShot>& t) {
  t.field("priority", &CameraShot::priority_)
      .field("follow", &CameraShot::follow_)
      .field("look_at", &CameraShot::look_at_)
      .field("follow_offset", &CameraShot::follow_offset)
      .field("fov", &CameraShot::fov);
}

// Takes a new stamp even when p equals the old priority, so repeating the call moves the shot
// ahead of others at that priority. Without a rig system only the number is stored, and
// on_enable() stamps the shot later.
void CameraShot::set_priority(int p) {
  priority_ = p;
  if (CameraRigSystem* rig = world().system<CameraRigSystem>()) activation_ = rig->next_activation();
}

// Tells whether this shot wins the selection now, not whether the picture has reached it: it is
// already true while a blender is still easing over from another pose.
bool CameraShot::is_live() const {
  CameraRigSystem* rig = world().system<CameraRigSystem>();
  return rig && rig->best() == this;
}

// A target at the camera's own position gives no direction to look along, so the fallback rotation
// is returned.
Quat CameraShot::aim(Vec3 from, Vec3 target, Quat fallback) const {
  const Vec3 dir = target - from;
  return dir.sqr_length() > kZeroSqrLength ? Quat::look_rotation(dir) : fallback;
}

CameraPose CameraShot::evaluate(double) {
  CameraPose p;
  const Node* f = follow();
  // The offset is added in world axes and does not turn with the target: a target at (10, 0, 0)
  // with offset (0, 2, -5) puts the camera at (10, 2, -5) whatever way it faces.
  p.position = f ? f->transform().position() + follow_offset : transform().position();
  const Node* l = look_at();
  p.rotation = l ? aim(p.position, l->transform().position(), transform().rotation()) : transform().rotation();
  p.field_of_view = fov;
  transform().set_position_and_rotation(p.position, p.rotation);
  return p;
}

void CameraShot::on_enable() {
  CameraRigSystem& rig = CameraRigSystem::of(world());
  // Stamped again on each enable, so a shot switched back on beats those of equal priority that
  // were stamped before it.
  activation_ = rig.next_activation();
  rig.add(this);
}

void CameraShot::on_disable() {
  if (CameraRigSystem* rig = world().system<CameraRigSystem>()) rig->remove(this);
}

// --- OrbitCamera -----------------------------------------------------------------------------------------------

void OrbitRig::describe(TypeBuilder<OrbitRig>& t) {
  t.field("height", &OrbitRig::height).field("radius", &OrbitRig::radius).field("aim_offset", &OrbitRig::aim_offset);
}

void OrbitCamera::describe(TypeBuilder<OrbitCamera>& t) {
  t.field("orbits", &OrbitCamera::orbits)
      .field("x_axis", &OrbitCamera::x_axis_)
      .field("y_axis", &OrbitCamera::y_axis_)
      .field("x_wrap", &OrbitCamera::x_wrap)
      .field("x_min", &OrbitCamera::x_min)
      .field("x_max", &OrbitCamera::x_max)
      .field("binding", &OrbitCamera::binding)
      .field("position_damping", &OrbitCamera::position_damping)
      .field("terrain_clearance", &OrbitCamera::terrain_clearance);
}

OrbitCamera::OrbitCamera() {
  // Ordered from the top down, because blended() reads orbit 0 at the upper end of the Y axis.
  orbits.resize(3);
  orbits[0].height = 4.5f;
  orbits[0].radius = 1.75f;
  orbits[1].height = 2.5f;
  orbits[1].radius = 3.0f;
  orbits[2].height = 0.4f;
  orbits[2].radius = 1.3f;
}

OrbitRig OrbitCamera::orbit(int i) const {
  if (i < 0 || i >= orbit_count()) return {};
  return orbits[static_cast<std::size_t>(i)];
}

void OrbitCamera::set_radius(int i, float r) {
  if (i >= 0 && i < orbit_count()) orbits[static_cast<std::size_t>(i)].radius = r;
}

void OrbitCamera::set_height(int i, float h) {
  if (i >= 0 && i < orbit_count()) orbits[static_cast<std::size_t>(i)].height = h;
}

void OrbitCamera::set_x_axis(float deg) {
  // A NaN or infinite angle is dropped here, since it would otherwise spoil the heading and the
  // positions computed from it.
  if (!std::isfinite(deg)) return;
  // Wrapping keeps the angle from -180 up to, but not including, 180: 190 becomes 370, then 10,
  // then -170.
  x_axis_ = x_wrap ? repeat(deg + 180.0f, 360.0f) - 180.0f : clamp(deg, x_min, x_max);
}

OrbitRig OrbitCamera::blended() const {
  const int n = orbit_count();
  if (n == 0) return {};
  if (n == 1) return orbits[0];
  // Orbit 0 is at Y = 1, the last one at Y = 0, evenly spaced in between.
  const float u = (1.0f - clamp01(y_axis_)) * static_cast<float>(n - 1);
  // At Y = 0, u equals n - 1; holding i at n - 2 keeps i + 1 inside the list and gives t = 1, the
  // last orbit exactly. With the three default orbits and Y = 0.25, u is 1.5, so i = 1, t = 0.5
  // and the height is 1.45.
  const int i = std::min(static_cast<int>(u), n - 2);
  const float t = u - static_cast<float>(i);
  const OrbitRig& a = orbits[static_cast<std::size_t>(i)];
  const OrbitRig& b = orbits[static_cast<std::size_t>(i + 1)];
  return {lerp_unclamped(a.height, b.height, t), lerp_unclamped(a.radius, b.radius, t),
          lerp_unclamped(a.aim_offset, b.aim_offset, t)};
}

Vec3 OrbitCamera::orbit_offset() const {
  const OrbitRig b = blended();
  float heading = x_axis_;
  if (binding == OrbitBinding::TargetHeading) {
    if (const Node* f = follow()) heading += f->transform().euler_angles().y;
  }
  // The negative radius puts the camera behind the heading: at 0 degrees it sits on the -Z side of
  // the target, at 90 degrees on the -X side.
  return Quat::angle_axis(heading, Vec3::up()) * Vec3{0.0f, b.height, -b.radius};
}

CameraPose OrbitCamera::evaluate(double dt) {
  const Node* f = follow();
  if (!f) return CameraShot::evaluate(dt);
  const Vec3 target = f->transform().position();
  Vec3 position = target + orbit_offset();
  // The first evaluation has no earlier position to lag from and goes straight to the orbit; a
  // zero time step skips the damping too.
  if (position_damping > 0.0f && has_last_ && dt > 0.0) {
    // About 99 % of the gap closes in PositionDamping seconds, whatever the frame rate.
    const float k = 1.0f - std::exp(-4.6f * static_cast<float>(dt) / position_damping);
    position = lerp_unclamped(last_position_, position, k);
  }

  // Must be the same heading as in orbit_offset(), so that the aim offset turns together with the
  // orbit. The look point itself is not damped: a lagging camera still aims at where the target is
  // now.
  float heading = x_axis_;
  if (binding == OrbitBinding::TargetHeading) heading += f->transform().euler_angles().y;
  const Vec3 aim_offset = Quat::angle_axis(heading, Vec3::up()) * blended().aim_offset;
  const Node* l = look_at();
  const Vec3 look_point = (l ? l->transform().position() : target) + aim_offset;
  // After the damping: a lagging camera must not dip into the slope it is following down.
  if (terrain_clearance > 0.0f) position = clear_of_terrain(look_point, position);
  // Kept after the terrain lift, so the next frame's damping starts from where the camera really
  // stood.
  last_position_ = position;
  has_last_ = true;

  CameraPose p;
  p.position = position;
  p.rotation = aim(position, look_point, transform().rotation());
  p.field_of_view = fov;
  transform().set_position_and_rotation(p.position, p.rotation);
  return p;
}

// Only ever raises the camera; x and z stay as they are. The samples therefore keep their ground
// positions whatever the lift, and one pass is enough.
Vec3 OrbitCamera::clear_of_terrain(Vec3 look_point, Vec3 camera) const {
  // The sight line at fraction s of the way to the camera must stand clearance * s above the ground:
  // from.y + s * (camera.y - from.y) >= ground + clearance * s. Samples close to the look-at point
  // are left out: there the target's own body stands between, and a division by a small s would
  // throw the camera up for a bump at the target's feet. The samples lie a quarter of a terrain
  // cell apart, so no ridge of the height field falls between two.
  constexpr float kNearest = 0.15f;
  const Terrain* under = Terrain::at(camera);
  if (!under) under = Terrain::at(look_point);
  if (!under) return camera;
  const float cell = std::max(std::min(under->spacing_x(), under->spacing_z()), 1e-3f);
  const Vec3 span = camera - look_point;
  const float across = std::hypot(span.x, span.z) * (1.0f - kNearest);
  // A horizontal span of 10 over cells of 1 gives across = 8.5 and 34 steps. The lower bound still
  // samples a nearly vertical view, the upper one limits the work on a long one.
  const int samples = std::clamp(static_cast<int>(std::ceil(4.0f * across / cell)), 8, 256);
  float lowest_allowed = camera.y;
  for (int i = 0; i <= samples; ++i) {
    const float s = kNearest + (1.0f - kNearest) * static_cast<float>(i) / static_cast<float>(samples);
    const Vec3 p = lerp_unclamped(look_point, camera, s);
    const Terrain* terrain = under->contains(p) ? under : Terrain::at(p);
    if (!terrain) continue;
    const float need = terrain->world_height(p) + terrain_clearance * s;
    // The inequality above solved for the camera's height. With the look point at 1, s = 0.5,
    // ground at 2 and clearance 0.4, need is 2.2 and the camera must be at 1 + 1.2 / 0.5 = 3.4 or
    // higher.
    lowest_allowed = std::max(lowest_allowed, look_point.y + (need - look_point.y) / s);
  }
  camera.y = lowest_allowed;
  return camera;
}

// --- ShotBlender -----------------------------------------------------------------------------------------------

void ShotBlender::describe(TypeBuilder<ShotBlender>& t) { t.field("default_blend", &ShotBlender::default_blend); }

void ShotBlender::on_enable() { CameraRigSystem::of(world()).add(this); }

void ShotBlender::on_disable() {
  if (CameraRigSystem* rig = world().system<CameraRigSystem>()) rig->remove(this);
}

void ShotBlender::update(double dt) {
  CameraRigSystem* rig = world().system<CameraRigSystem>();
  CameraShot* best = rig ? rig->best() : nullptr;
  // With no shot enabled the node and the Camera keep their last pose.
  if (!best) return;
  if (best != live_.get()) {
    if (has_output_ && default_blend > 0.0f) {
      // Starts from what was last shown, not from the old shot's pose, so a change in the middle
      // of a blend does not jump. The very first shot has no output before it and cuts in
      // directly.
      from_ = output_;
      blend_left_ = blend_total_ = default_blend;
    } else {
      blend_left_ = 0.0f;
    }
    live_ = best;
    best->on_live();
  }
  // Evaluated during a blend as well, so the blend heads for where a moving shot is now and ends
  // on it without a step.
  const CameraPose want = best->evaluate(dt);
  CameraPose out = want;
  if (blend_left_ > 0.0f) {
    blend_left_ = std::max(0.0f, blend_left_ - static_cast<float>(dt));
    // A 2 second blend with 1 second left gives s = 0.5; with nothing left s is 1 and the output
    // equals the shot's own pose.
    const float s = smooth_step(0.0f, 1.0f, 1.0f - blend_left_ / blend_total_);
    out.position = lerp_unclamped(from_.position, want.position, s);
    out.rotation = slerp(from_.rotation, want.rotation, s);
    if (from_.field_of_view > 0.0f && want.field_of_view > 0.0f) {
      out.field_of_view = lerp_unclamped(from_.field_of_view, want.field_of_view, s);
    }
  }
  transform().set_position_and_rotation(out.position, out.rotation);
  // A field of view of zero or less leaves the Camera's own value alone.
  if (out.field_of_view > 0.0f) {
    if (Camera* cam = get_component<Camera>()) cam->set_field_of_view(out.field_of_view);
  }
  output_ = out;
  has_output_ = true;
}

// --- CameraStateSwitch -----------------------------------------------------------------------------------------

void CameraForState::describe(TypeBuilder<CameraForState>& t) {
  t.field("state", &CameraForState::state).field("camera", &CameraForState::camera);
}

void CameraStateSwitch::describe(TypeBuilder<CameraStateSwitch>& t) {
  t.field("animated", &CameraStateSwitch::animated)
      .field("states", &CameraStateSwitch::states)
      .field("live_priority", &CameraStateSwitch::live_priority)
      .field("idle_priority", &CameraStateSwitch::idle_priority);
}

void CameraStateSwitch::set_state_query(StateQuery query) { state_query() = std::move(query); }

void CameraStateSwitch::on_enable() {
  // Makes the next poll apply its choice even if the state is the same as before the switch was
  // disabled.
  polled_ = false;
  CameraRigSystem::of(world()).add(this);
}

void CameraStateSwitch::on_disable() {
  if (CameraRigSystem* rig = world().system<CameraRigSystem>()) rig->remove(this);
}

void CameraStateSwitch::poll() {
  if (!resolved_) {
    for (CameraForState& e : states) e.id = e.state.empty() ? Name() : Name(e.state);
    resolved_ = true;
  }
  Name state;
  // The switch's own source comes before the shared query. With neither, the state stays a default
  // Name.
  if (source_) {
    state = source_();
  } else if (const auto& q = state_query()) {
    const Node* n = animated.get();
    state = q(n ? *n : node());
  }
  // Acts on changes only. Setting priorities on each poll would restamp the chosen shot every
  // frame and push it ahead of equal-priority shots enabled since.
  if (polled_ && state == last_state_) return;
  polled_ = true;
  last_state_ = state;

  const CameraForState* pick = nullptr;
  for (const CameraForState& e : states) {
    if (!e.state.empty() && e.id == state) {
      pick = &e;
      break;
    }
  }
  // No entry names this state, so the first entry with an empty state serves as the default.
  if (!pick) {
    for (const CameraForState& e : states) {
      if (e.state.empty()) {
        pick = &e;
        break;
      }
    }
  }
  if (!pick) return;  // an unlisted state keeps the camera it has
  CameraShot* live = pick->camera.get();
  for (const CameraForState& e : states) {
    CameraShot* c = e.camera.get();
    // Compares cameras, not entries, so a camera listed for several states is not set idle through
    // another of its entries.
    if (c && c != live) c->set_priority(idle_priority);
  }
  if (live) live->set_priority(live_priority);  // last, so it wins a tie
  chosen_ = live;
}

// --- CameraRigSystem -------------------------------------------------------------------------------------------

void CameraRigSystem::add(CameraShot* c) { add_unique(cameras_, c); }
void CameraRigSystem::remove(CameraShot* c) { remove_item(cameras_, c); }
void CameraRigSystem::add(ShotBlender* b) { add_unique(brains_, b); }
void CameraRigSystem::remove(ShotBlender* b) { remove_item(brains_, b); }
void CameraRigSystem::add(CameraStateSwitch* s) { add_unique(switches_, s); }
void CameraRigSystem::remove(CameraStateSwitch* s) { remove_item(switches_, s); }

// Disabled shots have left the list, so they cannot win; an empty list gives null.
CameraShot* CameraRigSystem::best() const {
  CameraShot* best = nullptr;
  for (CameraShot* c : cameras_) {
    if (!best || c->priority_ > best->priority_ || (c->priority_ == best->priority_ && c->activation_ > best->activation_)) {
      best = c;
    }
  }
  return best;
}

void CameraRigSystem::render(World& world) {
  const double dt = world.time().delta;
  // Switches go first so that blenders see this frame's priorities at once. Indexing, unlike
  // iterators, stays valid if a call adds to the list and it reallocates.
  for (std::size_t i = 0; i < switches_.size(); ++i) switches_[i]->poll();
  for (std::size_t i = 0; i < brains_.size(); ++i) brains_[i]->update(dt);
}

}  // namespace engine
