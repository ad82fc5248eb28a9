#pragma once
// Skill definitions: data assets (content/assets/Skills/...), one per skill, named by the last part
// of their path. The player's skill component lists the definitions it offers (`defaultSkills`);
// records, saved values and the skill bar name a skill by its definition's name alone.
//
//   {"type": "CommonSkill", "maxLevel": 5, "damage": {"baseValue": 10, "bonusPerLevel": 5},
//    "requiredLevel": {"baseValue": 1, "bonusPerLevel": 2},
//    "requiredSkillExperience": {"baseValue": 100, "bonusPerLevel": 50}, "skillPreab": "Effects/Skills/Fireball"}
//
// A definition's stat at level L is base + bonus x (L - 1); the requirement to leave level L is
// base + bonus x L. The saved records join their parts with "_", so a name containing one fails to load.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/math.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/type.hpp"
#include "game/rpg/level_based.hpp"

namespace engine {
class Node;
}

class ScriptableSkill {
  ZEVO_RECORD(ScriptableSkill)
  static void describe(engine::TypeBuilder<ScriptableSkill>& t);

  ScriptableSkill() = default;
  ScriptableSkill(const ScriptableSkill&) = default;
  ScriptableSkill& operator=(const ScriptableSkill&) = default;
  virtual ~ScriptableSkill() = default;

  // The identity: the asset name ("Fireball" for "Skills/Fireball").
  std::string name;

  std::string toolTip;  // {NAME}, {LEVEL}, {CASTTIME}, {COOLDOWN}, {CASTRANGE}, {MANACOSTS} and the kinds' own
  std::string image;    // asset path of the icon sprite
  bool learnDefault = false;
  bool showCastBar = false;  // for the screens
  engine::AssetRef<ScriptableSkill> predecessor;
  int predecessorLevel = 1;
  bool requiresWeapon = false;  // for the screens
  LevelBasedInt requiredLevel;
  LevelBasedLong requiredSkillExperience;
  int maxLevel = 1;
  LevelBasedInt manaCosts;
  LevelBasedFloat castTime;
  LevelBasedFloat cooldown;
  LevelBasedFloat castRange;
  LevelBasedFloat releaseTime;
  engine::AssetRef<engine::AudioClip> castSound;

  // The player lives and holds the mana the level costs; the caster is not consulted.
  virtual bool CanCast(engine::Node* caster, int skillLevel) const;
  // The cast sound, once, on the caster's audio source.
  virtual void OnCastStarted(engine::Node* caster) const;
  virtual void OnCastFinished(engine::Node* caster) const;
  // What a finished cast does.
  virtual void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const = 0;
  virtual std::string ToolTip(int level, bool showRequirements) const;

  // ---- the definition table ----
  using Table = std::map<std::string, std::shared_ptr<const ScriptableSkill>, std::less<>>;
  // The definitions of the first player's skill component by name, built at the first access that
  // finds a player and kept for the run. Duplicated names are logged and leave it unbuilt and empty.
  static const Table& dict();
  // The definition of that name; null after logging (once per name) that there is none.
  static const ScriptableSkill* Find(std::string_view name);
  // Forgets the table and the names already reported (a new app run; tests).
  static void ClearCache();

  // The resource folder the definitions live in.
  static constexpr std::string_view kFolder = "Skills";

 private:
  static inline Table cache;
  static inline bool built = false;
};

// ---------------------------------------------------------------- the kinds

class DamageSkill : public ScriptableSkill {
  ZEVO_RECORD_BASE(DamageSkill, ScriptableSkill)
  static void describe(engine::TypeBuilder<DamageSkill>& t);

  LevelBasedInt damage{1, 0};

  // Adds {DAMAGE}.
  std::string ToolTip(int level, bool showRequirements) const override;
};

// A projectile or area effect at the caster, carrying the damage and range of the level.
class CommonSkill : public DamageSkill {
  ZEVO_RECORD_BASE(CommonSkill, DamageSkill)
  static void describe(engine::TypeBuilder<CommonSkill>& t);

  engine::AssetRef<engine::Template> skillPreab;
  engine::Vec3 localPosition;  // world axes: the caster's facing is not applied
  engine::Vec3 localRotation;  // Euler degrees

  void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const override;
};

// A frost field around the caster; its damage is shown, never dealt.
class FrozenSkill : public DamageSkill {
  ZEVO_RECORD_BASE(FrozenSkill, DamageSkill)
  static void describe(engine::TypeBuilder<FrozenSkill>& t);

  engine::AssetRef<engine::Template> frozen;
  float frozenRange = 15.0f;

  void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const override;
};

// Ice arrows at the caster: the level's damage, the template's own range.
class IceArrowsSkill : public DamageSkill {
  ZEVO_RECORD_BASE(IceArrowsSkill, DamageSkill)
  static void describe(engine::TypeBuilder<IceArrowsSkill>& t);

  engine::AssetRef<engine::Template> iceArrows;
  engine::Vec3 localPosition;

  void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const override;
};

// Bonuses that reach only the tooltips.
class BonusSkill : public ScriptableSkill {
  ZEVO_RECORD_BASE(BonusSkill, ScriptableSkill)
  static void describe(engine::TypeBuilder<BonusSkill>& t);

  LevelBasedInt bonusHealthMax;
  LevelBasedInt bonusManaMax;
  LevelBasedInt bonusDamage;
  LevelBasedInt bonusDefense;
  LevelBasedFloat bonusBlockChance;
  LevelBasedFloat bonusCriticalChance;
  LevelBasedFloat bonusHealthPercentPerSecond;
  LevelBasedFloat bonusManaPercentPerSecond;
  LevelBasedFloat bonusSpeed;

  std::string ToolTip(int level, bool showRequirements) const override;
};

class PassiveSkill : public BonusSkill {
  ZEVO_RECORD_BASE(PassiveSkill, BonusSkill)
  static void describe(engine::TypeBuilder<PassiveSkill>& t);
  void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const override;
};

// A timed skill buff on the caster with its bubble.
class BuffSkill : public BonusSkill {
  ZEVO_RECORD_BASE(BuffSkill, BonusSkill)
  static void describe(engine::TypeBuilder<BuffSkill>& t);

  LevelBasedFloat buffTime{60.0f, 0.0f};
  engine::AssetRef<engine::Template> effect;  // carries a BuffSkillEffect

  // Adds {BUFFTIME}.
  std::string ToolTip(int level, bool showRequirements) const override;
  // The bubble, a child of `spawnTarget` at its origin; null without a template.
  engine::Node* SpawnEffect(engine::Node* caster, engine::Node* spawnTarget) const;

 protected:
  // Adds (or refreshes) the buff of this definition on the caster's skill component; false when the
  // caster is dead or has none.
  bool AddBuff(engine::Node* caster, int skillLevel) const;
};

class SelfBuffSkill : public BuffSkill {
  ZEVO_RECORD_BASE(SelfBuffSkill, BuffSkill)
  static void describe(engine::TypeBuilder<SelfBuffSkill>& t);
  void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const override;
};

// The buff named "Shield": while it lasts an attacking animal's hit does no damage.
class ShieldSkill : public BuffSkill {
  ZEVO_RECORD_BASE(ShieldSkill, BuffSkill)
  static void describe(engine::TypeBuilder<ShieldSkill>& t);
  void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const override;
};

// Opens the map to pick where the caster goes.
class TeleportSkill : public ScriptableSkill {
  ZEVO_RECORD_BASE(TeleportSkill, ScriptableSkill)
  static void describe(engine::TypeBuilder<TeleportSkill>& t);

  engine::AssetRef<engine::Template> effect;  // carries a Teleport
  float TeleportSize = 1.0f;

  void Apply(engine::Node* caster, int skillLevel, engine::Vec3 lookAt) const override;
};

// Makes the skill types known to content and registers how their definitions load.
void RegisterSkillTypes();
