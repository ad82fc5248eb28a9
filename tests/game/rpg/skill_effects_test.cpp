// The skill kinds (what a finished cast spawns and with which values, their tooltips) and the
// effects they spawn: particle hits, the delayed blast, the frost field and its thaw, the shield's
// bubble and its protection, the teleport.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/particles.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/rpg/skill_effects.hpp"
#include "game/rpg/skills.hpp"
#include "tests/game/rpg/skill_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Vec3;
using zevo_test::SkillScene;
using zevo_test::TestCreature;

// A box collider on a named child of the animal (species templates put theirs on the bones).
engine::BoxCollider* AddPart(engine::World& world, Creature& c, const char* name, Vec3 local) {
  // The part hangs under the animal's own node, so it moves with the animal and searches through
  // the animal's children find it. The one-unit cube is a starting size: the box is returned so
  // that a test can resize it or hand it to a contact.
  engine::Node* part = world.create_node(name, &c.node());
  part->transform().set_local_position(local);
  auto* box = part->add_component<engine::BoxCollider>();
  box->set_size({1.0f, 1.0f, 1.0f});
  return box;
}

// The scene's root objects of that name (effects spawned in world space).
std::vector<engine::Node*> Roots(const engine::World& world, std::string_view name) {
  // World roots alone are searched, by exact name. An effect parented to an animal is therefore
  // not counted, which lets a test tell a spark left in the world from a bubble carried by the
  // player.
  std::vector<engine::Node*> out;
  for (engine::Node* n : world.roots()) {
    if (n->name() == name) out.push_back(n);
  }
  return out;
}

// Members are built in declaration order and destroyed in reverse, so the scene goes away before
// the content and the app it was built on. The scene already exists when the constructor body
// registers the templates; the skills themselves are added by each test, which then calls
// AddSkilledPlayer with their paths.
struct EffectRun : ::testing::Test {
  zevo_test::FreshApp app;
  zevo_test::SkillContent content;
  std::unique_ptr<SkillScene> s = std::make_unique<SkillScene>();

  EffectRun() {
    // The ranges 9 and 12 differ from what the skills compute (6 at level 3), so a test can see
    // whether a cast overwrote the template's value or left it alone.
    content.Asset("Fx/Ball", R"({"template": {"name": "Ball", "components": [{"type": "SkillDamage", "range": 9}]}})");
    content.Asset("Fx/Arrows", R"({"template": {"name": "Arrows", "components": [{"type": "SkillDamage", "range": 12}]}})");
    // Radius 1 is a placeholder that the cast replaces with the skill's frozenRange. Each animal
    // the field freezes receives the Fx/Frost effect named here.
    content.Asset("Fx/Field", R"({"template": {"name": "Field", "components": [
        {"type": "EffectSettings", "radius": 1, "layer_mask": 1},
        {"type": "Frozen", "Effect": "Fx/Frost", "effectSetting": "."}]}})");
    content.Asset("Fx/FrostMat", R"({"type": "Material"})");
    // The two times run one after the other: one second until the effect's lifetime is over, then
    // one more until the material is removed. The freeze lasts as long as the two together, about
    // 2 s.
    content.Asset("Fx/Frost", R"({"template": {"name": "Frost", "components": [
        {"type": "EffectSettings", "lifetime": 1},
        {"type": "MaterialOnHit", "hit_material": "Fx/FrostMat", "remove_time": 1}]}})");
    content.Asset("Fx/Spark", R"({"template": {"name": "Spark"}})");
    // The scale of 0.5 is deliberately not 1, so that the shield test can tell the bubble's final
    // scale from the factor by which it grew.
    content.Asset("Fx/Bubble", R"({"template": {"name": "Bubble", "scale": 0.5, "components": [
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "BuffSkillEffect", "collider": ".", "EffectOnCollision": ["Fx/Spark"]}]}})");
    // Glow starts inactive, which makes its activation by TeleportStart observable.
    content.Asset("Fx/Blink", R"({"template": {"name": "Blink", "components": [{"type": "Teleport", "effectObj": "Glow"}],
        "children": [{"name": "Glow", "active": false}]}})");
  }

  // An AI animal at `at`, with `parts` box colliders on its children.
  TestCreature* Animal(Vec3 at, int parts, bool follower = false) {
    // A follower is spared by blasts and frost, so the flag is set through the spawn callback and
    // not patched on after the animal has been in the scene.
    TestCreature* c = s->Spawn(at, [follower](TestCreature& a) { a.IsFollower = follower; });
    // The cubes are one unit high and 0.5 apart, so they overlap into one column. An area effect
    // that reaches one of several parts usually reaches others too, which is what the hit-once
    // checks depend on.
    for (int i = 0; i < parts; ++i) AddPart(s->world, *c, i == 0 ? "body" : "leg", {0.0f, 0.5f * i, 0.0f});
    c->Health = c->MaxHealth = 500.0f;
    c->anm.reset();  // the vitals tick needs the animator: health changes only by hits
    return c;
  }
  // Valid only after AddSkilledPlayer, which provides the player's animal.
  engine::Node* Caster() { return &s->playerAnimal->node(); }
  // The result of Find is dereferenced at once, so the skill must have been defined in the test
  // before it is asked for by name.
  const ScriptableSkill& Def(const char* name) { return *ScriptableSkill::Find(name); }
};

TEST_F(EffectRun, DamageKindsSpawnTheirEffectWithTheLevelsValues) {
  // A level value is baseValue + bonusPerLevel * (level - 1). At level 3 the damage is 10 + 5 * 2
  // = 20 and the range 4 + 1 * 2 = 6. The 90 degree turn about Y swings the forward axis from +Z
  // to +X.
  content.Skill("Ball", "CommonSkill", R"("damage": {"baseValue": 10, "bonusPerLevel": 5},
      "castRange": {"baseValue": 4, "bonusPerLevel": 1}, "skillPreab": "Fx/Ball",
      "localPosition": [0, 2, 0], "localRotation": [0, 90, 0])");
  content.Skill("Arrows", "IceArrowsSkill", R"("damage": {"baseValue": 10, "bonusPerLevel": 5},
      "castRange": {"baseValue": 4, "bonusPerLevel": 1}, "iceArrows": "Fx/Arrows", "localPosition": [1, 0, 0])");
  content.Skill("Frost", "FrozenSkill", R"("releaseTime": {"baseValue": 8, "bonusPerLevel": 2}, "frozen": "Fx/Field",
      "frozenRange": 15)");
  // The player stands away from the origin, so a spawn position that ignored the caster would fail
  // the checks against its position plus the skill's offset.
  s->AddSkilledPlayer({"Skills/Ball", "Skills/Arrows", "Skills/Frost"}, {3.0f, 0.0f, 40.0f});
  const Vec3 at = Caster()->transform().position();

  Def("Ball").Apply(Caster(), 3, {});
  engine::Node* ball = s->world.find_node("Ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->get_component<SkillDamage>()->damage, 20);
  EXPECT_FLOAT_EQ(ball->get_component<SkillDamage>()->range, 6.0f);
  EXPECT_TRUE(engine::near(ball->transform().position(), at + Vec3{0.0f, 2.0f, 0.0f}, 1e-4f));
  EXPECT_TRUE(engine::near(ball->transform().forward(), Vec3{1.0f, 0.0f, 0.0f}, 1e-4f));

  Def("Arrows").Apply(Caster(), 3, {});
  engine::Node* arrows = s->world.find_node("Arrows");
  ASSERT_NE(arrows, nullptr);
  EXPECT_EQ(arrows->get_component<SkillDamage>()->damage, 20);
  EXPECT_FLOAT_EQ(arrows->get_component<SkillDamage>()->range, 12.0f) << "the template's range stays";
  EXPECT_TRUE(engine::near(arrows->transform().position(), at + Vec3{1.0f, 0.0f, 0.0f}, 1e-4f));

  // At level 2 the release time is 8 + 2 = 10 s, so a field cast at 50 ends at 60. The checks at
  // 59.9 and 60.2 sit on either side of that moment.
  s->SetClock(50.0);
  Def("Frost").Apply(Caster(), 2, {});
  // A handle turns false once its node is destroyed, so it can still be tested after the field is
  // gone. The plain Frozen pointer taken from it must not be used past that point.
  engine::Handle<engine::Node> field = s->world.find_node("Field");
  ASSERT_TRUE(field);
  Frozen* frozen = field->get_component<Frozen>();
  EXPECT_FLOAT_EQ(frozen->destroyAfter, 10.0f);
  EXPECT_FLOAT_EQ(frozen->effectSetting->radius(), 15.0f);
  EXPECT_EQ(frozen->caster.get(), Caster());
  s->RunUntil(59.9, 0.1);
  EXPECT_TRUE(field);
  s->RunUntil(60.2, 0.1);
  EXPECT_FALSE(field) << "the field lives its release time";
}

TEST_F(EffectRun, MissingTemplatesWarnAndTheCastIsStillPaid) {
  // All four skills share a flat cost of 10 mana and a 5 s cooldown, and none names an effect.
  // With no cast time given, one frame is enough for each cast to finish.
  const char* kCost = R"("learnDefault": true, "manaCosts": {"baseValue": 10, "bonusPerLevel": 0},
      "cooldown": {"baseValue": 5, "bonusPerLevel": 0})";
  content.Skill("Ball", "CommonSkill", kCost);
  content.Skill("Frost", "FrozenSkill", kCost);
  content.Skill("Arrows", "IceArrowsSkill", kCost);
  content.Skill("Blink", "TeleportSkill", kCost);
  s->AddSkilledPlayer({"Skills/Ball", "Skills/Frost", "Skills/Arrows", "Skills/Blink"});
  // Recovery is switched off so that the cast's cost is the sole change to the mana, which is
  // compared exactly.
  s->player->recoveryPerTick = 0;
  engine::LogCapture lines;
  // The index picks both the warning and the skill slot, so this order must follow the list given
  // to AddSkilledPlayer, not the order in which the skills are defined above.
  const char* warnings[] = {"Ball: missing projectile", "Frost: missing projectile", "Arrows: missing projectile",
                            "Blink: missing TeleportEffect"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(warnings[i]);
    const float mana = s->player->CurrentMana;
    s->skills->StartCast(i);
    s->Frames(1);
    EXPECT_EQ(lines.count_containing(warnings[i]), 1u);
    EXPECT_FLOAT_EQ(s->player->CurrentMana, mana - 10.0f);
    // The margin below 5 s allows for the frame that has passed since the cooldown began.
    EXPECT_GT(s->skills->skills[static_cast<std::size_t>(i)].CooldownRemaining(), 4.9f);
  }
  EXPECT_EQ(s->world.find_first<Teleport>(), nullptr);
}

TEST_F(EffectRun, TooltipsFillEachKindsPlaceholders) {
  // Chances are shown as whole percentages, and both values fall on a half: 12.5 becomes 12 and
  // 37.5 becomes 38, so halves go to the even number. Health grows 10 to 15 and mana 7 to 10
  // between levels 1 and 2.
  content.Skill("Hide", "PassiveSkill", R"("maxLevel": 2,
      "toolTip": "{NAME} {LEVEL} {BONUSBLOCKCHANCE} {BONUSCRITICALCHANCE} {BONUSSPEED} {BONUSHEALTHMAX} {MANACOSTS}",
      "bonusBlockChance": {"baseValue": 0.125, "bonusPerLevel": 0},
      "bonusCriticalChance": {"baseValue": 0.375, "bonusPerLevel": 0},
      "bonusSpeed": {"baseValue": 1.5, "bonusPerLevel": 0}, "bonusHealthMax": {"baseValue": 10, "bonusPerLevel": 5},
      "manaCosts": {"baseValue": 7, "bonusPerLevel": 3},
      "requiredLevel": {"baseValue": 5, "bonusPerLevel": 2}, "requiredSkillExperience": {"baseValue": 100, "bonusPerLevel": 50})");
  content.Skill("Rage", "SelfBuffSkill", R"("toolTip": "{BUFFTIME}|{CASTTIME}|{CASTRANGE}|{COOLDOWN}",
      "buffTime": {"baseValue": 90, "bonusPerLevel": 0}, "castTime": {"baseValue": 1.5, "bonusPerLevel": 0},
      "castRange": {"baseValue": 2.5, "bonusPerLevel": 0}, "predecessor": "Skills/Hide", "predecessorLevel": 2)");
  // The two placeholders differ in case alone: {DAMAGE} becomes the number and {Damage} the
  // translated word, giving "10 Damage". The word needs the English texts loaded below.
  content.Skill("Bite", "CommonSkill", R"("toolTip": "{DAMAGE} {Damage}", "damage": {"baseValue": 10, "bonusPerLevel": 5})");
  s->AddSkilledPlayer({"Skills/Hide", "Skills/Rage", "Skills/Bite"});
  zevo_test::ItemContent::LoadEnglish();

  EXPECT_EQ(Def("Hide").ToolTip(1, false), "Hide 1 12 38 1.50 10 7");
  EXPECT_EQ(Def("Hide").ToolTip(2, false), "Hide 2 12 38 1.50 15 10");
  // Passing true appends the requirements block. Rage sets no required level or experience, so
  // both read 0, while its predecessor adds the third line.
  EXPECT_EQ(Def("Rage").ToolTip(1, true),
            " 1m 30s| 1.5s|2.5|0s\n<b><i>Required Level: 0</i></b>\n<b><i>Required Skill Exp: 0</i></b>\n"
            "<b><i>Required Skill: Hide Lv. 2 </i></b>\n");

  // The record's tooltip: the level-1 text and the learn block at level 0, the upgrade block between,
  // nothing more at the highest level; labels in the current language.
  Skill& hide = s->skills->skills[0];
  // At level 0 the text uses the level-1 values, so it shows 7 mana, whereas manaCosts() applies
  // the formula to level 0 itself: 7 + 3 * (0 - 1) = 4.
  EXPECT_EQ(hide.ToolTip(false), "Hide 1 12 38 1.50 10 7\n<i>Learn:</i>\n<i>  Required level: 5</i>\n"
                                 "<i>  Required skill experience: 100</i>\n");
  EXPECT_EQ(hide.manaCosts(), 4) << "the stat reading at level 0";
  hide.level = 1;
  // An upgrade quotes the requirements of the next level: for level 2 that is 5 + 2 = 7 and 100 +
  // 50 = 150.
  EXPECT_EQ(hide.ToolTip(false), "Hide 1 12 38 1.50 10 7\n<i>Upgrade:</i>\n<i>  Required level: 7</i>\n"
                                 "<i>  Required skill experience: 150</i>\n");
  hide.level = 2;
  EXPECT_EQ(hide.ToolTip(false), "Hide 2 12 38 1.50 15 10");
  s->skills->skills[2].level = 1;
  EXPECT_EQ(s->skills->skills[2].ToolTip(false), "10 Damage");
}

TEST_F(EffectRun, ABlastHitsEachAnimalOnceAndSparesPlayerAndFollowers) {
  // The player stands at the blast's centre and gets a collider below, so its unchanged health
  // comes from being spared and not from being out of reach. The animal at x = 30 covers that
  // other case, far outside the range of 4.
  s->AddSkilledPlayer({}, {0.0f, 0.0f, 5.0f});
  AddPart(s->world, *s->playerAnimal, "body", {});
  TestCreature* prey = Animal({1.0f, 0.0f, 5.0f}, 4);
  TestCreature* friendly = Animal({-1.0f, 0.0f, 5.0f}, 1, true);
  TestCreature* far = Animal({30.0f, 0.0f, 5.0f}, 1);
  s->Frames(1);
  const float playerHealth = s->playerAnimal->Health;

  struct Case {
    int damage;
    float loss;
  };
  // The three cases cover both limits and the middle: 0 damage still costs 0.1, 250 is cut to 100,
  // and 20 passes unchanged. Keep 20 last, because the check of the damage number at the end reads
  // the newest one.
  for (const Case& c : {Case{0, 0.1f}, Case{250, 100.0f}, Case{20, 20.0f}}) {
    SCOPED_TRACE(c.damage);
    prey->Health = 500.0f;
    engine::Node* blast = s->world.create_node("Blast");
    // The node stays inactive while it is assembled, so the damage, range and delay are in place
    // before the blast starts to run.
    blast->set_active(false);
    blast->transform().set_position({0.0f, 0.0f, 5.0f});
    auto* damage = blast->add_component<SkillDamage>();
    damage->damage = c.damage;
    damage->range = 4.0f;
    auto* explo = blast->add_component<EnergyExplo>();
    explo->Damage = damage;
    explo->DelayTime = 0.5f;
    blast->set_active(true);
    s->Frames(20);
    EXPECT_FLOAT_EQ(prey->Health, 500.0f) << "nothing before the delay";
    s->Frames(10);
    EXPECT_NEAR(prey->Health, 500.0f - c.loss, 1e-3f) << "four colliders, one hit";
    EXPECT_EQ(explo->HitCreatures.size(), 1u);
    s->Frames(30);
    EXPECT_NEAR(prey->Health, 500.0f - c.loss, 1e-3f) << "a blast strikes once";
    // Each case uses its own blast, removed here, and full health is restored at the top of the
    // loop, so no loss carries over.
    s->world.destroy(blast);
  }
  EXPECT_FLOAT_EQ(s->playerAnimal->Health, playerHealth);
  EXPECT_FLOAT_EQ(friendly->Health, 500.0f);
  EXPECT_FLOAT_EQ(far->Health, 500.0f);
  // The damage number shows what was taken.
  engine::Node* numbers = s->pickBlood;
  ASSERT_GT(numbers->child_count(), 0);
  EXPECT_EQ(numbers->child(numbers->child_count() - 1)->find("Text")->get_component<engine::UiText>()->text(), "-20");
}

TEST_F(EffectRun, FrostFreezesOnceLaysItsMaterialAndThawsWhenTheMaterialGoes) {
  // The field lasts 30 s, far longer than the test runs. The thaw seen below therefore comes from
  // the frost effect ending and not from the field being removed.
  content.Skill("Frost", "FrozenSkill", R"("releaseTime": {"baseValue": 30, "bonusPerLevel": 0}, "frozen": "Fx/Field",
      "frozenRange": 4)");
  s->AddSkilledPlayer({"Skills/Frost"}, {0.0f, 0.0f, 5.0f});
  AddPart(s->world, *s->playerAnimal, "root", {});
  TestCreature* prey = Animal({1.0f, 0.0f, 5.0f}, 2);
  TestCreature* already = Animal({-1.0f, 0.0f, 5.0f}, 1);
  TestCreature* friendly = Animal({0.0f, 0.0f, 6.0f}, 1, true);
  // Frozen before the cast, this animal receives no frost effect of its own. Nothing is then there
  // to thaw it, which is why it is still frozen at the end.
  already->Frozen(true);
  s->Frames(1);
  Def("Frost").Apply(Caster(), 1, {});
  s->Frames(1);

  EXPECT_TRUE(prey->isFrozen);
  EXPECT_FALSE(friendly->isFrozen);
  EXPECT_TRUE(s->playerAnimal->isFrozen) << "the player is spared only by the field's layers";
  s->playerAnimal->Frozen(false);
  const auto frosts = [](TestCreature* c) { return c->node().get_components_in_children<engine::MaterialOnHit>(true); };
  ASSERT_EQ(frosts(prey).size(), 1u) << "one material although two colliders were in the field";
  EXPECT_TRUE(frosts(prey)[0]->laid());
  EXPECT_EQ(frosts(prey)[0]->layered_count(), 1u) << "the frost shows on the animal's renderer";
  EXPECT_EQ(frosts(prey)[0]->node().parent_node(), &prey->rend[0]->node());
  EXPECT_TRUE(frosts(already).empty()) << "a frozen animal is not frozen again";

  // The frost effect shows 1 s, then its material goes 1 s later and the animal moves again.
  s->RunUntil(s->world.time().time + 1.5, 0.1);
  EXPECT_TRUE(prey->isFrozen);
  s->RunUntil(s->world.time().time + 1.0, 0.1);
  EXPECT_FALSE(prey->isFrozen);
  EXPECT_TRUE(frosts(prey).empty());
  EXPECT_TRUE(already->isFrozen);
}

TEST_F(EffectRun, ParticleContactsHitOncePerFrameTheyTouch) {
  s->AddSkilledPlayer({}, {0.0f, 0.0f, 60.0f});
  TestCreature* prey = Animal({0.0f, 0.0f, 0.0f}, 0);
  prey->node().set_tag("Creature");
  // The box is 1 high and centred on the animal at the origin, so its top face lies at y = 0.5.
  // With the offset of 0.25 along the upward normal, a spark appears at 0.75.
  AddPart(s->world, *prey, "back", {})->set_size({2.0f, 1.0f, 2.0f});
  engine::Node* n = s->world.create_node("Spit");
  n->set_active(false);
  n->transform().set_position({0.0f, 6.0f, 0.0f});
  auto* ps = n->add_component<engine::ParticleEmitter>();
  ps->space = engine::SimulationSpace::World;
  ps->collision = true;
  ps->initial_lifetime = 10.0f;
  auto* damage = n->add_component<SkillDamage>();
  damage->damage = 5;
  auto* hits = n->add_component<ParticleCollisionInstance>();
  hits->Damage = damage;
  hits->DestoyMainEffect = false;
  hits->UseWorldSpacePosition = true;
  hits->Offset = 0.25f;
  hits->DestroyTimeDelay = 30.0f;
  hits->EffectsOnCollision.push_back({"Fx/Spark", engine::assets().load<engine::Template>("Fx/Spark")});
  n->set_active(true);
  // Stopping the emitter leaves the particles emitted by hand below as the ones that count, so the
  // damage and the number of sparks are predictable.
  ps->stop(true, true);
  // Released one frame apart, the particles reach the box on different frames, and three contacts
  // of 5 damage take 15. At 12 units per second the fall of 5.5 units takes roughly half a second,
  // well within the 60 frames that follow.
  for (int i = 0; i < 3; ++i) {
    ps->emit(engine::EmitParams{.position = Vec3{0.0f, 6.0f, 0.0f}, .velocity = Vec3{0.0f, -12.0f, 0.0f}});
    s->world.step_frame(1.0 / 60.0);
  }
  for (int i = 0; i < 60; ++i) s->world.step_frame(1.0 / 60.0);
  EXPECT_NEAR(prey->Health, 500.0f - 15.0f, 1e-3f);
  const std::vector<engine::Node*> sparks = Roots(s->world, "Spark");
  ASSERT_EQ(sparks.size(), 3u);
  EXPECT_NEAR(sparks[0]->transform().position().y, 0.75f, 1e-3f) << "a quarter along the normal above the top";

  // A projectile that removes itself goes DestroyTimeDelay + 0.5 s after its hit.
  hits->DestoyMainEffect = true;
  hits->DestroyTimeDelay = 0.0f;
  // The projectile is about to remove itself, so its survival is watched through a handle. The hit
  // comes after some 28 frames and removal 30 frames later: it is still there after 40 frames and
  // gone after 80.
  engine::Handle<engine::Node> spit(n);
  ps->emit(engine::EmitParams{.position = Vec3{0.0f, 6.0f, 0.0f}, .velocity = Vec3{0.0f, -12.0f, 0.0f}});
  for (int i = 0; i < 40; ++i) s->world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(spit);
  EXPECT_NEAR(prey->Health, 500.0f - 20.0f, 1e-3f);
  for (int i = 0; i < 40; ++i) s->world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(spit);
}

TEST_F(EffectRun, TheShieldKeepsOneBubbleSizedToThePlayerAndBlocksBites) {
  content.Skill("Shield", "ShieldSkill", R"("buffTime": {"baseValue": 60, "bonusPerLevel": 0}, "effect": "Fx/Bubble")");
  s->AddSkilledPlayer({"Skills/Shield"});
  engine::Collider* own = AddPart(s->world, *s->playerAnimal, "root", {});
  s->playerAnimal->boxscale = {1.5f, 2.0f, 3.0f};
  // Starting at 100 makes the end times easy to read: this cast alone would end at 160, and the
  // second one at 120 moves the end to 180.
  s->SetClock(100.0);
  Def("Shield").Apply(Caster(), 1, {});
  s->Frames(1);
  auto bubbles = [&] { return s->playerAnimal->node().get_components_in_children<BuffSkillEffect>(); };
  ASSERT_EQ(bubbles().size(), 1u);
  BuffSkillEffect* bubble = bubbles()[0];
  EXPECT_TRUE(engine::near(bubble->transform().local_scale(), Vec3::one() * 12.0f, 1e-4f));
  // The final scale of 12 divided by the template's own 0.5 gives a factor of 24.
  EXPECT_FLOAT_EQ(bubble->scaleValue, 24.0f) << "from the template's 0.5";
  // The bubble encloses the animal, so its collider must ignore the animal's own or the two would
  // be in constant contact.
  EXPECT_TRUE(engine::PhysicsWorld::of(s->world).is_collision_ignored(*bubble->collider, *own));
  EXPECT_EQ(bubble->buffName, "Shield");

  // An attacking bite does no damage while the buff lasts and shows a hit on the bubble.
  TestCreature* biter = Animal({1.0f, 0.0f, 5.0f}, 0);
  engine::Collider* jaw = AddPart(s->world, *biter, "jaw", {});
  s->Frames(1);
  // The contact is built by hand, from the player's side: its collider and body come first, the
  // biter's are the others. The attack flag and lastHit are set anew on each call, so the second
  // bite starts from the same state as the first.
  auto bite = [&] {
    engine::Contact c;
    c.collider = own;
    c.other_collider = jaw;
    c.body = s->playerAnimal->body.get();
    c.other_body = biter->body.get();
    c.point = {0.5f, 1.0f, 5.0f};
    c.normal = {1.0f, 0.0f, 0.0f};
    biter->OnAttack = true;
    s->playerAnimal->lastHit = 0.0f;
    s->playerAnimal->ManageCollision(c, 0.0f, 0.0f, s->playerAnimal->source, nullptr, nullptr, nullptr, nullptr);
  };
  const float health = s->playerAnimal->Health;
  bite();
  EXPECT_FLOAT_EQ(s->playerAnimal->Health, health);
  EXPECT_FLOAT_EQ(s->playerAnimal->lastHit, 64.0f);
  ASSERT_EQ(Roots(s->world, "Spark").size(), 1u);
  EXPECT_TRUE(engine::near(Roots(s->world, "Spark")[0]->transform().position(), {0.5f, 1.0f, 5.0f}, 1e-4f));

  // A second cast 20 s later keeps the one bubble and both end 60 s after it.
  s->RunUntil(120.0, 0.25);
  Def("Shield").Apply(Caster(), 1, {});
  s->Frames(1);
  ASSERT_EQ(bubbles().size(), 1u);
  engine::Handle<engine::Node> kept(&bubbles()[0]->node());
  EXPECT_EQ(kept.get(), &bubble->node());
  // This moment is past 160, where the first cast would have ended, so the surviving bubble and
  // buff show that the second cast renewed both. Index 0 is the sole buff's place in the list and
  // -1 means it is absent.
  s->RunUntil(179.75, 0.25);
  EXPECT_TRUE(kept);
  EXPECT_EQ(s->skills->GetBuffIndexByName("Shield"), 0);
  s->RunUntil(180.25, 0.25);
  EXPECT_FALSE(kept);
  EXPECT_EQ(s->skills->GetBuffIndexByName("Shield"), -1);

  // Without the buff the same bite hurts.
  bite();
  EXPECT_LT(s->playerAnimal->Health, health);
}

TEST_F(EffectRun, ShieldSizeAndTemplateRulesOfTheBuffKinds) {
  content.Skill("Shield", "ShieldSkill", R"("buffTime": {"baseValue": 60, "bonusPerLevel": 0})");
  content.Skill("Rage", "SelfBuffSkill", R"("buffTime": {"baseValue": 5, "bonusPerLevel": 0}, "effect": "Fx/Bubble")");
  s->AddSkilledPlayer({"Skills/Shield", "Skills/Rage"});
  // With a ShieldSize set, the effect takes it directly as its scale, replacing the template's
  // 0.5, and ShieldPos becomes its offset from the animal.
  s->player->ShieldSize = 3.0f;
  s->player->ShieldPos = {0.0f, 1.0f, 0.5f};
  engine::LogCapture lines;
  Def("Shield").Apply(Caster(), 1, {});
  EXPECT_EQ(s->skills->GetBuffIndexByName("Shield"), 0) << "a shield without a bubble still protects";
  EXPECT_EQ(lines.count(engine::LogLevel::Warning), 1u);

  Def("Rage").Apply(Caster(), 1, {});
  s->Frames(1);
  BuffSkillEffect* aura = s->playerAnimal->node().get_component_in_children<BuffSkillEffect>();
  ASSERT_NE(aura, nullptr);
  EXPECT_TRUE(engine::near(aura->transform().local_scale(), Vec3::one() * 3.0f, 1e-4f));
  EXPECT_TRUE(engine::near(aura->transform().local_position(), {0.0f, 1.0f, 0.5f}, 1e-4f));
  EXPECT_EQ(s->skills->buffs.size(), 2u);

  // A dead caster gains nothing.
  s->skills->buffs.clear();
  s->playerAnimal->Health = 0.0f;
  Def("Rage").Apply(Caster(), 1, {});
  Def("Shield").Apply(Caster(), 1, {});
  EXPECT_TRUE(s->skills->buffs.empty());
}

TEST_F(EffectRun, ATeleportSoundsAtTwoAndAHalfSecondsAndMovesAtThree) {
  content.Skill("Blink", "TeleportSkill", R"("effect": "Fx/Blink", "TeleportSize": 2)");
  s->AddSkilledPlayer({"Skills/Blink"});
  Def("Blink").Apply(Caster(), 1, {});
  s->Frames(5);
  Teleport* teleport = s->world.find_first<Teleport>();
  ASSERT_NE(teleport, nullptr) << "no map to pick from: the effect waits unstarted";
  EXPECT_TRUE(engine::near(teleport->transform().local_scale(), Vec3::one() * 2.0f, 1e-4f));
  EXPECT_EQ(teleport->caster.get(), Caster());
  EXPECT_FALSE(teleport->effectObj->active_self());
  // The clip and the destination are filled in by hand before TeleportStart, since without a map
  // the effect has not picked a target or begun by itself.
  teleport->TelportClip.asset = engine::AudioClip::make("Whoosh", 0.5f);
  teleport->targetPostion = {40.0f, 3.0f, -20.0f};
  engine::Handle<engine::Node> object(&teleport->node());

  // Times are measured from TeleportStart at 50: the sound is due at 52.5 and the move at 53. Each
  // is checked just before and at its moment.
  s->SetClock(50.0);
  teleport->TeleportStart();
  EXPECT_TRUE(teleport->effectObj->active_self());
  s->RunUntil(52.4, 0.1);
  EXPECT_EQ(s->plays().count("Whoosh"), 0u);
  s->RunUntil(52.5, 0.1);
  EXPECT_EQ(s->plays().count("Whoosh"), 1u);
  s->RunUntil(52.9, 0.1);
  EXPECT_FALSE(engine::near(Caster()->transform().position(), {40.0f, 3.0f, -20.0f}, 1e-3f));
  s->RunUntil(53.0, 0.1);
  EXPECT_TRUE(engine::near(Caster()->transform().position(), {40.0f, 3.0f, -20.0f}, 1e-3f));
  // One more frame lets the effect object disappear. The physics body holds a position of its own,
  // so it is compared separately from the node's transform.
  s->Frames(1);
  EXPECT_FALSE(object);
  EXPECT_TRUE(engine::near(s->playerAnimal->body->position(), {40.0f, 3.0f, -20.0f}, 1e-3f)) << "the body moved along";
}

}  // namespace
