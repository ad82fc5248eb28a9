// The player's controls turned into animator parameters, activities and vitals each physics step,
// the quest messages of the eat and drink buttons, and the player's food search.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/animation/controller.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/combat_state_manager.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace {

constexpr int kEatIdle = 7;
constexpr int kDrinkIdle = 8;
constexpr int kSleepIdle = 9;

const char* const kPlayerController = R"({
  "parameters": [
    {"name": "Move", "type": "int"}, {"name": "Idle", "type": "int"}, {"name": "Turn", "type": "float"},
    {"name": "Pitch", "type": "float"}, {"name": "Attack", "type": "bool"}, {"name": "Spit", "type": "bool"}
  ],
  "default_state": "Carn|Idle",
  "states": [{"name": "Carn|Idle", "length": 1.0}, {"name": "Carn|Sleep", "length": 1.0}]
})";

// Runs the player input after the animal's status update in every physics step, as a species'
// player-control class does.
class InputDriver : public engine::Component {
  ZEVO_COMPONENT(InputDriver, engine::Component)
  engine::Handle<Creature> animal;
  int idles[4] = {0, 0, 0, 0};
  void on_fixed_step() override {
    if (Creature* c = animal.get()) {
      c->GetUserInputs(idles[0], idles[1], idles[2], idles[3], kEatIdle, kDrinkIdle, kSleepIdle, 0);
    }
  }
};

struct InputScene : zevo_test::CreatureScene {
  zevo_test::TestCreature* player = nullptr;
  InputDriver* driver = nullptr;
  engine::InputSystem& input = engine::InputSystem::of(world);
  engine::ControllerLayer& controls = input.controller();

  explicit InputScene(float cameraYaw = 30.0f) {
    cameraNode->transform().set_euler_angles({0.0f, cameraYaw, 0.0f});
    player = Spawn({10.0f, 0.0f, 10.0f}, [](zevo_test::TestCreature& c) {
      c.IsPlayer = true;
      c.CanAttack = true;
      c.anm->set_controller(engine::AnimationGraph::parse(std::string_view(kPlayerController), "Carn"));
    });
    driver = player->node().add_component<InputDriver>();
    driver->animal = player;
    // The vitals tick (every 102 active steps from here) stays out of the per-step rates measured.
    player->loop = 0;
  }

  engine::Animator& anm() { return *player->anm; }
  int Move() { return anm().get_int("Move"); }
  int Idle() { return anm().get_int("Idle"); }
  float Turn() { return anm().get_float("Turn"); }
};

float Wrapped(float deg) {
  deg = std::fmod(deg, 360.0f);
  if (deg > 180.0f) deg -= 360.0f;
  if (deg < -180.0f) deg += 360.0f;
  return deg;
}

TEST(PlayerInput, StickGivesMoveAndTurnFromTheCameraYaw) {
  struct Case {
    engine::Vec2 stick;
    bool airborneFlyer;
    int move;
  };
  const Case cases[] = {
      {{0.5f, 0.65f}, false, 2},  // forward beyond 0.6 runs
      {{0.0f, -1.0f}, false, 1},  // pulling back walks toward the camera, never runs
      {{0.3f, 0.3f}, false, 1},
      {{-0.7f, 0.0f}, false, 2},
      {{0.3f, 0.3f}, true, 2},  // a flyer in the air: half-way is fast, fully forward slow
      {{0.0f, 1.0f}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << "," << c.stick.y << " flyer " << c.airborneFlyer);
    InputScene s(30.0f);
    s.player->CanFly = c.airborneFlyer;
    s.player->IsOnGround = !c.airborneFlyer;
    s.controls.set_stick(c.stick);
    s.Frames(1);
    EXPECT_EQ(s.Move(), c.move);
    const float turn = 30.0f + std::atan2(c.stick.x, c.stick.y) * engine::kRad2Deg;
    EXPECT_NEAR(s.Turn(), turn, 1e-3f);
    EXPECT_NEAR(s.player->delta, Wrapped(turn - 30.0f), 1e-3f);
  }

  // Centred: standing, and the last heading is kept.
  InputScene s(30.0f);
  s.controls.set_stick({0.0f, -1.0f});
  s.Frames(1);
  s.controls.set_stick({0.0f, 0.0f});
  s.Frames(1);
  EXPECT_EQ(s.Move(), 0);
  EXPECT_NEAR(s.Turn(), 210.0f, 1e-3f);
  EXPECT_NEAR(s.player->delta, 180.0f, 1e-3f);
}

TEST(PlayerInput, GlidingCountsAsTheStickPushedForward) {
  InputScene s(0.0f);
  engine::Node* hud = s.world.create_node("Canvas");
  auto* screen = hud->add_component<UIMainScene>();
  screen->isGliding = true;
  s.player->CanFly = true;
  s.player->IsOnGround = false;
  s.Frames(1);
  EXPECT_EQ(s.Move(), 2) << "gliding in the air with the stick centred";
  EXPECT_NEAR(s.Turn(), 0.0f, 1e-3f);
}

TEST(PlayerInput, HoldingAttackHuntsAndRecordsTheAttack) {
  InputScene s;
  auto* combat = s.world.create_node("Combat")->add_component<CombatStateManager>();
  s.controls.press_action(1);
  s.Frames(2);
  EXPECT_EQ(s.player->behavior, "Hunt");
  EXPECT_EQ(s.player->behaviorCount, 500.0f);
  EXPECT_TRUE(s.anm().get_bool("Attack"));
  EXPECT_FALSE(s.anm().get_bool("Spit"));
  EXPECT_GE(combat->lastPlayerAttackTime, 0.0f);

  s.controls.release_action(1);
  s.Frames(1);
  EXPECT_FALSE(s.anm().get_bool("Attack"));
  EXPECT_EQ(s.player->behaviorCount, 499.0f) << "the hunt counts down once the button is let go";
  EXPECT_EQ(s.player->behavior, "Hunt");

  s.controls.press_action(7);
  s.Frames(1);
  EXPECT_TRUE(s.anm().get_bool("Attack"));
  EXPECT_TRUE(s.anm().get_bool("Spit"));
}

TEST(PlayerInput, OneReleaseInAFrameOfThreeStepsSendsOneQuestMessage) {
  InputScene s;
  std::vector<std::pair<std::string, const engine::Object*>> heard;
  engine::MessageBus& bus = engine::quest_system(s.world).bus();
  std::vector<engine::Connection> listening;
  for (const char* m : {"Eat", "Drink"}) {
    listening.push_back(bus.listen(m, "", [&heard](const engine::BusMessage& msg) {
      heard.emplace_back(msg.message.str() + "/" + msg.parameter.str(), msg.sender);
    }));
  }
  s.controls.press_action(3);
  s.Frames(1);
  s.controls.release_action(3);
  s.world.step_frame(0.06);  // three physics steps
  ASSERT_EQ(heard.size(), 1u) << "released once, though nothing was eaten";
  EXPECT_EQ(heard[0].first, "Eat/Food");
  EXPECT_EQ(heard[0].second, &s.player->node());

  s.controls.press_action(2);
  s.Frames(1);
  s.controls.release_action(2);
  s.world.step_frame(0.06);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].first, "Drink/Water");

  // A disabled button reports no release.
  s.controls.press_action(3);
  s.Frames(1);
  s.controls.disable_action(3);
  s.controls.release_action(3);
  s.Frames(2);
  EXPECT_EQ(heard.size(), 2u);
}

// A grazer over a terrain whose detail layer 3 has grass in one cell, in a game map with the eat button.
struct GrazerScene : InputScene {
  engine::Terrain* terrain = nullptr;
  engine::Node* foodButton = nullptr;

  GrazerScene() {
    engine::Node* ground = world.create_node("Terrain");
    ground->transform().set_position({0.0f, 5.0f, 0.0f});
    terrain = ground->add_component<engine::Terrain>();
    terrain->set_resolution(33);
    terrain->set_size({1000.0f, 100.0f, 1000.0f});
    terrain->set_detail_layer_count(4);
    const int grass[] = {2};
    terrain->set_detail_layer(51, 51, 1, 1, 3, grass);  // under x, z = 100 with 512 cells over 1000 units

    engine::Node* hud = world.create_node("Canvas");
    auto* screen = hud->add_component<UIMainScene>();
    foodButton = world.create_node("FoodButton", hud);
    foodButton->set_active(false);
    screen->FoodButton = foodButton;

    player->Herbivorous = true;
    player->CanAttack = false;
    player->transform().set_position({100.0f, 0.0f, 100.0f});
  }
};

TEST(PlayerInput, AGrazerOnGrassEatsWhileHoldingEat) {
  GrazerScene s;
  s.player->Food = 50.0f;
  s.player->Health = 50.0f;
  s.player->Water = 20.0f;
  s.Frames(1);
  ASSERT_TRUE(s.foodButton->active_self()) << "grass in reach shows the eat button";

  s.controls.press_action(3);
  s.Frames(10);
  EXPECT_NEAR(s.player->Food, 50.0f + 10 * 0.05f, 1e-3f);
  EXPECT_NEAR(s.player->Health, 50.0f + 10 * 0.1f, 1e-3f);
  EXPECT_NEAR(s.player->Water, 20.0f + 10 * 0.05f, 1e-3f) << "a thirsty animal also drinks a little";
  EXPECT_EQ(s.Idle(), kEatIdle);
  EXPECT_EQ(s.player->behavior, "Food");
  // The grass point: the cell's corner on the terrain's surface.
  EXPECT_NEAR(s.player->posTGT.x, 100.0f, 1e-3f);
  EXPECT_NEAR(s.player->posTGT.y, 5.0f, 1e-3f);
  EXPECT_NEAR(s.player->posTGT.z, 100.0f, 1e-3f);

  // Off the grass the button hides and the eat action is switched off: eating stops from the next
  // step on (the buttons of a step are read before the button follows the food).
  s.player->transform().set_position({300.0f, 0.0f, 300.0f});
  s.Frames(1);
  const float food = s.player->Food;
  s.Frames(2);
  EXPECT_FALSE(s.foodButton->active_self());
  EXPECT_FALSE(s.controls.action_enabled(3));
  EXPECT_EQ(s.player->Food, food);
  EXPECT_EQ(s.Idle(), 0);
}

TEST(PlayerInput, DrinkingAtTheSurfaceAndEatingStopAtTheirCaps) {
  InputScene s;
  s.player->IsOnWater = true;
  s.player->Water = 99.98f;
  s.player->Health = 99.95f;
  s.controls.press_action(2);
  s.Frames(3);
  EXPECT_EQ(s.player->Water, 100.0f);
  EXPECT_EQ(s.player->Health, 100.0f);
  EXPECT_EQ(s.Idle(), kDrinkIdle);
  EXPECT_EQ(s.player->posTGT, s.player->transform().position());

  // Health above a lowered maximum is left as it is.
  s.player->MaxHealth = 80.0f;
  s.Frames(2);
  EXPECT_EQ(s.player->Health, 100.0f);
}

TEST(PlayerInput, SleepRoarIdleKeyAndRestingState) {
  InputScene s;
  s.controls.press_action(5);
  s.Frames(1);
  EXPECT_EQ(s.Idle(), kSleepIdle);
  s.controls.set_stick({0.0f, 0.5f});
  s.Frames(1);
  EXPECT_EQ(s.Idle(), 0) << "no sleeping on the move";
  s.controls.set_stick({0.0f, 0.0f});
  s.controls.release_action(5);
  s.controls.press_action(6);
  s.Frames(1);
  EXPECT_EQ(s.Idle(), s.player->RoarAniID);
  s.controls.release_action(6);

  // The idle key picks one of the species' idle animations.
  s.driver->idles[0] = 1;
  s.driver->idles[1] = 2;
  s.input.push(engine::InputEvent::key_down(static_cast<int>(engine::Key::E)));
  std::set<int> picked;
  for (int i = 0; i < 40; ++i) {
    s.Frames(1);
    picked.insert(s.Idle());
  }
  EXPECT_EQ(picked, (std::set<int>{1, 2}));
  s.input.push(engine::InputEvent::key_up(static_cast<int>(engine::Key::E)));

  // In the species' sleep state the animal rests.
  s.player->Stamina = 50.0f;
  s.anm().play("Carn|Sleep");
  s.Frames(4);
  EXPECT_EQ(s.player->behavior, "Repose");
  EXPECT_GT(s.player->Stamina, 50.0f);
  EXPECT_LE(s.player->Stamina, 50.0f + 4 * 0.05f + 1e-3f);
}

// R turns the body over only in an animal that can invert it; a held key toggles once.
TEST(PlayerInput, TheInvertKeyTogglesOnlyAnAnimalThatCanInvertItsBody) {
  for (const bool can : {true, false}) {
    SCOPED_TRACE(can ? "can invert" : "cannot invert");
    InputScene s;
    s.player->CanInvertBody = can;
    s.input.push(engine::InputEvent::key_down(static_cast<int>(engine::Key::R)));
    s.Frames(3);
    EXPECT_EQ(s.player->OnInvert, can);
    s.input.push(engine::InputEvent::key_up(static_cast<int>(engine::Key::R)));
    s.Frames(1);
    s.input.push(engine::InputEvent::key_down(static_cast<int>(engine::Key::R)));
    s.Frames(1);
    EXPECT_FALSE(s.player->OnInvert);
  }
}

TEST(PlayerInput, FindPlayerFoodForGrazers) {
  struct Case {
    const char* what;
    engine::Vec3 position;
    int eatLayer;
    bool found;
  };
  const Case cases[] = {
      {"on the grass cell", {100.0f, 0.0f, 100.0f}, 3, true},
      {"on a bare cell", {120.0f, 0.0f, 100.0f}, 3, false},
      {"exactly on the far edge", {1000.0f, 0.0f, 100.0f}, 3, false},
      {"before the near edge", {-0.5f, 0.0f, 100.0f}, 3, false},
      {"with a layer the terrain lacks", {100.0f, 0.0f, 100.0f}, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrazerScene s;
    s.Frames(1);
    s.player->transform().set_position(c.position);
    s.player->EatLayer = c.eatLayer;
    s.player->posTGT = engine::Vec3::zero();
    EXPECT_EQ(s.player->FindPlayerFood(true), c.found);
    EXPECT_EQ(s.player->posTGT != engine::Vec3::zero(), c.found);
  }

  // Without a terrain a plant eater finds nothing and forgets its target.
  InputScene bare;
  bare.Frames(1);
  bare.player->Herbivorous = true;
  bare.player->posTGT = {1.0f, 2.0f, 3.0f};
  EXPECT_FALSE(bare.player->FindPlayerFood(false));
  EXPECT_EQ(bare.player->posTGT, engine::Vec3::zero());
}

TEST(PlayerInput, ATallBrowserFindsTreesAheadAndEatsWithinReachOfItsHead) {
  GrazerScene s;
  s.player->transform().set_local_scale(engine::Vec3::one() * 5.0f);
  s.player->ResetSize();
  ASSERT_GT(s.player->withersSize, 8.0f);
  s.player->transform().set_euler_angles({0.0f, 90.0f, 0.0f});  // facing +X
  s.Frames(1);
  EXPECT_FALSE(s.player->FindPlayerFood(false)) << "no tree yet";

  // A trunk 40 units ahead, a little to the side: inside the fan of lines, out of the head's reach.
  engine::Node* tree = s.world.create_node("Tree");
  tree->set_layer(engine::kLayerTrees);
  tree->transform().set_position({140.0f, 0.0f, 103.0f});
  tree->add_component<engine::BoxCollider>()->set_size({2.0f, 40.0f, 2.0f});
  s.Frames(1);
  EXPECT_TRUE(s.player->FindPlayerFood(false));
  EXPECT_EQ(s.player->behavior, "ToFood");
  EXPECT_NEAR(s.player->posTGT.x, 141.0f, 0.05f) << "where the line from the far end meets the trunk";
  s.player->posTGT = engine::Vec3::zero();
  EXPECT_FALSE(s.player->FindPlayerFood(true));

  // Within the withers height of the head it can be eaten.
  tree->transform().set_position({108.0f, 0.0f, 100.0f});
  s.Frames(1);
  EXPECT_TRUE(s.player->FindPlayerFood(true));
  EXPECT_EQ(s.player->posTGT, s.player->transform().position()) << "the head, or the root without one";
}

TEST(PlayerInput, AMeatEaterTakesTheFirstCorpseInReach) {
  InputScene s;
  s.player->boxscale = {1.0f, 1.0f, 2.0f};  // reach 7 from the head
  auto corpseAt = [&s](engine::Vec3 p, bool dead) {
    zevo_test::TestCreature* c = s.Spawn(p);
    c->IsDead = dead;
    s.manager->AddDead(&c->node());
    return c;
  };
  s.Frames(1);
  const engine::Vec3 head = s.player->transform().position();
  corpseAt(head + engine::Vec3{20.0f, 0.0f, 0.0f}, true);   // out of reach
  corpseAt(head + engine::Vec3{0.0f, 0.0f, 3.0f}, false);   // listed but not dead yet
  auto* first = corpseAt(head + engine::Vec3{5.0f, 0.0f, 0.0f}, true);
  corpseAt(head + engine::Vec3{1.0f, 0.0f, 0.0f}, true);    // nearer, but later in the list

  EXPECT_TRUE(s.player->FindPlayerFood(false));
  EXPECT_FALSE(s.player->objTGT) << "the probe takes nothing";
  EXPECT_TRUE(s.player->FindPlayerFood(true));
  EXPECT_EQ(s.player->objTGT.get(), &first->node());
  EXPECT_EQ(s.player->posTGT, first->body->world_centre_of_mass());

  s.manager->deadList.clear();
  EXPECT_FALSE(s.player->FindPlayerFood(true));
}

TEST(PlayerInput, AnAnimalNotPlayedStandsStill) {
  InputScene s;
  s.player->IsPlayer = false;
  s.controls.set_stick({0.0f, 1.0f});
  s.controls.press_action(1);
  s.Frames(2);
  EXPECT_EQ(s.Move(), 0);
  EXPECT_FALSE(s.anm().get_bool("Attack"));
  EXPECT_EQ(s.player->behavior, "Player");
}

}  // namespace
