/*
 * Keeps the running state of skills and buffs: levels, and the moments when casts, cooldowns and
 * buffs end. The records hold a name, a level and end times, and look up everything else in their
 * definition by that name. StartCast sets the end of the cast, on_frame notices when it has
 * passed, and FinishCast then applies the effect, takes the mana and starts the cooldown; on_frame
 * also drops buffs that have run out. PlayerSkills adds raising levels for skill experience, and
 * Skillbar ties names of skills and items to slots. All end times are measured on SkillClock and
 * mean nothing on another clock.
 */
#include "game/rpg/skills.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/player_inventory.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_main_scene.hpp"

// Without a current world the clock reads 0, so a record made then ends at 0 and counts as run
// out.
float SkillClock() {
  const engine::World* w = engine::World::current();
  return w ? static_cast<float>(w->time().time) : 0.0f;
}

namespace {

// Gives exactly 0 once the end is reached, which is why on_frame may compare with == 0.0f. An end
// of 12 leaves 2 at time 10 and 0 from time 12 on.
float Remaining(float end) {
  const float now = SkillClock();
  return now >= end ? 0.0f : end - now;
}

}  // namespace

// ---------------------------------------------------------------- Skill

void Skill::describe(engine::TypeBuilder<Skill>& t) {
  t.field("name", &Skill::name);
  t.field("level", &Skill::level);
  t.field("castTimeEnd", &Skill::castTimeEnd);
  t.field("cooldownEnd", &Skill::cooldownEnd);
}

// Both end times are now, so a new skill has nothing to wait for. cooldownEnd copies castTimeEnd,
// and members are initialized in the order the class declares them, so castTimeEnd has to stay
// declared first.
Skill::Skill(const ScriptableSkill& definition)
    : name(definition.name), level(definition.learnDefault ? 1 : 0), castTimeEnd(SkillClock()), cooldownEnd(castTimeEnd) {}

const ScriptableSkill* Skill::data() const { return ScriptableSkill::Find(name); }

float Skill::castTime() const {
  return Read<float>([this](const ScriptableSkill& d) { return d.castTime.Get(level); });
}
float Skill::cooldown() const {
  return Read<float>([this](const ScriptableSkill& d) { return d.cooldown.Get(level); });
}
float Skill::castRange() const {
  return Read<float>([this](const ScriptableSkill& d) { return d.castRange.Get(level); });
}
int Skill::manaCosts() const {
  return Read<int>([this](const ScriptableSkill& d) { return d.manaCosts.Get(level); });
}
int Skill::maxLevel() const {
  return Read<int>([](const ScriptableSkill& d) { return d.maxLevel; });
}
bool Skill::learnDefault() const {
  return Read<bool>([](const ScriptableSkill& d) { return d.learnDefault; });
}
// The price of the next level is the stat at level + 1. With a base of 1 and a bonus of 2,
// learning from level 0 needs player level 1, and going from level 2 to 3 needs 5.
int Skill::upgradeRequiredLevel() const {
  return Read<int>([this](const ScriptableSkill& d) { return d.requiredLevel.Get(level + 1); });
}
std::int64_t Skill::upgradeRequiredSkillExperience() const {
  return Read<std::int64_t>([this](const ScriptableSkill& d) { return d.requiredSkillExperience.Get(level + 1); });
}

// A record whose definition cannot be found can never be cast.
bool Skill::CanCast(engine::Node* caster) const {
  if (!IsReady()) return false;
  const ScriptableSkill* d = data();
  return d && d->CanCast(caster, level);
}

float Skill::CastTimeRemaining() const { return Remaining(castTimeEnd); }
float Skill::CooldownRemaining() const { return Remaining(cooldownEnd); }

void Skill::Apply(engine::Node* caster, engine::Vec3 lookAt) const {
  if (const ScriptableSkill* d = data()) d->Apply(caster, level, lookAt);
}

std::string Skill::ToolTip(bool showRequirements) const {
  const ScriptableSkill* d = data();
  if (!d) return {};
  // A skill not yet learned shows the figures of level 1.
  std::string text = d->ToolTip(level > 1 ? level : 1, showRequirements);
  if (level < d->maxLevel) {
    // Doubled braces come out as single ones, so this adds placeholders such as {Required Level}
    // for the table below to translate. The replacing must therefore come after this text is
    // added. At the top level there is no next step and the block is left out.
    text += fmt::format("{}\n<i>  {{Required Level}}: {}</i>\n<i>  {{Required Exp}}: {}</i>\n",
                        level > 0 ? "\n<i>{Upgrade}:</i>" : "\n<i>{Learn}:</i>", upgradeRequiredLevel(),
                        upgradeRequiredSkillExperience());
  }
  // These are the labels; the figures have placeholders of their own, such as {DAMAGE}, which the
  // definition's ToolTip handles.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels = {{
      {"{Damage}", "Skill_Damage"},
      {"{Cooldown}", "Skill_Cooldown"},
      {"{ManaCost}", "Skill_ManaCost"},
      {"{CastRange}", "Skill_CastRange"},
      {"{Upgrade}", "Skill_Upgrade"},
      {"{Learn}", "Skill_Learn"},
      {"{Required Level}", "Skill_RequiredLevel"},
      {"{Required Exp}", "Skill_RequiredExp"},
  }};
  for (const auto& [placeholder, term] : kLabels) ReplaceAll(text, placeholder, LocalizedTerm(term));
  return text;
}

// ---------------------------------------------------------------- Buff

void Buff::describe(engine::TypeBuilder<Buff>& t) {
  t.field("name", &Buff::name);
  t.field("level", &Buff::level);
  t.field("buffTimeEnd", &Buff::buffTimeEnd);
}

// The end is fixed at creation: a 60 second buff made at time 100 ends at 160. Renewing a buff
// means making a new record.
Buff::Buff(const BuffSkill& definition, int buffLevel)
    : name(definition.name), level(buffLevel), buffTimeEnd(SkillClock() + definition.buffTime.Get(buffLevel)) {}

// Skills of all kinds share one table, so the name may lead to one that is no buff. That gives
// null, as an unknown name does, and callers must check for it.
const BuffSkill* Buff::data() const {
  const ScriptableSkill* d = ScriptableSkill::Find(name);
  const auto* buff = dynamic_cast<const BuffSkill*>(d);
  if (d && !buff) {
    engine::log_warning_once(fmt::format("Buff.not-a-buff.{}", name),
                             fmt::format("Buff: the skill '{}' is not a buff skill", name));
  }
  return buff;
}

float Buff::buffTime() const {
  const BuffSkill* d = data();
  return d ? d->buffTime.Get(level) : 0.0f;
}
int Buff::maxLevel() const {
  const BuffSkill* d = data();
  return d ? d->maxLevel : 0;
}
float Buff::BuffTimeRemaining() const { return Remaining(buffTimeEnd); }

std::string Buff::ToolTip() const {
  const BuffSkill* d = data();
  return d ? d->ToolTip(level, false) : std::string();
}

// ---------------------------------------------------------------- SkillEvent

void SkillEvent::invoke(const Skill& skill) {
  // Bindings set up in content get just the skill's name and run first; listeners in code get the
  // whole record.
  if (!bindings.empty()) {
    const engine::Value v = skill.name;
    for (const engine::UiBinding& b : bindings) b.invoke(v);
  }
  listeners_.raise(skill);
}

// ---------------------------------------------------------------- Skills

void Skills::describe(engine::TypeBuilder<Skills>& t) {
  t.field("defaultSkills", &Skills::defaultSkills);
  t.field("effectMount", &Skills::effectMount);
  engine::ui_action_field(t, "onSkillCastStarted", &Skills::onSkillCastStarted);
  engine::ui_action_field(t, "onSkillCastFinished", &Skills::onSkillCastFinished);
  t.method("StartCast", &Skills::StartCast);
}

// Starts over from the definitions. Empty references are skipped, so an index into skills can
// differ from the index into defaultSkills.
void Skills::on_create() {
  skills.clear();
  skills.reserve(defaultSkills.size());
  for (const auto& ref : defaultSkills) {
    if (ref) skills.emplace_back(*ref);
  }
}

void Skills::on_frame() {
  // A cast is finished in the first frame at or after its end time, and current returns to -1 so
  // that it finishes once.
  if (current != -1 && ValidIndex(current) && skills[static_cast<std::size_t>(current)].CastTimeRemaining() == 0.0f) {
    FinishCast(current);
    current = -1;
  }
  for (std::size_t i = 0; i < buffs.size();) {
    if (buffs[i].BuffTimeRemaining() == 0.0f) {
      // Erasing moves the next buff into place i, so i must not advance here or that buff would be
      // passed over.
      buffs.erase(buffs.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Checks the index alone, not mana, cooldown or level, so ask Skill::CanCast first. A cast already
// under way is replaced and never finishes.
void Skills::StartCast(int skillIndex) {
  if (!ValidIndex(skillIndex)) {
    engine::log_warning("Skills '{}': no skill at index {} to cast", node().name(), skillIndex);
    return;
  }
  current = skillIndex;
  Skill& skill = skills[static_cast<std::size_t>(skillIndex)];
  // With a cast time of 0 the end is now, and the next on_frame finishes the cast.
  skill.castTimeEnd = SkillClock() + skill.castTime();
  if (const ScriptableSkill* d = skill.data()) d->OnCastStarted(&node());
  onSkillCastStarted.invoke(skill);
}

void Skills::FinishCast(int skillIndex) {
  if (!ValidIndex(skillIndex)) return;
  // A copy, because Apply may change the list and leave a reference into it dangling. The level
  // charged below is thus the level that was cast.
  const Skill skill = skills[static_cast<std::size_t>(skillIndex)];
  const ScriptableSkill* d = skill.data();
  if (!d) return;
  // Effect, finish hook and event all run before the mana is taken, so listeners still see the old
  // amount.
  d->Apply(&node(), skill.level, GetLookAt());
  d->OnCastFinished(&node());
  onSkillCastFinished.invoke(skill);
  Player* player = Player::Instance.get();
  if (player) player->AddMana(-static_cast<float>(d->manaCosts.Get(skill.level)));
  // The effect may have changed the list (a buff, a destroyed caster): the record is found again.
  if (!ValidIndex(skillIndex)) return;
  const float bonus = player ? static_cast<float>(player->CooldownBonus) : 0.0f;
  // The bonus is a flat number of seconds: a cooldown of 10 with a bonus of 2 at time 50 ends at
  // 58. A bonus as large as the cooldown leaves the skill ready at once.
  skills[static_cast<std::size_t>(skillIndex)].cooldownEnd = SkillClock() + d->cooldown.Get(skill.level) - bonus;
}

int Skills::GetSkillIndexByName(std::string_view skillName) const {
  for (std::size_t i = 0; i < skills.size(); ++i) {
    if (skills[i].name == skillName) return static_cast<int>(i);
  }
  return -1;
}

int Skills::GetBuffIndexByName(std::string_view buffName) const {
  for (std::size_t i = 0; i < buffs.size(); ++i) {
    if (buffs[i].name == buffName) return static_cast<int>(i);
  }
  return -1;
}

// Buffs of one name do not stack. The new record replaces the old one whole, so a weaker buff also
// lowers the level and may shorten the time.
void Skills::AddOrRefreshBuff(const Buff& buff) {
  const int at = GetBuffIndexByName(buff.name);
  if (at >= 0) {
    buffs[static_cast<std::size_t>(at)] = buff;
  } else {
    buffs.push_back(buff);
  }
}

// ---------------------------------------------------------------- PlayerSkills

void PlayerSkills::describe(engine::TypeBuilder<PlayerSkills>& t) {
  t.field("playerCreature", &PlayerSkills::playerCreature);
  t.method("Upgrade", &PlayerSkills::Upgrade);
}

engine::Vec3 PlayerSkills::GetLookAt() const { return transform().forward(); }

bool PlayerSkills::HasLearned(std::string_view skillName) const {
  for (const Skill& s : skills) {
    if (s.name == skillName && s.level > 0) return true;
  }
  return false;
}

// A skillLevel of 0 is met even by a listed skill that is not learned yet; HasLearned asks for
// more than 0.
bool PlayerSkills::HasLearnedWithLevel(std::string_view skillName, int skillLevel) const {
  for (const Skill& s : skills) {
    if (s.name == skillName && s.level >= skillLevel) return true;
  }
  return false;
}

// Changes nothing, so screens may ask at will. It needs a definition, a player, a level below the
// maximum, the player level and experience for the next level, and the predecessor if one is
// named.
bool PlayerSkills::CanUpgrade(const Skill& skill) const {
  const ScriptableSkill* d = skill.data();
  const Player* player = Player::Instance.get();
  if (!d || !player) return false;
  if (skill.level >= d->maxLevel) return false;
  if (player->CurrentLevel < d->requiredLevel.Get(skill.level + 1)) return false;
  // The pool is a float: compared as one, as the payment is made.
  if (static_cast<double>(player->skillExperience) < static_cast<double>(d->requiredSkillExperience.Get(skill.level + 1))) {
    return false;
  }
  // The predecessor is looked up by name among this component's own skills, so one missing from
  // the list blocks the upgrade.
  return !d->predecessor || HasLearnedWithLevel(d->predecessor->name, d->predecessorLevel);
}

// Returns false with nothing changed when the creature is missing or dead, the index is out of
// range or CanUpgrade refuses.
bool PlayerSkills::Upgrade(int skillIndex) {
  const Creature* creature = playerCreature.get();
  if (!creature || creature->Health <= 0.0f) return false;
  if (skillIndex < 0 || skillIndex >= static_cast<int>(skills.size())) return false;
  Skill skill = skills[static_cast<std::size_t>(skillIndex)];
  if (!CanUpgrade(skill)) return false;
  // Not null here: CanUpgrade has already refused when there is no player.
  Player* player = Player::Instance.get();
  // Paid before the level goes up, since the price follows from the level. With a base of 100 and
  // a bonus of 50, leaving level 2 costs 200; read after the increment it would be 250.
  player->AddSkillExp(-static_cast<float>(skill.upgradeRequiredSkillExperience()));
  ++skill.level;
  skills[static_cast<std::size_t>(skillIndex)] = skill;
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("ClickButton");
  // Saving takes this component, so the raised record must be back in the list first.
  PlayerPrefsKey::SaveSkills(*this);
  if (UIMainScene* ui = UIMainScene::Instance.get()) ui->UpdateScripts("UISkillList");
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventProgression(ProgressionStatus::Complete, "Player", "Skill_" + skill.name,
                                     "Level_" + std::to_string(skill.level), 0);
  }
  static const engine::Name kUpgrade("Upgrade"), kSkill("Skill");
  // Tells the quest system that a skill was upgraded; the message does not say which one.
  engine::quest_system(world()).bus().send(this, nullptr, kUpgrade, kSkill);
  return true;
}

// ---------------------------------------------------------------- Skillbar

void SkillbarEntry::describe(engine::TypeBuilder<SkillbarEntry>& t) { t.field("reference", &SkillbarEntry::reference); }

void Skillbar::describe(engine::TypeBuilder<Skillbar>& t) {
  t.field("skills", &Skillbar::skills);
  t.field("inventory", &Skillbar::inventory);
  t.field("equipment", &Skillbar::equipment);
  t.method("OnDragAndDrop_InventorySlot_SkillbarSlot", &Skillbar::OnDragAndDrop_InventorySlot_SkillbarSlot);
  t.method("OnDragAndDrop_EquipmentSlot_SkillbarSlot", &Skillbar::OnDragAndDrop_EquipmentSlot_SkillbarSlot);
  t.method("OnDragAndDrop_SkillsSlot_SkillbarSlot", &Skillbar::OnDragAndDrop_SkillsSlot_SkillbarSlot);
  t.method("OnDragAndDrop_SkillbarSlot_SkillbarSlot", &Skillbar::OnDragAndDrop_SkillbarSlot_SkillbarSlot);
  t.method("OnDragAndClear_SkillbarSlot", &Skillbar::OnDragAndClear_SkillbarSlot);
  t.method("SaveSkillbar", &Skillbar::SaveSkillbar);
}

std::array<SkillbarEntry, Skillbar::kSlotCount> Skillbar::DefaultSlots() {
  std::array<SkillbarEntry, kSlotCount> out;
  for (int i = 0; i < kSlotCount; ++i) {
    // Counts up from Digit1, which relies on the digit keys having consecutive values: slot 0 gets
    // Digit1 and slot 5 gets Digit6.
    out[static_cast<std::size_t>(i)].hotKey =
        static_cast<engine::Key>(static_cast<int>(engine::Key::Digit1) + i);
  }
  return out;
}

void Skillbar::on_start() {
  PlayerSkills* owner = skills.get();
  if (!owner) {
    engine::log_warning("Skillbar '{}': no skill component; the bar stays empty", node().name());
    return;
  }
  // Loaded before the slots are filled, so the bar and the screen refresh below work from the
  // restored list.
  PlayerPrefsKey::LoadSkills(*owner);
  // The bar has six slots: skills past the sixth stay off it.
  const std::size_t n = std::min(owner->skills.size(), slots.size());
  // With four skills the first four slots are set and the others keep what they had.
  for (std::size_t i = 0; i < n; ++i) slots[i].reference = owner->skills[i].name;
  if (UIMainScene* ui = UIMainScene::Instance.get()) ui->UpdateScripts("UISkillList");
}

// The slot keeps the item's name and not its place in the bag, so moving the item later does not
// change the bar. A bad index or a missing bag leaves the slot as it was.
void Skillbar::OnDragAndDrop_InventorySlot_SkillbarSlot(int from, int to) {
  const PlayerInventory* bag = inventory.get();
  if (!bag || !ValidSlot(to) || from < 0 || from >= static_cast<int>(bag->slots.size())) return;
  slots[static_cast<std::size_t>(to)].reference = bag->slots[static_cast<std::size_t>(from)].item.name;
}

void Skillbar::OnDragAndDrop_EquipmentSlot_SkillbarSlot(int from, int to) {
  const PlayerEquipment* worn = equipment.get();
  if (!worn || !ValidSlot(to) || !worn->IsValidIndex(from)) return;
  slots[static_cast<std::size_t>(to)].reference = worn->slots[static_cast<std::size_t>(from)].item.name;
}

void Skillbar::OnDragAndDrop_SkillsSlot_SkillbarSlot(int from, int to) {
  const PlayerSkills* owner = skills.get();
  if (!owner || !ValidSlot(to) || from < 0 || from >= static_cast<int>(owner->skills.size())) return;
  slots[static_cast<std::size_t>(to)].reference = owner->skills[static_cast<std::size_t>(from)].name;
}

void Skillbar::OnDragAndDrop_SkillbarSlot_SkillbarSlot(int from, int to) {
  if (!ValidSlot(from) || !ValidSlot(to)) return;
  // Only the references change places; each hot key stays with its slot.
  std::swap(slots[static_cast<std::size_t>(from)].reference, slots[static_cast<std::size_t>(to)].reference);
}

void Skillbar::OnDragAndClear_SkillbarSlot(int index) {
  if (ValidSlot(index)) slots[static_cast<std::size_t>(index)].reference.clear();
}

// One entry per slot, keyed by node name and index, such as "Hero_skillbar_0" for a node named
// Hero, so renaming the node changes the keys. Empty slots are written too, or a cleared slot
// would keep its old saved value. The store is flushed once, after the last slot.
void Skillbar::SaveSkillbar() {
  engine::KeyValueStore& store = engine::app().store();
  for (int i = 0; i < kSlotCount; ++i) {
    store.set_string(fmt::format("{}_skillbar_{}", node().name(), i), slots[static_cast<std::size_t>(i)].reference);
  }
  engine::app().flush_store();
}
