// The stationary hazard (its wake, strikes, the blows it takes and its death, and what its strike
// costs an animal) and the display animal's idle sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/animation/animation_types.hpp"
#include "engine/animation/controller.hpp"
#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/renderer.hpp"
#include "game/creatures/core/elongata.hpp"
#include "game/creatures/core/zevo_idle.hpp"
#include "game/game_types.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/game/rpg/item_content.hpp"

namespace {

using zevo_test::CreatureScene;
using zevo_test::TestCreature;

// Drives an Elongata by calling its trigger and contact handlers directly and reads back its
// health, flags, animator state and recorded sounds. The Hazard fixture builds the node, its parts
// and a player animal; the tests that hurt, kill or hold the hazard first call on_trigger_enter,
// then hand it contacts or step frames. Another test turns the contact round and gives it to the
// animal, and one checks the template loaded from content. The last test is separate: it loops
// ZevoIdle's states and counts what the audio backend recorded.
const char* kHazardController = R"({
  "parameters": [
    {"name": "Attack0", "type": "trigger"}, {"name": "Attack1", "type": "trigger"},
    {"name": "Attack2", "type": "trigger"}, {"name": "Hit0", "type": "trigger"},
    {"name": "Hit1", "type": "trigger"}, {"name": "Death", "type": "trigger"}
  ],
  "default_state": "Elon|Idle",
  "states": [
    {"name": "Elon|Idle", "length": 1.0, "transitions": [
      {"to": "Elon|Attack", "duration": 0, "conditions": [{"parameter": "Attack0"}]},
      {"to": "Elon|Attack", "duration": 0, "conditions": [{"parameter": "Attack1"}]},
      {"to": "Elon|Attack", "duration": 0, "conditions": [{"parameter": "Attack2"}]},
      {"to": "Elon|Hit", "duration": 0, "conditions": [{"parameter": "Hit0"}]},
      {"to": "Elon|Hit", "duration": 0, "conditions": [{"parameter": "Hit1"}]}
    ]},
    {"name": "Elon|Attack", "length": 1.0, "loop": false, "tags": ["Attack"], "transitions": [
      {"to": "Elon|Idle", "exit_time": 1.0, "duration": 0}]},
    {"name": "Elon|Hit", "length": 0.5, "loop": false, "transitions": [
      {"to": "Elon|Idle", "exit_time": 1.0, "duration": 0}]},
    {"name": "Elon|Die", "length": 1.0, "loop": false}
  ],
  "any_state_transitions": [{"to": "Elon|Die", "duration": 0, "conditions": [{"parameter": "Death"}]}]
})";

// The raw pointers refer to objects living in the scene's world, so they hold only while that
// world exists and the node has not been removed. A test that outlasts the hazard's death has to
// follow it through a Handle instead.
struct Hazard {
  CreatureScene scene;
  engine::Node* node = nullptr;
  Elongata* hazard = nullptr;
  engine::CapsuleCollider* body = nullptr;
  TestCreature* player = nullptr;
  engine::Collider* playerRoot = nullptr;

  explicit Hazard(bool playerCanAttack = true, float playerDistance = 5.0f) {
    node = scene.world.create_node("Elongata");
    // Kept inactive until the references and clip lists below are filled in, so the hazard does
    // not start half wired.
    node->set_active(false);
    node->transform().set_position({0.0f, 0.0f, 30.0f});
    auto* anm = node->add_component<engine::Animator>();
    // All transitions have duration 0, so a fired trigger changes state without a cross-fade.
    // Attack (1 s) and Hit (0.5 s) fall back to Idle at the end of their clip, while Die has no
    // transition of its own and holds.
    anm->set_controller(engine::AnimationGraph::parse(std::string_view(kHazardController), "Controllers/Elongata"));
    auto* voice = node->add_component<engine::AudioSource>();
    engine::Node* hit = scene.world.create_node("Body", node);
    body = hit->add_component<engine::CapsuleCollider>();
    // Disabled is the dormant state: waking enables this collider, and losing the target or dying
    // disables it again.
    body->set_enabled(false);
    hazard = node->add_component<Elongata>();
    hazard->AniSet = anm;
    hazard->AudioSet = voice;
    hazard->ColliderSet = body;
    for (const char* n : {"Strike0", "Strike1", "Strike2"}) hazard->AttackClip.push_back({n, engine::AudioClip::make(n, 0.5f)});
    for (const char* n : {"Pain0", "Pain1"}) hazard->PainClip.push_back({n, engine::AudioClip::make(n, 0.5f)});
    node->set_active(true);

    // With the default distance the player stands at (3, 0, 25) and the hazard at (0, 0, 30), so
    // they are sqrt(9 + 25) = 5.8 apart. The sideways 3 also gives the hazard a direction it has
    // to turn to.
    player = scene.Spawn({3.0f, 0.0f, 30.0f - playerDistance}, [&](TestCreature& c) {
      c.IsPlayer = true;
      c.CanAttack = playerCanAttack;
      c.node().set_layer(engine::kLayerPlayer);
    });
    // The handlers receive this child's collider, not one on the animal's own node, so the hazard
    // has to find the animal that the part belongs to before it can set Target.
    engine::Node* rootPart = scene.world.create_node("root", &player->node());
    rootPart->set_layer(engine::kLayerPlayer);
    playerRoot = rootPart->add_component<engine::CapsuleCollider>();
  }
  // A contact as the hazard sees it: its own collider first, the player's part and body as the
  // other side.
  engine::Contact Touch() const {
    engine::Contact c;
    c.collider = body;
    c.other_collider = playerRoot;
    c.other_body = player->body.get();
    c.point = {0.0f, 1.0f, 28.0f};
    return c;
  }
  engine::RecordingAudioBackend& plays() { return *scene.world.ensure_system<engine::AudioSystem>().recording(); }
  // A frame is 0.02 s, so 50 of them make a second of game time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.world.step_frame(1.0 / 50.0);
  }
};

// Feeds a blow on every frame and counts the health drops, so the pause between accepted blows
// decides the result. From 100 health, 5 a hit takes 20 hits and 10 a hit takes 10. The player's
// animal does 1.2 + 0.0085 + 5 = 6.2085, and 100 / 6.2085 = 16.1, so the 17th hit kills.
TEST(Hazard, ABlowEveryFrameHurtsOncePerPauseByFiveToTen) {
  struct Case {
    const char* name;
    bool asPlayer;  // the player's own animal, whose blow is its level's attack
    float damageMultiplier;
    float perHit;
  };
  const Case cases[] = {
      {"weak", false, -100.0f, 5.0f},
      {"strong", false, 34.0f, 10.0f},
      {"the player's animal", true, 34.0f, 1.2f + 34.0f / 4000.0f + 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hazard h;
    h.player->DamageMultiplier = c.damageMultiplier;
    if (c.asPlayer) {
      Player* p = h.player->node().add_component<Player>();
      p->PlayerCreature = h.player;
    }
    h.hazard->on_trigger_enter(*h.playerRoot);
    ASSERT_EQ(h.hazard->Target.get(), &h.player->node());
    int hits = 0;
    float before = h.hazard->Health;
    // The bound is 1250 frames, or 25 s, so a hazard that never died would fail the test and not
    // hang it. The weak case needs its 20 hits inside that time.
    for (int frame = 0; frame < 50 * 25 && !h.hazard->IsDeath; ++frame) {
      // Raised again before each contact, so the result does not depend on whether a frame in
      // between lowers it.
      h.player->OnAttack = true;
      h.hazard->on_contact_stay(h.Touch());
      if (h.hazard->Health != before) {
        ++hits;
        if (hits == 1) {
          EXPECT_NEAR(before - h.hazard->Health, c.perHit, 1e-4f);
        }
        before = h.hazard->Health;
      }
      h.Frames(1);
    }
    EXPECT_TRUE(h.hazard->IsDeath);
    // The small subtraction keeps rounding from turning an exact 20 or 10 into one hit more when
    // ceil is applied.
    EXPECT_EQ(hits, static_cast<int>(std::ceil(100.0f / c.perHit - 1e-4f)));
    EXPECT_GE(hits, 10);
    EXPECT_LE(hits, 20);
    // Either pain clip may play, so their sum is compared: one cry for each accepted hit and none
    // for the blows ignored during the pause.
    EXPECT_EQ(h.plays().count("Pain0") + h.plays().count("Pain1"), static_cast<std::size_t>(hits));
  }
}

TEST(Hazard, APlayerThatCannotAttackKillsItByTouchAndItGoesSixSecondsLater) {
  Hazard h(false);
  h.hazard->on_trigger_enter(*h.playerRoot);
  EXPECT_FALSE(h.hazard->IsActive);
  EXPECT_TRUE(h.body->enabled());
  h.hazard->on_contact_stay(h.Touch());
  EXPECT_TRUE(h.hazard->IsDeath);
  EXPECT_FLOAT_EQ(h.hazard->Health, 100.0f) << "no damage, it just dies";
  EXPECT_FALSE(h.body->enabled());
  h.Frames(3);
  EXPECT_TRUE(h.hazard->AniSet->current_state().is_name("Elon|Die"));
  // Taken while the hazard still exists; the handle turns false on removal, whereas h.hazard would
  // be left dangling.
  const engine::Handle<Elongata> alive(h.hazard);
  // With the 3 frames above this makes 283 frames, 5.66 s after death; the next 30 bring it to
  // 6.26 s, so the two checks bracket the 6 s removal.
  h.Frames(280);
  EXPECT_TRUE(alive);
  h.Frames(30);
  EXPECT_FALSE(alive) << "removed 6 s after its death";
}

TEST(Hazard, ItStaysEngagedWithinReachAndStrikesEverySixSeconds) {
  Hazard h;
  h.hazard->on_trigger_enter(*h.playerRoot);
  EXPECT_EQ(h.plays().count("Strike0"), 1u) << "the wake";
  // Drops the wake sound, which uses the same Strike0 clip and would otherwise be counted as a
  // strike.
  h.plays().clear();
  h.hazard->on_trigger_exit(*h.playerRoot);  // 5 away: still held
  EXPECT_TRUE(h.hazard->Target);
  EXPECT_TRUE(h.body->enabled());

  h.Frames(50 * 20);  // 20 s within reach: strikes at 6, 12 and 18 s
  std::size_t strikes = 0;
  // Summed over the three clips so that a strike counts whichever one it plays.
  for (const char* n : {"Strike0", "Strike1", "Strike2"}) strikes += h.plays().count(n);
  EXPECT_EQ(strikes, 3u);
  // It turned to face the target.
  EXPECT_GT(engine::dot(h.node->transform().forward(), engine::normalize(engine::Vec3{3.0f, 0.0f, -5.0f})), 0.999f);

  // Leaving the trigger releases the target only when it is also far away: the same call kept it
  // at 5.8 and lets it go at 20.
  h.player->transform().set_position({0.0f, 0.0f, 10.0f});  // 20 away
  h.hazard->on_trigger_exit(*h.playerRoot);
  EXPECT_FALSE(h.hazard->Target);
  EXPECT_FALSE(h.body->enabled());
}

// Here the animal handles the contact, so the sides are swapped: its own collider comes first and
// the hazard's body is the other. Calling ManageCollision directly means no physics overlap is
// needed, and the hazard need not be woken.
TEST(Hazard, ItsStrikeCostsATouchedAnimalTenAndAPause) {
  Hazard h;
  TestCreature* animal = h.scene.Spawn({0.0f, 0.0f, 29.0f}, [](TestCreature& c) { c.UseAI = true; });
  animal->Health = 50.0f;
  engine::Contact touch;
  touch.collider = animal->node().get_component<engine::Collider>();
  touch.other_collider = h.body;
  touch.point = {0.0f, 1.0f, 29.0f};
  animal->ManageCollision(touch, 0.0f, 0.0f, animal->source, {}, {}, {}, {});
  EXPECT_FLOAT_EQ(animal->Health, 50.0f) << "not striking: nothing";
  // Puts the animator straight into the state tagged Attack, with no trigger and no frame to wait
  // for.
  h.hazard->AniSet->play("Elon|Attack");
  animal->ManageCollision(touch, 0.0f, 0.0f, animal->source, {}, {}, {}, {});
  EXPECT_FLOAT_EQ(animal->Health, 40.0f);
  EXPECT_FLOAT_EQ(animal->lastHit, 50.0f);
  // No frame has passed, so lastHit still stands at 50 and the second touch takes nothing.
  animal->ManageCollision(touch, 0.0f, 0.0f, animal->source, {}, {}, {}, {});
  EXPECT_FLOAT_EQ(animal->Health, 40.0f) << "one strike per pause";
}

// The hazard as content places it: every part it reads is wired, and it waits hidden until woken.
TEST(Hazard, TheContentTemplateWiresItsParts) {
  register_game_types();
  engine::register_animation_types();
  engine::register_physics_types();
  engine::register_audio_types();
  (void)engine::type_of<engine::MeshDrawer>();
  // The content root is shared by the whole process. The inner block ends the world and releases
  // the template handle before the old root is put back.
  const std::filesystem::path previous = engine::assets().root();
  engine::assets().set_root(zevo_test::RepositoryContent());
  {
    engine::World world;
    auto t = engine::assets().load<engine::Template>("Hazards/Elongata");
    ASSERT_TRUE(t);
    engine::Node* n = engine::instantiate(world, *t, {0, 0, 0}, engine::Quat::identity());
    auto* e = n->get_component<Elongata>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->AniSet && e->AudioSet && e->ColliderSet && e->FollowBlood && e->ChildItem);
    EXPECT_FALSE(e->ColliderSet->enabled());
    EXPECT_FALSE(e->ChildItem->active_self());
    ASSERT_EQ(e->AttackClip.size(), 3u);
    ASSERT_EQ(e->PainClip.size(), 2u);
    // These are the trigger names the hazard's controller must offer; the graph at the top of
    // these tests declares the same six.
    for (const char* trigger : {"Attack0", "Attack1", "Attack2", "Hit0", "Hit1", "Death"}) {
      EXPECT_TRUE(e->AniSet->parameter(trigger).valid()) << trigger;
    }
    e->AniSet->set_trigger("Attack1");
    for (int i = 0; i < 10; ++i) world.step_frame(1.0 / 50.0);  // past the cross-fade
    EXPECT_TRUE(e->IsAttacking());
  }
  engine::assets().set_root(previous);
}

// Two looping states without transitions, so the animator stays in whichever one the test plays.
const char* kDisplayController = R"({
  "default_state": "Anky|Idle1B",
  "states": [{"name": "Anky|Idle1B", "length": 2.0}, {"name": "Anky|Idle2C", "length": 2.0}]
})";

// Six seconds of a 2 s state are three loops, so exactly three sounds show that a slot spanning
// several physics steps fires once per loop. Idle1B must give only growls and Idle2C only sniffs.
TEST(DisplayAnimal, GrowlsOncePerIdleLoopAtItsSlot) {
  for (const char* state : {"Anky|Idle1B", "Anky|Idle2C"}) {
    SCOPED_TRACE(state);
    engine::World world;
    engine::Node* n = world.create_node("Anky");
    n->set_active(false);
    auto* anm = n->add_component<engine::Animator>();
    anm->set_controller(engine::AnimationGraph::parse(std::string_view(kDisplayController), "Controllers/Anky"));
    auto* voice = n->add_component<engine::AudioSource>();
    auto* idle = n->add_component<ZevoIdle>();
    idle->anm = anm;
    idle->AudioSet = voice;
    idle->Sniff1 = {"Sniff", engine::AudioClip::make("Sniff", 0.5f)};
    // All four sounds share one name, so the count holds whichever of them is picked.
    for (auto* s : {&idle->Sound1, &idle->Sound2, &idle->Sound3, &idle->Sound4}) *s = {"Growl", engine::AudioClip::make("Growl", 0.5f)};
    n->set_active(true);
    anm->play(state);
    // Three loops of 2 s at 60 frames a second (three physics steps in each slot).
    for (int i = 0; i < 360; ++i) world.step_frame(1.0 / 60.0);
    engine::RecordingAudioBackend& plays = *world.ensure_system<engine::AudioSystem>().recording();
    const bool growl = std::string(state) == "Anky|Idle1B";
    EXPECT_EQ(plays.count("Growl"), growl ? 3u : 0u);
    EXPECT_EQ(plays.count("Sniff"), growl ? 0u : 3u);
    // The pitch may vary between 1 and 1.25 from one play to the next, but the volume is fixed:
    // full for a growl, half for a sniff.
    for (const auto& p : plays.plays()) {
      EXPECT_GE(p.pitch, 1.0f);
      EXPECT_LE(p.pitch, 1.25f);
      EXPECT_FLOAT_EQ(p.volume, growl ? 1.0f : 0.5f);
    }
  }
}

}  // namespace
