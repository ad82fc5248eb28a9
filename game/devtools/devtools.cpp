/*
 * Marks each listed developer tool for the inspector: the fold in add_tools expands to one call
 * per type, left to right, so a new tool only needs its name in the list.
 */
#include "game/devtools/devtools.hpp"

#include "engine/kits/inspectable.hpp"
#include "game/devtools/small_tools.hpp"
#include "game/devtools/test_camera_rig.hpp"
#include "game/devtools/test_edit_language.hpp"
#include "game/devtools/test_spawn_view.hpp"
#include "game/devtools/third_person_controller.hpp"

namespace {

template <class... T>
void add_tools() {
  (engine::mark_inspectable(engine::type_of<T>()), ...);
}

}  // namespace

void register_devtools_types() {
  add_tools<TestCameraRig, TestZevoScripts, TestEditLanguage, TestSize, TextValue, TestAngle, TestSpawnView, TestData,
            TestLine, ThirdPersonController>();
}
