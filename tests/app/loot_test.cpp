// The pickups and props of the game scene as the player meets them: a kill's loot lies ahead of the
// player and goes into the bag when the player walks into it, the placed coin boxes and bone heaps
// rest on the ground and are taken or broken by walking through them, and the frost bomb drunk from
// the bag slows the animal in front of the player for its five seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/assets.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/application.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/rpg/buff_manager.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/pickups.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_inventory.hpp"
#include "game/rpg/scriptable_item.hpp"
#include "tests/app/game_scene_fixture.hpp"

namespace {

using zevo_test::GameScene;

constexpr double kFrame = 1.0 / 60.0;

float Heading(engine::Vec3 d) { return std::atan2(d.x, d.z) * 57.29578f; }
float Wrap(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  return a;
}

// The game scene with its population in and the player's pieces at hand.
struct LootScene : ::testing::Test {
  GameScene g{5};
  Player* player = nullptr;
  Creature* me = nullptr;
  PlayerInventory* bag = nullptr;

  void SetUp() override {
    ASSERT_TRUE(g.loaded) << g.error;
    g.Seconds(12.0);
    player = Player::Instance.get();
    ASSERT_NE(player, nullptr);
    me = player->PlayerCreature.get();
    ASSERT_NE(me, nullptr);
    bag = player->node().get_component<PlayerInventory>();
    ASSERT_NE(bag, nullptr);
  }
  void TearDown() override {
    if (g.world) engine::InputSystem::of(*g.world).controller().set_stick({0.0f, 0.0f});
  }

  engine::Vec3 Position() const { return me->transform().position(); }

  // Steers the player by the stick towards `target` (the camera swings and the body follows it) until
  // `done` holds or `seconds` have passed; whether `done` came.
  bool WalkTo(const std::function<engine::Vec3()>& target, const std::function<bool()>& done, double seconds) {
    engine::ControllerLayer& stick = engine::InputSystem::of(*g.world).controller();
    auto* orbit = g.world->find_first<engine::OrbitCamera>();
    if (!orbit) return false;
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      if (done()) {
        stick.set_stick({0.0f, 0.0f});
        return true;
      }
      const engine::Vec3 to = target() - Position();
      const float turn = Wrap(Heading(to) - orbit->x_axis());
      stick.set_stick({engine::clamp(turn / 20.0f, -1.0f, 1.0f), 1.0f});
      g.world->step_frame(kFrame);
    }
    stick.set_stick({0.0f, 0.0f});
    return done();
  }

  // A live animal of the population other than the player, the nearest one first.
  Creature* NearestAnimal() const {
    Creature* best = nullptr;
    float bestDistance = 1e9f;
    for (const auto& h : g.manager()->creaturesList) {
      engine::Node* n = h.get();
      Creature* c = n ? n->get_component<Creature>() : nullptr;
      if (!c || c->IsPlayer || c->IsFollower || !n->active_in_hierarchy() || c->behavior == Behavior::Dead) continue;
      const float d = engine::distance(n->transform().position(), Position());
      if (d < bestDistance) bestDistance = d, best = c;
    }
    return best;
  }

  // The lines of the newest toast the spawner shows.
  static std::string ToastLine(const char* line) {
    const SpawnManager* spawner = SpawnManager::Instance.get();
    const engine::Node* holder = spawner ? spawner->PickUps.get() : nullptr;
    if (!holder || holder->child_count() == 0) return "(no toast)";
    for (int i = holder->child_count() - 1; i >= 0; --i) {
      const engine::Node* toast = holder->child(i);
      if (!toast->active_in_hierarchy()) continue;
      const engine::Node* n = toast->find(line);
      const engine::UiText* text = n ? n->get_component<engine::UiText>() : nullptr;
      return text ? text->text() : "(no line)";
    }
    return "(no toast)";
  }

  std::vector<ItemCoins*> LiveCoins() const { return g.world->find_all<ItemCoins>(); }
};

TEST_F(LootScene, AKillsLootLiesAheadAndGoesIntoTheBagWhenThePlayerWalksIntoIt) {
  // Each kill by the player drops a coin or a potion ahead of the player; the draw decides which, so
  // animals are brought down until a potion lies there (coins met on the way are walked into too).
  ItemDrop* drop = nullptr;
  for (int kill = 0; kill < 12 && !drop; ++kill) {
    Creature* prey = NearestAnimal();
    ASSERT_NE(prey, nullptr);
    const std::vector<ItemCoins*> coinsBefore = LiveCoins();
    prey->IsPlayerAttack = true;  // the player's last bite
    prey->Health = 0.0f;
    ItemCoins* coin = nullptr;
    for (int frame = 0; frame < 120 && !drop && !coin; ++frame) {
      g.world->step_frame(kFrame);
      drop = g.world->find_first<ItemDrop>();
      for (ItemCoins* c : LiveCoins()) {
        if (std::find(coinsBefore.begin(), coinsBefore.end(), c) == coinsBefore.end()) coin = c;
      }
    }
    ASSERT_TRUE(drop || coin) << "a kill by the player drops nothing";
    if (coin) {
      const int gold = PlayerPrefsKey::GameCoins();
      engine::Node* coinNode = &coin->node();
      const engine::Vec3 at = coinNode->transform().position();
      ASSERT_TRUE(WalkTo([at] { return at; }, [coinNode] { return !coinNode->active_in_hierarchy(); }, 6.0))
          << "the coin " << engine::distance(at, Position()) << " away was not collected";
      EXPECT_EQ(PlayerPrefsKey::GameCoins() - gold, ItemCoins::kValue);
      EXPECT_EQ(ToastLine("Description"), "Nice! $6");
    }
  }
  ASSERT_NE(drop, nullptr) << "twelve kills dropped only coins";

  // The loot lies ahead of the player, above the ground, with the pickup's tag and trigger.
  engine::Node* dropNode = &drop->node();
  const engine::Vec3 at = dropNode->transform().position();
  EXPECT_TRUE(dropNode->compare_tag("DropItem"));
  const engine::Collider* trigger = dropNode->get_component<engine::Collider>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->is_trigger());
  ASSERT_TRUE(drop->itemData) << "the loot names its potion";
  const engine::Terrain* ground = engine::Terrain::active();
  ASSERT_NE(ground, nullptr);
  EXPECT_NEAR(at.y - ground->world_height(at), 2.0f, 0.5f);

  const Item item(*drop->itemData);
  const int before = bag->Count(item);
  const int amount = drop->amount;
  ASSERT_GT(amount, 0);
  ASSERT_TRUE(WalkTo([at] { return at; }, [dropNode] { return !dropNode->active_in_hierarchy(); }, 8.0))
      << "the player never took the loot " << engine::distance(at, Position()) << " away";
  g.Seconds(0.1);

  EXPECT_EQ(bag->Count(item), before + amount);
  EXPECT_EQ(ToastLine("Description"), "Great! " + LocalizedTerm(item.term_Name) + " +1");
  // The bag was stored as the loot went in: a bag loaded from the store holds it too.
  engine::Node* other = g.world->create_node("StoredBag");
  PlayerInventory* stored = other->add_component<PlayerInventory>();
  g.Seconds(0.05);
  EXPECT_EQ(stored->Count(item), before + amount);
}

TEST_F(LootScene, ThePlacedCoinBoxesAndBoneHeapsRestOnTheGroundAndGoWhenThePlayerWalksThrough) {
  const engine::Terrain* ground = engine::Terrain::active();
  ASSERT_NE(ground, nullptr);
  std::vector<ItemBox*> boxes = g.world->find_all<ItemBox>();
  std::vector<Props*> heaps = g.world->find_all<Props>();
  ASSERT_GE(boxes.size(), 1u);
  ASSERT_GE(heaps.size(), 1u);
  for (const engine::Component* placed : std::vector<const engine::Component*>(boxes.begin(), boxes.end())) {
    const engine::Vec3 p = placed->transform().position();
    EXPECT_NEAR(p.y, ground->world_height(p), 0.25f) << placed->node().name() << " floats or is buried";
  }
  for (const Props* heap : heaps) {
    const engine::Vec3 p = heap->transform().position();
    EXPECT_NEAR(p.y, ground->world_height(p), 0.25f) << heap->node().name() << " floats or is buried";
  }

  // The nearest coin box pays 10 to 29 when walked into, and is gone.
  ItemBox* box = boxes.front();
  for (ItemBox* b : boxes) {
    if (engine::distance(b->transform().position(), Position()) < engine::distance(box->transform().position(), Position())) box = b;
  }
  const engine::Handle<engine::Node> boxNode(&box->node());
  const engine::Vec3 boxAt = box->transform().position();
  const int gold = PlayerPrefsKey::GameCoins();
  ASSERT_TRUE(WalkTo([boxAt] { return boxAt; }, [&boxNode] { return !boxNode; }, 15.0))
      << "the box " << engine::distance(boxAt, Position()) << " away was not taken";
  const int paid = PlayerPrefsKey::GameCoins() - gold;
  EXPECT_GE(paid, 10);
  EXPECT_LE(paid, 29);

  // The nearest bone heap breaks as the player walks through it; its pieces are gone within 6 s.
  Props* heap = heaps.front();
  for (Props* h : heaps) {
    if (engine::distance(h->transform().position(), Position()) < engine::distance(heap->transform().position(), Position())) heap = h;
  }
  std::vector<engine::Handle<engine::Node>> pieces;
  for (int i = 0; i < heap->node().child_count(); ++i) pieces.emplace_back(heap->node().child(i));
  ASSERT_FALSE(pieces.empty());
  const engine::Handle<engine::Node> heapNode(&heap->node());
  const engine::Vec3 heapAt = heap->transform().position();
  ASSERT_TRUE(WalkTo([heapAt] { return heapAt; }, [&heapNode] { return !heapNode; }, 20.0))
      << "the heap " << engine::distance(heapAt, Position()) << " away did not break";
  for (const auto& piece : pieces) EXPECT_TRUE(piece) << "a piece flies off rather than going with the heap";
  g.Seconds(6.1);
  for (const auto& piece : pieces) EXPECT_FALSE(piece) << "a piece still lies there after 6 s";
}

TEST_F(LootScene, AFrostBombFromTheBagSlowsTheAnimalAheadForFiveSeconds) {
  // An animal of the population brought in front of the player, where the bomb lands.
  Creature* animal = NearestAnimal();
  ASSERT_NE(animal, nullptr);
  const engine::Vec3 ahead = Position() + player->transform().forward() * 5.0f;
  const engine::Terrain* ground = engine::Terrain::active();
  ASSERT_NE(ground, nullptr);
  animal->transform().set_position({ahead.x, ground->world_height(ahead) + 1.0f, ahead.z});
  g.Seconds(0.5);
  const engine::Handle<engine::Node> target(&animal->node());

  auto bomb = engine::assets().load<ScriptableItem>("Inventory/Potions/FrostBomb");
  ASSERT_NE(bomb, nullptr);
  ASSERT_TRUE(bag->Add(Item(*bomb), 1));
  const int slot = bag->GetItemIndexByName(bomb->name);
  ASSERT_GE(slot, 0);
  const float health = animal->Health;
  const float pace = animal->AnimSpeed;
  ASSERT_GT(pace, 0.0f);
  bag->UseItem(slot);
  EXPECT_EQ(bag->Count(Item(*bomb)), 0) << "the bomb is used up";

  EXPECT_NEAR(animal->Health, health - 120.0f, 1.0f);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, pace * 0.6f);
  g.Seconds(4.5);
  ASSERT_TRUE(target);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, pace * 0.6f) << "still slowed";
  g.Seconds(1.1);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, pace) << "the slow ends after its five seconds";
  ASSERT_NE(BuffManager::Instance(), nullptr);
  EXPECT_TRUE(BuffManager::Instance()->frostBombTargets.empty());
}

}  // namespace
