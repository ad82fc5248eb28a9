/*
 * Runs small per-frame helpers for test scenes, each a component that works alone from its own
 * fields. Handles and sibling components are looked up again in each frame step, and a missing one
 * skips the work that needs it. The text overlay and the terrain probe find their partner in
 * on_start, while the line-up falls back to its own node in its first step.
 */
#include "game/devtools/small_tools.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/foundation/text_format.hpp"

// ---------------------------------------------------------------- TestSize

void TestSize::on_frame() {
  const engine::UiImage* image = get_component<engine::UiImage>();
  engine::UiRect* rect = get_component<engine::UiRect>();
  const engine::UiSprite* sprite = image ? image->sprite() : nullptr;
  if (!rect || !sprite) return;
  const engine::Vec2 size = sprite->size();
  // The negated test also turns away a NaN width, which a plain `<= 0` would let through to the
  // division.
  if (!(size.x > 0.0f)) return;
  // A 200 by 100 sprite on a rect 300 wide gives a height of 300 / 200 * 100 = 150.
  rect->set_size_with_current_anchors(engine::UiAxis::Vertical, rect->width() / size.x * size.y);
}

// ---------------------------------------------------------------- TextValue

void TextValue::describe(engine::TypeBuilder<TextValue>& t) {
  t.field("PosOffset", &TextValue::PosOffset)
      .field("TextSet", &TextValue::TextSet)
      .field("currentCreature", &TextValue::currentCreature)
      .field("DamageValue", &TextValue::DamageValue)
      .field("ArmorValue", &TextValue::ArmorValue)
      .field("BodyLength", &TextValue::BodyLength)
      .field("Info", &TextValue::Info);
}

// Replaces a text bound in the inspector with the one on this node.
void TextValue::on_start() { TextSet = get_component<engine::WorldText>(); }

void TextValue::on_frame() {
  Creature* creature = currentCreature.get();
  if (!creature) return;
  transform().set_position(creature->transform().position() + PosOffset);
  // Written in each frame step, even with no text to fill. Both fields default to 0, so the
  // creature's multipliers are held at 0 until the inspector gives other values.
  creature->ArmorMultiplier = ArmorValue;
  creature->DamageMultiplier = DamageValue;
  if (engine::WorldText* text = TextSet.get()) {
    // BodyLength and Info are shown as typed in; they are not measured from the creature.
    text->set_text(fmt::format("BodyLength: {}\nDamage: {}\nArmor: {}\nWeighed: {}", BodyLength,
                               float_text(DamageValue), float_text(ArmorValue), Info));
  }
}

// ---------------------------------------------------------------- TestAngle

void TestAngle::describe(engine::TypeBuilder<TestAngle>& t) {
  t.field("target", &TestAngle::target).field("cameraTrans", &TestAngle::cameraTrans).field("CurrentAngle", &TestAngle::CurrentAngle);
}

void TestAngle::on_frame() {
  const engine::Node* aim = target.get();
  const engine::Node* cam = cameraTrans.get();
  if (!aim || !cam) return;
  const engine::Vec3 forward = cam->transform().forward();
  engine::Vec3 to = aim->transform().position() - cam->transform().position();
  const float to_length = to.length();
  // A target at the camera's own position has no direction; the zero vector stands for that and
  // ends in the angle 0 below.
  to = to_length > 0.00001f ? to / to_length : engine::Vec3{};
  const float lengths = forward.length() * to.length();
  if (lengths < 1e-15f) {
    CurrentAngle = 0.0f;
    return;
  }
  // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. Straight
  // ahead reads 0 degrees, sideways 90 and behind 180; left and right read the same.
  CurrentAngle = std::acos(std::clamp(engine::dot(forward, to) / lengths, -1.0f, 1.0f)) * engine::kRad2Deg;
}

// ---------------------------------------------------------------- TestData

void TestData::describe(engine::TypeBuilder<TestData>& t) { t.field("manager", &TestData::manager); }

void TestData::on_start() { manager = world().find_first<Manager>(); }

void TestData::on_frame() {
  const Manager* m = manager.get();
  const engine::Terrain* terrain = m ? m->T.get() : nullptr;
  if (!terrain) return;
  const engine::Vec3 size = terrain->size();
  const engine::Vec3 origin = terrain->position();
  const int detail = terrain->detail_resolution();
  engine::log_info("tdatax == {} tdataz == {}", size.x, size.z);
  engine::log_info("tdatax22 == {} tdataz22 == {}", detail, detail);
  engine::log_info("terrainData.heightmapResolution == {}", terrain->resolution());
  // The measures above are logged even when this ends the step; past it, the divisions by size and
  // tres are sound.
  if (!(size.x > 0.0f) || !(size.z > 0.0f) || !(m->tres > 0.0f)) return;

  const engine::Vec3 own = transform().position();
  // Converts the node's place to cells, tres of them along a side, then steps back two. With size
  // 1000, tres 500 and a node 100 from the origin, cx is 100 / 1000 * 500 - 2 = 48, and the loop
  // visits 48 and 49.
  const float cx = (own.x - origin.x) / size.x * m->tres - 2.0f;
  const float cz = (own.z - origin.z) / size.z * m->tres - 2.0f;
  for (float z = cz; z < cz + 2.0f; z += 1.0f) {
    for (float x = cx; x < cx + 2.0f; x += 1.0f) {
      // Negative values must go before the casts below, which cut toward zero and would turn -0.5
      // into cell 0.
      if (x < 0.0f || x >= static_cast<float>(detail) || z < 0.0f || z >= static_cast<float>(detail)) continue;
      for (int layer = 0; layer < terrain->detail_layer_count(); ++layer) {
        if (terrain->detail_density(layer, static_cast<int>(x), static_cast<int>(z)) < 1) continue;
        // The cell mapping in reverse: cell 48 of the example lies 1000 / 500 * 48 = 96 from the
        // origin.
        engine::Vec3 world{size.x / m->tres * x + origin.x, 0.0f, size.z / m->tres * z + origin.z};
        world.y = terrain->sample_height(world) + origin.y;
        engine::log_info("X == {} Y == {}", x, z);
        engine::log_info("posTGT ========= {}", fmt::streamed(world));
      }
    }
  }
}

// ---------------------------------------------------------------- TestLine

void TestLine::describe(engine::TypeBuilder<TestLine>& t) {
  t.field("ParentSet", &TestLine::ParentSet)
      .field("Dinos", &TestLine::Dinos)
      .field("DistanceX", &TestLine::DistanceX)
      .field("DistanceZ", &TestLine::DistanceZ);
}

void TestLine::on_frame() {
  engine::Node* parent = ParentSet.get();
  if (!parent) {
    // Taking the own node as parent uses up this step; the children are placed from the next one
    // on.
    ParentSet = &node();
    return;
  }
  Dinos.clear();
  const engine::Vec3 origin = parent->transform().position();
  for (int i = 0; i < parent->child_count(); ++i) {
    engine::Node* child = parent->child(i);
    Dinos.emplace_back(child);
    const float f = static_cast<float>(i);
    // Child 0 stands on the parent's position; with both distances at 2, child 3 stands 6 along x
    // and 6 along z from it.
    child->transform().set_position(origin + engine::Vec3{DistanceX * f, 0.0f, DistanceZ * f});
  }
}
