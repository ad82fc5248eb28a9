#pragma once
// The timed potion buffs (attack, defence, speed, spawn rate) and the frost bomb. One manager for the
// whole app run, on its own object kept across scene loads, made on first use.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"

class BuffManager : public engine::Component {
  ZEVO_COMPONENT(BuffManager, engine::Component)
  static void describe(engine::TypeBuilder<BuffManager>& t);

  static inline engine::Handle<BuffManager> instance;

  // The manager, made (on a new object "BuffManager" of the running world) when there is none; null
  // only while no world runs.
  static BuffManager* Instance();

  void on_create() override;
  void on_destroy() override;

  // The player's attack: its level's base attack (1 without a player) times the active attack buff.
  float GetAttackMultiplier() const;
};
