/*
 * Builds a small outdoor scene in code and keeps it moving with four components. build_demo_scene
 * sets the terrain's heights first, because the player and the creature are set down on them, and
 * makes each parent node before its children. The mover and the orbit camera depend on each other:
 * on_frame steers by the camera's direction, and on_after_animation places the camera around the
 * player. Components keep other nodes as handles and look them up at each use, so a missing one is
 * skipped.
 */
#include "engine/window/demo_scene.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_controls.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_text.hpp"
#include "engine/window/skinned_tube.hpp"

namespace engine {

namespace {

// Gives 0 where no terrain covers the point. The builder calls it after set_heights, since an
// earlier answer would miss the hills.
float ground_at(Vec3 p) {
  if (Terrain* t = Terrain::at(p)) return t->world_height(p);
  return 0.0f;
}

std::shared_ptr<Material> colored(const char* name, Color c) {
  auto m = std::make_shared<Material>(name);
  m->set_color("_Color1", c);
  return m;
}

}  // namespace

void DemoStickMover::on_frame() {
  const Vec2 v = InputSystem::of(world()).controller().stick();
  Transform& t = transform();
  Vec3 forward = Vec3::forward(), right = Vec3::right();
  if (const Node* cam = camera.get()) {
    // Flattening the camera's forward keeps the walk level and its speed independent of the
    // camera's pitch.
    forward = normalize(project_on_plane(cam->transform().forward(), Vec3::up()));
    // A camera looking straight up or down has no level part left; world forward stands in so that
    // the stick still works.
    if (forward == Vec3::zero()) forward = Vec3::forward();
    right = cross(Vec3::up(), forward);
  }
  const Vec3 move = (right * v.x + forward * v.y) * (speed * static_cast<float>(world().time().delta));
  Vec3 p = t.position() + move;
  p.y = ground_at(p) + 1.0f;
  t.set_position(p);
  // The threshold is a squared length, so steps shorter than 0.0001 keep the old facing. The step
  // has no vertical part, which keeps the node upright on slopes.
  if (move.sqr_length() > 1e-8f) t.set_rotation(Quat::look_rotation(move));
}

void DemoOrbitCamera::on_start() { place(); }

void DemoOrbitCamera::on_after_animation() {
  InputSystem& in = InputSystem::of(world());
  const bool dragging = (in.mouse_held(0) || in.mouse_held(1)) && !UiEvents::of(world()).is_pointer_over_ui();
  if (dragging) {
    const Vec2 d = in.mouse_delta();
    yaw += d.x * degrees_per_pixel;
    // Stopping at 85 keeps the camera short of straight down, where its forward has no level part
    // for DemoStickMover to steer by.
    pitch = clamp(pitch - d.y * degrees_per_pixel, -10.0f, 85.0f);
  }
  distance = clamp(distance - in.scroll().y * zoom_per_notch, 2.0f, 80.0f);
  place();
}

// Derives the whole pose from yaw, pitch, distance and target. It aims 1 above the target, or at
// the world's origin without one, and steps back along its own view direction: a target at the
// origin with yaw and pitch 0 and distance 12 puts the camera at (0, 1, -12).
void DemoOrbitCamera::place() {
  const Node* t = target.get();
  const Vec3 focus = t ? t->transform().position() + Vec3::up() * 1.0f : Vec3::zero();
  const Quat rot = Quat::euler(pitch, yaw, 0.0f);
  transform().set_position_and_rotation(focus - rot.forward() * distance, rot);
}

void DemoSkeletonWalk::on_frame() {
  const float t = static_cast<float>(world().time().time);
  // One full swing takes 2 * pi / 4, about 1.57 s. The pose comes from absolute time rather than
  // added steps, so it does not drift.
  const float swing = std::sin(t * 4.0f) * 30.0f;
  if (Node* l = leg_left.get()) l->transform().set_local_rotation(Quat::euler(swing, 0.0f, 0.0f));
  if (Node* r = leg_right.get()) r->transform().set_local_rotation(Quat::euler(-swing, 0.0f, 0.0f));
  head_turn = std::sin(t * 0.7f) * 40.0f;
  if (Node* n = neck.get()) n->transform().set_local_rotation(Quat::euler(-20.0f, head_turn, 0.0f));
  if (Node* h = hips.get()) {
    Vec3 p = h->transform().local_position();
    // The absolute value makes two bobs per swing, from 1.6 with the legs together to 1.68 at full
    // swing. The base repeats the hips' height in build_demo_scene and has to change with it.
    p.y = 1.6f + std::fabs(std::sin(t * 4.0f)) * 0.08f;
    h->transform().set_local_position(p);
  }
}

// Looks for the button once, so the UiButton has to be on the node before this runs; without one
// nothing is connected.
void DemoClickCounter::on_start() {
  if (auto* b = node().get_component<UiButton>()) {
    Handle<DemoClickCounter> self = this;
    // Lives as long as the button; the handle keeps a destroyed counter from being reached.
    b->on_click
        .connect([self]() {
          DemoClickCounter* c = self.get();
          if (!c) return;
          ++c->clicks;
          if (UiText* text = c->label.get()) text->set_text("Clicks: " + std::to_string(c->clicks));
        })
        .release();
  }
}

DemoScene build_demo_scene(World& world) {
  DemoScene s;
  SceneLighting& settings = RenderSystem::of(world).settings();
  settings.fog = true;
  settings.fog_mode = FogMode::ExponentialSquared;
  settings.fog_density = 0.006f;
  settings.fog_color = {0.72f, 0.8f, 0.88f, 1.0f};
  settings.ambient_light = {0.38f, 0.4f, 0.45f, 1.0f};

  // --- terrain: rolling hills, a ridge to the north, a lake basin east of the start ---
  s.terrain = world.create_node("Terrain");
  s.terrain->transform().set_position({-100.0f, 0.0f, -100.0f});
  auto* terrain = s.terrain->add_component<Terrain>();
  terrain->set_size({200.0f, 30.0f, 200.0f});
  terrain->set_resolution(129);
  const int res = terrain->resolution();
  std::vector<float> heights(static_cast<std::size_t>(res) * static_cast<std::size_t>(res));
  for (int z = 0; z < res; ++z) {
    for (int x = 0; x < res; ++x) {
      const float wx = -100.0f + static_cast<float>(x) * terrain->spacing_x();
      const float wz = -100.0f + static_cast<float>(z) * terrain->spacing_z();
      // Heights are fractions of the terrain's 30 units, so the base 0.22 is 6.6. Waves, ridge and
      // lake together stay between 0.01 and 0.77, so the clamp below has an effect only once these
      // constants change.
      float h = 0.22f + 0.05f * std::sin(wx * 0.06f) * std::cos(wz * 0.05f);
      // Adds nothing up to z = 40, 0.25 halfway at z = 67.5 and the full 0.5 from z = 95 on.
      h += 0.5f * smooth_step(0.0f, 1.0f, inverse_lerp(40.0f, 95.0f, wz));   // the ridge
      h -= 0.16f * std::exp(-((wx - 30.0f) * (wx - 30.0f) + (wz - 15.0f) * (wz - 15.0f)) / 400.0f);  // the lake
      heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(res) + static_cast<std::size_t>(x)] = clamp01(h);
    }
  }
  terrain->set_heights(0, 0, res, res, heights);
  terrain->set_detail_resolution(64);
  terrain->set_detail_layer_count(1);
  std::vector<int> grass(64 * 64, 0);
  for (int z = 0; z < 64; ++z) {
    // Blocks of 8 x 8 cells form diagonal stripes: cell (8, 16) sums to 1 + 2 = 3 and gets 6, cell
    // (8, 8) sums to 2 and stays bare.
    for (int x = 0; x < 64; ++x) grass[static_cast<std::size_t>(z * 64 + x)] = ((x / 8 + z / 8) % 3 == 0) ? 6 : 0;
  }
  terrain->set_detail_layer(0, 0, 64, 64, 0, grass);

  // --- water ---
  s.water = world.create_node("Lake");
  // The basin's bottom lies near 2.9, so this level leaves about 2.3 of water there.
  s.water->transform().set_position({30.0f, 5.2f, 15.0f});
  s.water->add_component<WaterPlane>()->size = {60.0f, 60.0f};

  // --- light ---
  Node* sun = world.create_node("Sun");
  sun->transform().set_rotation(Quat::euler(50.0f, -30.0f, 0.0f));
  auto* light = sun->add_component<Light>();
  light->color = {1.0f, 0.96f, 0.88f, 1.0f};
  light->intensity = 1.0f;

  // --- the player's capsule ---
  s.player = world.create_node("Player");
  // The added 1 matches DemoStickMover, so the capsule does not jump in its first frame.
  s.player->transform().set_position({0.0f, ground_at(Vec3::zero()) + 1.0f, 0.0f});
  auto* capsule = s.player->add_component<MeshDrawer>();
  capsule->set_mesh(Mesh::capsule(0.5f, 2.0f));
  capsule->set_shared_material(colored("Player", {0.85f, 0.35f, 0.2f, 1.0f}));
  auto* mover = s.player->add_component<DemoStickMover>();

  // --- a creature beside it: a skeleton with a small skinned body built here ---
  s.creature = world.create_node("Creature");
  s.creature->transform().set_position({-6.0f, ground_at({-6.0f, 0.0f, 4.0f}), 4.0f});
  s.creature->transform().set_rotation(Quat::euler(0.0f, 120.0f, 0.0f));
  // Joint positions are relative to the parent joint: the neck stands at 1.6 + 0.3 + 0.4 = 2.3 in
  // the creature's space. The rings below use that space directly, so a moved joint needs its
  // rings moved too.
  Node* hips = world.create_node("Hips", s.creature);
  hips->transform().set_local_position({0.0f, 1.6f, 0.0f});
  Node* spine = world.create_node("Spine", hips);
  spine->transform().set_local_position({0.0f, 0.3f, 0.9f});
  Node* neck = world.create_node("Neck", spine);
  neck->transform().set_local_position({0.0f, 0.4f, 0.8f});
  Node* head = world.create_node("Head", neck);
  head->transform().set_local_position({0.0f, 0.2f, 0.7f});
  Node* tail = world.create_node("Tail", hips);
  tail->transform().set_local_position({0.0f, -0.1f, -1.4f});
  Node* tail_tip = world.create_node("TailTip", tail);
  tail_tip->transform().set_local_position({0.0f, -0.2f, -1.3f});
  Node* legs[2] = {nullptr, nullptr};
  auto* skin = s.creature->add_component<SkinnedMeshDrawer>();
  // Bone numbers of the body below.
  enum : std::uint16_t { kHips, kSpine, kNeck, kHead, kTail, kTailTip, kThigh, kShin = kThigh + 2, kFoot = kShin + 2 };
  // Follows the enum's order: 0 to 5 are the nodes named here, then thighs (6, 7), shins (8, 9)
  // and feet (10, 11), left before right, which the loop fills in.
  skin->bones = {hips, spine, neck, head, tail, tail_tip, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -0.35f : 0.35f;
    Node* thigh = world.create_node(side == 0 ? "LegL" : "LegR", hips);
    thigh->transform().set_local_position({x, -0.1f, 0.1f});
    Node* shin = world.create_node(side == 0 ? "ShinL" : "ShinR", thigh);
    shin->transform().set_local_position({0.0f, -0.8f, 0.1f});
    Node* foot = world.create_node(side == 0 ? "FootL" : "FootR", shin);
    foot->transform().set_local_position({0.0f, -0.7f, 0.25f});
    legs[side] = thigh;
    skin->bones[kThigh + side] = thigh;
    skin->bones[kShin + side] = shin;
    skin->bones[kFoot + side] = foot;
  }
  // The body in the creature's own space, from the tail tip to the snout, then the legs.
  auto body = std::make_shared<Mesh>();
  body->name = "DemoCreature";
  // Rings that name two bones and a weight are shared between them, so the skin bends across a
  // joint instead of breaking there.
  const TubeRing trunk[] = {
      {{0.0f, 1.3f, -2.85f}, 0.05f, kTailTip},       {{0.0f, 1.32f, -2.6f}, 0.12f, kTailTip},
      {{0.0f, 1.42f, -2.0f}, 0.22f, kTail, kTailTip, 0.4f}, {{0.0f, 1.5f, -1.4f}, 0.32f, kTail},
      {{0.0f, 1.56f, -0.7f}, 0.46f, kHips, kTail, 0.3f},    {{0.0f, 1.65f, 0.0f}, 0.56f, kHips},
      {{0.0f, 1.8f, 0.6f}, 0.54f, kHips, kSpine, 0.5f},     {{0.0f, 1.95f, 1.0f}, 0.44f, kSpine},
      {{0.0f, 2.2f, 1.5f}, 0.28f, kSpine, kNeck, 0.5f},     {{0.0f, 2.35f, 1.9f}, 0.22f, kNeck},
      {{0.0f, 2.48f, 2.3f}, 0.3f, kHead, kNeck, 0.3f},      {{0.0f, 2.5f, 2.7f}, 0.28f, kHead},
      {{0.0f, 2.45f, 3.1f}, 0.18f, kHead},                  {{0.0f, 2.4f, 3.3f}, 0.08f, kHead},
  };
  append_skinned_tube(*body, trunk);
  for (std::uint16_t side = 0; side < 2; ++side) {
    const float x = side == 0 ? -0.35f : 0.35f;
    const auto thigh = static_cast<std::uint16_t>(kThigh + side), shin = static_cast<std::uint16_t>(kShin + side),
               foot = static_cast<std::uint16_t>(kFoot + side);
    const TubeRing leg[] = {
        {{x, 1.65f, 0.1f}, 0.3f, thigh},        {{x, 1.1f, 0.15f}, 0.22f, thigh, shin, 0.3f},
        {{x, 0.7f, 0.2f}, 0.14f, shin},         {{x, 0.3f, 0.28f}, 0.11f, shin, foot, 0.3f},
        {{x, 0.06f, 0.42f}, 0.1f, foot},        {{x, 0.04f, 0.75f}, 0.06f, foot},
    };
    append_skinned_tube(*body, leg);
  }
  // Has to come after the last joint is placed and the last tube appended, and before
  // DemoSkeletonWalk turns a joint, because the pose the bones have now becomes the rest pose.
  bind_rest_pose(*body, *s.creature, skin->bones);
  skin->set_mesh(body, false);
  skin->set_root_bone(hips);
  skin->set_local_bounds({{0.0f, 0.0f, 0.3f}, {2.5f, 2.5f, 3.6f}});
  auto skin_material = colored("Creature", {0.85f, 0.8f, 0.6f, 1.0f});  // the belly
  skin_material->set_color("_Color2", {0.55f, 0.62f, 0.3f, 1.0f});
  skin_material->set_color("_Color3", {0.38f, 0.44f, 0.2f, 1.0f});
  skin_material->set_color("_Color4", {0.3f, 0.24f, 0.14f, 1.0f});
  skin->set_shared_material(skin_material);
  auto* walk = s.creature->add_component<DemoSkeletonWalk>();
  walk->hips = hips;
  walk->neck = neck;
  walk->leg_left = legs[0];
  walk->leg_right = legs[1];

  // --- camera ---
  s.camera = world.create_node("Main Camera");
  s.camera->set_tag(Camera::kMainCameraTag);
  auto* cam = s.camera->add_component<Camera>();
  cam->set_far_clip(600.0f);
  cam->set_background({0.36f, 0.55f, 0.85f, 1.0f});
  auto* orbit = s.camera->add_component<DemoOrbitCamera>();
  orbit->target = s.player;
  orbit->yaw = 20.0f;
  orbit->pitch = 18.0f;
  orbit->distance = 14.0f;
  // Can be set only now that the camera node exists; without it the mover would steer by the
  // world's axes.
  mover->camera = s.camera;

  // --- UI: a button with a label ---
  Node* canvas = world.create_node("Canvas");
  canvas->add_component<UiCanvas>();
  s.button = world.create_node("Button", canvas);
  auto* brect = s.button->add_component<UiRect>();
  // Equal anchors give a fixed size at the canvas's (0, 0) corner: the button spans 24 to 224 in x
  // and 24 to 84 in y.
  brect->set_anchors({0.0f, 0.0f}, {0.0f, 0.0f});
  brect->set_pivot({0.0f, 0.0f});
  brect->set_anchored_position({24.0f, 24.0f});
  brect->set_size_delta({200.0f, 60.0f});
  s.button->add_component<UiImage>()->set_color({0.16f, 0.42f, 0.72f, 0.92f});
  s.button->add_component<UiButton>();
  Node* label = world.create_node("Text", s.button);
  auto* lrect = label->add_component<UiRect>();
  // Anchors from 0 to 1 with no size delta stretch the label over the whole button, also when that
  // is resized.
  lrect->set_anchors({0.0f, 0.0f}, {1.0f, 1.0f});
  lrect->set_size_delta({0.0f, 0.0f});
  auto* text = label->add_component<UiText>();
  text->set_text("Clicks: 0");
  text->set_font_size(26);
  text->set_alignment(UiAlign::MiddleCenter);
  // Keeps the text from catching the pointer in front of the button's image.
  text->set_raycast_target(false);
  s.button->add_component<DemoClickCounter>()->label = text;
  return s;
}

}  // namespace engine
