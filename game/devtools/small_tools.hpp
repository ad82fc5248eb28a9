#pragma once
// Small developer tools placed in test scenes: a no-op marker, an image that keeps its sprite's
// aspect, an overlay of a creature's values, a view-angle probe, a terrain-detail probe and a line-up
// of test animals.

#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/kits/world_text.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"

// Marks an object of a test scene; it does nothing.
class TestZevoScripts : public engine::Component {
  ZEVO_COMPONENT(TestZevoScripts, engine::Component)
};

// Keeps the image on its node at its sprite's aspect: the width stays, the height follows.
class TestSize : public engine::Component {
  ZEVO_COMPONENT(TestSize, engine::Component)
  void on_frame() override;
};

// Follows a creature with a 3D text of its values and drives its damage and armour multipliers
// from the inspector.
class TextValue : public engine::Component {
  ZEVO_COMPONENT(TextValue, engine::Component)
  static void describe(engine::TypeBuilder<TextValue>& t);

  engine::Vec3 PosOffset;
  engine::Handle<engine::WorldText> TextSet;
  engine::Handle<Creature> currentCreature;
  float DamageValue = 0.0f;
  float ArmorValue = 0.0f;
  std::string BodyLength;
  std::string Info;

  void on_start() override;
  void on_frame() override;
};

// The angle between a camera's forward axis and the direction to a target, for checking view cones.
class TestAngle : public engine::Component {
  ZEVO_COMPONENT(TestAngle, engine::Component)
  static void describe(engine::TypeBuilder<TestAngle>& t);

  engine::Handle<engine::Node> target;
  engine::Handle<engine::Node> cameraTrans;
  float CurrentAngle = 0.0f;

  void on_frame() override;
};

// Logs the terrain's measures and the detail cells with grass (density 1 or more) around its node.
class TestData : public engine::Component {
  ZEVO_COMPONENT(TestData, engine::Component)
  static void describe(engine::TypeBuilder<TestData>& t);

  engine::Handle<Manager> manager;

  void on_start() override;
  void on_frame() override;
};

// Stands the children of ParentSet in a diagonal line from it, DistanceX and DistanceZ apart.
class TestLine : public engine::Component {
  ZEVO_COMPONENT(TestLine, engine::Component)
  static void describe(engine::TypeBuilder<TestLine>& t);

  engine::Handle<engine::Node> ParentSet;
  std::vector<engine::Handle<engine::Node>> Dinos;
  float DistanceX = 2.0f;
  float DistanceZ = 2.0f;

  void on_frame() override;
};
