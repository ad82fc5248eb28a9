/*
 * Turns quest-system messages into game actions: paying a reward, resetting a quest, and spawning
 * animals or items. on_enable registers one handler for all the message pairs, OnMessage sorts
 * what arrives, and the actions that need numbers split and parse the text value first. Reward
 * also closes a finished quest: it stores the completed state at once, then FinishAtFrameEnd
 * removes the quest from PlayerPrefsQuest and asks SaveSet for a new one.
 */
#include "game/rpg/quest_inventory.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/localization.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_prefs_quest.hpp"
#include "game/rpg/save_quest.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "game/ui/ui_prepar_scene.hpp"

namespace {

const engine::Name kReward("Reward"), kCoin("Coin"), kReset("Reset"), kMaxTime("MaxTime"), kSpawn("Spawn"),
    kDinos("Dinos"), kItems("Items");

// "A_B" as its two parts, split at the first "_" (or the last); nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> SplitPair(std::string_view value, bool atLast = false) {
  // The parts are views into the caller's text, and an underscore at either end leaves an empty
  // part. "250_40" gives "250" and "40".
  const std::size_t at = atLast ? value.rfind('_') : value.find('_');
  if (at == std::string_view::npos) return std::nullopt;
  return std::make_pair(value.substr(0, at), value.substr(at + 1));
}

// Accepts only text that is a number from first to last character: "12" passes, while "12x", "
// 12", an empty text and a value out of range for the type give nothing.
template <class T>
std::optional<T> Number(std::string_view text) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

}  // namespace

void QuestInventory::describe(engine::TypeBuilder<QuestInventory>& t) { t.field("SaveSet", &QuestInventory::SaveSet); }

void QuestInventory::on_enable() {
  engine::QuestSaver::on_enable();
  engine::MessageBus& bus = engine::quest_system(world()).bus();
  // The handler captures this, so the registrations kept in listening_ must not outlast the
  // component; on_disable clears them.
  auto handler = [this](const engine::BusMessage& m) { OnMessage(m); };
  listening_.push_back(bus.listen(kReward, kCoin, handler));
  // The scene's actions are registered in every scene and answered only in the game scene: while a
  // scene is being built its name is not the active one yet, so the enabling step cannot tell.
  listening_.push_back(bus.listen(kReset, kMaxTime, handler));
  listening_.push_back(bus.listen(kSpawn, kDinos, handler));
  listening_.push_back(bus.listen(kSpawn, kItems, handler));
}

void QuestInventory::on_disable() {
  listening_.clear();
  engine::QuestSaver::on_disable();
}

void QuestInventory::OnMessage(const engine::BusMessage& m) {
  const std::string_view value = m.first_string("null");
  if (m.message == kReward && m.parameter == kCoin) {
    Reward(value);
    return;
  }
  // Rewards were handled above and are therefore paid in every scene; the remaining actions are
  // dropped outside the game scene.
  if (engine::scenes(world()).active_scene_name() != "GameScene") return;
  if (m.message == kReset && m.parameter == kMaxTime) {
    ResetMaxTime(value);
  } else if (m.message == kSpawn && m.parameter == kDinos) {
    SpawnDinos(value);
  } else if (m.message == kSpawn && m.parameter == kItems) {
    SpawnItems(value);
  }
}

void QuestInventory::Reward(std::string_view value) {
  if (value.empty()) return;
  const auto parts = SplitPair(value);
  const auto coinsGiven = parts ? Number<int>(parts->first) : std::nullopt;
  const auto exp = parts ? Number<float>(parts->second) : std::nullopt;
  if (!coinsGiven || !exp) {
    engine::log_warning("QuestInventory: the reward '{}' is not coins_experience; nothing is paid", value);
    return;
  }
  // The cast cuts off the fraction, so the coins round toward zero after the factor is applied.
  const int coins = static_cast<int>(static_cast<float>(*coinsGiven) * kCoinFactor);
  PlayerPrefsKey::AddGameCoins(coins);
  if (UIMainScene* screen = UIMainScene::Instance.get()) {
    screen->UIAnimation("Item");
    screen->SetQuestPoint(true);
  }
  if (Player* player = Player::Instance.get()) player->AddLevelExp(kRewardExperience);
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnUI("QuestComplete", engine::Localization::instance().translate("UIPrompt_QuestComplete"),
                     fmt::format("Great! ${} Exp {}", coins, *exp), "QuestComplete", "");
  }

  engine::QuestSystem& system = engine::quest_system(world());
  // Closes the first active quest, in the order added, that the quest system reports as
  // Successful; the break limits this to one per reward. With none, the reward is still paid.
  for (const std::string& id : PlayerPrefsQuest::QuestKeys()) {
    if (system.state(id) != engine::QuestState::Successful) continue;
    engine::app().store().set_int(PlayerPrefsQuest::StateKey(id), PlayerPrefsQuest::kCompleted);
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
      analytics->TrackEventProgression(ProgressionStatus::Complete, "Player", "Quest_" + id,
                                       "QuestProgress", 0);
    }
    // The key list is being walked here, so removal is left to the end of the frame. The routine
    // takes the id as its own string, because RemoveQuest erases the key that id refers to.
    start_routine(FinishAtFrameEnd(id));
    break;
  }

  // Counts every paid reward, whether or not a quest was closed, and the new count is set before
  // CanShowRate is asked.
  PlayerPrefsKey::SetCallRateCount(PlayerPrefsKey::CallRateCount() + 1);
  if (PlayerPrefsKey::CanShowRate()) {
    if (UIMainScene* screen = UIMainScene::Instance.get()) {
      screen->ShowRate();
    } else if (UIPreparScene* lobby = UIPreparScene::Instance.get()) {
      lobby->ShowRate();
    }
  }
}

engine::Routine QuestInventory::FinishAtFrameEnd(std::string questId) {
  co_await engine::end_of_frame();
  // Removal comes first, so the registry no longer holds the finished quest when AddNewQuest runs.
  PlayerPrefsQuest::RemoveQuest(questId);
  if (SaveQuest* keeper = SaveSet.get()) keeper->AddNewQuest();
}

void QuestInventory::ResetMaxTime(std::string_view questId) {
  engine::QuestSystem& system = engine::quest_system(world());
  if (!system.find_definition(questId)) return;
  system.set_max_acceptances(questId, 1);
  system.set_state(questId, engine::QuestState::Abandoned);
}

void QuestInventory::SpawnDinos(std::string_view value) {
  // Species names may hold "_" themselves ("Spino_NoSwim"): the count is what follows the last one.
  const auto parts = SplitPair(value, true);
  const auto count = parts ? Number<int>(parts->second) : std::nullopt;
  // "Spino_NoSwim_3" gives the species Spino_NoSwim and the count 3, while "Spino_NoSwim" alone is
  // refused because "NoSwim" is no number.
  if (!count) {
    engine::log_warning("QuestInventory: the spawn '{}' is not species_count; nothing is spawned", value);
    return;
  }
  if (SpawnManager* spawner = SpawnManager::Instance.get()) spawner->QuestSpawner(parts->first, *count);
}

void QuestInventory::SpawnItems(std::string_view value) {
  // Everything from the first underscore on is dropped, so a template path must not contain one. A
  // value without an underscore is used whole.
  const std::string_view path = value.substr(0, value.find('_'));
  if (!engine::assets().exists(path)) {
    engine::log_warning("QuestInventory: no item template '{}' to spawn", path);
    return;
  }
  auto templ = engine::assets().load<engine::Template>(path);
  if (!templ) return;  // the loader said why
  engine::Node* player = Player::player.get();
  const engine::Vec3 base = player ? player->transform().position() : engine::Vec3{};
  const engine::Vec3 forward = player ? player->transform().forward() : engine::Vec3::forward();
  const engine::Vec3 ahead = base + forward * 10.0f;
  engine::Vec3 at = ahead;
  engine::RayHit hit;
  const engine::QueryFilter filter(engine::layer_bit(engine::kLayerWalk) | engine::layer_bit(engine::kLayerWater));
  // The ray starts 10 above the point ahead and is 50 long, so it finds ground or water down to 40
  // below that point. With the point at height 5 and a hit at height 1, the item appears at height
  // 3; on a miss it appears at the point itself.
  if (engine::PhysicsWorld::of(world()).raycast(ahead + engine::Vec3::up() * 10.0f, engine::Vec3::down(), hit, 50.0f,
                                                  filter)) {
    at = hit.point + engine::Vec3::up() * 2.0f;
  }
  engine::instantiate(world(), *templ, at, engine::Quat::identity());
}
