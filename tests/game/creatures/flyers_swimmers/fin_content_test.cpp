// The fin swimmers' content templates at sea: each class's body points its swim bone where the animal
// faces; left to its AI in deep water on its own controller it swims, staying in the water and finite;
// it attacks, eats and dies; stranded on the shore it works its way back into the water (the turtle
// walks there and hides); the player's animal swims and gets up after a revival.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/kits/quest.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/flyers_swimmers/anom.hpp"
#include "game/creatures/flyers_swimmers/arche.hpp"
#include "game/creatures/flyers_swimmers/heli.hpp"
#include "game/creatures/flyers_swimmers/ichthy.hpp"
#include "game/creatures/flyers_swimmers/mosa.hpp"
#include "game/creatures/flyers_swimmers/plesio.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using engine::Vec3;
using zevo_test::ContentWorld;
using zevo_test::Ground;

namespace {

struct Member {
  const char* name;    // the template, Dinos/<name> (and Dinos/<name>Move)
  const char* prefix;  // the states it plays
  const char* swim_bone;
  bool right_axis;  // the swim direction is the bone's negated right axis
  const char* eat;
};

bool Finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

engine::Node* BoneOf(Creature& a, const char* field) {
  engine::FieldSlot slot = a.type().locate(&a, field);
  if (!slot.address) return nullptr;
  return static_cast<engine::Handle<engine::Node>*>(slot.address)->get();
}

std::string StateOf(const Creature& a) {
  const engine::Animator* anm = a.anm.get();
  return anm ? anm->current_state().full_name().str() : std::string();
}

// Deep water, on its own controller and AI.
template <class Ai>
void SwimsAttacksEatsAndDies(const Member& m) {
  ContentWorld w(200.0f, Ground::Sea);
  const Vec3 start = w.SeaAt() + Vec3{0.0f, 18.0f, 0.0f};
  Ai* a = w.Spawn<Ai>(std::string("Dinos/") + m.name, start, false);
  ASSERT_NE(a, nullptr);
  w.Seconds(0.1);
  ASSERT_TRUE(a->IsSetUp());
  EXPECT_EQ(a->specie, m.prefix) << "the mesh object is named by the states it plays";
  engine::Node* bone = BoneOf(*a, m.swim_bone);
  ASSERT_NE(bone, nullptr) << m.swim_bone;
  const Vec3 swim = m.right_axis ? -bone->transform().right() : -bone->transform().up();
  EXPECT_GT(engine::dot(swim, a->transform().forward()), 0.9f) << "the swim bone points where the animal faces";

  float farthest = 0.0f;
  bool swam = false;
  int wet = 0;
  for (int s = 0; s < 40; ++s) {
    w.Seconds(1.0);
    const Vec3 p = a->transform().position();
    ASSERT_TRUE(Finite(p)) << "after " << s << " s";
    EXPECT_GT(p.y, w.terrain->world_height(p) - 0.5f);
    wet += a->IsInWater ? 1 : 0;
    farthest = std::max(farthest, (p - start).length());
    swam = swam || StateOf(*a).find("|Swim") != std::string::npos;
  }
  EXPECT_TRUE(swam) << "plays its swim states";
  EXPECT_GT(farthest, 2.0f) << "swims about";
  EXPECT_GE(wet, 20) << "lives in the sea (its wanders may strand it)";
  a->transform().set_position(start);  // back to open water for the rest
  a->body->set_velocity({});
  w.Seconds(0.5);

  EXPECT_TRUE(zevo_test::hold_state(w, *a, m.prefix, "SwimAtk", 0.3).first) << "attacks";
  EXPECT_TRUE(zevo_test::hold_state(w, *a, m.prefix, m.eat, 0.3).second) << "eats with the body held";

  a->Health = 0.0f;
  w.Seconds(2.5);
  EXPECT_EQ(StateOf(*a), std::string(m.prefix) + "|Die") << "dies under water";
  EXPECT_TRUE(a->IsDead);
  EXPECT_TRUE(Finite(a->transform().position()));
}

// On the shore's slope above the water, facing the sea: beached, then back in the water.
// `back`: its stranded push takes it back (the plesiosaur pushes only in strokes, the turtle walks).
template <class Ai>
void GetsBackIntoTheWater(const Member& m, bool back_expected) {
  ContentWorld w(200.0f, Ground::Sea);
  Ai* a = w.Spawn<Ai>(std::string("Dinos/") + m.name, w.On({-14.0f, 0.0f, 0.0f}) + Vec3{0.0f, 0.3f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  a->transform().set_rotation(engine::Quat::euler(0.0f, -90.0f, 0.0f));
  bool beached = false, back = false;
  const Vec3 from = a->transform().position();
  for (int i = 0; i < 30 * 50 && !back; ++i) {
    w.world.step_frame(0.02);
    const std::string st = StateOf(*a);
    beached = beached || st == std::string(m.prefix) + "|OnGround" || st == std::string(m.prefix) + "|IdleOnGround" ||
              st == std::string(m.prefix) + "|Walk";
    back = beached && a->IsInWater;
  }
  EXPECT_TRUE(beached) << "lies beached on land";
  EXPECT_GT((a->transform().position() - from).length(), 0.5f) << "works its way on";
  if (back_expected) {
    EXPECT_TRUE(back) << "gets back into the water";
  }
  EXPECT_TRUE(Finite(a->transform().position()));
}

template <class Move>
void PlayerSwimsAndGetsUp(const Member& m) {
  engine::register_quest_types();  // the Megalodon's leap message
  ContentWorld w(200.0f, Ground::Sea);
  Move* p = w.Spawn<Move>(std::string("Dinos/") + m.name + "Move", w.SeaAt() + Vec3{0.0f, 18.0f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  w.Seconds(2.0);
  ASSERT_TRUE(p->IsSetUp());
  EXPECT_TRUE(p->IsInWater);
  EXPECT_TRUE(Finite(p->transform().position()));
  p->Health = 0.0f;
  w.Seconds(2.5);
  EXPECT_TRUE(p->IsDead);
  p->RevivalPlayer();
  zevo_test::hold_state(w, *p, m.prefix, "Die-", 1.6);
  EXPECT_FALSE(p->IsDead) << "gets up after the revival";
  EXPECT_GT(p->Health, 0.0f);
  EXPECT_TRUE(Finite(p->transform().position()));
}

template <class Ai>
void AiLife(const Member& m) {
  SCOPED_TRACE(m.name);
  SwimsAttacksEatsAndDies<Ai>(m);
  GetsBackIntoTheWater<Ai>(m, std::string(m.name) != "Plesio" && std::string(m.name) != "Arche");
}

template <class Ai, class Move>
void Life(const Member& m) {
  AiLife<Ai>(m);
  PlayerSwimsAndGetsUp<Move>(m);
}

}  // namespace

TEST(FinContent, SeaReptilesLiveTheirCycle) {
  Life<Mosa, MosaMove>({"Mosa", "Mosa", "Neck0", false, "EatA"});
  Life<Mega, MegaMove>({"Mega", "Mosa", "Neck0", true, "EatA"});
  Life<Plesio, PlesioMove>({"Plesio", "Plesio", "Neck0", false, "EatA"});
  Life<Ichthy, IchthyMove>({"Ichthy", "Ichthy", "Neck0", false, "EatA"});
  AiLife<Oncho>({"Oncho", "Oncho", "Neck0", false, "EatA"});
}

TEST(FinContent, FishesAndTheSeaScorpionLiveTheirCycle) {
  Life<Heli, HeliMove>({"Heli", "Heli", "Root", false, "Eat"});
  Life<Leed, LeedMove>({"Leed", "Leed", "Root", false, "Eat"});
  AiLife<Xena>({"Xena", "Xena", "Root", false, "Eat"});
  Life<Dunk, DunkMove>({"Dunk", "Dunk", "Head", false, "Eat"});
  AiLife<Anom>({"Anom", "Anom", "Neck0", false, "Eat"});
}

TEST(FinContent, TheTurtleLivesItsCycleWalksAndHides) {
  const Member m{"Arche", "Arche", "Root", false, "EatA"};
  Life<Arche, ArcheMove>(m);
  // On land it walks; hiding under water it keeps still.
  ContentWorld w(200.0f, Ground::Sea);
  Arche* a = w.Spawn<Arche>("Dinos/Arche", w.On({10.0f, 0.0f, 0.0f}) + Vec3{0.0f, 0.3f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  w.Seconds(0.5);
  const Vec3 before = a->transform().position();
  zevo_test::hold_state(w, *a, "Arche", "Walk", 3.2);
  EXPECT_GT((a->transform().position() - before).length(), 0.5f) << "walks on land";
  a->transform().set_position(w.SeaAt() + Vec3{0.0f, 18.0f, 0.0f});
  a->body->set_velocity({});
  a->anm->play("Arche|ToHide");
  w.world.step_frame(0.02);
  const float speed = a->body->velocity().length();
  for (int i = 0; i < 20; ++i) {
    w.world.step_frame(0.02);
    EXPECT_LE(a->body->velocity().length(), speed + 1e-3f) << "no push while it hides, only its damping";
  }
}

TEST(FinContent, ThePlayersMegalodonCarriesItsLeapMessage) {
  engine::register_quest_types();
  ContentWorld w(200.0f, Ground::Sea);
  MegaMove* p = w.Spawn<MegaMove>("Dinos/MegaMove", w.SeaAt() + Vec3{0.0f, 18.0f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  const auto* signal = p->node().get_component<engine::QuestSignal>();
  ASSERT_NE(signal, nullptr);
  EXPECT_GE(signal->message_count(), 1u);
}
