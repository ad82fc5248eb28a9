#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "game/creatures/large_bipeds/bary.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/pachy.hpp"
#include "game/creatures/large_bipeds/rex.hpp"
#include "game/creatures/large_bipeds/spino_no_swim.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

// The animals of the first map from their own templates: the hunters find, kill and eat the
// herbivore, carnivores of one kind fight each other, and every body carries the hit colliders the
// contact damage reads by name.

namespace {

constexpr double kStep = 0.02;

bool Hunting(const Creature& c) {
  const std::string& b = c.behavior.str();
  return b == "ToHunt" || b == "Hunt" || b == "Battle";
}

struct ChaseResult {
  bool hunted = false;
  bool preyFoughtBack = false;
  double killedAt = -1.0;
  float foodAtKill = 0.0f;
  float foodAfter = 0.0f;
  bool hunterAlive = true;
  bool grounded = true;  // never thrown into the air or out of the world
};

template <class Hunter>
ChaseResult Chase(const std::string& path, double limit) {
  zevo_test::ContentWorld w(600.0f);
  Pachy* prey = w.Spawn<Pachy>("Dinos/Pachy", {0.0f, 0.0f, 40.0f}, false);
  Hunter* hunter = w.Spawn<Hunter>(path, {0.0f, 0.0f, -10.0f}, false);
  EXPECT_TRUE(prey && hunter);
  ChaseResult r;
  if (!prey || !hunter) return r;
  // Hungry (set for the test): a carnivore looks for food once Food is below a fresh draw in 0..75,
  // and with no carcass about it goes for a herbivore it can overpower.
  hunter->Food = 5.0f;
  for (double t = 0.0; t < limit; t += kStep) {
    w.world.step_frame(kStep);
    const engine::Vec3 p = hunter->transform().position();
    r.grounded = r.grounded && std::isfinite(p.x) && std::isfinite(p.z) && std::fabs(p.y) < 3.0f;
    r.hunted = r.hunted || (Hunting(*hunter) && hunter->objTGT == &prey->node());
    r.preyFoughtBack = r.preyFoughtBack || (prey->behavior.str() == "Battle" && prey->objTGT == &hunter->node());
    if (r.killedAt < 0.0 && prey->Health <= 0.0f) {
      r.killedAt = t;
      r.foodAtKill = hunter->Food;
    }
    if (r.killedAt >= 0.0 && hunter->Food >= r.foodAtKill + 2.0f) break;
  }
  r.foodAfter = hunter->Food;
  r.hunterAlive = hunter->Health > 0.0f;
  return r;
}

}  // namespace

TEST(FoodChainContent, TheropodsHuntKillAndEatThePachy) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "Carn" : "Rex");
    const ChaseResult r = which == 0 ? Chase<Carn>("Dinos/Carn", 300.0) : Chase<Rex>("Dinos/Rex", 300.0);
    EXPECT_TRUE(r.hunted) << "found the prey and went for it";
    EXPECT_TRUE(r.preyFoughtBack) << "the Pachycephalosaurus turned on its hunter";
    EXPECT_TRUE(r.grounded);
    ASSERT_GE(r.killedAt, 0.0) << "the prey died within the time";
    EXPECT_GE(r.foodAfter, r.foodAtKill + 2.0f) << "ate from the carcass";
    EXPECT_TRUE(r.hunterAlive);
  }
}

TEST(FoodChainContent, StarvingCarnivoresOfOneKindDuel) {
  zevo_test::ContentWorld w(600.0f);
  Carn* a = w.Spawn<Carn>("Dinos/Carn", {-12.0f, 0.0f, 0.0f}, false);
  Carn* b = w.Spawn<Carn>("Dinos/Carn", {12.0f, 0.0f, 0.0f}, false);
  ASSERT_TRUE(a && b);
  // Starving (set for the test): with Food at 0 a carnivore also takes its own kind.
  a->Food = 0.0f;
  b->Food = 0.0f;
  bool battled = false, bitten = false;
  for (double t = 0.0; t < 120.0 && !(battled && bitten); t += kStep) {
    w.world.step_frame(kStep);
    battled = battled || (a->behavior.str() == "Battle" && a->objTGT == &b->node()) ||
              (b->behavior.str() == "Battle" && b->objTGT == &a->node());
    bitten = bitten || a->lastHit == 50.0f || b->lastHit == 50.0f;
  }
  EXPECT_TRUE(battled);
  EXPECT_TRUE(bitten) << "one of them landed a hit";
}

TEST(FoodChainContent, TemplatesCarryTheHitCollidersOnTheirBones) {
  struct Case {
    const char* path;
    bool player;
  } cases[] = {{"Dinos/Carn", false},  {"Dinos/CarnMove", true},  {"Dinos/Bary", false},
               {"Dinos/BaryMove", true}, {"Dinos/Rex", false},     {"Dinos/RexMove", true},
               {"Dinos/Pachy", false},  {"Dinos/PachyMove", true}, {"Dinos/Spino_NoSwim", false}};
  // Which bone each hit zone's collider sits on.
  const std::set<std::pair<std::string, std::string>> allowed = {
      {"jaw", "Jaw"}, {"head", "Head"}, {"root", "Root"}, {"tail", "Tail3"}, {"tail", "Tail5"}};
  zevo_test::ContentWorld w;
  (void)engine::type_of<Carn>(), (void)engine::type_of<CarnMove>(), (void)engine::type_of<Bary>();
  (void)engine::type_of<BaryMove>(), (void)engine::type_of<Rex>(), (void)engine::type_of<RexMove>();
  (void)engine::type_of<Pachy>(), (void)engine::type_of<PachyMove>(), (void)engine::type_of<Spino_NoSwim>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    engine::Node* n = engine::instantiate(w.world, *engine::assets().load<engine::Template>(c.path),
                                          engine::Vec3{}, engine::Quat::identity());
    ASSERT_NE(n, nullptr);
    std::set<std::string> zones;
    for (engine::Collider* col : n->get_components_in_children<engine::Collider>(true)) {
      const engine::Node& at = col->node();
      const engine::Node* bone = at.parent_node();
      ASSERT_NE(bone, nullptr);
      // The player's foot triggers take no hits: they meet only the ground.
      if (at.name() == "StepTrigger") {
        EXPECT_TRUE(c.player);
        EXPECT_EQ(at.layer(), engine::kLayerFootprint);
        EXPECT_TRUE(col->is_trigger());
        continue;
      }
      EXPECT_TRUE(allowed.count({at.name(), bone->name()})) << at.name() << " on " << bone->name();
      EXPECT_EQ(at.layer(), c.player ? engine::kLayerPlayer : engine::kLayerDefault) << at.name();
      EXPECT_FALSE(col->is_trigger());
      EXPECT_EQ(col->attached_body(), n->get_component<engine::Body>()) << "part of the animal's body";
      zones.insert(at.name());
    }
    EXPECT_EQ(zones, (std::set<std::string>{"jaw", "head", "root", "tail"}));
    w.world.destroy(n);
    w.world.step_frame(kStep);
  }
}

