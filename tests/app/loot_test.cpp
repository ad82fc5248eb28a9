// The pickups and props of the game scene as the player meets them: a kill's loot lies ahead of the
// player and goes into the bag when the player walks into it (or waits, with a full bag, for the
// player to come back with room), the placed coin boxes and bone heaps
// rest on the ground and are taken or broken by walking through them, and the frost bomb drunk from
// the bag slows the animal in front of the player for its five seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/localization.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/application.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/auto_destroy.hpp"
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

  // Brings animals down by the player's last bite until one's loot is a potion, walking into the coins
  // the draw gives instead; the potion's drop, or null when twelve kills dropped only coins.
  ItemDrop* KillForPotion() {
    for (int kill = 0; kill < 12; ++kill) {
      Creature* prey = NearestAnimal();
      EXPECT_NE(prey, nullptr);
      if (!prey) return nullptr;
      const std::vector<ItemCoins*> coinsBefore = LiveCoins();
      prey->IsPlayerAttack = true;
      prey->Health = 0.0f;
      ItemDrop* drop = nullptr;
      ItemCoins* coin = nullptr;
      for (int frame = 0; frame < 120 && !drop && !coin; ++frame) {
        g.world->step_frame(kFrame);
        drop = g.world->find_first<ItemDrop>();
        for (ItemCoins* c : LiveCoins()) {
          if (std::find(coinsBefore.begin(), coinsBefore.end(), c) == coinsBefore.end()) coin = c;
        }
      }
      EXPECT_TRUE(drop || coin) << "a kill by the player drops nothing";
      if (drop) return drop;
      if (!coin) return nullptr;
      const int gold = PlayerPrefsKey::GameCoins();
      const engine::Handle<engine::Node> coinNode(&coin->node());
      const engine::Vec3 at = coinNode->transform().position();
      EXPECT_TRUE(WalkTo([at] { return at; }, [&coinNode] { return !coinNode || !coinNode->active_in_hierarchy(); }, 6.0))
          << "the coin " << engine::distance(at, Position()) << " away was not collected";
      EXPECT_EQ(PlayerPrefsKey::GameCoins() - gold, ItemCoins::kValue);
      EXPECT_EQ(ToastLine("Description"), "Nice! $6");
    }
    return nullptr;
  }

  // How often the clip has played so far.
  std::size_t Played(const std::shared_ptr<const engine::AudioClip>& clip) const {
    const engine::RecordingAudioBackend* plays = g.world->ensure_system<engine::AudioSystem>().recording();
    if (!plays || !clip) return 0;
    std::size_t n = 0;
    for (const auto& play : plays->plays()) n += play.clip == clip ? 1 : 0;
    return n;
  }
  std::shared_ptr<const engine::AudioClip> Click() const {
    return AudioManager::Instance ? AudioManager::Instance->ButtonClick.asset : nullptr;
  }
};

TEST_F(LootScene, AKillsLootLiesAheadAndGoesIntoTheBagWhenThePlayerWalksIntoIt) {
  // Each kill by the player drops a coin or a potion ahead of the player.
  ItemDrop* drop = KillForPotion();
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
  const engine::Handle<engine::Node> taken(dropNode);  // the drop goes when it is taken
  ASSERT_TRUE(WalkTo([at] { return at; }, [&taken] { return !taken || !taken->active_in_hierarchy(); }, 8.0))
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

TEST_F(LootScene, WithAFullBagTheLootStaysUntilThePlayerComesBackWithRoom) {
  ItemDrop* drop = KillForPotion();
  ASSERT_NE(drop, nullptr) << "twelve kills dropped only coins";
  const Item item(*drop->itemData);
  const int amount = drop->amount;
  auto filler = engine::assets().load<ScriptableItem>("Inventory/Equipment/BoneClaw");
  ASSERT_NE(filler, nullptr);
  for (ItemSlot& slot : bag->slots) slot = ItemSlot(Item(*filler), 1);
  PlayerPrefsKey::SaveInventory(*bag);
  const engine::Handle<engine::Node> dropNode(&drop->node());
  const engine::Vec3 at = drop->transform().position();
  ASSERT_NE(Click(), nullptr);
  const std::size_t clicks = Played(Click());

  ASSERT_TRUE(WalkTo([at] { return at; }, [&dropNode, drop] { return !dropNode || drop->WaitingForRoom(); }, 8.0))
      << "the player never reached the loot " << engine::distance(at, Position()) << " away";
  g.Seconds(0.1);
  ASSERT_TRUE(dropNode) << "the loot is lost";
  EXPECT_EQ(ToastLine("Header"), LocalizedTerm("UIPrompt_InventoryFull"));
  EXPECT_EQ(Played(Click()), clicks + 1);
  EXPECT_EQ(bag->Count(item), 0);
  engine::Node* other = g.world->create_node("StoredBag");
  PlayerInventory* stored = other->add_component<PlayerInventory>();
  g.Seconds(0.05);
  EXPECT_EQ(stored->Count(item), 0) << "nothing stored";
  g.world->destroy(other);

  // On through it and away (the whole body passes it with the bag still full), room made, and back:
  // the touch takes it.
  const engine::Vec3 away = Position() + me->transform().forward() * 25.0f;
  ASSERT_TRUE(WalkTo([away] { return away; }, [&] { return engine::distance(Position(), at) > 15.0f; }, 10.0));
  bag->slots[0] = ItemSlot();
  ASSERT_TRUE(WalkTo([at] { return at; }, [&dropNode] { return !dropNode; }, 12.0))
      << "the loot " << engine::distance(at, Position()) << " away was not taken after making room";
  EXPECT_EQ(bag->Count(item), amount);
  EXPECT_EQ(Played(Click()), clicks + 1) << "the prompt came once";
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
  const auto* potion = dynamic_cast<const UsableItem*>(bomb.get());
  ASSERT_TRUE(potion && potion->successfulUseSound);
  const std::size_t sounds = Played(potion->successfulUseSound.asset);
  bag->UseItem(slot);
  EXPECT_EQ(bag->Count(Item(*bomb)), 0) << "the bomb is used up";

  EXPECT_NEAR(animal->Health, health - 120.0f, 1.0f);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, pace * 0.6f);
  g.Seconds(0.05);
  EXPECT_EQ(Played(potion->successfulUseSound.asset), sounds + 1) << "the bomb's own sound";
  g.Seconds(4.5);
  ASSERT_TRUE(target);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, pace * 0.6f) << "still slowed";
  g.Seconds(1.1);
  ASSERT_TRUE(target);
  EXPECT_FLOAT_EQ(animal->AnimSpeed, pace) << "the slow ends after its five seconds";
  ASSERT_NE(BuffManager::Instance(), nullptr);
  EXPECT_TRUE(BuffManager::Instance()->frostBombTargets.empty());
}

// What the pickups and potions are made of: every definition with its English texts and sounds, a
// potion of every kind and equipment for every slot, the kill loot and the pooled coin as pickups, and
// the effects they show.
TEST_F(LootScene, TheItemsLootAndEffectsAreWholeAndInEnglish) {
  const engine::Localization& texts = engine::Localization::instance();
  auto english = [&](const std::string& term) { return texts.lookup(term).usable(); };
  std::set<int> kinds;
  std::set<std::string> categories;
  const std::filesystem::path items = engine::assets().root() / "assets" / "Inventory";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(items)) {
    if (entry.path().extension() != ".json") continue;
    const std::string path =
        "Inventory/" + std::filesystem::relative(entry.path(), items).replace_extension().generic_string();
    SCOPED_TRACE(path);
    auto item = engine::assets().load<ScriptableItem>(path);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(english(item->toolTip_Term_Name)) << item->toolTip_Term_Name;
    EXPECT_TRUE(english(item->toolTip_Term_Des)) << item->toolTip_Term_Des;
    const auto* usable = dynamic_cast<const UsableItem*>(item.get());
    ASSERT_NE(usable, nullptr);
    EXPECT_TRUE(usable->emptySound && usable->failedUseSound);
    if (const auto* potion = dynamic_cast<const PotionItem*>(item.get())) {
      EXPECT_TRUE(potion->successfulUseSound);
      kinds.insert(static_cast<int>(potion->CurrentType));
    } else if (const auto* worn = dynamic_cast<const EquipmentItem*>(item.get())) {
      categories.insert(worn->category);
    }
  }
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(categories, (std::set<std::string>{"LeftHand", "Head", "Chest", "RightHand", "Feet"}));
  for (const char* term : {"UIPrompt_PickUp", "UIPrompt_InventoryFull", "Tips_ItemUsageScene"}) {
    EXPECT_TRUE(english(term)) << term;
  }

  // The kill loot and the pooled coin: pickups by tag, trigger and component.
  auto pickup = [&](const std::string& path) -> engine::Node* {
    SCOPED_TRACE(path);
    auto t = engine::assets().load<engine::Template>(path);
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    engine::Node* n = engine::instantiate(*g.world, *t, {0.0f, -500.0f, 0.0f}, engine::Quat::identity());
    EXPECT_TRUE(n->compare_tag("DropItem"));
    const engine::Collider* trigger = n->get_component<engine::Collider>();
    EXPECT_TRUE(trigger && trigger->is_trigger());
    return n;
  };
  for (const char* loot : {"ItemDrop/InventoryBlood", "ItemDrop/InventoryMana", "ItemDrop/InventoryRevival",
                           "ItemDrop/InventoryLevelExperience", "ItemDrop/InventorySkillExperience"}) {
    engine::Node* n = pickup(loot);
    ASSERT_NE(n, nullptr);
    const ItemDrop* drop = n->get_component<ItemDrop>();
    ASSERT_NE(drop, nullptr) << loot;
    EXPECT_TRUE(drop->itemData && drop->amount > 0) << loot;
  }
  engine::Node* coin = pickup("Effects/Coin");
  ASSERT_NE(coin, nullptr);
  const ItemCoins* pays = coin->get_component<ItemCoins>();
  ASSERT_NE(pays, nullptr);
  EXPECT_TRUE(pays->CoinSound && pays->CoinSound2);
  EXPECT_EQ(coin->get_component<AutoDestroy>(), nullptr) << "the pool takes the coin back, not a timer";
  for (const ItemBox* box : g.world->find_all<ItemBox>()) EXPECT_TRUE(box->CoinSound) << box->node().name();
  for (const Props* prop : g.world->find_all<Props>()) EXPECT_TRUE(prop->CollisionSound) << prop->node().name();

  for (const char* effect : {"Effect/InteractEffect", "Effect/MoneyEffect", "ItemEffect/LureScent",
                             "ItemEffect/FrostBombWater", "ItemEffect/FrostBombMobile"}) {
    EXPECT_NE(engine::assets().load<engine::Template>(effect), nullptr) << effect;
  }
}

}  // namespace
