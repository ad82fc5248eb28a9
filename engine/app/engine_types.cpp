/*
 * Makes the engine's types known and connects kits to systems they do not call directly.
 * register_engine_types runs through the modules once, and on the way installs two callbacks: one
 * lets camera switches read an animator's state, the other lets pools build instances from
 * templates. Later calls return at once.
 */
#include "engine/app/engine_types.hpp"

#include "engine/animation/animation_types.hpp"
#include "engine/animation/animator.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/kits/building.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/follow_bar.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/markers.hpp"
#include "engine/kits/particles.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/quest.hpp"
#include "engine/kits/sky.hpp"
#include "engine/kits/world_text.hpp"
#include "engine/kits/ui_particle.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

void register_engine_types() {
  static bool done = false;
  if (done) return;
  // Set before the work begins, so a call made during registration returns instead of starting
  // over.
  done = true;
  // Modules are registered through a function of their own or by calling type_of for a single
  // type, whose result is dropped because only the call's effect is wanted.
  register_physics_types();
  (void)type_of<CharacterController>();
  register_terrain_types();
  register_animation_types();
  register_audio_types();
  (void)type_of<Camera>();
  (void)type_of<LensFlarePass>();
  (void)type_of<Light>();
  (void)type_of<Material>();
  (void)type_of<MeshDrawer>();
  (void)type_of<SkinnedMeshDrawer>();
  register_water_plane_type();
  register_ui_types();
  register_localization_types();
  (void)type_of<CameraShot>();
  (void)type_of<OrbitCamera>();
  (void)type_of<ShotBlender>();
  (void)type_of<CameraStateSwitch>();
  // Camera-state switches read the state of the animator on their node.
  CameraStateSwitch::set_state_query([](const Node& n) {
    const Animator* a = n.get_component<Animator>();
    // A node without an animator yields an empty Name.
    return a ? a->current_state().full_name() : Name();
  });
  (void)type_of<Pool>();
  // Pools named in content make their instances from templates by path.
  Pool::set_template_factory([](std::string_view path) -> NodeFactory {
    // The template is loaded when the factory is made, not for each instance. The returned lambda
    // holds the shared pointer, which keeps the template alive as long as the factory; a template
    // that did not load gives an empty factory.
    std::shared_ptr<const Template> t = assets().load<Template>(path);
    if (!t) return {};
    return [t](Vec3 p, Quat r, Node* parent) { return instantiate(*t, p, r, parent); };
  });
  (void)type_of<ParticleEmitter>();
  register_quest_types();
  register_sky_types();
  register_marker_types();
  register_follow_bar_types();
  register_effect_types();
  register_ui_particle_types();
  register_text_mesh_types();
  register_building_types();
}

}  // namespace engine
