// The AI's target searches: each looks at the scene (the creature list in enabling order, the
// terrain, line tests, the player) and, when it finds something, writes the goal: `behavior`,
// `objTGT`, `posTGT`. The scans over the creature list take the first match in list order.

#include "engine/core/math.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/creature_ai_support.hpp"
#include "game/creatures/core/water_search.hpp"
#include "game/rpg/player.hpp"

using creature_ai::Centre;
using creature_ai::Heading;
using creature_ai::IsDeadAnimal;
using creature_ai::IsZero;
using creature_ai::PlayerWithers;
using creature_ai::Up;

namespace {

constexpr float kCopyBelow = 75.0f;  // a vital below this follows a companion to food or water
// Times the withers of the player's animal: at 2 units of withers a follower closes in from beyond
// 12 units and joins in when nearer.
constexpr float kFollowerNear = 6.0f;

// Herbivores with higher withers than this look for trees; those at or below it look for grass.
constexpr float kGrazerMaxWithers = 8.0f;
constexpr float kTreeReach = 50.0f;

constexpr float kFriendMinSpacing = 25.0f;        // times the own half width
constexpr float kFriendTargetMinSpacing = 10.0f;  // times the own half length
// A herbivore needs more health than this to turn on its pursuer instead of fleeing.
constexpr float kFightBackHealth = 25.0f;
constexpr float kThreatCount = 1000.0f;

// Each failed try in FindPath widens the random heading by this many degrees to both sides. From
// 0, the 73rd failure in a row brings the addition to 365, past the limit below, and the call
// after that gives up and starts over at 0.
constexpr float kPathGrowth = 5.0f;
constexpr float kPathSpreadLimit = 360.0f;
constexpr float kFlyerLandingDrop = 200.0f;

// Takes over a companion's goal: its hunt (as `hunt`), its fight, or its meal or drink when the own
// vital runs low. False when the companion has nothing worth copying.
bool CopyCompanionGoal(Creature& self, const Creature& F, Behavior hunt) {
  // A companion whose target is this very animal must not be copied, or the animal would take
  // itself as its prey or opponent.
  const bool targetsOther = F.objTGT != &self.node();
  // The order is a priority: hunt, then fight, then food, then water. The last two also need the
  // animal's own vital below 75, so a fed animal does not follow its companion to a meal.
  if (F.behavior.EndsWithHunt() && targetsOther) {
    self.behavior = hunt;
    self.objTGT = F.objTGT;
    self.posTGT = F.posTGT;
  } else if (F.behavior == Behavior::Battle && targetsOther) {
    self.behavior = Behavior::Battle;
    self.objTGT = F.objTGT;
    self.posTGT = F.posTGT;
  } else if (F.behavior.EndsWithFood() && self.Food < kCopyBelow) {
    self.behavior = Behavior::ToFood;
    self.objTGT = F.objTGT;
    self.posTGT = F.posTGT;
  } else if (F.behavior.EndsWithWater() && self.Water < kCopyBelow) {
    // A drink is just a place, so the companion's target object is not taken over and objTGT keeps
    // what it held.
    self.behavior = Behavior::ToWater;
    self.posTGT = F.posTGT;
  } else {
    // Nothing of the goal has been written at this point, so the caller can set its own: joining
    // the herd or going to the friend.
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- followers

bool Creature::FindPlayer() {
  // Without a player the goal is cleared. The later refusals, for a dead animal or the wrong
  // medium, return false with the old goal left in place.
  if (!Player::Instance) {
    objTGT.reset();
    posTGT = engine::Vec3();
    return false;
  }
  // Looked up when the handle is empty and then kept in the field, so later calls skip the search
  // for the component.
  if (!playerCrea) playerCrea = GetCachedCreature(Player::player.get());
  Creature* P = playerCrea.get();
  if (!P || P->IsDead) return false;
  // A follower never leaves its own medium to reach the player.
  if ((P->IsInWater && !CanSwim) || (!P->IsInWater && CanSwim && !CanWalk)) return false;

  const engine::Vec3 playerPos = P->transform().position();
  if (engine::distance(playerPos, transform().position()) > kFollowerNear * PlayerWithers()) {
    lookTGT = playerPos;
    behavior = Behavior::ToFriend;
    objTGT = &P->node();
    posTGT = Centre(*P);
    return true;
  }

  // Near the player: join in with what it does.
  const bool targetsOther = P->objTGT != &node();
  const bool hunts = P->behavior.EndsWithHunt() && targetsOther;
  const bool battles = !hunts && P->behavior == Behavior::Battle && targetsOther;
  if (hunts || battles) {
    // Stays null when the target is missing or is no creature; the goal is then copied like one
    // with a living target. A dead target turns the follower back to plain following, so it does
    // not attack a carcass.
    const Creature* prey = P->objTGT ? GetCachedCreature(P->objTGT.get()) : nullptr;
    if (prey && IsDeadAnimal(*prey)) {
      behavior = Behavior::Follower;
    } else {
      behavior = hunts ? Behavior::ToHunt : Behavior::Battle;
      objTGT = P->objTGT;
      // A zero vector stands for "no position" throughout these searches. The player's animal may
      // have a target without one, and its own centre then serves as the place to go.
      posTGT = IsZero(P->posTGT) ? Centre(*P) : P->posTGT;
    }
  } else if (P->behavior.EndsWithFood() && Food < kCopyBelow) {
    behavior = Behavior::ToFood;
    objTGT = P->objTGT;
    posTGT = P->posTGT;
  } else if (P->behavior.EndsWithWater() && Water < kCopyBelow) {
    behavior = Behavior::ToWater;
    posTGT = P->posTGT;
  } else {
    behavior = Behavior::Follower;
  }
  // True even when the follower merely stays close: false means there was no player animal it
  // could follow.
  return true;
}

// ---------------------------------------------------------------- water

bool Creature::FindWater() {
  const Manager* settings = main.get();
  // Leaves the goal untouched when the scene has no water. Past this line the old target is gone,
  // and a failed search zeroes posTGT as well.
  if (!settings || !settings->HaveWater) return false;
  objTGT.reset();
  const water_search::Query q{transform().position(), withersSize, &node(), settings->waterLayer};
  engine::Vec3 spot;
  if (water_search::WaterMap::of(world(), *settings).find(engine::PhysicsWorld::of(world()), q, spot)) {
    behavior = Behavior::ToWater;
    posTGT = spot;
    return true;
  }
  posTGT = engine::Vec3();
  return false;
}

// ---------------------------------------------------------------- food

namespace {

// Which creatures an animal can reach by its medium: a pure swimmer only those in water, a land
// animal only those out of it, an amphibious one any.
bool SameMedium(const Creature& self, const Creature& other) {
  // The two tests cover three kinds: swims but cannot walk, cannot swim, and does both. The last
  // falls through to true.
  if (self.CanSwim && !self.CanWalk) return other.IsInWater;
  if (!self.CanSwim) return !other.IsInWater;
  return true;
}

}  // namespace

// Herbivores need a terrain and look for trees or grass by size; the rest look for a carcass in
// the creature list. A failed search clears objTGT and posTGT but leaves behavior as it was, so
// the caller has to go by the return value.
bool Creature::FindFood() {
  const Manager* settings = main.get();
  const engine::Vec3 position = transform().position();
  const float ws = withersSize;

  if (Herbivorous) {
    engine::Terrain* terrain = settings ? settings->T.get() : nullptr;
    if (terrain && ws > kGrazerMaxWithers) {
      // Large herbivores browse: the nearest tree on lines drawn inward from 50 units, degree by degree.
      engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
      const engine::QueryFilter trees(static_cast<engine::LayerMask>(settings->treeLayer),
                                      engine::TriggerHits::Collide, &node());
      const engine::Vec3 eye = position + Up() * ws;
      engine::RayHit hit;
      for (int yaw = 0; yaw < 360; ++yaw) {
        // Both ends lie at withers height, the outer one 50 units away. The sweep stops at the
        // first degree with a hit, so a tree at yaw 10 wins over a closer one at yaw 200.
        const engine::Vec3 from = position + Heading(0.0f, static_cast<float>(yaw)) * kTreeReach + Up() * ws;
        if (physics.linecast(from, eye, hit, trees)) {
          behavior = Behavior::ToFood;
          posTGT = hit.point;
          return true;
        }
      }
    } else if (terrain) {
      // Grazers: grass in the four detail cells before the animal's own cell.
      engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
      const engine::QueryFilter sight(engine::kDefaultQueryLayers, engine::TriggerHits::Collide, &node());
      const engine::Vec3 t = terrain->position();
      const engine::Vec3 s = terrain->size();
      const float tres = settings->tres;
      // World position to detail cells, with the fraction kept. On a terrain starting at 0, 1000
      // units wide with 500 cells, x = 200 gives cell 100.
      const float cx = (position.x - t.x) / s.x * tres;
      const float cz = (position.z - t.z) / s.z * tres;
      const int layers = terrain->detail_layer_count();
      // Goes from the farther cell to the nearer on both axes, so the first one tried lies two
      // cells back in x and in z.
      for (int dz = 2; dz >= 1; --dz) {
        const float z = cz - static_cast<float>(dz);
        for (int dx = 2; dx >= 1; --dx) {
          const float x = cx - static_cast<float>(dx);
          // Near the terrain's low edges the cells before the animal fall outside the map; they
          // must be skipped before they become indices for the density lookup.
          if (x < 0.0f || x >= tres || z < 0.0f || z >= tres) continue;
          for (int layer = 0; layer < layers; ++layer) {
            if (terrain->detail_density(layer, static_cast<int>(x), static_cast<int>(z)) < 1) continue;
            // The reverse of the conversion above: cell 98 of 500 on 1000 units is x = 196. The
            // height stays 0 here, since the next line samples it from x and z.
            FoodGrassV = engine::Vec3{x * s.x / tres + t.x, 0.0f, z * s.z / tres + t.z};
            // The sampled height is relative to the terrain's base, so the terrain's own y is
            // added to get a world position.
            posTGT = engine::Vec3{FoodGrassV.x, terrain->sample_height(FoodGrassV) + t.y, FoodGrassV.z};
            // Grass counts when nothing blocks the line between the animal and the spot, both
            // raised to withers height. A blocked spot has already been written to posTGT, but the
            // search either overwrites it or zeroes it at the end.
            if (!physics.linecast(position + Up() * ws, posTGT + Up() * ws, sight)) {
              behavior = Behavior::ToFood;
              objTGT.reset();
              return true;
            }
          }
        }
      }
    }
  } else if (settings) {
    // Carnivores: the first carcass in reach.
    for (const engine::Handle<engine::Node>& h : settings->creaturesList) {
      engine::Node* n = h.get();
      if (!n || n == &node()) continue;
      if (engine::distance(n->transform().position(), position) > static_cast<float>(foodMaxRange)) continue;
      Creature* c = GetCachedCreature(n);
      if (!c || !SameMedium(*this, *c)) continue;
      if (c->IsDead) {
        behavior = Behavior::ToFood;
        objTGT = n;
        posTGT = Centre(*c);
        return true;
      }
    }
  }
  // Reached by every failed search, including a herbivore without terrain and a carnivore without
  // settings.
  objTGT.reset();
  posTGT = engine::Vec3();
  return false;
}

// Unlike the other scans this one may run to the end of the list: a suitable herbivore ends it at
// once, while a carnivore is just remembered, since a herbivore may still follow. When nothing
// fits, the goal stays as it was.
bool Creature::FindPrey() {
  const Manager* settings = main.get();
  if (!settings) return false;
  const engine::Vec3 position = transform().position();
  const float ws = withersSize;
  bool targetSet = false;
  bool haveFallback = false;
  engine::Vec3 fallback;
  for (const engine::Handle<engine::Node>& h : settings->creaturesList) {
    engine::Node* n = h.get();
    if (!n || n == &node()) continue;
    if (engine::distance(n->transform().position(), position) > static_cast<float>(preyMaxRange)) continue;
    Creature* c = GetCachedCreature(n);
    if (!c || !SameMedium(*this, *c)) continue;
    // Sizes compare by withers: a hunter of 2 units takes herbivores below 6 units, but foreign
    // carnivores only below 3.
    if (c->Herbivorous && c->withersSize < 3.0f * ws) {
      // A herbivore of a size it can take ends the scan.
      behavior = Behavior::ToHunt;
      objTGT = n;
      posTGT = Centre(*c);
      return true;
    }
    if (!c->Herbivorous && c->specie != specie && c->withersSize < 1.5f * ws) {
      // A smaller foreign carnivore stays the choice unless a later candidate replaces it.
      behavior = Behavior::ToHunt;
      objTGT = n;
      posTGT = Centre(*c);
      targetSet = true;
    } else if (Food == 0.0f && c->withersSize < 3.0f * ws) {
      // Starving: its own kind and larger carnivores too.
      objTGT = n;
      fallback = Centre(*c);
      haveFallback = true;
    }
  }
  if (haveFallback) {
    behavior = Behavior::ToHunt;
    posTGT = fallback;
    return true;
  }
  return targetSet;
}

// ---------------------------------------------------------------- herd

bool Creature::FindFriend() {
  const Manager* settings = main.get();
  if (settings) {
    const engine::Vec3 position = transform().position();
    // Companions nearer than this are passed over, so an animal does not walk to one it already
    // stands beside. A half width of 0.4 gives 10 units.
    const float minDistance = kFriendMinSpacing * boxscale.x;
    for (const engine::Handle<engine::Node>& h : settings->creaturesList) {
      engine::Node* n = h.get();
      if (!n) continue;
      Creature* F = GetCachedCreature(n);
      if (!F) continue;
      const float d = engine::distance(n->transform().position(), position);
      if (d > static_cast<float>(friendMaxRange) || d < minDistance) continue;
      if (F->specie != specie || IsDeadAnimal(*F) || n == &node()) continue;
      // Stricter than SameMedium for an amphibious animal: whatever can swim accepts companions in
      // the water alone, the rest those out of it.
      if (CanSwim ? !F->IsInWater : F->IsInWater) continue;

      if (!CopyCompanionGoal(*this, *F, Behavior::ToHunt)) {
        lookTGT = n->transform().position();
        behavior = Behavior::ToHerd;
        objTGT = n;
        posTGT = Centre(*F);
      }
      return true;
    }
  }
  objTGT.reset();
  posTGT = engine::Vec3();
  return false;
}

// ---------------------------------------------------------------- wandering and escape points

bool Creature::FindPath(bool invert) {
  engine::Random& random = world().random();
  const engine::Node* threat = invert ? objTGT.get() : nullptr;
  // An escape needs a living handle to the threat. If the target is gone, a call with invert picks
  // its heading and distance like ordinary wandering.
  const bool escape = threat != nullptr;
  // An escape runs the way the threat itself faces; wandering keeps roughly ahead.
  const float baseYaw = escape ? threat->transform().euler_angles().y : transform().euler_angles().y;
  // After three failed tries angleAdd is 15, so wandering picks within 60 degrees of the heading
  // and an escape within 30.
  const float spread = (escape ? 15.0f : 45.0f) + angleAdd;
  const float yaw = baseYaw + random.range(-spread, spread);

  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
  const engine::QueryFilter sight(engine::kDefaultQueryLayers, engine::TriggerHits::Collide, &node());
  const Manager* settings = main.get();
  const int waterLayer = settings ? settings->waterLayer : engine::kLayerWater;
  const engine::Vec3 position = transform().position();
  const engine::Vec3 eye = position + Up() * withersSize;
  const float Z = boxscale.z;
  engine::RayHit hit;
  engine::Vec3 p;
  bool found = false;

  if (CanFly) {
    float pitchDeg;
    if (IsOnGround) {
      // Negative pitch points upward, so a flyer on the ground gets anything from level flight to
      // straight up.
      pitchDeg = random.range(-90.0f, 0.0f);
    } else if (posY < (LowAltitude ? -75.0f : -150.0f)) {
      pitchDeg = random.range(0.0f, 45.0f);  // high enough: come down
    } else {
      pitchDeg = random.range(-15.0f, 0.0f);
    }
    p = position + Heading(pitchDeg, yaw) * random.range(10.0f * Z, 20.0f * Z);
    if (behavior == Behavior::ToRepose) {
      // A landing place: the ground under the point, never water.
      if (!physics.linecast(p + Up() * withersSize, p - Up() * kFlyerLandingDrop, hit, sight)) {
        // Nothing was hit down to 200 units below, so the point in the air is kept as it is.
        found = true;
      } else if (hit.layer() != waterLayer) {
        p = hit.point;
        found = true;
      }
    } else {
      found = !physics.linecast(eye, p + Up() * withersSize, sight);
    }
  } else if (CanWalk && !(CanSwim && (IsOnWater || IsInWater))) {
    p = position + Heading(0.0f, yaw) * random.range(4.0f * Z, 10.0f * Z);
    // Two tests: a clear line at withers height, then ground near the point. The second line runs
    // from one withers height above it to two below, so with withers of 2 the ground may lie up to
    // 2 higher or 4 lower. Beyond that it is a wall or a drop.
    if (!physics.linecast(eye, p + Up() * withersSize, sight) &&
        physics.linecast(p + Up() * withersSize, p - Up() * (2.0f * withersSize), hit, sight) &&
        (hit.layer() != waterLayer || CanSwim)) {
      p = hit.point;
      found = true;
    }
  } else if (CanSwim) {
    float pitchDeg;
    if (IsInWater && LowAltitude && IsOnGround) {
      pitchDeg = 0.0f;
    } else if (IsInWater && !LowAltitude && !IsOnWater) {
      pitchDeg = random.range(-60.0f, 60.0f);
    } else {
      pitchDeg = random.range(0.0f, 45.0f);
    }
    const float distance = escape ? random.range(10.0f * Z, 20.0f * Z) : random.range(4.0f * Z, 15.0f * Z);
    p = position + Heading(pitchDeg, yaw) * distance;
    // A swimmer under water must not aim above the surface, so such a point is refused before any
    // line is tested.
    found = !(IsInWater && p.y > waterY) && !physics.linecast(eye, p + Up() * withersSize, sight);
  }

  // Checked before the result, so a point found on this very call is dropped too and the next call
  // starts again with the narrow spread.
  if (angleAdd > kPathSpreadLimit) {
    angleAdd = 0.0f;
    posTGT = engine::Vec3();
    return false;
  }
  if (!found) {
    // Boxed in: try a wider spread next time, standing still meanwhile.
    angleAdd += kPathGrowth;
    AiAnimator a(*this);
    a.Move(0);
    a.Idle(0);
    // A failed escape keeps its previous posTGT, while failed wandering leaves none.
    if (!invert) posTGT = engine::Vec3();
    return false;
  }
  angleAdd = 0.0f;
  posTGT = p;
  return true;
}

// ---------------------------------------------------------------- interrupts of the vitals tick

bool Creature::FindCustomTarget() {
  // Between scans the answer is true with the goal untouched, where FindEnemy answers false. The
  // list is walked when loop is 0.
  if (loop != 0) return true;
  const engine::Vec3 position = transform().position();
  // The index advances just where an entry is skipped: after an erase the next entry has moved
  // into the same place.
  for (std::size_t i = 0; i < TargetEditor.size();) {
    const _TargetEditor entry = TargetEditor[i];
    engine::Node* obj = entry._TargetObject.get();
    if (!obj) {
      // Order matters to the first-match walk: the others keep their places.
      TargetEditor.erase(TargetEditor.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const engine::Vec3 objPos = obj->transform().position();
    const float d = engine::distance(objPos, position);
    // A MaxRange of 0 means no limit.
    if (entry.MaxRange != 0 && d > static_cast<float>(entry.MaxRange)) {
      ++i;
      continue;
    }

    if (entry._TargetType == TargetType::Friend) {
      // A friend already this close is skipped so that later entries get their turn; a half length
      // of 1.5 gives 15 units.
      if (d < kFriendTargetMinSpacing * boxscale.z) {
        ++i;
        continue;
      }
      if (Creature* F = GetCachedCreature(obj)) {
        // A herbivore that joins a friend's hunt does so as a fight, since hunting is for
        // carnivores.
        if (!CopyCompanionGoal(*this, *F, Herbivorous ? Behavior::Battle : Behavior::ToHunt)) {
          lookTGT = objPos;
          behavior = Behavior::ToFriend;
          objTGT = obj;
          posTGT = Centre(*F);
        }
      } else {
        objTGT = obj;
        lookTGT = objPos;
        posTGT = objPos;
        behavior = Behavior::ToFriend;
      }
      return true;
    }

    if (!CanAttack) {
      if (d >= static_cast<float>(enemyMaxRange)) {
        ++i;
        continue;
      }
      // Must be set before FindPath(true), which reads the threat from objTGT. Its result is
      // ignored: the animal counts as fleeing even when no way out was found yet.
      objTGT = obj;
      behavior = Behavior::ToFlee;
      FindPath(true);
      return true;
    }
    objTGT = obj;
    posTGT = objPos;
    behavior = d <= static_cast<float>(enemyMaxRange) ? Behavior::Battle : Behavior::ToTarget;
    return true;
  }
  return false;
}

bool Creature::FindEnemy() {
  if (loop != 0) return false;
  // An animal already fleeing, fighting, hunting or heading for a target keeps that goal, so a new
  // threat does not switch it on each scan.
  if (behavior == Behavior::ToFlee || behavior == Behavior::Battle || behavior == Behavior::ToTarget ||
      behavior.EndsWithHunt()) {
    return false;
  }
  const Manager* settings = main.get();
  if (!settings) return false;
  const engine::Vec3 position = transform().position();
  const float Z = boxscale.z;
  const auto flee = [this](engine::Node* from, bool freshCount) {
    behavior = Behavior::ToFlee;
    // Without a fresh count the flight goes on with whatever behaviorCount held before.
    if (freshCount) behaviorCount = kThreatCount;
    objTGT = from;
    FindPath(true);
  };

  for (const engine::Handle<engine::Node>& h : settings->creaturesList) {
    engine::Node* n = h.get();
    if (!n || n == &node()) continue;
    if (engine::distance(n->transform().position(), position) > static_cast<float>(enemyMaxRange)) continue;
    Creature* E = GetCachedCreature(n);
    if (!E || IsDeadAnimal(*E)) continue;
    const bool targetsMe = E->objTGT == &node();
    const bool hunts = E->behavior.EndsWithHunt();
    const bool battles = E->behavior == Behavior::Battle;

    if (Herbivorous) {
      // A hunting carnivore in range alarms a herbivore whatever its prey is; a fighting one does
      // so when this animal is its target.
      if (E->Herbivorous || !(hunts || (battles && targetsMe))) continue;
      // Standing its ground takes all four: able to attack, longer than a third of the attacker,
      // health above 25, and being the target itself. Against a half length of 3 it needs more
      // than 1.
      if (CanAttack && Z > E->boxscale.z / 3.0f && Health > kFightBackHealth && targetsMe) {
        behaviorCount = kThreatCount;
        behavior = Behavior::Battle;
        objTGT = n;
        posTGT = Centre(*E);
      } else {
        flee(n, true);
      }
      return true;
    }
    if (E->Herbivorous) {
      if (battles && targetsMe && Z > E->boxscale.z / 3.0f) {
        flee(n, true);
        return true;
      }
      continue;
    }
    // Its own species is a threat when it targets this animal; a foreign carnivore already when it
    // hunts or fights anyone.
    if ((hunts || battles) && (E->specie != specie || targetsMe)) {
      // Fights when longer than two thirds of the other: against a half length of 3 it must exceed
      // 2, otherwise it flees.
      if (Z > E->boxscale.z / 1.5f) {
        behavior = Behavior::Battle;
        objTGT = n;
        posTGT = n->transform().position();
      } else {
        flee(n, false);
      }
      return true;
    }
  }
  return false;
}
