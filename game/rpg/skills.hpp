#pragma once
// The player's skills as records (name, level, two absolute game-clock timers), the cast flow, the
// skill buffs and the six-slot skill bar. Every property of a record is read from the definition
// table by name; a name it lacks is logged once and reads as nothing, so the asking operation does
// nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/input/key.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_binding.hpp"
#include "game/rpg/scriptable_skill.hpp"

class Creature;
class PlayerInventory;
class PlayerEquipment;

// The clock the skill timers read: the running world's game time, 0 without one.
float SkillClock();

struct Skill {
  ZEVO_RECORD(Skill)
  static void describe(engine::TypeBuilder<Skill>& t);

  std::string name;
  int level = 0;  // 0: not learned
  float castTimeEnd = 0.0f;
  float cooldownEnd = 0.0f;

  Skill() = default;
  // Learned at level 1 when the definition says so; both timers at the clock now.
  explicit Skill(const ScriptableSkill& definition);

  const ScriptableSkill* data() const;
  // Stats at the level (0 without a definition).
  float castTime() const;
  float cooldown() const;
  float castRange() const;
  int manaCosts() const;
  int maxLevel() const;
  bool learnDefault() const;
  // What leaving the current level asks for.
  int upgradeRequiredLevel() const;
  std::int64_t upgradeRequiredSkillExperience() const;

  bool CanCast(engine::Node* caster) const;
  bool IsReady() const { return CastTimeRemaining() == 0.0f && CooldownRemaining() == 0.0f; }
  float CastTimeRemaining() const;
  float CooldownRemaining() const;
  bool IsCasting() const { return CastTimeRemaining() > 0.0f; }
  void Apply(engine::Node* caster, engine::Vec3 lookAt) const;
  std::string ToolTip(bool showRequirements) const;

 private:
  // A value of the definition; the type's zero without one.
  template <class R, class F>
  R Read(F&& of) const {
    const ScriptableSkill* d = data();
    return d ? static_cast<R>(of(*d)) : R{};
  }
};

// An active skill buff; at most one per name on a skill component.
struct Buff {
  ZEVO_RECORD(Buff)
  static void describe(engine::TypeBuilder<Buff>& t);

  std::string name;
  int level = 0;
  float buffTimeEnd = 0.0f;

  Buff() = default;
  Buff(const BuffSkill& definition, int buffLevel);

  // The definition as a buff kind; null after logging when the table has none of that name.
  const BuffSkill* data() const;
  float buffTime() const;
  int maxLevel() const;
  float BuffTimeRemaining() const;
  std::string ToolTip() const;
};

// A cast event: content binds methods (a Dynamic argument receives the skill's name), code connects
// listeners that receive a copy of the record.
class SkillEvent {
 public:
  std::vector<engine::UiBinding> bindings;

  [[nodiscard]] engine::Connection connect(std::function<void(Skill)> fn) { return listeners_.connect(std::move(fn)); }
  void invoke(const Skill& skill);

 private:
  engine::Event<Skill> listeners_;
};

class Skills : public engine::Component {
  ZEVO_COMPONENT(Skills, engine::Component)
  static void describe(engine::TypeBuilder<Skills>& t);

  std::vector<engine::AssetRef<ScriptableSkill>> defaultSkills;
  std::vector<Skill> skills;  // one per default skill, same order
  std::vector<Buff> buffs;
  engine::Handle<engine::Node> effectMount;  // nothing reads it
  SkillEvent onSkillCastStarted;
  SkillEvent onSkillCastFinished;
  int current = -1;  // the cast in progress

  void on_create() override;
  // Finishes a cast whose time is over, then drops the expired buffs.
  void on_frame() override;

  virtual engine::Vec3 GetLookAt() const = 0;

  // Neither checks CanCast: the screens do. A start while another cast runs replaces it.
  void StartCast(int skillIndex);
  void FinishCast(int skillIndex);
  int GetSkillIndexByName(std::string_view skillName) const;
  int GetBuffIndexByName(std::string_view buffName) const;
  // Replaces the buff of the same name in place, else appends it.
  void AddOrRefreshBuff(const Buff& buff);

  int GetHealthBonus(int) const { return 0; }
  int GetHealthRecoveryBonus() const { return 0; }
  int GetManaBonus(int) const { return 0; }
  int GetManaRecoveryBonus() const { return 0; }
  int GetDamageBonus() const { return 0; }
  int GetDefenseBonus() const { return 0; }

 private:
  bool ValidIndex(int skillIndex) const { return skillIndex >= 0 && skillIndex < static_cast<int>(skills.size()); }
};

class PlayerSkills : public Skills {
  ZEVO_COMPONENT(PlayerSkills, Skills)
  static void describe(engine::TypeBuilder<PlayerSkills>& t);

  engine::Handle<Creature> playerCreature;

  engine::Vec3 GetLookAt() const override;
  bool HasLearned(std::string_view skillName) const;
  bool HasLearnedWithLevel(std::string_view skillName, int skillLevel) const;
  bool CanUpgrade(const Skill& skill) const;
  // Learns (from level 0) or raises a skill, paying its skill experience; false changes nothing.
  bool Upgrade(int skillIndex);
};

struct SkillbarEntry {
  ZEVO_RECORD(SkillbarEntry)
  static void describe(engine::TypeBuilder<SkillbarEntry>& t);

  std::string reference;  // a skill or item name; "" = empty
  engine::Key hotKey = engine::Key::None;
};

class Skillbar : public engine::Component {
  ZEVO_COMPONENT(Skillbar, engine::Component)
  static void describe(engine::TypeBuilder<Skillbar>& t);

  static constexpr int kSlotCount = 6;

  engine::Handle<PlayerSkills> skills;
  engine::Handle<PlayerInventory> inventory;
  engine::Handle<PlayerEquipment> equipment;
  std::array<SkillbarEntry, kSlotCount> slots = DefaultSlots();

  // Loads the saved skills, then gives slot i to skill i (at most the six slots).
  void on_start() override;

  void OnDragAndDrop_InventorySlot_SkillbarSlot(int from, int to);
  void OnDragAndDrop_EquipmentSlot_SkillbarSlot(int from, int to);
  void OnDragAndDrop_SkillsSlot_SkillbarSlot(int from, int to);
  void OnDragAndDrop_SkillbarSlot_SkillbarSlot(int from, int to);
  void OnDragAndClear_SkillbarSlot(int index);
  // Each slot's reference under <object name>_skillbar_<i>, then the store is flushed.
  void SaveSkillbar();

  static std::array<SkillbarEntry, kSlotCount> DefaultSlots();

 private:
  static bool ValidSlot(int index) { return index >= 0 && index < kSlotCount; }
};
