/*
 * Sets up the Sarcosuchus as a sprawler that also swims. The shared sprawler tables receive its
 * gait, swim states, root pitch and voice, and the AI rows point at the results and add the
 * swimming data. The player rows start from the AI rows and swap in a chain with one more growling
 * state, while the player harness adapts the fin swimmers' one.
 */
#include "game/creatures/armoured_quadrupeds/sarco.hpp"

#include <string>

#include "game/creatures/flyers_swimmers/fin_swimmer.hpp"

using species::Angle;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::SwimDir;
using species::Window;
namespace sp = species;

namespace {

constexpr int kCur = sp::kCurrentSlot;

// The chain of both classes; `growls` names the idle states that growl at slot 1 (the player's
// controller has one more).
std::vector<ChainRow> chain(std::string_view growls) {
  // The first braces fill SprawlerGait in order: walking push 30 with the short steps' sound at
  // slot 9, running push 75 with the bite at slot 6, backing push 20. The swimming rows follow the
  // shared ones and, apart from the push-less eating, attacking and getting-up rows, carry states
  // and sounds only.
  return sp::SprawlerChain(
      {"Die1 Die2 SwimDie", 30.0f, 9, 75.0f, 6, "Step1- Step2- ToIdle2C ToEatA ToEatC", 20.0f},
      {
          {{{growls, Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}}}}}},
          {{{"Swim SwimGlide Swim- SwimFast", Window::Any, 0, 0, sp::kNoFlag, {{{"Swim", kCur}}}}}},
          {{{"SwimGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Swim", kCur}}}},
            {"SwimFastGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Swim", kCur}}}}}},
          {{{"SwimAtk", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Bite", 3}, {"Bite", 8}, {"Swim", kCur}}}},
            {"SwimFastAtk", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Bite", 10}, {"Swim", kCur}}}}},
           Push::None,
           0.0f,
           sp::kOnAttack},
          {{{"SwimEat", Window::Any, 0, 0, sp::kNoFlag, {{{"Food", 2}}}}},
           Push::None,
           0.0f,
           sp::kOnReset | sp::kIsConstrained},
          {{{"SwimDie-", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}}}}},
           Push::None,
           0.0f,
           sp::kNoFlag,
           sp::kClearDeadAfter},
      });
}

// The root turns by the pitch about its own across axis (within 90 degrees): a positive pitch noses
// the body down.
const std::vector<sp::BendTurn>& SarcoBends() {
  static const std::vector<sp::BendTurn> turns = [] {
    sp::BendTurn root{"Root", 0, true, {}, {Angle::Pitch, 1.0f}};
    root.limit = 90.0f;
    // Passing the root as `first` puts its row ahead of neck, spine and tail. The factor 1 gives
    // spine and tail the full SpineY, with opposite signs.
    return sp::SprawlerBends(1.0f, {root});
  }();
  return turns;
}

}  // namespace

const std::vector<SoundRow>& SarcoSounds() {
  static const std::vector<SoundRow> rows = [] {
    // The attack call is drawn before its pitch; the third draw is silent.
    SoundRow atk{"Atk", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sarco1", 0.75f, 0.75f}, {"Sarco2", 0.75f, 0.75f}}}};
    atk.draw_first = true;
    atk.draws = 3;
    // The bite plays at full volume 1, and the three rows given here land after the shared ones.
    return sp::SprawlerSounds(1.0f, {{"Growl", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sarco3", 0.75f, 0.75f}}}},
                                     atk,
                                     {"Swim", 1, 0.75f, 1.0f, ClipPick::OnWater, {{{"Waterflush", 0.1f, 0.1f}}}}});
  }();
  return rows;
}

const std::vector<ChainRow>& SarcoChain() {
  static const std::vector<ChainRow> rows = chain("Idle1B Idle1C Idle2B");
  return rows;
}

const std::vector<ChainRow>& SarcoMoveChain() {
  static const std::vector<ChainRow> rows = chain("Idle1B Idle1C Idle2B IdleB");
  return rows;
}

const sp::SpeciesRows& SarcoRows() {
  static const sp::SpeciesRows row = [] {
    sp::HeadTurn head{48.0f, 20.0f, true, 0.5f};
    // The head turn is limited to the ground for the AI class; SarcoMoveRows lifts this again.
    head.on_ground_only = true;
    sp::SpeciesRows r = sp::SprawlerRows("Sarco|", {1, 2, 3, 0, 4, 0, 0}, head);
    r.chain = &SarcoChain();
    r.sounds = &SarcoSounds();
    r.bends = &SarcoBends();
    r.pain = {"Sarco1", "Sarco2", "Sarco3"};
    r.root_bone = "Root";
    r.swim.on = true;
    r.swim.steer_off = "SwimEat";
    // An entry ties a number to a direction and a push: 1 swims along the body at 40 and 2 at 100,
    // -1 backs at 20, and 10 or -10 goes to the head's right or left at 20.
    r.swim.pushes = {{0, SwimDir::Zero, 0.0f},       {1, SwimDir::Along, 40.0f},     {-1, SwimDir::Back, 20.0f},
                     {10, SwimDir::HeadRight, 20.0f}, {-10, SwimDir::HeadLeft, 20.0f}, {2, SwimDir::Along, 100.0f}};
    return r;
  }();
  return row;
}

const sp::SpeciesRows& SarcoMoveRows() {
  static const sp::SpeciesRows row = [] {
    // A separate object, so the edits below leave the AI class's rows as they are.
    sp::SpeciesRows r = sp::PlayerRowsOf(SarcoRows());
    r.prevent_tunneling = false;
    r.head.on_ground_only = false;
    r.chain = &SarcoMoveChain();
    return r;
  }();
  return row;
}

const sp::HarnessRow& SarcoMoveHarness() {
  // The fin swimmers' swim push, with half pushes at half speed and the bonus out of the water.
  static const sp::HarnessRow row = [] {
    // The fields below are set after this call, so they replace whatever it chose for them.
    sp::HarnessRow h = fin::SwimHarness(kSarcoMoveStates, kSarcoFastStates);
    h.camera_slow = 0.5f;
    h.forward_slow = 0.5f;
    h.dry_bonus = 45.0f;
    return h;
  }();
  return row;
}
