/*
 * Loads skill definitions from JSON, finds them by name, builds their tooltips and carries out
 * their casts. The lookup table comes from the default skills of the current player, not from a
 * folder, so until a player with a skill component exists it is empty and each lookup tries to
 * build it again. Once built it stays until ClearCache, which also resets the record of errors
 * already logged. Apply in the damage and teleport kinds spawns an effect template at the caster
 * and then configures the component found on it. The buff kinds first add the buff to the caster
 * and show an effect only if that succeeded.
 */
#include "game/rpg/scriptable_skill.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/foundation/rpg_tool_utils.hpp"
#include "game/foundation/text_format.hpp"
#include "game/rpg/extensions.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/skill_effects.hpp"
#include "game/rpg/skills.hpp"
#include "game/ui/ui_main_scene.hpp"

namespace {

// How every concrete skill kind loads: the name from the asset path, the 64-bit requirement (which
// content fields do not hold), then the fields and the checks.
template <class T>
void RegisterSkillLoader() {
  // The lambda captures nothing: T fixes the type at compile time, so each concrete kind gets its
  // own loader from this one template.
  engine::assets().register_loader(
      engine::type_of<T>(), [](const engine::AssetLoadContext& ctx) -> engine::LoadResult<std::shared_ptr<const void>> {
        const nlohmann::json* json = ctx.json();
        if (!json) return ctx.error("", "the asset does not exist");
        if (!json->is_object()) return ctx.error("", "expected an object");
        auto skill = std::make_shared<T>();
        // Set before read_fields so that the checks declared in ScriptableSkill::describe test and
        // quote the real name.
        skill->name = std::string(engine::Assets::name_of(ctx.path()));
        if (auto it = json->find("requiredSkillExperience"); it != json->end()) {
          // The same string goes into Read and then into the error, so whatever location Read
          // leaves in it is the one reported.
          std::string pointer = "/requiredSkillExperience";
          if (auto why = skill->requiredSkillExperience.Read(*it, pointer)) return ctx.error(pointer, *why);
        }
        // The requirement has already been read by hand and is not a described field, so
        // read_fields is told to pass over it.
        static constexpr std::array<std::string_view, 2> kSkip = {"type", "requiredSkillExperience"};
        auto read = ctx.read_fields(engine::type_of<T>(), skill.get(), *json, "", kSkip);
        if (!read) return read.error();
        // Becomes a pointer to const T before the type is erased, so the stored address is that of
        // the T object itself, and the shared count still destroys it as a T.
        return std::shared_ptr<const void>(std::shared_ptr<const T>(std::move(skill)));
      });
}

// One list serves both missing and duplicated names, and ClearCache empties it. Being a local
// static, it is created at its first use.
std::vector<std::string>& ReportedNames() {
  static std::vector<std::string> names;
  return names;
}

// A failure of the table is logged once per name for the run: lookups repeat every frame.
bool FirstReport(std::string key) {
  // True means the key is new and the caller should log; asking also records the key, so call this
  // only when the message will follow.
  std::vector<std::string>& reported = ReportedNames();
  if (std::find(reported.begin(), reported.end(), key) != reported.end()) return false;
  reported.push_back(std::move(key));
  return true;
}

void ReportMissing(std::string_view name) {
  // The prefix keeps the two kinds of failure apart: "missing:Fireball" and "duplicate:Fireball"
  // are separate keys, so one report does not silence the other.
  if (!FirstReport("missing:" + std::string(name))) return;
  engine::log_error(
      "There is no ScriptableSkill with name={}. Make sure that all ScriptableSkills are in the Resources folder so "
      "they are loaded properly.",
      name);
}

// Where a spawned effect lands in the caster's world.
engine::World* CasterWorld(engine::Node* caster) { return caster ? &caster->world() : engine::World::current(); }

// A kind's effect at the caster's position plus `offset` (world axes); null, after the warning that
// names what is missing, without a template.
engine::Node* SpawnAtCaster(const ScriptableSkill& skill, const engine::AssetRef<engine::Template>& effect,
                            std::string_view missing, engine::Node* caster, engine::Vec3 offset = {},
                            engine::Quat rotation = engine::Quat::identity()) {
  if (!effect) {
    engine::log_warning("{}: missing {}", skill.name, missing);
    return nullptr;
  }
  engine::World* world = CasterWorld(caster);
  // No world means no effect and no message. Callers treat null as the end of the cast's visible
  // part.
  if (!world) return nullptr;
  // The offset is added without turning it by the caster's facing: a caster at (10, 0, 5) with
  // offset (0, 1, 2) gives (10, 1, 7) whichever way it looks. Without a caster the offset counts
  // from the world origin.
  const engine::Vec3 at = (caster ? caster->transform().position() : engine::Vec3{}) + offset;
  return engine::instantiate(*world, *effect, at, rotation);
}

// No caster, or one without a Creature component, counts as dead. AddBuff relies on this: once the
// test has passed, it uses `caster` without a null check of its own.
bool CasterDead(engine::Node* caster) {
  const Creature* c = caster ? caster->get_component<Creature>() : nullptr;
  return !c || c->Health <= 0.0f;
}

// A fraction shown as a whole percentage, halves going to the even neighbour.
std::string Percent(float fraction) {
  // With the default rounding mode, 0.125 gives 12.5 and shows "12", while 0.375 gives 37.5 and
  // shows "38".
  return std::to_string(static_cast<long long>(std::nearbyint(static_cast<double>(fraction) * 100.0)));
}

}  // namespace

// ---------------------------------------------------------------- ScriptableSkill

void ScriptableSkill::describe(engine::TypeBuilder<ScriptableSkill>& t) {
  // This base adds only fields and checks; the concrete kinds register the loaders.
  // requiredSkillExperience is missing from the list because the loader reads it by hand.
  t.field("toolTip", &ScriptableSkill::toolTip);
  t.field("image", &ScriptableSkill::image);
  t.field("learnDefault", &ScriptableSkill::learnDefault);
  t.field("showCastBar", &ScriptableSkill::showCastBar);
  t.field("predecessor", &ScriptableSkill::predecessor);
  t.field("predecessorLevel", &ScriptableSkill::predecessorLevel);
  t.field("requiresWeapon", &ScriptableSkill::requiresWeapon);
  t.field("requiredLevel", &ScriptableSkill::requiredLevel);
  t.field("maxLevel", &ScriptableSkill::maxLevel);
  t.field("manaCosts", &ScriptableSkill::manaCosts);
  t.field("castTime", &ScriptableSkill::castTime);
  t.field("cooldown", &ScriptableSkill::cooldown);
  t.field("castRange", &ScriptableSkill::castRange);
  t.field("releaseTime", &ScriptableSkill::releaseTime);
  t.field("castSound", &ScriptableSkill::castSound);
  t.check([](const ScriptableSkill& v) -> std::optional<std::string> {
    if (v.name.find('_') != std::string::npos) {
      return fmt::format("the skill name '{}' contains '_', which joins the parts of the saved records",
                         engine::quoted_excerpt(v.name));
    }
    // Levels run from 1 to maxLevel: below 1 no skill could ever be learned.
    if (v.maxLevel < 1) {
      return fmt::format("skill '{}': maxLevel {} is below 1", engine::quoted_excerpt(v.name), v.maxLevel);
    }
    return std::nullopt;
  });
}

// Judges the scene's player, not the node passed in: it must be alive and hold at least the mana
// cost for this level. The cost is compared as a float, so for a cost of 20 exactly 20 mana is
// enough and 19.5 is not. Nothing is deducted here.
bool ScriptableSkill::CanCast(engine::Node*, int skillLevel) const {
  const Player* player = Player::Instance.get();
  return player && player->Health > 0.0f && player->CurrentMana >= static_cast<float>(manaCosts.Get(skillLevel));
}

void ScriptableSkill::OnCastStarted(engine::Node* caster) const {
  // A missing caster, sound or audio source only leaves the cast silent.
  if (!caster || !castSound) return;
  if (engine::AudioSource* source = caster->get_component<engine::AudioSource>()) source->play_one_shot(castSound.asset);
}

void ScriptableSkill::OnCastFinished(engine::Node*) const {}

std::string ScriptableSkill::ToolTip(int level, bool showRequirements) const {
  // Works on a copy, since the definition is shared. Derived kinds call this first and then
  // replace their own placeholders in the whole result, including the requirement lines appended
  // below.
  std::string text = toolTip;
  ReplaceAll(text, "{NAME}", name);
  ReplaceAll(text, "{LEVEL}", std::to_string(level));
  ReplaceAll(text, "{CASTTIME}", RPGTool::Utils::PrettySeconds(castTime.Get(level)));
  ReplaceAll(text, "{COOLDOWN}", RPGTool::Utils::PrettySeconds(cooldown.Get(level)));
  ReplaceAll(text, "{CASTRANGE}", float_text(castRange.Get(level)));
  ReplaceAll(text, "{MANACOSTS}", std::to_string(manaCosts.Get(level)));
  if (showRequirements) {
    // The requirements print their base values whatever `level` is, unlike the costs and times
    // above, which are taken for that level.
    text += fmt::format("\n<b><i>Required Level: {}</i></b>\n<b><i>Required Skill Exp: {}</i></b>\n",
                        requiredLevel.baseValue, requiredSkillExperience.baseValue);
    if (predecessor) {
      text += fmt::format("<b><i>Required Skill: {} Lv. {} </i></b>\n", predecessor->name, predecessorLevel);
    }
  }
  return text;
}

const ScriptableSkill::Table& ScriptableSkill::dict() {
  // Static so that the reference returned on failure stays valid.
  static const Table kNone;
  if (built) return cache;
  const Player* player = Player::Instance.get();
  const PlayerSkills* owner = player ? player->node().get_component<PlayerSkills>() : nullptr;
  if (!owner) {
    engine::log_warning_once("ScriptableSkill.no-player",
                             "ScriptableSkill: no player with a skill component yet; there are no skill definitions");
    // `built` stays false, so the table is tried again at the next access and fills once the
    // player exists. The warning carries a key and is logged once, because lookups can come many
    // times before that.
    return kNone;
  }
  std::vector<std::shared_ptr<const ScriptableSkill>> all;
  all.reserve(owner->defaultSkills.size());
  for (const auto& ref : owner->defaultSkills) {
    // Unset entries are dropped here because the duplicate search and the fill below dereference
    // every pointer.
    if (ref) all.push_back(ref.asset);
  }
  // Names are compared, not assets, so the same skill listed twice among the defaults counts as a
  // duplicate too. Without this test emplace would silently keep the first of two different skills
  // that share a name.
  const std::vector<std::string> duplicates =
      Extensions::FindDuplicates(all, [](const std::shared_ptr<const ScriptableSkill>& s) { return s->name; });
  if (!duplicates.empty()) {
    for (const std::string& n : duplicates) {
      // The failed build is repeated at every lookup, so each name is logged only the first time.
      if (!FirstReport("duplicate:" + n)) continue;
      engine::log_error(
          "Resources folder contains multiple ScriptableSkills with the name {}. If you are using subfolders like "
          "'Warrior/NormalAttack' and 'Archer/NormalAttack', then rename them to 'Warrior/(Warrior)NormalAttack' "
          "and 'Archer/(Archer)NormalAttack' instead.",
          n);
    }
    return kNone;
  }
  cache.clear();
  // The table shares ownership of the definitions, so they outlive the player they were taken
  // from. A later player with other default skills does not change it until ClearCache is called.
  for (const auto& s : all) cache.emplace(s->name, s);
  built = true;
  return cache;
}

// An unknown name and a table that could not be built both end in null, so callers must handle
// null. A found pointer is borrowed from the table and must not be kept across ClearCache.
const ScriptableSkill* ScriptableSkill::Find(std::string_view name) {
  const Table& table = dict();
  auto it = table.find(name);
  if (it != table.end()) return it->second.get();
  ReportMissing(name);
  return nullptr;
}

void ScriptableSkill::ClearCache() {
  cache.clear();
  built = false;
  // Forgotten along with the table, so a failure that is still there after a reload is logged
  // afresh.
  ReportedNames().clear();
}

// ---------------------------------------------------------------- damage kinds

void DamageSkill::describe(engine::TypeBuilder<DamageSkill>& t) { t.field("damage", &DamageSkill::damage); }

std::string DamageSkill::ToolTip(int level, bool showRequirements) const {
  // The base class fills the common placeholders and appends the requirements; only {DAMAGE} is
  // left to this kind.
  std::string text = ScriptableSkill::ToolTip(level, showRequirements);
  ReplaceAll(text, "{DAMAGE}", std::to_string(damage.Get(level)));
  return text;
}

void CommonSkill::describe(engine::TypeBuilder<CommonSkill>& t) {
  t.field("skillPreab", &CommonSkill::skillPreab);
  t.field("localPosition", &CommonSkill::localPosition);
  t.field("localRotation", &CommonSkill::localRotation);
  RegisterSkillLoader<CommonSkill>();
}

void CommonSkill::Apply(engine::Node* caster, int skillLevel, engine::Vec3) const {
  // localRotation holds Euler angles and is applied as it stands, not combined with the caster's
  // rotation.
  engine::Node* spawned =
      SpawnAtCaster(*this, skillPreab, "projectile", caster, localPosition, engine::Quat::euler(localRotation));
  if (!spawned) return;
  // Written after the spawn, so the values for this level replace those in the template. A
  // template without the component still appears, just without them.
  if (SkillDamage* d = spawned->get_component<SkillDamage>()) {
    d->damage = damage.Get(skillLevel);
    d->range = castRange.Get(skillLevel);
  }
}

void FrozenSkill::describe(engine::TypeBuilder<FrozenSkill>& t) {
  t.field("frozen", &FrozenSkill::frozen);
  t.field("frozenRange", &FrozenSkill::frozenRange);
  RegisterSkillLoader<FrozenSkill>();
}

// The template sits exactly at the caster, with no offset or turn. Its lifetime follows the skill
// level through releaseTime, while its radius is the same at every level.
void FrozenSkill::Apply(engine::Node* caster, int skillLevel, engine::Vec3) const {
  engine::Node* spawned = SpawnAtCaster(*this, frozen, "projectile", caster);
  if (!spawned) return;
  if (Frozen* field = spawned->get_component<Frozen>()) {
    field->caster = caster;
    field->destroyAfter = releaseTime.Get(skillLevel);
    // The settings link may be unset; the field then keeps the radius its template has.
    if (engine::EffectSettings* settings = field->effectSetting.get()) settings->radius_ = frozenRange;
  }
}

void IceArrowsSkill::describe(engine::TypeBuilder<IceArrowsSkill>& t) {
  t.field("iceArrows", &IceArrowsSkill::iceArrows);
  t.field("localPosition", &IceArrowsSkill::localPosition);
  RegisterSkillLoader<IceArrowsSkill>();
}

void IceArrowsSkill::Apply(engine::Node* caster, int skillLevel, engine::Vec3) const {
  engine::Node* spawned = SpawnAtCaster(*this, iceArrows, "projectile", caster, localPosition);
  if (!spawned) return;
  // Only the damage is handed over; unlike CommonSkill, the range stays as the template has it.
  if (SkillDamage* d = spawned->get_component<SkillDamage>()) d->damage = damage.Get(skillLevel);
}

// ---------------------------------------------------------------- bonus and buff kinds

void BonusSkill::describe(engine::TypeBuilder<BonusSkill>& t) {
  t.field("bonusHealthMax", &BonusSkill::bonusHealthMax);
  t.field("bonusManaMax", &BonusSkill::bonusManaMax);
  t.field("bonusDamage", &BonusSkill::bonusDamage);
  t.field("bonusDefense", &BonusSkill::bonusDefense);
  t.field("bonusBlockChance", &BonusSkill::bonusBlockChance);
  t.field("bonusCriticalChance", &BonusSkill::bonusCriticalChance);
  t.field("bonusHealthPercentPerSecond", &BonusSkill::bonusHealthPercentPerSecond);
  t.field("bonusManaPercentPerSecond", &BonusSkill::bonusManaPercentPerSecond);
  t.field("bonusSpeed", &BonusSkill::bonusSpeed);
}

// Whole-number bonuses print as they are, while fractions go through Percent: a block chance of
// 0.25 prints "25", and the template must supply the percent sign. A speed of 0.5 prints "0.50".
std::string BonusSkill::ToolTip(int level, bool showRequirements) const {
  std::string text = ScriptableSkill::ToolTip(level, showRequirements);
  ReplaceAll(text, "{BONUSHEALTHMAX}", std::to_string(bonusHealthMax.Get(level)));
  ReplaceAll(text, "{BONUSMANAMAX}", std::to_string(bonusManaMax.Get(level)));
  ReplaceAll(text, "{BONUSDAMAGE}", std::to_string(bonusDamage.Get(level)));
  ReplaceAll(text, "{BONUSDEFENSE}", std::to_string(bonusDefense.Get(level)));
  ReplaceAll(text, "{BONUSBLOCKCHANCE}", Percent(bonusBlockChance.Get(level)));
  ReplaceAll(text, "{BONUSCRITICALCHANCE}", Percent(bonusCriticalChance.Get(level)));
  ReplaceAll(text, "{BONUSHEALTHPERCENTPERSECOND}", Percent(bonusHealthPercentPerSecond.Get(level)));
  ReplaceAll(text, "{BONUSMANAPERCENTPERSECOND}", Percent(bonusManaPercentPerSecond.Get(level)));
  ReplaceAll(text, "{BONUSSPEED}", fmt::format("{:.2f}", bonusSpeed.Get(level)));
  return text;
}

void PassiveSkill::describe(engine::TypeBuilder<PassiveSkill>&) { RegisterSkillLoader<PassiveSkill>(); }

// A passive skill has nothing to carry out when it is applied.
void PassiveSkill::Apply(engine::Node*, int, engine::Vec3) const {}

void BuffSkill::describe(engine::TypeBuilder<BuffSkill>& t) {
  t.field("buffTime", &BuffSkill::buffTime);
  t.field("effect", &BuffSkill::effect);
}

std::string BuffSkill::ToolTip(int level, bool showRequirements) const {
  // The third layer: ScriptableSkill fills the common values, BonusSkill the bonuses, and this one
  // the duration.
  std::string text = BonusSkill::ToolTip(level, showRequirements);
  ReplaceAll(text, "{BUFFTIME}", RPGTool::Utils::PrettySeconds(buffTime.Get(level)));
  return text;
}

engine::Node* BuffSkill::SpawnEffect(engine::Node* caster, engine::Node* spawnTarget) const {
  // Returns null without a message, so a caller that wants a missing template reported must test
  // `effect` itself, as ShieldSkill does.
  if (!effect || !spawnTarget) return nullptr;
  engine::Node* bubble =
      engine::instantiate(spawnTarget->world(), *effect, spawnTarget->transform().position(), engine::Quat::identity());
  if (!bubble) return nullptr;
  // As a child the effect moves with the target. The local position is zeroed only after
  // parenting, when it counts from the target; this pins the effect to the target's origin.
  bubble->transform().set_parent(&spawnTarget->transform());
  bubble->transform().set_local_position(engine::Vec3{});
  if (BuffSkillEffect* e = bubble->get_component<BuffSkillEffect>()) {
    // These are set once instantiate has returned, so code that runs while the effect is being
    // created cannot rely on them.
    e->caster = caster;
    e->target = spawnTarget;
    e->buffName = name;
  }
  return bubble;
}

// Returns whether a buff was handed to the caster's Skills. Both buff kinds stop on false, so a
// dead caster or one without skills gets no effect either.
bool BuffSkill::AddBuff(engine::Node* caster, int skillLevel) const {
  if (CasterDead(caster)) return false;
  Skills* skills = caster->get_component<Skills>();
  if (!skills) {
    engine::log_warning("{}: the caster '{}' has no skill component for its buff", name, caster->name());
    return false;
  }
  skills->AddOrRefreshBuff(Buff(*this, skillLevel));
  return true;
}

void SelfBuffSkill::describe(engine::TypeBuilder<SelfBuffSkill>&) { RegisterSkillLoader<SelfBuffSkill>(); }

void SelfBuffSkill::Apply(engine::Node* caster, int skillLevel, engine::Vec3) const {
  // The buff comes first because the effect only illustrates it. Without an effect template the
  // buff still stands.
  if (!AddBuff(caster, skillLevel)) return;
  SpawnEffect(caster, caster);
}

void ShieldSkill::describe(engine::TypeBuilder<ShieldSkill>&) { RegisterSkillLoader<ShieldSkill>(); }

void ShieldSkill::Apply(engine::Node* caster, int skillLevel, engine::Vec3) const {
  if (!AddBuff(caster, skillLevel)) return;
  // A repeated cast that finds an effect already below the caster skips the spawn and goes on to
  // refresh it, so bubbles do not pile up.
  if (!caster->get_component_in_children<BuffSkillEffect>()) {
    if (!effect) {
      engine::log_warning("{}: no bubble template; the shield protects without one", name);
      return;
    }
    SpawnEffect(caster, caster);
  }
  // Searched again instead of using SpawnEffect's result, so a new bubble and a reused one take
  // the same path. It can still be null, if the spawn failed or the template has no such
  // component.
  if (BuffSkillEffect* bubble = caster->get_component_in_children<BuffSkillEffect>()) {
    // The duration for this level is stored before the refresh, so RefreshBuff already finds the
    // new value.
    bubble->destroyAfter = buffTime.Get(skillLevel);
    bubble->RefreshBuff();
  }
}

// ---------------------------------------------------------------- teleport

void TeleportSkill::describe(engine::TypeBuilder<TeleportSkill>& t) {
  t.field("effect", &TeleportSkill::effect);
  t.field("TeleportSize", &TeleportSkill::TeleportSize);
  RegisterSkillLoader<TeleportSkill>();
}

void TeleportSkill::Apply(engine::Node* caster, int, engine::Vec3) const {
  engine::Node* spawned = SpawnAtCaster(*this, effect, "TeleportEffect", caster);
  if (!spawned) return;
  // One factor for all three axes, replacing the template's own root scale: a TeleportSize of 2
  // gives (2, 2, 2).
  spawned->transform().set_local_scale(engine::Vec3::one() * TeleportSize);
  if (Teleport* teleport = spawned->get_component<Teleport>()) teleport->caster = caster;
  // TODO(U9): hand the teleport to the scene screen's teleport map, which writes the picked point and
  // starts it. Until then the map opens without it and the effect stays unstarted, as when the map
  // closes without a pick.
  if (UIMainScene* screen = UIMainScene::Instance.get()) screen->ShowPanel("MiniMapPanel");
}

// ---------------------------------------------------------------- registration

void RegisterSkillTypes() {
  (void)engine::type_of<ScriptableSkill>();
  (void)engine::type_of<DamageSkill>();
  (void)engine::type_of<CommonSkill>();
  (void)engine::type_of<FrozenSkill>();
  (void)engine::type_of<IceArrowsSkill>();
  (void)engine::type_of<BonusSkill>();
  (void)engine::type_of<PassiveSkill>();
  (void)engine::type_of<BuffSkill>();
  (void)engine::type_of<SelfBuffSkill>();
  (void)engine::type_of<ShieldSkill>();
  (void)engine::type_of<TeleportSkill>();
}
