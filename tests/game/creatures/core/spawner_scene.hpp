/*
 * Builds a world in which a SpawnManager can run without any content files. The constructor works
 * in order: it fills a pool with makers written in code, lays out the nodes the spawner points at,
 * hands those to the spawner while its node is still inactive, and adds the screen last. Tests
 * then call the spawner directly and read the outcome from the pool's spawned counts and from the
 * children of the holder nodes. The player is no part of construction: AddPlayer spawns it on
 * demand and steps one frame.
 */
#pragma once
// A game scene with the shared spawner: the pool "EffectPool" with the toast, damage-number, icon
// flight and coin templates made in code, the heads-up canvas and holders, the game screen, and
// optionally the player's animal with its Player record.

#include <string>

#include "engine/kits/pool.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/effect_move.hpp"
#include "game/rpg/player.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/support/animation_rig.hpp"

namespace zevo_test {

struct SpawnerScene : CreatureScene {
  engine::Pool* pool = nullptr;
  SpawnManager* spawner = nullptr;
  // Stays null when the scene is built with withScreen false.
  UIMainScene* screen = nullptr;
  engine::UiCanvas* canvas = nullptr;
  engine::Node* pickUps = nullptr;
  engine::Node* pickBlood = nullptr;
  // This and player stay null until AddPlayer has run.
  TestCreature* playerAnimal = nullptr;
  Player* player = nullptr;

  explicit SpawnerScene(bool withScreen = true) {
    engine::Node* pools = world.create_node("Pools");
    // The node is switched on only after pool_name_ is set, so whatever the pool does on
    // activation already sees its final name.
    pools->set_active(false);
    pool = pools->add_component<engine::Pool>();
    pool->pool_name_ = "EffectPool";
    pools->set_active(true);
    // The child names Icon, Header and Description are a contract: NewestToast and Line look the
    // parts up by these names and use the result unchecked.
    AddSubPool("PickUp", [](engine::World& w, engine::Node* parent) {
      engine::Node* toast = w.create_node("PickUp", parent);
      w.create_node("Icon", toast)->add_component<engine::UiImage>();
      w.create_node("Header", toast)->add_component<engine::UiText>();
      w.create_node("Description", toast)->add_component<engine::UiText>();
      return toast;
    });
    AddSubPool("BloodDecreased", [](engine::World& w, engine::Node* parent) {
      engine::Node* number = w.create_node("BloodDecreased", parent);
      w.create_node("Text", number)->add_component<engine::UiText>();
      return number;
    });
    for (const char* flight : {"Pickeffect", "Pickeffect2"}) {
      // flight is captured by value because the maker can run after the loop variable is gone; the
      // copied pointer refers to a string literal, which outlives everything here.
      AddSubPool(flight, [flight](engine::World& w, engine::Node* parent) {
        engine::Node* icon = w.create_node(flight, parent);
        icon->add_component<EffectMove>();
        return icon;
      });
    }
    AddSubPool("Coin", [](engine::World& w, engine::Node* parent) { return w.create_node("Coin", parent); });

    engine::Node* hud = world.create_node("HUD");
    canvas = hud->add_component<engine::UiCanvas>();
    pickUps = world.create_node("PickUps", hud);
    pickBlood = world.create_node("PickBlood", hud);
    engine::Node* zevoPos = world.create_node("ZevoPos", hud);
    // The two targets lie at different places, so a test can tell from a flight's end position
    // which one it was sent to.
    zevoPos->transform().set_local_position({-500.0f, 300.0f, 0.0f});
    engine::Node* coinPos = world.create_node("CoinPos", hud);
    coinPos->transform().set_local_position({400.0f, 300.0f, 0.0f});

    engine::Node* spawnerNode = world.create_node("SpawnManager");
    // Held inactive until the references below are filled in, for the same reason as the pool.
    spawnerNode->set_active(false);
    spawner = spawnerNode->add_component<SpawnManager>();
    spawner->UICanvas = canvas;
    spawner->PickUps = pickUps;
    spawner->PickBlood = pickBlood;
    spawner->ZevoPos = zevoPos;
    spawner->CoinPos = coinPos;
    spawnerNode->set_active(true);

    if (withScreen) screen = world.create_node("MainScene")->add_component<UIMainScene>();
  }

  // Adapts a maker that knows only the world and the parent to the pool's factory signature, and
  // sets the pose after the node has its parent.
  template <class Make>
  void AddSubPool(const std::string& name, Make make) {
    engine::SubPoolSettings s;
    s.name = name;
    // The stored maker keeps this address, so the scene must not move while its pool is in use.
    engine::World* w = &world;
    pool->create_sub_pool(s, [w, make](engine::Vec3 p, engine::Quat r, engine::Node* parent) {
      engine::Node* n = make(*w, parent);
      n->transform().set_position_and_rotation(p, r);
      return n;
    });
  }

  // The player's animal with its Player, started. Call after the store is fresh.
  TestCreature* AddPlayer(engine::Vec3 at = {0.0f, 0.0f, 5.0f}) {
    playerAnimal = Spawn(at, [](TestCreature& c) {
      c.IsPlayer = true;
      c.anm->set_controller(test_biped_controller());
    });
    // Restarts the count towards the vitals tick, so the hunger and thirst charges stay out of
    // short tests; from 0 the tick comes on the 102nd update.
    playerAnimal->loop = 0;
    player = playerAnimal->node().add_component<Player>();
    Frames(1);
    return playerAnimal;
  }

  // The name must be one registered in the constructor or through AddSubPool, since the lookup is
  // used unchecked.
  int Spawned(const char* subPool) const { return pool->sub_pool(subPool)->spawned_count(); }

  // The toast shown last: the only one whose lines were not blanked by a newer toast.
  engine::Node* NewestToast() const {
    // The result is null when no toast shows anything, and the last matching child when several
    // do.
    engine::Node* newest = nullptr;
    for (int i = 0; i < pickUps->child_count(); ++i) {
      engine::Node* toast = pickUps->child(i);
      if (!toast->active_self()) continue;
      // One visible part is enough, because a toast may show its description alone.
      if (toast->find("Header")->active_self() || toast->find("Description")->active_self() ||
          toast->find("Icon")->active_self()) {
        newest = toast;
      }
    }
    return newest;
  }
  // The toast must not be null and part must be Header or Description; Icon carries an image, not
  // a text.
  static engine::UiText* Line(engine::Node* toast, const char* part) {
    return toast->find(part)->get_component<engine::UiText>();
  }
};

}  // namespace zevo_test
