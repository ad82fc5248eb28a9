// Vitals, death and kill rewards, frost, revival and removal of an animal.

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/creature_rewards.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/rpg/player.hpp"
#include "game/ui/ui_main_scene.hpp"

namespace {

// The vitals change on one status update in kVitalsPeriod + 1.
constexpr int kVitalsPeriod = 101;
constexpr float kFullVital = 100.0f;
constexpr std::string_view kMarkerChild = "HUD Element Pivot";

float ClampVital(float v) { return engine::clamp(v, 0.0f, kFullVital); }

}  // namespace

void Creature::UpdateHealth() {
  Manager* settings = main.get();
  engine::Animator* animator = anm.get();
  if (!settings || !animator) return;

  if (Health > 0.0f) {
    if (loop < kVitalsPeriod) {
      ++loop;
      return;
    }
    loop = 0;

    // Each change is clamped as it is made, so the order of the rows below does not matter for the
    // bounds: vitals stay in 0..100 and health in 0..MaxHealth.
    auto stamina = [this](float d) { Stamina = ClampVital(Stamina + d); };
    auto food = [this](float d) { Food = ClampVital(Food + d); };
    auto water = [this, settings](float d, bool always = false) {
      if (always || settings->HaveWater) Water = ClampVital(Water + d);
    };
    auto health = [this](float d) { Health = engine::clamp(Health + d, 0.0f, MaxHealth); };

    static const engine::Name kMove("Move");
    const bool moving = animator->get_int(animator->parameter(kMove)) != 0;
    if (!IsFollower) {
      if (CanSwim) {
        if (IsPlayer) {
          food(moving ? -0.3f : -0.1f);
        } else if (moving) {
          food(-0.01f);
        }
        if (IsInWater || IsOnWater) {
          stamina(1.0f);
          water(1.0f, true);
        } else if (CanWalk) {
          const float d = IsPlayer ? -0.1f : -0.01f;
          stamina(d);
          water(d);
        } else {
          stamina(-1.0f);
          water(-1.0f);
          health(-1.0f);
        }
      } else {
        if (IsPlayer) {
          const float d = moving ? -0.3f : -0.1f;
          stamina(d);
          water(d);
          food(Herbivorous ? (moving ? -1.8f : -0.6f) : d);
        } else if (moving) {
          stamina(-0.01f);
          water(-0.01f);
          food(Herbivorous ? -0.1f : -0.01f);
        }
        if (IsInWater) {
          stamina(-1.0f);
          health(-1.0f);
        }
      }
    }

    if (Food == 0.0f || Stamina == 0.0f || Water == 0.0f) {
      if (!IsFollower) health(IsPlayer ? -0.2f : -0.1f);
    } else {
      health(0.1f);
    }
    return;
  }

  // Dead.
  if (IsFirstDead) {
    IsFirstDead = false;
    if (IsPlayer) {
      // TODO(U5): UIMainScene::GameOver() once the game screen has its game-over flow.
    } else if (!IsFollower) {
      settings->AddDead(&node());
      if (IsPlayerAttack) PayCreatureReward(*this, CreatureReward::Kill);
      if (engine::Node* marker = node().find(kMarkerChild)) marker->set_active(false);
      if (GetFollowBlood* bar = FollowBlood.get()) bar->Hide();
    }
  }

  Water = Food = Stamina = 0.0f;
  if (behavior != Behavior::Dead) behavior = Behavior::Dead;
  // The player's body is never taken away: it waits for revival or the game-over panel.
  if (settings->TimeAfterDead == 0 || IsPlayer) return;
  const auto lastCount = static_cast<float>(-settings->TimeAfterDead);
  if (behaviorCount > 0.0f) {
    behaviorCount = 0.0f;
  } else if (behaviorCount == lastCount) {
    RemovePlayer();
  } else {
    behaviorCount -= 1.0f;
  }
}

void Creature::SetBlood() {
  SetDamageEffect(MaxHealth > 0.0f ? (MaxHealth - Health) / MaxHealth : 1.0f);

  if (IsPlayer) {
    const Manager* settings = main.get();
    const bool gameMap = !settings || settings->environmentState == Manager::EnvironmentState::GameScene;
    if (UIMainScene* screen = UIMainScene::Instance.get(); screen && gameMap) {
      screen->UpdateData("Health", Health, MaxHealth);
    }
    if (Player* player = Player::Instance.get()) player->Health = Health;
    return;
  }

  if (IsFollower) {
    if (OnReceivedDamage) OnReceivedDamage(Health, MaxHealth);
    return;
  }

  // Small changes do not move the bar; full health and real wounds do.
  const float missing = MaxHealth - Health;
  if (missing != 0.0f && std::abs(missing) <= 1.0f) return;
  GetFollowBlood* bar = FollowBlood.get();
  if (!bar) return;
  Health = engine::clamp(Health, 0.0f, MaxHealth);
  bar->SetBloodProgress(MaxHealth > 0.0f ? Health / MaxHealth : 0.0f);
}

void Creature::Frozen(bool _Frozen) {
  isFrozen = _Frozen;
  IsActive = !_Frozen;
  // Thawing hands an AI animal back to its AI; the player's animal stays the player's.
  UseAI = !_Frozen && !IsPlayer;
  if (engine::Body* b = body.get()) {
    b->set_constraints(_Frozen ? engine::kFreezeAll : (engine::kFreezeRotationX | engine::kFreezeRotationZ));
  }
}

bool Creature::FrozenJudge() {
  if (!isFrozen) return false;
  if (Health != beforeHealth) {
    beforeHealth = Health;
    if (GetFollowBlood* bar = FollowBlood.get()) {
      if (Health > 0.0f) {
        bar->Show();
      } else {
        bar->Hide();
      }
    }
    SetBlood();
  }
  if (lastHit != 0.0f) lastHit -= 1.0f;
  if (Health > 0.0f) return true;
  // Frozen to death: thaw, so the same status update handles the death.
  Frozen(false);
  return false;
}

void Creature::RevivalPlayer() {
  Health = MaxHealth;
  Stamina = Water = Food = kFullVital;
  IsFirstDead = true;
  IsDead = false;
  behavior = Behavior::Player;
  static const engine::Name kRevival("Revival");
  if (engine::Animator* animator = anm.get()) animator->set_trigger(animator->parameter(kRevival));
}

void Creature::RemovePlayer() {
  // Several physics steps of one frame may ask before the deferred destroy runs.
  if (node().pending_destroy()) return;
  if (Manager* settings = main.get()) {
    settings->RemoveCreature(&node());
    if (!IsPlayer) settings->RemoveDead(&node());
  }
  ForgetCachedComponents(&node());
  if (IsPlayer) return;
  if (!IsSpawned) {
    world().destroy(&node());
    return;
  }
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->DespawnCall(&transform());
  } else {
    engine::log_warning_once("Creature:despawn-no-spawner",
                             "Creature: no spawner to take a spawned animal back; its body stays in the scene");
  }
}
