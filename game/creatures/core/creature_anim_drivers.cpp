// The AI's animation drivers: the animator commands (gait, idle, turn, pitch, attack) through which
// the dispatcher steers an animal; the species' controller and forces do the moving. Three drivers
// also pull the body straight toward the target so that the mouth meets it.

#include "engine/core/math.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/creature_ai_support.hpp"

using creature_ai::Centre;
using creature_ai::Yaw;

namespace {

// Below this distance the direction to the target is undefined and the pitch command is level.
constexpr float kPitchMinDistance = 1e-5f;

// "Move" values of the drivers' variants.
constexpr int kStand = 0;
constexpr int kWalk = 1;
// AnmHunt also reads this value back from the prey's animator to tell whether it is running.
constexpr int kRun = 2;
constexpr int kBack = -1;
constexpr int kTurnRight = 10;
constexpr int kTurnLeft = -10;

// On the scale of AiPitchValue this is a target 22.5 degrees below level. Fliers that want to
// rest, drink or eat while still airborne get it too.
constexpr float kGroundClimbPitch = 0.25f;
// The value of a target 67.5 degrees above level, sent to a flier that starts running on the
// ground.
constexpr float kGroundRunPitch = -0.75f;

// From empty to full takes 10000 steps of rest, 4000 of drinking or 2000 of feeding.
constexpr float kRestPerStep = 0.01f;
constexpr float kDrinkPerStep = 0.025f;
constexpr float kEatPerStep = 0.05f;
constexpr float kEatWaterPerStep = 0.1f;
constexpr float kThirstyWhileEating = 25.0f;

// The first child of a node (or null), as jaw and mouth points hang below the head bone.
const engine::Node* FirstChild(const engine::Node* n) { return n && n->child_count() > 0 ? n->child(0) : nullptr; }

// The first test matters: without it, no contact and no target would compare as equal and count as
// touching.
bool Touching(const Creature& c) { return c.objCOL && c.objCOL == c.objTGT; }

}  // namespace

// ---------------------------------------------------------------- shared pieces

float Creature::AiPitchValue() const {
  // Measures the angle between world up and the line from the target to the animal, then maps it
  // to [-1, 1]. A target straight below gives 0 degrees and 1, a level one 90 and 0, one straight
  // above 180 and -1.
  const engine::Vec3 centre = Centre(*this);
  const engine::Vec3 d = centre - posTGT;
  const float len = d.length();
  if (len < kPitchMinDistance) return (0.0f - 90.0f) / -90.0f;
  const float a = engine::angle(engine::Vec3::up(), d / len);
  return (a - 90.0f) / -90.0f;
}

// Finds the body position that would put the mouth on the target and moves the fraction k of the
// way there. With k = 0.025 and a gap of 4, the first step covers 0.1, and later steps less as the
// gap shrinks.
void Creature::AiPull(engine::Vec3 target, const engine::Node* mouth, float k, bool withUp) {
  // FirstChild gives null for a head without child nodes; such an animal is simply not pulled.
  if (!mouth) return;
  const engine::Vec3 p = transform().position();
  const engine::Vec3 m = mouth->transform().position();
  engine::Vec3 goal = target + (p - m);
  // Raises the goal by one unit along the body's own up axis, so the mouth settles off the target
  // point and not on it.
  if (withUp) goal = goal + transform().up();
  const engine::Vec3 moved = p + (goal - p) * k;
  if (engine::Body* b = body.get()) {
    b->move_position(moved);
  } else {
    transform().set_position(moved);
  }
}

// ---------------------------------------------------------------- drivers

void Creature::anmStop() {
  // Turn and Pitch are not touched and keep their last values.
  AiAnimator a(*this);
  if (CanAttack) a.Attack(false);
  a.Move(kStand);
  a.Idle(0);
}

// The dispatcher rolls the dice up to the number of positive idle ids, so these must fill the
// parameters from idle1 on. With idle1 = 0 and idle2 = 3 the count is 1, and idle2 would not be
// reached.
void Creature::AnmIdles(int idleDice, int idle1, int idle2, int idle3, int idle4) {
  AiAnimator a(*this);
  if (CanAttack) a.Attack(false);
  a.Move(kStand);
  switch (idleDice) {
    case 0:
      a.Idle(0);
      break;
    case 1:
      a.Idle(idle1);
      break;
    case 2:
      a.Idle(idle2);
      break;
    case 3:
      a.Idle(idle3);
      break;
    case 4:
      a.Idle(idle4);
      break;
    default:
      break;
  }
}

void Creature::anmWalk(int moveDice, int idleDice, int idle1, int idle2, int idle3, int idle4) {
  AiAnimator a(*this);
  if (CanAttack) a.Attack(false);
  if (CanFly) {
    a.Pitch(IsOnGround ? kGroundClimbPitch : AiPitchValue());
    // High dice make a pause: AnmIdles sets Move back to standing. The pause lasts until the
    // dispatcher rolls again.
    if (moveDice >= 96) {
      AnmIdles(idleDice, idle1, idle2, idle3, idle4);
    } else {
      a.Idle(0);
      a.Move(kWalk);
    }
  } else {
    if (CanSwim) a.Pitch(AiPitchValue());
    if (moveDice >= 99) {
      AnmIdles(idleDice, idle1, idle2, idle3, idle4);
    } else if (moveDice >= 97) {
      // Dice of 97 and 98 keep the animal walking but with idle 1 on top.
      a.Move(kWalk);
      a.Idle(1);
    } else {
      a.Move(kWalk);
      a.Idle(0);
    }
  }
  AnmTurn(Vect::forward);
}

void Creature::AnmRun(int moveDice) {
  AiAnimator a(*this);
  if (CanAttack) a.Attack(false);
  if (CanSwim) a.Pitch(AiPitchValue());
  // Comes after the swimmer's line on purpose of order: for an animal that both swims and flies,
  // the flier's pitch is the one that stays.
  if (CanFly) a.Pitch(IsOnGround ? kGroundRunPitch : AiPitchValue());
  a.Idle(moveDice >= 99 ? 1 : 0);
  a.Move(kRun);
  AnmTurn(Vect::forward);
}

// Turn takes a heading in degrees, not a rate. It is built from angTGT and delta, which
// ExecuteBehavior must have set in this step.
void Creature::AnmTurn(Vect type) {
  AiAnimator a(*this);
  const float yaw = Yaw(angTGT);
  switch (type) {
    case Vect::forward:
      // Only this variant adds the avoidance offset.
      a.Turn(yaw + avoidAdd);
      break;
    case Vect::strafe:
      // Heads at a right angle to the target, on the side given by the sign of delta. With the
      // body at 100 and the target at 80, delta is 20 and the heading becomes 170.
      a.Turn(delta > 0.0f ? yaw + 90.0f : yaw - 90.0f);
      break;
    case Vect::backward:
      a.Turn(delta > 0.0f ? yaw + 180.0f : yaw - 180.0f);
      break;
    case Vect::zero: {
      // Backs off when the target is behind or too close. With a reach of 2, a swimmer does so
      // below 1.8 and a walker below 0.8.
      const bool stop = delta > 135.0f || delta < -135.0f || (CanSwim && distTGT < 0.9f * actionDist) ||
                        (CanWalk && distTGT < 0.4f * actionDist);
      if (stop) {
        a.Move(kBack);
      } else if (delta > 45.0f) {
        a.Move(kTurnRight);
      } else if (delta < -45.0f) {
        a.Move(kTurnLeft);
      }
      a.Turn(yaw);
      break;
    }
  }
}

void Creature::AnmSleep(int sleep) {
  AiAnimator a(*this);
  if (CanAttack) a.Attack(false);
  a.Move(kStand);
  // An airborne flier gains no Stamina; the return comes before the level is raised.
  if (CanFly && !IsOnGround) {
    a.Pitch(kGroundClimbPitch);  // it comes down first
    return;
  }
  Stamina = engine::clamp(Stamina + kRestPerStep, 0.0f, 100.0f);
  // Once the sitting pose shows, a herbivore varies its idle by the dice, while other animals
  // leave the parameter as it is.
  if (a.IsSitIdle()) {
    if (!Herbivorous) return;
    if (rndMove >= 96) {
      a.Idle(sleep);
    } else if (rndMove >= 91) {
      a.Idle(1);
    } else {
      a.Idle(0);
    }
    return;
  }
  a.Idle(sleep);
}

void Creature::AnmDrink(int drink) {
  AiAnimator a(*this);
  if (CanAttack) a.Attack(false);
  a.Move(kStand);
  // As in AnmSleep, nothing is gained until the flier has landed.
  if (CanFly && !IsOnGround) {
    a.Pitch(kGroundClimbPitch);
    return;
  }
  a.Idle(drink);
  // Unlike Food in AnmEat, this rises at once, without waiting for the pose.
  Water = engine::clamp(Water + kDrinkPerStep, 0.0f, 100.0f);
}

void Creature::AnmEat(int moveDice, int eat, int idleDice, int idle1, int idle2, int idle3, int idle4) {
  AiAnimator a(*this);
  if (CanAttack) a.Attack(false);
  a.Move(kStand);
  if (CanSwim) {
    // The mouth is taken two levels below the head here, one level in the fighting and hunting
    // drivers.
    AiPull(posTGT, FirstChild(FirstChild(Head.get())), 0.01f, false);
    a.Pitch(AiPitchValue());
  }
  if (CanFly && !IsOnGround) {
    a.Pitch(kGroundClimbPitch);
  } else if (delta >= 45.0f || delta <= -45.0f) {
    a.Idle(0);
  } else {
    // Only an eating pose already showing feeds: the first eating step raises nothing.
    if (a.GetIdle() == eat) {
      Food = engine::clamp(Food + kEatPerStep, 0.0f, 100.0f);
      // Needs no clamp: the test stops it just above 25.
      if (Water < kThirstyWhileEating) Water += kEatWaterPerStep;
    }
    if (moveDice >= 51) {
      a.Idle(eat);
    } else if (moveDice >= 26) {
      a.Idle(0);
    } else {
      AnmIdles(idleDice, idle1, idle2, idle3, idle4);
    }
  }
  // Last, because it may replace the standing Move set above with a turn or a step back.
  AnmTurn(Vect::zero);
}

void Creature::AnmBattle(int moveDice, int idle1, int idle2, int idle3, int idle4, Creature* other) {
  AiAnimator a(*this);
  const float D = distTGT;
  const float R = actionDist;
  engine::Random& random = world().random();

  if (CanFly) {
    // A flier moves only while the target is within 25 degrees of its heading; otherwise it hovers
    // and turns.
    const bool facing = delta >= -25.0f && delta <= 25.0f;
    const auto when_facing = [facing](int v) { return facing ? v : kStand; };
    AnmTurn(Vect::forward);
    // The animator parameter and the field are set together, so both agree that a fighting flier
    // is off the ground.
    a.OnGround(false);
    IsOnGround = false;
    a.Pitch(AiPitchValue());
    if (moveDice > 74) {
      if (D >= 5.0f * R) {
        a.Move(kRun);
        a.Idle(random.range(0, 100) == 0 ? 1 : 0);
      } else {
        a.Attack(false);
        a.Idle(random.range(0, 100) == 0 ? 1 : 0);
        if (moveDice >= 96) {
          a.Move(when_facing(kWalk));
        } else if (moveDice >= 91) {
          a.Move(when_facing(kBack));
        } else if (moveDice >= 86) {
          a.Move(when_facing(kTurnRight));
        } else if (moveDice >= 81) {
          a.Move(when_facing(kTurnLeft));
        } else {
          a.Move(kStand);
        }
      }
    } else {
      const engine::Node* target = objTGT.get();
      // Falls back from the opponent's centre to the target object's position, then to the stored
      // goal.
      const engine::Vec3 t = other ? Centre(*other) : (target ? target->transform().position() : posTGT);
      AiPull(t, FirstChild(Head.get()), 0.025f, true);
      a.Attack(Touching(*this) || D < 1.25f * R);
      if (moveDice >= 41) {
        a.Move(when_facing(kWalk));
      } else if (moveDice >= 31) {
        a.Move(when_facing(kBack));
      } else if (moveDice >= 21) {
        a.Move(when_facing(kTurnRight));
      } else if (moveDice >= 11) {
        a.Move(when_facing(kTurnLeft));
      } else {
        a.Move(kStand);
      }
    }
    return;
  }

  // An animal that both walks and swims fights this way only while in the water.
  if (CanSwim && (!CanWalk || IsInWater)) {
    a.Pitch(AiPitchValue());
    if (delta > -25.0f && delta < 25.0f) {
      AnmTurn(Vect::forward);
      // With a reach of 2 it bites below 6, rushing in from 4 outward, and beyond 6 it only closes
      // in.
      if (D < 2.0f * R) {
        a.Move(moveDice > 49 ? kWalk : kStand);
        a.Attack(true);
      } else if (D < 3.0f * R) {
        a.Move(kRun);
        a.Attack(true);
      } else {
        a.Move(kRun);
        a.Attack(false);
      }
    } else if (moveDice <= 32) {
      AnmTurn(Vect::strafe);
      a.Move(kWalk);
    } else if (moveDice <= 65) {
      AnmTurn(Vect::forward);
      a.Move(kRun);
    } else {
      AnmTurn(Vect::zero);
    }
    return;
  }

  // A walker: closes in and bites, backs off, circles or pauses, by its dice and the opponent's.
  const bool otherCalm = !other || other->rndMove <= 49;
  // One low roll on either side is enough to bring the two together; if both roll high, they stay
  // apart.
  const bool close = D < 2.0f * R && (moveDice <= 49 || (other && other->rndMove <= 49));
  const auto rare_idle = [&a, &random] { a.Idle(random.range(0, 10) == 0 ? 1 : 0); };
  if (close) {
    a.Idle(0);
    // Nearer than its own reach, the animal backs off without biting to get its head in front of
    // the opponent again.
    if (D < R) {
      a.Move(kBack);
      AnmTurn(Vect::forward);
      a.Attack(false);
    } else if (D < 1.25f * R) {
      a.Move(moveDice > 24 ? kWalk : kStand);
      AnmTurn(Vect::forward);
      a.Attack(true);
    } else {
      a.Move(moveDice >= 25 ? kRun : kWalk);
      AnmTurn(Vect::forward);
      a.Attack(true);
    }
  } else if (D >= 5.0f * R) {
    a.Move(kRun);
    a.Attack(false);
    AnmTurn(Vect::forward);
    rare_idle();
  } else {
    a.Attack(false);
    // Reached inside 2 R only when the opponent is absent or also rolled high: the two draw apart.
    if (moveDice > 50 && D < 2.0f * R) {
      a.Move(kBack);
      AnmTurn(Vect::forward);
      rare_idle();
    } else if (moveDice <= 49 && otherCalm) {
      a.Move(kRun);
      AnmTurn(Vect::forward);
      rare_idle();
    } else if (moveDice <= 74 && !CanSwim) {
      a.Move(kWalk);
      AnmTurn(Vect::strafe);
      rare_idle();
    } else {
      a.Move(kStand);
      AnmTurn(Vect::forward);
      AnmIdles(rndIdle, idle1, idle2, idle3, idle4);
    }
  }
}

void Creature::AnmHunt(int moveDice, Creature* other) {
  AiAnimator a(*this);
  const float D = distTGT;
  const float R = actionDist;
  // Keeps pace with a running prey ahead, else lets the species' controller slow down.
  const bool preyRuns = !other || AiAnimator(*other).GetMove() == kRun;
  const int keepUp = delta >= -25.0f && delta <= 25.0f && preyRuns ? kRun : kStand;
  const engine::Node* target = objTGT.get();
  const engine::Vec3 targetPoint = other ? Centre(*other) : (target ? target->transform().position() : posTGT);

  if (CanFly) {
    AnmTurn(Vect::forward);
    a.OnGround(false);
    IsOnGround = false;
    a.Pitch(AiPitchValue());
    if (other) {
      engine::Body* own = body.get();
      const engine::Body* prey = other->body.get();
      // Taking on the prey's velocity cancels its motion, so the pull has only the remaining gap
      // to close. At 0.1, a gap of 2 shrinks by 0.2 in the first step.
      if (own && prey) own->set_velocity(prey->velocity());
      AiPull(targetPoint, FirstChild(Head.get()), 0.1f, true);
    } else {
      AiPull(targetPoint, FirstChild(Head.get()), 0.025f, true);
    }
    if (moveDice <= 24) {
      a.Move(kWalk);
      a.Attack(true);
      a.Idle(0);
    } else if (moveDice <= 74) {
      a.Move(kTurnLeft);
      a.Attack(true);
      a.Idle(0);
    } else {
      a.Move(kBack);
      a.Attack(false);
      a.Idle(1);
    }
    return;
  }

  const bool swimmer = CanSwim && (!CanWalk || IsInWater);
  // A swimmer goes on to the distance bands below with the pull applied. A walker in contact bites
  // at any distance and returns, because the prey's centre may lie beyond the bands.
  if (swimmer) {
    AiPull(targetPoint, FirstChild(Head.get()), 0.01f, false);
    a.Idle(0);
    a.Pitch(AiPitchValue());
  } else if (Touching(*this)) {
    a.Attack(true);
    AnmTurn(Vect::zero);
    return;
  }

  if (D < R) {
    a.Move(kStand);
    a.Attack(false);
    // Follows Move so that it can override the stand: below 0.4 R a walker, and below 0.9 R a
    // swimmer, steps back.
    AnmTurn(Vect::zero);
  } else if (D < 1.25f * R || Touching(*this)) {
    a.Move(moveDice >= 50 ? kRun : kWalk);
    a.Attack(true);
    AnmTurn(Vect::forward);
  } else {
    // Runs only when the prey is running and lies within 25 degrees of the heading; otherwise Move
    // is set to stand.
    a.Move(keepUp);
    a.Attack(false);
    AnmTurn(Vect::forward);
  }
}
