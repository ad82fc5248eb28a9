// The AI step of every AI-driven animal: a search schedule while the animal has no goal, and the
// behaviour dispatcher that moves it through the stages of the goal it has. A goal is `behavior`
// with `objTGT` and `posTGT`; a zero `posTGT` means there is none.

#include "engine/core/math.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/creature_ai_support.hpp"
#include "game/rpg/player.hpp"

using creature_ai::Centre;
using creature_ai::IsDeadAnimal;
using creature_ai::IsZero;
using creature_ai::PlayerWithers;
using creature_ai::SignedYaw;
using creature_ai::Yaw;

namespace {

// Goal time-outs in AI steps.
constexpr float kSearchCount = 4000.0f;
// Given afresh when an animal starts to rest, drink or feed. AnmSleep adds 0.01 Stamina a step, so
// one rest gives back about 50 points at most before the goal times out.
constexpr float kConsumeCount = 5000.0f;
constexpr float kContestCount = 500.0f;

// A follower in a game scene keeps to within this many of the player's withers sizes.
constexpr float kFollowerNear = 6.0f;
// Between the two factors a follower walks, or flies if it can. With a withers size of 2 it stops
// within 12 and runs beyond 24.
constexpr float kFollowerFar = 12.0f;

// A fight or duel is dropped when the opponent is farther off than this, and prey counts as
// fighting back only inside it.
constexpr float kBattleRange = 50.0f;
constexpr float kFleeSafeDistance = 100.0f;
constexpr float kFull = 100.0f;
// Obstacles more than this many degrees to either side of the heading are ignored.
constexpr float kMaxAvoidDelta = 90.0f;

}  // namespace

// ---------------------------------------------------------------- custom target list

void Creature::ResetTarget() {
  // The list of the player's own animal is left as it is.
  if (IsPlayer) return;
  TargetEditor.clear();
}

// Appends without looking for an earlier entry, so adding the same object twice leaves two
// entries.
void Creature::AddFriend(engine::Node* obj) {
  _TargetEditor entry;
  entry._TargetObject = obj;
  entry._TargetType = TargetType::Friend;
  entry.MaxRange = 5000;
  TargetEditor.push_back(entry);
}

// ---------------------------------------------------------------- AI step

void Creature::AICore(int idle1, int idle2, int idle3, int idle4, int eat, int drink, int sleep) {
  const Manager* settings = main.get();

  // Followers in a game map stay with the player; at home and in the lobby they live like the others.
  if (IsFollower && settings && settings->environmentState == Manager::EnvironmentState::GameScene) {
    // A follower without a goal looks only for the player and skips the search schedule below. The
    // goal is acted on from the next step.
    if (IsZero(posTGT)) {
      FindPlayer();
      behaviorCount = kSearchCount;
      return;
    }
    const Player* player = Player::Instance.get();
    // PlayerWithers() is 0 when the player has no animal, which shrinks the limit to nothing; the
    // follower then counts as away.
    const bool near = player && engine::distance(player->transform().position(), transform().position()) <=
                                    kFollowerNear * PlayerWithers();
    // ToFriend is let through at any distance because it is the walk back to the player. Any other
    // goal is carried on only while the player is near.
    if (near || behavior == Behavior::ToFriend) {
      ExecuteBehavior(idle1, idle2, idle3, idle4, eat, drink, sleep);
    } else {
      // A zero posTGT sends the next step into the FindPlayer branch above, which is how a stray
      // follower is called back.
      anmStop();
      objTGT.reset();
      posTGT = engine::Vec3();
    }
    return;
  }

  if (!IsZero(posTGT)) {
    // Threats and custom targets interrupt a goal only on the vitals tick step (both check it).
    if (TargetEditor.empty() || !FindCustomTarget()) FindEnemy();
    ExecuteBehavior(idle1, idle2, idle3, idle4, eat, drink, sleep);
    return;
  }

  // No goal: the search schedule. The goal found is acted on from the next step.
  engine::Random& random = world().random();
  // ToWaypoint raises nextPath without a bound. With three waypoints, index 3 fails this test and
  // the route starts again at 0.
  if (nextPath < 0 || static_cast<std::size_t>(nextPath) >= PathEditor.size()) nextPath = 0;
  bool searched = false;
  if (!PathEditor.empty()) {
    const _PathEditor& waypoint = PathEditor[static_cast<std::size_t>(nextPath)];
    const int r = random.range(0, 100);
    const engine::Node* target = waypoint._Waypoint.get();
    // A waypoint whose object is gone has no position to walk to: the animal searches by itself.
    if (r < waypoint._Priority && target) {
      objTGT = waypoint._Waypoint;
      posTGT = target->transform().position();
      behavior = Behavior::ToWaypoint;
      searched = true;
    }
  }
  // The lower the level, the likelier the search; at 75 or more it cannot start. A roll that fails
  // passes on to the next need, while a search that was started blocks the later ones even if it
  // found nothing.
  if (!searched && CanWalk && Water < static_cast<float>(random.range(0, 75))) {
    FindWater();
    searched = true;
  }
  if (!searched && Food < static_cast<float>(random.range(0, 75))) {
    // FindPrey is the second choice of animals that are not herbivorous, used only when FindFood
    // fails.
    if (!FindFood() && !Herbivorous) FindPrey();
    searched = true;
  }
  if (!searched && !CanSwim && Stamina < static_cast<float>(random.range(0, 50))) {
    behavior = Behavior::ToRepose;
    FindPath(false);
    searched = true;
  }
  if (!searched && random.range(0, 2) == 0) {
    FindFriend();
    searched = true;
  }
  if (searched) behaviorCount = kSearchCount;
  // Covers both no search at all and a search without result: the animal wanders to a random point
  // instead of standing without a goal.
  if (IsZero(posTGT)) {
    behavior = Behavior::ToPath;
    FindPath(false);
    behaviorCount = kSearchCount;
  }
}

// ---------------------------------------------------------------- dispatcher

void Creature::ExecuteBehavior(int idle1, int idle2, int idle3, int idle4, int eat, int drink, int sleep) {
  if (IsZero(posTGT)) return;

  const int idleCount = (idle1 > 0) + (idle2 > 0) + (idle3 > 0) + (idle4 > 0);
  // The dice are kept until loop is 0 again, so the drivers repeat one choice over many steps
  // instead of changing gait on each.
  if (loop == 0) {
    engine::Random& random = world().random();
    rndMove = random.range(0, 100);
    if (idleCount > 0) rndIdle = random.range(0, idleCount + 1);
  }

  const engine::Vec3 position = transform().position();
  const float bodyYaw = transform().euler_angles().y;
  if (objCOL) {
    avoidDelta = SignedYaw(bodyYaw, Yaw(engine::Quat::look_rotation(posCOL - position)));
    if (std::fabs(avoidDelta) > kMaxAvoidDelta) avoidDelta = 0.0f;
  }

  // The goal follows a moving target; a fleeing animal keeps its escape point.
  Creature* T = objTGT ? GetCachedCreature(objTGT.get()) : nullptr;
  // Must come before the distances and angles below, which are taken from posTGT. While fleeing,
  // objTGT is the threat, so copying its position here would turn the animal toward it.
  if (T && behavior != Behavior::ToFlee) posTGT = Centre(*T);

  // These four fields are what the drivers steer by, so they are set before any driver runs. For
  // delta, a body yaw of 10 and a target yaw of 350 give -340, folded to 20: positive means the
  // target lies at the smaller yaw.
  distTGT = engine::distance(position, posTGT);
  angTGT = engine::Quat::look_rotation(posTGT - position);
  delta = SignedYaw(bodyYaw, Yaw(angTGT));
  // The reach from the animal's origin to its head. Most ranges below are multiples of it, so they
  // grow with the animal.
  actionDist = engine::distance(position, HeadPos);

  const float D = distTGT;
  const float R = actionDist;
  const float Z = boxscale.z;
  const auto walk = [&] { anmWalk(rndMove, rndIdle, idle1, idle2, idle3, idle4); };
  const auto run = [&] { AnmRun(rndMove); };
  const auto eatHere = [&] { AnmEat(rndMove, eat, rndIdle, idle1, idle2, idle3, idle4); };
  const auto battle = [&] { AnmBattle(rndMove, idle1, idle2, idle3, idle4, T); };
  // Each case answers whether the goal stays; giving up stops the animal and drops it.
  const auto giveUp = [this] {
    anmStop();
    return false;
  };
  // Carcass and feeding preconditions shared by "ToFood" and "Food".
  const auto cannotFeed = [&] {
    // A herbivore may feed at a bare position, others need a target object, and a target that is a
    // creature must be dead.
    return Food >= kFull || (!Herbivorous && !objTGT) || (T && !IsDeadAnimal(*T)) || (!CanSwim && IsInWater) ||
           (!CanWalk && !IsInWater);
  };
  const auto wrongMedium = [&] { return (!CanSwim && IsInWater) || (!CanWalk && IsOnGround && !IsOnWater); };

  bool keep = true;
  switch (behavior.id()) {
    case Behavior::ToPath:
      if (CanFly) {
        if (D > 4.0f * Z) {
          run();
        } else {
          // Airborne, it keeps its flight pose until the next point.
          if (IsOnGround) anmStop();
          keep = false;
        }
      } else if (D <= 2.0f * R) {
        keep = giveUp();
      } else if (CanSwim || IsOnGround) {
        walk();
      } else if (IsInWater || IsOnWater) {
        // Reached only by an animal that cannot swim and has no ground under it.
        run();
      } else {
        walk();
      }
      break;

    case Behavior::ToWaypoint: {
      // The list may have changed since the waypoint was chosen, so the index is checked again and
      // a default entry stands in for a bad one.
      const bool haveWaypoint = nextPath >= 0 && static_cast<std::size_t>(nextPath) < PathEditor.size();
      const _PathEditor waypoint = haveWaypoint ? PathEditor[static_cast<std::size_t>(nextPath)] : _PathEditor();
      if (D > 3.0f * R) {
        if (waypoint._PathType == PathType::Run) {
          run();
        } else {
          walk();
        }
      } else if (waypoint._TargetAction == TargetAction::Sleep && Stamina < kFull) {
        AnmSleep(sleep);
      } else if (waypoint._TargetAction == TargetAction::Eat && Food < kFull) {
        eatHere();
      } else if (waypoint._TargetAction == TargetAction::Drink && Water < kFull) {
        AnmDrink(drink);
      } else {
        anmStop();
        ++nextPath;
        keep = false;
      }
      break;
    }

    case Behavior::ToRepose:
      if (Stamina >= kFull) {
        keep = giveUp();
      } else if (CanFly && D > 5.0f * Z) {
        run();
      } else if (D > Z) {
        walk();
      } else {
        anmStop();
        // Only the stage changes; posTGT stays set, so the next step enters Repose with a fresh
        // count.
        behavior = Behavior::Repose;
        behaviorCount = kConsumeCount;
      }
      break;

    case Behavior::Repose:
      if (Stamina >= kFull) {
        keep = giveUp();
      } else {
        AnmSleep(sleep);
      }
      break;

    case Behavior::ToWater:
      if (Water >= kFull || IsInWater) {
        keep = giveUp();
      } else if ((CanFly && D > R) || !IsOnWater || !IsOnGround) {
        walk();
      } else {
        anmStop();
        if (!CanSwim) {
          behavior = Behavior::Water;
          behaviorCount = kConsumeCount;
        } else {
          // A swimmer does not drink at the shore; it goes on wandering under the count it already
          // has.
          behavior = Behavior::ToPath;
          FindPath(false);
        }
      }
      break;

    case Behavior::Water:
      if (Water >= kFull || IsInWater) {
        keep = giveUp();
      } else if (IsOnWater && IsOnGround && !CanSwim) {
        AnmDrink(drink);
      } else {
        // Off the shore again: the approach is taken up once more without renewing the count, so
        // going back and forth still times out.
        behavior = Behavior::ToWater;
      }
      break;

    case Behavior::ToFood:
      if (cannotFeed()) {
        keep = giveUp();
      } else if (CanFly && D > 4.0f * R) {
        run();
      } else if (D > (Herbivorous ? R : 1.25f * R)) {
        walk();
      } else {
        anmStop();
        behavior = Behavior::Food;
        behaviorCount = kConsumeCount;
      }
      break;

    case Behavior::Food:
      if (cannotFeed()) {
        // Contact counts as well as distance, because D is measured to the centre of a carcass,
        // which can lie beyond reach when its side is already touched.
        keep = giveUp();
      } else if ((!Herbivorous && D < 1.25f * R) || (objTGT && objTGT == objCOL) || (Herbivorous && D < R)) {
        eatHere();
      } else {
        behavior = Behavior::ToFood;
      }
      break;

    case Behavior::ToHunt:
    case Behavior::Hunt: {
      const bool chasing = behavior == Behavior::ToHunt;
      // The prey turned on the hunter: a fight. The chaser sees it by "ToHunt", the biter by "Hunt".
      const bool preyFights = T && D < kBattleRange &&
                              ((chasing ? T->behavior == Behavior::ToHunt : T->behavior == Behavior::Hunt) ||
                               T->behavior == Behavior::Battle);
      if (!objTGT) {
        keep = giveUp();
      } else if (T && IsDeadAnimal(*T)) {
        // Tested before the fight, so that a dead animal whose behavior still reads Battle is
        // eaten and not fought. objTGT stays the same.
        anmStop();
        behavior = Behavior::ToFood;
      } else if (preyFights) {
        anmStop();
        behavior = Behavior::Battle;
      } else if (wrongMedium()) {
        keep = giveUp();
      } else if (chasing) {
        if (D > 1.5f * R) {
          run();
        } else {
          behavior = Behavior::Hunt;
        }
      } else if (D >= 1.5f * R) {
        behavior = Behavior::ToHunt;
      } else {
        AnmHunt(rndMove, T);
      }
      break;
    }

    case Behavior::Battle:
      if (!objTGT || D > kBattleRange || wrongMedium()) {
        keep = giveUp();
      } else if (T && T->behavior == Behavior::ToFlee) {
        // A herbivore lets a fleeing opponent go; others take up the chase.
        if (Herbivorous) {
          keep = giveUp();
        } else {
          anmStop();
          behavior = Behavior::ToHunt;
        }
      } else if (T && IsDeadAnimal(*T)) {
        if (Herbivorous) {
          keep = giveUp();
        } else {
          anmStop();
          behavior = Behavior::ToFood;
        }
      } else {
        battle();
      }
      break;

    case Behavior::Contest:
      // A duel usually ends through behaviorCount, and entering the water ends it early even for a
      // swimmer.
      if (!objTGT || D > kBattleRange || IsInWater) {
        keep = giveUp();
      } else {
        battle();
      }
      break;

    case Behavior::ToFriend:
    case Behavior::ToTarget: {
      if (!objTGT) {
        keep = giveUp();
        break;
      }
      const float W = PlayerWithers();
      const float runBeyond = IsFollower ? kFollowerFar * W : 4.0f * R;
      const float arrivedWithin = IsFollower ? kFollowerNear * W : 2.0f * R;
      if (D > runBeyond) {
        run();
      } else if (D <= arrivedWithin) {
        keep = giveUp();
      } else if (CanFly) {
        run();
      } else {
        walk();
      }
      break;
    }

    case Behavior::ToHerd:
      if (!objTGT || (T && IsDeadAnimal(*T)) || (T && T->IsInWater && !CanSwim && !CanWalk) ||
          (T && !T->IsInWater && CanSwim && !CanWalk)) {
        keep = giveUp();
      } else if (CanFly && D > 10.0f * R) {
        run();
      } else if (D > 3.0f * R) {
        walk();
      } else if (!T) {
        keep = giveUp();
      } else if (T->behavior == Behavior::Contest) {
        // Already duelling: this one leaves the herd member alone.
        run();
        // The duelling animal stays in objTGT and so becomes the threat that ToFlee measures its
        // distance from.
        behavior = Behavior::ToFlee;
        FindPath(true);
      } else if (CanWalk && CanAttack && !CanTailAttack && rndMove <= 10 && T->behavior == Behavior::ToHerd) {
        // Both animals are switched together and get the same count, so neither duels against one
        // that is still walking with the herd.
        T->objTGT = &node();
        T->behavior = Behavior::Contest;
        T->behaviorCount = kContestCount;
        behavior = Behavior::Contest;
        behaviorCount = kContestCount;
        anmStop();
      } else {
        keep = giveUp();
      }
      break;

    case Behavior::ToFlee: {
      const engine::Node* threat = objTGT.get();
      if (!threat || engine::distance(position, threat->transform().position()) >= kFleeSafeDistance) {
        keep = giveUp();
      } else {
        run();
        // D is the distance to the escape point, not to the threat. A new point is taken before
        // the old one is reached, so the flight goes on until the threat is 100 away.
        if (D < 4.0f * R) FindPath(true);
      }
      break;
    }

    default:
      keep = giveUp();
      break;
  }

  // A count of 1 drops to 0 and the goal survives this step; the next step finds 0 and clears it
  // whatever `keep` says. Clearing leaves behavior alone, since AICore tests only posTGT.
  if (behaviorCount > 0.0f) {
    behaviorCount -= 1.0f;
    if (keep) return;
  }
  objTGT.reset();
  posTGT = engine::Vec3();
}
